// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/raster/Presets.h"

#include <cmath>
#include <numbers>
#include <string>

namespace tabulor {

namespace {

// Supplies the preset curves as 256-entry row tables and finds one by its caption. The curves
// given by a formula go through makeTable, which samples a row function at columns 0 to 255, while
// the ECG curve is stored as literal rows. presets() builds its table once and hands out a view of
// it, and findPreset walks that view, comparing captions after squeezed() has brought both sides
// to the same form.
template <typename F> constexpr PresetTable makeTable(F rowOf) {
    PresetTable t{};
    // The cast keeps only the low eight bits, so rowOf has to stay within 0 to 255: a row of 256
    // would be stored as 0, the other edge of the raster.
    for (int x = 0; x < 256; ++x)
        t[static_cast<size_t>(x)] = static_cast<std::uint8_t>(rowOf(x));
    return t;
}

constexpr PresetTable kEcg = {
    73,  74,  75,  75,  74,  73,  73,  73,  73,  72,  71,  69,  68,  67,  67,  67,  //
    68,  68,  67,  65,  62,  61,  59,  57,  56,  55,  55,  54,  54,  54,  55,  55,  //
    55,  55,  55,  55,  54,  53,  51,  50,  49,  49,  52,  61,  77,  101, 132, 169, //
    207, 238, 255, 254, 234, 198, 154, 109, 68,  37,  17,  5,   0,   1,   6,   13,  //
    20,  28,  36,  45,  52,  57,  61,  64,  65,  66,  67,  68,  68,  69,  70,  71,  //
    71,  71,  71,  71,  71,  71,  71,  72,  72,  72,  73,  73,  74,  75,  75,  76,  //
    77,  78,  79,  80,  81,  82,  83,  84,  86,  88,  91,  93,  96,  98,  100, 102, //
    104, 107, 109, 112, 115, 118, 121, 123, 125, 126, 127, 127, 127, 127, 127, 126, //
    125, 124, 121, 119, 116, 113, 109, 105, 102, 98,  95,  92,  89,  87,  84,  81,  //
    79,  77,  76,  75,  74,  73,  72,  70,  69,  68,  67,  67,  67,  68,  68,  68,  //
    69,  69,  69,  69,  69,  69,  69,  70,  71,  72,  73,  73,  74,  74,  75,  75,  //
    75,  75,  75,  75,  74,  74,  73,  73,  73,  73,  72,  72,  72,  71,  71,  71,  //
    71,  71,  71,  71,  70,  70,  70,  69,  69,  69,  69,  69,  70,  70,  70,  69,  //
    68,  68,  67,  67,  67,  67,  66,  66,  66,  65,  65,  65,  65,  65,  65,  65,  //
    65,  64,  64,  63,  63,  64,  64,  65,  65,  65,  65,  65,  65,  65,  64,  64,  //
    64,  64,  64,  64,  64,  64,  65,  65,  65,  66,  67,  68,  69,  71,  72,  73,  //
};

// Double precision, rounded down. At x = 64 the sine is exactly 1 and the row would be 256, one
// past the raster, so it is kept at 255.
PresetTable makeSin() {
    return makeTable([](int x) {
        // Column 0 gives row 128 and column 192, where the sine is -1, gives row 0.
        const double row = std::floor(128.0 + 128.0 * std::sin(2.0 * std::numbers::pi * x / 256.0));
        return row > 255.0 ? 255 : static_cast<int>(row);
    });
}

} // namespace

std::span<const Preset> presets() {
    // Built on the first call and kept until the program ends, so spans and pointers into it stay
    // valid. The triangle peaks without a repeat: x = 127 gives 254, x = 128 gives 255 and x = 129
    // gives 253.
    static const Preset table[] = {
        {0, "btnSIN", "SIN", 10, 55, makeSin()},
        {1, "btnTRIANGLE", "TRIANGLE", 73, 72,
         makeTable([](int x) { return x < 128 ? 2 * x : 511 - 2 * x; })},
        {2, "btnSAW", "SAW", 153, 40, makeTable([](int x) { return x; })},
        {3, "btnREVSAW", "REV SAV", 201, 56, makeTable([](int x) { return 255 - x; })},
        {4, "btnSQR", "SQR", 265, 56, makeTable([](int x) { return x < 128 ? 0 : 255; })},
        {5, "btnECG", "ECG", 329, 56, kEcg},
    };
    return table;
}

namespace {

// The letters of a caption in upper case, spaces left out.
std::string squeezed(std::string_view s) {
    std::string out;
    for (const char c : s)
        if (c != ' ')
            out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return out;
}

} // namespace

const Preset* findPreset(std::string_view caption) {
    const std::string wanted = squeezed(caption);
    // The first match wins, so captions must stay distinct once case and spaces are gone.
    for (const Preset& p : presets())
        if (wanted == squeezed(p.caption))
            return &p;
    return nullptr;
}

} // namespace tabulor
