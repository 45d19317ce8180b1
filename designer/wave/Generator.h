// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The generator's own firmware as the designer models it: an ATmega8 on a 16 MHz crystal whose
// sample loop takes the same number of cycles for every wave and frequency, with a 24-bit phase
// accumulator. The firmware states the same figures in firmware/config.h (F_CPU, DDS_CYCLES,
// DDS_BITS); a change there belongs here too.
namespace tabulor::generator {

inline constexpr double kCpuHz = 16e6; // F_CPU
inline constexpr int kLoopCycles = 11; // C: cycles of one pass of the sample loop
inline constexpr int kAccumulatorBits = 24;
// Fs = F_CPU / C = 1 454 545.45… Hz.
inline constexpr double kSampleRate = kCpuHz / kLoopCycles;

} // namespace tabulor::generator
