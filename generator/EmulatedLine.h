// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "generator/FirmwareEmulator.h"
#include "generator/PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace generator {

// The emulated firmware on a pseudo-terminal: whatever a program writes to path() reaches the
// emulated USART at the emulated cycle that matches the wall-clock moment it was read, so a pause
// on the line stays the same pause in emulated time. The emulation is paced against the wall
// clock: it never runs ahead of it (less a margin for the reader's own delay) and, when it is
// slower, falls behind while every byte still goes in at the cycle of its time stamp.
class EmulatedLine {
public:
    using Clock = std::chrono::steady_clock;
    // How far the emulation stays behind the wall clock at least: a byte read up to this late
    // still goes in at its own moment.
    static constexpr std::chrono::milliseconds kMargin{20};

    // Throws EmulatorError for a firmware that cannot be loaded, std::system_error when no
    // pseudo-terminal can be had.
    explicit EmulatedLine(const std::string& elfPath);
    ~EmulatedLine();
    EmulatedLine(const EmulatedLine&) = delete;
    EmulatedLine& operator=(const EmulatedLine&) = delete;

    const std::string& path() const { return m_pty.path(); }

    // Calls f(emulator) while the emulation waits, on the caller's thread. The emulation gives
    // way to a caller waiting here after each of its turns.
    template <typename F> auto inspect(F f) {
        ++m_waiting;
        const std::lock_guard lock(m_mutex);
        --m_waiting;
        return f(m_emulator);
    }
    // The emulated cycle and the bytes delivered so far, as of the last turn, without waiting.
    std::uint64_t cycle() const { return m_cycle; }
    std::size_t deliveredCount() const { return m_delivered; }
    // The emulated cycle that a wall-clock moment maps to.
    std::uint64_t cycleAt(Clock::time_point t) const;
    // Empty while the emulation runs; the firmware's failure once it has stopped on one.
    std::string failure() const;

private:
    void run();
    void read();

    PseudoTerminal m_pty;
    FirmwareEmulator m_emulator;
    mutable std::mutex m_mutex;
    Clock::time_point m_start;
    std::uint64_t m_startCycle = 0;
    std::string m_failure;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_waiting{0};
    std::atomic<std::uint64_t> m_cycle{0};
    std::atomic<std::size_t> m_delivered{0};
    // Bytes the reader has taken off the line, with their time stamps, for the emulation.
    struct Stamped {
        std::uint8_t byte;
        Clock::time_point at;
    };
    std::mutex m_readMutex;
    std::vector<Stamped> m_read;
    std::thread m_reader;
    std::thread m_worker;
};

} // namespace generator
