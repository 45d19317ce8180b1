#pragma once

#include <array>
#include <cstdint>

namespace tabulor {

// The preset buttons' codes, in the order of the buttons.
enum PresetCode : int { SIN = 0, TRIANGLE, SAW, REVSAW, SQR, ECG };
inline constexpr int kPresetCount = 6;

// Entry x is the raster row (0 = top) of the curve's pixel in column x. It is used as the row
// directly, so the emitted value is 255 - entry: each waveform comes out upside down.
using PresetTable = std::array<std::uint8_t, 256>;

// The table of a code from 0 to kPresetCount - 1.
const PresetTable& presetTable(int presetCode);

} // namespace tabulor
