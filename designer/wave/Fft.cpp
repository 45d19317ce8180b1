// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace tabulor {

// Reorders the data by bit-reversed index, then combines it in place in stages of doubling length.
// Lengths 0 and 1 are their own transform and return at once.
void fft(std::span<std::complex<double>> data, bool inverse) {
    const size_t n = data.size();
    if (n < 2)
        return;
    // j is i with its bits reversed, advanced by carrying from the top bit down: for n = 8 it runs
    // 4, 2, 6, 1. Swapping only when i < j exchanges each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    // One table of e^(∓2πi k/n) for k < n/2; stage `len` uses every (n/len)-th entry.
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<std::complex<double>> twiddle(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        const double a = sign * 2.0 * std::numbers::pi * double(k) / double(n);
        twiddle[k] = {std::cos(a), std::sin(a)};
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2;
        const size_t step = n / len;
        for (size_t start = 0; start < n; start += len)
            for (size_t k = 0; k < half; ++k) {
                // t must be taken before either half is overwritten, since both results need the
                // old values.
                const std::complex<double> t = twiddle[k * step] * data[start + k + half];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
    }
    if (inverse)
        for (auto& v : data)
            v /= double(n);
}

} // namespace tabulor
