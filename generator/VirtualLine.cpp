// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/VirtualLine.h"

namespace generator {

VirtualLine::VirtualLine(ReportHandler onReport, History history, FrameDecoder::Patience patience)
    : m_onReport(std::move(onReport)), m_history(history), m_decoder(patience) {
    m_reader = std::thread([this] { run(); });
}

VirtualLine::~VirtualLine() {
    stopReader();
}

void VirtualLine::stopReader() {
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
}

void VirtualLine::run() {
    // A byte the reader takes came after the last look that found the line empty; its time is
    // taken before that look, so it is never later than the byte's arrival, however late the
    // reader runs. A byte's wait (at - since) is the most the reader can have delayed it.
    Clock::time_point emptyBefore = Clock::now();
    while (!m_stop) {
        std::uint8_t buf[4096];
        Clock::time_point look;
        std::size_t n = 0;
        {
            std::unique_lock gate(m_readGate);
            if (!m_reading) {
                gate.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            look = Clock::now();
            n = m_pty.read(buf, sizeof buf, std::chrono::milliseconds(10));
        }
        std::vector<Report> made;
        if (n > 0) {
            const auto now = Clock::now();
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 0; i < n; ++i) {
                if (m_history == History::Kept)
                    m_bytes.push_back({buf[i], now, emptyBefore});
                for (Report& r : m_decoder.feed(buf[i], now, emptyBefore))
                    made.push_back(std::move(r));
            }
            if (m_history == History::Kept)
                m_reports.insert(m_reports.end(), made.begin(), made.end());
        } else {
            std::lock_guard lock(m_mutex);
            if (auto r = m_decoder.idle(Clock::now())) {
                made.push_back(*r);
                if (m_history == History::Kept)
                    m_reports.push_back(*r);
            }
        }
        // A read that filled the buffer may have left older bytes behind.
        if (n < sizeof buf)
            emptyBefore = look;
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
    m_decoder = FrameDecoder(m_decoder.patience());
}

void VirtualLine::setReading(bool on) {
    m_reading = on;
    if (!on) {
        // A read that began before the flag fell may still take bytes: wait for it to end.
        const std::lock_guard gate(m_readGate);
    }
}

std::size_t VirtualLine::jam(std::uint8_t filler) {
    // Otherwise a read under way could take part of the filler, and the next writer would not
    // block after all.
    setReading(false);
    return m_pty.fill(filler);
}

void VirtualLine::hangUp() {
    stopReader();
    m_pty.closeFarEnd();
}

std::size_t VirtualLine::reply(const std::vector<std::uint8_t>& data) {
    return m_pty.write(data.data(), data.size());
}

void VirtualLine::finish() {
    stopReader();
    std::optional<Report> r;
    {
        std::lock_guard lock(m_mutex);
        r = m_decoder.finish();
        if (r && m_history == History::Kept)
            m_reports.push_back(*r);
    }
    if (r && m_onReport)
        m_onReport(*r);
}

} // namespace generator
