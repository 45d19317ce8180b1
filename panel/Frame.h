#pragma once

#include <QtGlobal>
#include <array>

namespace kestrune {

// The command frame: the lead byte, a pause of at least kFramePauseMs, then the six data bytes.
inline constexpr quint8 kLeadByte = 0x00;
inline constexpr int kFramePauseMs = 200;

using FrameData = std::array<quint8, 6>;

// The waveforms by number, as the generator knows them.
inline constexpr std::array<const char*, 10> kWaveNames = {
    "SIN", "TRI", "SAW", "RSAW", "SQR", "USER1", "USER2", "USER3", "USER4", "USER5"};

inline constexpr quint32 kMinFreq = 1;
inline constexpr quint32 kMaxFreq = 300000;

// Run flag, low byte of the waveform number, then the frequency as unsigned 32-bit little-endian.
FrameData frameData(quint8 FStart, int waveIndex, quint32 Freq);

} // namespace kestrune
