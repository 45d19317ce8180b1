// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command frame and the choices it carries, in one place for the panel, the virtual
// generator, the tests and the benchmarks. Plain C++: the virtual generator has no Qt.

#include <array>
#include <cstdint>
#include <iterator>

namespace kestrune {

// On the wire: the lead byte, a pause of at least kFramePauseMs, then the six data bytes.
inline constexpr std::uint8_t kLeadByte = 0x00;
inline constexpr int kFramePauseMs = 200;

// The run flag: 1 while the generator runs, 0 while it is stopped.
inline constexpr std::uint8_t kStopped = 0;
inline constexpr std::uint8_t kRunning = 1;

// The waveforms by number, which is their place in rgWave.
inline constexpr const char* kWaveNames[] = {"SIN",   "TRI",   "SAW",   "RSAW",  "SQR",
                                             "USER1", "USER2", "USER3", "USER4", "USER5"};
inline constexpr int kWaveCount = static_cast<int>(std::size(kWaveNames));

// The frequencies the field allows and the frame carries, in hertz.
inline constexpr std::uint32_t kMinFreq = 1;
inline constexpr std::uint32_t kMaxFreq = 300000;

// rgRange's items in order: the caption, the knob's maximum and the hertz per knob step. The
// knob's minimum is always 1.
struct FreqRange {
    const char* caption;
    int knobMax;
    std::int32_t scale;
};
inline constexpr FreqRange kRanges[] = {
    {"100Hz", 100, 1},     {"1kHz", 100, 10},     {"10kHz", 100, 100},
    {"100kHz", 100, 1000}, {"300kHz", 30, 10000},
};
inline constexpr int kRangeCount = static_cast<int>(std::size(kRanges));

using FrameData = std::array<std::uint8_t, 6>;

// Run flag, low byte of the waveform number, then the frequency as unsigned 32-bit little-endian.
constexpr FrameData frameData(std::uint8_t FStart, int waveIndex, std::uint32_t Freq) {
    return {FStart,
            static_cast<std::uint8_t>(waveIndex & 0xFF),
            static_cast<std::uint8_t>(Freq & 0xFF),
            static_cast<std::uint8_t>((Freq >> 8) & 0xFF),
            static_cast<std::uint8_t>((Freq >> 16) & 0xFF),
            static_cast<std::uint8_t>(Freq >> 24)};
}

} // namespace kestrune
