// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace generator {

// A sample the firmware put on the DAC: both ports written once more since the last sample.
struct DacSample {
    std::uint64_t cycle; // of the instruction whose write completed it
    std::uint8_t value;  // PORTB bits 0-5 | PORTD bits 6-7 then
};

// The receiver's setup as the firmware left it in the USART's registers, with UBRRH and UCSRC
// told apart by URSEL the way the chip does.
struct UsartSetup {
    unsigned ubrr = 0;
    bool u2x = false;
    bool rxen = false;
    bool txen = false;
    int dataBits = 0;
    int parity = 0; // UPM1:0: 0 none, 2 even, 3 odd
    int stopBits = 0;
    std::uint32_t cyclesPerBit() const { return (ubrr + 1) * (u2x ? 8u : 16u); }
    double baud(std::uint32_t clock) const { return double(clock) / cyclesPerBit(); }
};

struct EmulatorError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An ATmega8 at 16 MHz running a firmware .elf in simavr, cycle by cycle, with the generator's
// wiring around it: the DAC's eight bits on PB0-PB5 and PD6-PD7, recorded write by write with the
// cycle of each, and a serial line into the USART that delivers each byte at a given emulated
// cycle, no faster than the line's own byte time. Emulated time is independent of the wall clock:
// nothing in here sleeps.
class FirmwareEmulator {
public:
    static constexpr std::uint32_t kClock = 16'000'000;
    static constexpr unsigned kLineBaud = 14400;
    // The firmware's sample loop: one sample every 11 cycles, Fs = 16 MHz / 11.
    static constexpr unsigned kSampleCycles = 11;
    // A byte on the line: start bit, eight data bits, stop bit, at the sender's 14400 baud.
    static constexpr std::uint64_t kByteCycles = (10ull * kClock + kLineBaud - 1) / kLineBaud;

    // Throws EmulatorError when the file cannot be read as an AVR .elf or simavr has no ATmega8.
    explicit FirmwareEmulator(const std::string& elfPath);
    ~FirmwareEmulator();
    FirmwareEmulator(const FirmwareEmulator&) = delete;
    FirmwareEmulator& operator=(const FirmwareEmulator&) = delete;

    static std::uint64_t cyclesOfMs(double ms) { return std::uint64_t(ms * kClock / 1000.0 + 0.5); }

    std::uint64_t cycle() const;
    // Runs until cycle() reaches `target`, putting each queued byte on the line at its cycle.
    // Throws EmulatorError when the core stops or crashes.
    void runUntil(std::uint64_t target);
    void runFor(std::uint64_t cycles) { runUntil(cycle() + cycles); }

    // Queues a byte whose start bit begins at `atCycle`, or when the byte before it has ended if
    // that is later (the line carries one byte at a time); returns the cycle its start bit begins.
    // Its stop bit ends kByteCycles later.
    std::uint64_t send(std::uint8_t byte, std::uint64_t atCycle);
    // Queues bytes back to back from `atCycle`; returns the cycle the last one's stop bit ends.
    std::uint64_t sendAll(const std::vector<std::uint8_t>& bytes, std::uint64_t atCycle);
    // The cycle the line is free again (the last queued byte's end).
    std::uint64_t lineFree() const { return m_lineFree; }
    struct LineByte {
        std::uint64_t cycle; // its start bit
        std::uint8_t byte;
    };
    // The bytes the line has delivered so far, in order.
    const std::vector<LineByte>& delivered() const { return m_delivered; }

    // Every sample so far (since the last take), in order. A sample is complete when both ports
    // have been written since the last one.
    const std::vector<DacSample>& samples() const { return m_samples; }
    std::vector<DacSample> takeSamples();
    // Whether samples are kept (on by default); with it off, only the level and the count are
    // kept, so a long run takes no memory.
    void keepSamples(bool on) { m_keepSamples = on; }
    std::uint64_t sampleCount() const { return m_sampleCount; }
    std::uint64_t lastSampleCycle() const { return m_lastSampleCycle; }
    // The DAC's level now.
    std::uint8_t dac() const { return m_dac; }

    std::uint8_t ddrB() const;
    std::uint8_t ddrD() const;
    UsartSetup usart() const;

    // The data-space address of a variable of the firmware (from the .elf's symbols), if any.
    std::optional<std::uint16_t> variable(const std::string& name) const;
    // The flash byte address of a function, label or table of the firmware, if any.
    std::optional<std::uint16_t> flashSymbol(const std::string& name) const;
    std::uint8_t ram(std::uint16_t address) const;
    // The core's registers: r0-r31, and the program counter as a flash byte address.
    std::uint8_t reg(int r) const;
    std::uint32_t pc() const;
    // Bytes of flash the firmware occupies (its loaded image).
    std::uint32_t flashUsed() const { return m_flashUsed; }

    struct Impl;

private:
    void deliver(std::uint8_t byte);

    std::unique_ptr<Impl> m_impl;
    std::deque<LineByte> m_line;
    std::vector<LineByte> m_delivered;
    std::uint64_t m_lineFree = 0;
    std::vector<DacSample> m_samples;
    bool m_keepSamples = true;
    std::uint8_t m_portB = 0, m_portD = 0, m_dac = 0;
    bool m_wroteB = false, m_wroteD = false;
    std::uint64_t m_sampleCount = 0;
    std::uint64_t m_lastSampleCycle = 0;
    std::uint32_t m_flashUsed = 0;

    friend struct EmulatorHooks;
};

// What the firmware plays, read off its sample loop while the core is in it: the loop keeps the
// tuning word M in r20-r22 and the table's flash page in r31 (ZH), and the firmware's RAM table
// `wave_tables` holds each wave's table address; a stopped generator plays `wave_hold`, its table
// of 128s. Nothing while the core is elsewhere (taking a byte) or when the .elf lacks those names.
struct NowPlaying {
    bool running = false;
    int wave = -1; // 0-9 while running
    std::uint32_t word = 0;
    double freq = 0; // Fs · M / 2^24 with Fs = 16 MHz / 11
};
std::optional<NowPlaying> nowPlaying(const FirmwareEmulator& e);
// "running, SQR, 999.971 Hz, M = 11534", or "stopped".
std::string describe(const NowPlaying& p);

} // namespace generator
