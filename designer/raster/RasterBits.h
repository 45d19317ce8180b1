// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Canvas.h"

#include <QImage>
#include <array>
#include <cstdint>

namespace tabulor {

// The drawing at one bit per pixel: set = pen, clear = background. The designer's raster holds
// only those two colours, so this is all of it in 8 KB instead of the image's 256 KB.
class RasterBits {
public:
    static constexpr int kSide = 256;

    bool pen(int x, int y) const { return (m_words[index(x, y)] >> (x & 63)) & 1u; }
    void setPen(int x, int y, bool on) {
        const std::uint64_t bit = std::uint64_t(1) << (x & 63);
        std::uint64_t& w = m_words[index(x, y)];
        w = on ? (w | bit) : (w & ~bit);
    }
    int penCount() const;

    // Pixels of colour `penColor` are pen, all others background.
    static RasterBits fromCanvas(const platform::Canvas& raster, platform::TColor penColor);
    // Repaints the whole raster: pen pixels with `penColor`, all others with
    // `brushColor`.
    void paint(platform::Canvas& raster, platform::TColor penColor,
               platform::TColor brushColor) const;
    // As an image of two colours, pen on background.
    QImage toImage(platform::TColor penColor, platform::TColor brushColor) const;

    bool operator==(const RasterBits&) const = default;

private:
    static int index(int x, int y) { return y * (kSide / 64) + (x >> 6); }

    std::array<std::uint64_t, kSide * kSide / 64> m_words{};
};

} // namespace tabulor
