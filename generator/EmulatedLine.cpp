// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/EmulatedLine.h"

#include <algorithm>

namespace generator {

namespace {

// Each turn emulates at most this much before it looks at the line again, so that a byte's
// time stamp is never much later than its arrival.
constexpr std::uint64_t kTurnCycles = FirmwareEmulator::kClock / 1000;

} // namespace

EmulatedLine::EmulatedLine(const std::string& elfPath) : m_emulator(elfPath) {
    m_start = Clock::now();
    m_startCycle = m_emulator.cycle();
    m_worker = std::thread([this] { run(); });
}

EmulatedLine::~EmulatedLine() {
    m_stop = true;
    m_worker.join();
}

std::uint64_t EmulatedLine::cycleAt(Clock::time_point t) const {
    if (t <= m_start)
        return m_startCycle;
    const double s = std::chrono::duration<double>(t - m_start).count();
    return m_startCycle + std::uint64_t(s * FirmwareEmulator::kClock);
}

std::string EmulatedLine::failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void EmulatedLine::run() {
    std::uint8_t buffer[64];
    while (!m_stop) {
        const std::size_t n = m_pty.read(buffer, sizeof buffer, std::chrono::milliseconds(0));
        const Clock::time_point now = Clock::now();
        bool idle = false;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure.empty())
                return;
            // A byte goes in at the moment it was read, or at once if the emulation is past it.
            const std::uint64_t at = cycleAt(now);
            for (std::size_t i = 0; i < n; ++i)
                m_emulator.send(buffer[i], std::max(at, m_emulator.cycle()));
            const std::uint64_t target =
                std::min(cycleAt(now - kMargin), m_emulator.cycle() + kTurnCycles);
            idle = m_emulator.cycle() >= target;
            if (!idle) {
                try {
                    m_emulator.runUntil(target);
                } catch (const EmulatorError& e) {
                    m_failure = e.what();
                }
            }
        }
        if (idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace generator
