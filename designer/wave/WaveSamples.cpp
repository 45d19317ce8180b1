// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/WaveSamples.h"

#include <algorithm>
#include <cmath>

namespace tabulor {

namespace {

// Far above the rounding noise of a sum of a few hundred terms scaled to 0..255 (1e-12), far below
// any step a wave can mean.
constexpr double kHalfTolerance = 1e-9;

} // namespace

std::uint8_t clampedByte(double v) {
    if (std::isnan(v))
        return 0;
    // nearbyint under the default rounding mode: to nearest, ties to even.
    const double r = std::nearbyint(v);
    return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

WaveTable clampedTable(const WaveSamples& s) {
    WaveTable t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = clampedByte(s[i]);
    return t;
}

WaveTable normalisedTable(const WaveSamples& s) {
    WaveTable t{};
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    const double largest = std::max(std::abs(*lo), std::abs(*hi));
    if (largest == 0) {
        t.fill(kFlatMidLine);
        return t;
    }
    // Brought near 1 by a power of two, which is exact: max - min and (v - min) · 255 cannot
    // overflow then, and the table is that of the unscaled samples wherever those did not.
    const int scale = -std::ilogb(largest);
    const double min = std::ldexp(*lo, scale);
    const double spread = std::ldexp(*hi, scale) - min;
    if (!(spread > 1e-12 * std::ldexp(largest, scale))) {
        t.fill(kFlatMidLine);
        return t;
    }
    for (size_t i = 0; i < t.size(); ++i) {
        double v = (std::ldexp(s[i], scale) - min) * 255.0 / spread;
        // Within rounding noise of a half, a half: the mid line of a symmetric wave is 127.5
        // whatever its scale, though min and max of a scaled wave may differ in the last bit.
        const double whole = std::floor(v);
        if (std::abs(v - whole - 0.5) < kHalfTolerance)
            v = whole + 0.5;
        t[i] = clampedByte(v);
    }
    return t;
}

} // namespace tabulor
