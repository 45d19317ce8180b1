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

    // Calls f(emulator) while the emulation waits, on the caller's thread.
    template <typename F> auto inspect(F f) {
        const std::lock_guard lock(m_mutex);
        return f(m_emulator);
    }
    // The emulated cycle that a wall-clock moment maps to.
    std::uint64_t cycleAt(Clock::time_point t) const;
    // Empty while the emulation runs; the firmware's failure once it has stopped on one.
    std::string failure() const;

private:
    void run();

    PseudoTerminal m_pty;
    FirmwareEmulator m_emulator;
    mutable std::mutex m_mutex;
    Clock::time_point m_start;
    std::uint64_t m_startCycle = 0;
    std::string m_failure;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

} // namespace generator
