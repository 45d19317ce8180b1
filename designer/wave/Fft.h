// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <span>

namespace tabulor {

// In-place radix-2 FFT, X[k] = sum x[n] e^(-2πi kn/N), unscaled; `inverse` uses e^(+2πi kn/N)
// and divides by N, so fft(fft(x), true) gives x back. The length must be a power of two.
// The twiddles are computed from the angle of each one (not by repeated multiplication) so the
// error stays near one rounding per stage even for long transforms.
void fft(std::span<std::complex<double>> data, bool inverse = false);

} // namespace tabulor
