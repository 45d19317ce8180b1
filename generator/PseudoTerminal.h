// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace generator {

// The line settings a terminal device holds, as its last opener set them.
struct LineSettings {
    unsigned baudRate = 0;
    int dataBits = 0;
    bool parity = false;
    int stopBits = 0;
    bool rtsCts = false;
};

// A pseudo-terminal: a terminal device (the near end) that any program opens by path like a serial
// port, and the far end, which this object reads and writes. Both ends pass bytes unchanged. Only
// systems with pseudo-terminals have one; elsewhere the constructor throws.
class PseudoTerminal {
public:
    // Throws std::system_error when no pseudo-terminal can be had.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return m_path; }

    // Waits up to `timeout` for bytes from the near end and takes what is there, at most `size`;
    // 0 when nothing came (or the far end is closed).
    std::size_t read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout);
    // Sends bytes to whoever reads the near end without waiting; returns how many the line took.
    std::size_t write(const std::uint8_t* data, std::size_t size);
    // Writes `filler` into the near end until the line takes no more; returns how many bytes that
    // took. Nobody must be reading the far end meanwhile.
    std::size_t fill(std::uint8_t filler);
    // Closes the far end: writes at the near end fail from now on.
    void closeFarEnd();
    // The settings of the near end.
    LineSettings settings() const;

private:
    std::string m_path;
    int m_far = -1;
    int m_near = -1;
};

} // namespace generator
