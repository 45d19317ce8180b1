// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"

#include <array>
#include <cstdint>

// One period of a computed wave (a harmonic mix, a formula) as 256 real samples, and the two rules
// that turn it into a table. Every tool that makes or reshapes a table rounds through here.
namespace tabulor {

using WaveSamples = std::array<double, 256>;

// To nearest, ties to even (127.5 -> 128, 2.5 -> 2), then clamped to 0..255; NaN gives 0.
std::uint8_t clampedByte(double v);

// Each sample rounded and clamped on its own: values outside 0..255 are cut.
WaveTable clampedTable(const WaveSamples& s);

// The smallest sample becomes 0 and the largest 255, linearly in between, each rounded to nearest
// with ties to even. A wave whose spread is no more than 1e-12 of its size (floating-point noise
// of a constant, such as sin²+cos²) has no shape to stretch and gives the flat mid line 128. A
// value within 1e-9 of a half counts as the half (ties to even).
// Scale-free: the samples times any finite k > 0 give the same table, up to the largest doubles.
// Samples must be finite.
WaveTable normalisedTable(const WaveSamples& s);

inline constexpr std::uint8_t kFlatMidLine = 128;

} // namespace tabulor
