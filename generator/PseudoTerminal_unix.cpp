// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/PseudoTerminal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace generator {

PseudoTerminal::PseudoTerminal() {
    char name[256] = {};
    ::termios raw{};
    ::cfmakeraw(&raw);
    // Raw both ways: data bytes such as 0x0D must arrive as sent, not translated.
    if (::openpty(&m_far, &m_near, name, &raw, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "openpty");
    // The near end stays open here as well, so that its openers closing it never hang the line up.
    m_path = name;
    // A write to a full line returns at once instead of waiting for the near end to read.
    ::fcntl(m_far, F_SETFL, ::fcntl(m_far, F_GETFL) | O_NONBLOCK);
    // A program started meanwhile (a test's child process) gets no copy of either end: a copy of
    // the far end would keep the line up after closeFarEnd().
    for (const int fd : {m_far, m_near})
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    closeFarEnd();
    ::close(m_near);
}

std::size_t PseudoTerminal::read(std::uint8_t* buffer, std::size_t size,
                                 std::chrono::milliseconds timeout) {
    if (m_far < 0)
        return 0;
    pollfd pfd{m_far, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0 || !(pfd.revents & POLLIN))
        return 0;
    const ssize_t n = ::read(m_far, buffer, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t PseudoTerminal::write(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (m_far >= 0 && done < size) {
        const ssize_t n = ::write(m_far, data + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (!(n < 0 && errno == EINTR))
            break; // EAGAIN: the line takes no more for now
    }
    return done;
}

std::size_t PseudoTerminal::fill(std::uint8_t filler) {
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

void PseudoTerminal::closeFarEnd() {
    if (m_far >= 0)
        ::close(m_far);
    m_far = -1;
}

} // namespace generator
