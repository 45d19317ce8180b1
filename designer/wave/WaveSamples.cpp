// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/WaveSamples.h"

#include <algorithm>
#include <cmath>

namespace tabulor {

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
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    const double min = *lo;
    const double spread = *hi - min;
    WaveTable t{};
    if (!(spread > 1e-12 * std::max(std::abs(*lo), std::abs(*hi)))) {
        t.fill(kFlatMidLine);
        return t;
    }
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = clampedByte((s[i] - min) * 255.0 / spread);
    return t;
}

} // namespace tabulor
