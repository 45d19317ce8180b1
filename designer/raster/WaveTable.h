// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace tabulor {

// A waveform table: the value of each of the 256 columns, 0 to 255.
using WaveTable = std::array<std::uint8_t, 256>;

} // namespace tabulor
