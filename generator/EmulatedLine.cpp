// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/EmulatedLine.h"

#include <algorithm>

namespace generator {

namespace {

// Each turn emulates at most this much before it takes the bytes read meanwhile.
constexpr std::uint64_t kTurnCycles = FirmwareEmulator::kClock / 1000;

} // namespace

EmulatedLine::EmulatedLine(const std::string& elfPath) : m_emulator(elfPath) {
    m_start = Clock::now();
    m_startCycle = m_emulator.cycle();
    m_reader = std::thread([this] { read(); });
    m_worker = std::thread([this] { run(); });
}

EmulatedLine::~EmulatedLine() {
    m_stop = true;
    m_worker.join();
    m_reader.join();
}

// The reader sleeps in the line's poll, so that a byte is stamped as soon as it arrives: when the
// line was found empty first, at the moment the poll woke; when bytes were already waiting, at the
// moment of the look, which is no earlier than they came. Bytes written in one go are then read
// with one stamp and go in back to back, as the line would carry them.
void EmulatedLine::read() {
    std::uint8_t buffer[64];
    while (!m_stop) {
        const Clock::time_point looked = Clock::now();
        const std::size_t n = m_pty.read(buffer, sizeof buffer, std::chrono::milliseconds(20));
        if (n == 0)
            continue;
        const Clock::time_point woke = Clock::now();
        const Clock::time_point at = woke - looked > std::chrono::microseconds(200) ? woke : looked;
        const std::lock_guard lock(m_readMutex);
        for (std::size_t i = 0; i < n; ++i)
            m_read.push_back({buffer[i], at});
    }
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
    std::vector<Stamped> bytes;
    while (!m_stop) {
        {
            const std::lock_guard lock(m_readMutex);
            bytes.swap(m_read);
        }
        const Clock::time_point now = Clock::now();
        bool idle = false;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure.empty())
                return;
            // At the cycle of its stamp, or at once if the emulation is already past it.
            for (const Stamped& b : bytes)
                m_emulator.send(b.byte, std::max(cycleAt(b.at), m_emulator.cycle()));
            bytes.clear();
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
            m_cycle = m_emulator.cycle();
            m_delivered = m_emulator.delivered().size();
        }
        if (idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (m_waiting > 0)
            std::this_thread::yield();
    }
}

} // namespace generator
