// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tabulor {

// Entry x is the raster row (0 = top) of the curve's pixel in column x. It is used as the row
// directly, so the emitted value is 255 - entry: each waveform comes out upside down.
using PresetTable = std::array<std::uint8_t, 256>;

// One preset button of the " Presets " box and its curve.
struct Preset {
    int code;            // what `preset` is called with: the row's place in the table
    const char* name;    // the button's object name
    const char* caption; // the button's text
    int left;            // the button's place in the box; every one sits at top 17, 31 high
    int width;
    PresetTable rows;
};

inline constexpr int kPresetButtonTop = 17;
inline constexpr int kPresetButtonHeight = 31;

// Every preset, in the order of the buttons.
std::span<const Preset> presets();

// The preset whose button reads `caption`, letter case and spaces aside ("revsav" is "REV SAV"),
// or nullptr.
const Preset* findPreset(std::string_view caption);

} // namespace tabulor
