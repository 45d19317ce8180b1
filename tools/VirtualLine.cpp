#include "VirtualLine.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace vgen {

VirtualLine::VirtualLine(ReportHandler onReport, Clock::duration arrivalSlack)
    : m_onReport(std::move(onReport)), m_decoder(arrivalSlack) {
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    // Raw both ways: data bytes such as 0x0D must arrive as sent, not translated.
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "openpty");
    // The near end stays open here as well, so the panel's disconnects never hang the line up.
    m_path = name;
    m_reader = std::thread([this] { run(); });
}

VirtualLine::~VirtualLine() {
    stopReader();
    if (m_master >= 0)
        ::close(m_master);
    ::close(m_slave);
}

void VirtualLine::stopReader() {
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
}

void VirtualLine::run() {
    while (!m_stop) {
        if (!m_reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd pfd{m_master, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 10);
        std::vector<Report> made;
        if (ready > 0 && (pfd.revents & POLLIN)) {
            unsigned char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            const auto now = Clock::now();
            std::lock_guard lock(m_mutex);
            for (ssize_t i = 0; i < n; ++i) {
                m_bytes.push_back({buf[i], now});
                for (Report& r : m_decoder.feed(buf[i], now))
                    made.push_back(std::move(r));
            }
            m_reports.insert(m_reports.end(), made.begin(), made.end());
        } else {
            std::lock_guard lock(m_mutex);
            if (auto r = m_decoder.idle(Clock::now())) {
                made.push_back(*r);
                m_reports.push_back(*r);
            }
        }
        if (m_onReport)
            for (const Report& r : made)
                m_onReport(r);
    }
}

std::vector<VirtualLine::Byte> VirtualLine::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::vector<Report> VirtualLine::reports() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
}

void VirtualLine::clear() {
    std::lock_guard lock(m_mutex);
    m_bytes.clear();
    m_reports.clear();
    m_decoder = FrameDecoder(m_decoder.arrivalSlack());
}

void VirtualLine::setReading(bool on) {
    m_reading = on;
}

std::size_t VirtualLine::jam(std::uint8_t filler) {
    m_reading = false;
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "open near end");
    std::vector<std::uint8_t> chunk(4096, filler);
    std::size_t total = 0;
    // Big pieces first, then single bytes: a line too full for a piece may still take a byte. The
    // kernel moves data along the line in the background, so it is full only once a round after
    // a short wait takes nothing more.
    for (std::size_t added = 1; added > 0;) {
        added = 0;
        for (std::size_t size : {chunk.size(), std::size_t(1)}) {
            for (;;) {
                const ssize_t n = ::write(fd, chunk.data(), size);
                if (n > 0)
                    added += static_cast<std::size_t>(n);
                else if (!(n < 0 && errno == EINTR))
                    break; // EAGAIN: full for now
            }
        }
        total += added;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
    return total;
}

void VirtualLine::hangUp() {
    stopReader();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void VirtualLine::finish() {
    stopReader();
    std::optional<Report> r;
    {
        std::lock_guard lock(m_mutex);
        r = m_decoder.finish();
        if (r)
            m_reports.push_back(*r);
    }
    if (r && m_onReport)
        m_onReport(*r);
}

} // namespace vgen
