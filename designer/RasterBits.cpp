// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/RasterBits.h"

#include <algorithm>
#include <bit>

namespace tabulor {

using platform::Canvas;
using platform::TColor;

// Converts a two-colour drawing between a canvas, one bit per pixel in 64-bit words, and a
// monochrome image. fromCanvas sets a bit where the canvas holds the pen colour; paint and toImage
// turn set bits into pen pixels and clear bits into background. As paint reads them, the lowest
// bit of a word is its leftmost column.
int RasterBits::penCount() const {
    int n = 0;
    for (std::uint64_t w : m_words)
        n += std::popcount(w);
    return n;
}

// A larger raster is cropped to its top left kSide square; a smaller one sets no bits beyond its
// edge.
RasterBits RasterBits::fromCanvas(const Canvas& raster, TColor penColor) {
    RasterBits bits;
    const int w = std::min(raster.width(), kSide);
    const int h = std::min(raster.height(), kSide);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (raster.pixel(x, y) == penColor)
                bits.setPen(x, y, true);
    return bits;
}

void RasterBits::paint(Canvas& raster, TColor penColor, TColor brushColor) const {
    const TColor savedBrush = raster.brushColor();
    const platform::BrushStyle savedStyle = raster.brushStyle();
    raster.setBrushColor(brushColor);
    raster.setBrushStyle(platform::BrushStyle::Solid);
    // Background first: the loop below draws only pen pixels.
    raster.fillRect(raster.clipRect());
    raster.setBrushColor(savedBrush);
    raster.setBrushStyle(savedStyle);
    for (int y = 0; y < kSide; ++y) {
        for (int word = 0; word < kSide / 64; ++word) {
            std::uint64_t bits = m_words[index(word * 64, y)];
            while (bits != 0) {
                raster.setPixel(word * 64 + std::countr_zero(bits), y, penColor);
                // Drops the lowest set bit, so the inner loop runs once per pen pixel.
                bits &= bits - 1;
            }
        }
    }
}

QImage RasterBits::toImage(TColor penColor, TColor brushColor) const {
    QImage image(kSide, kSide, QImage::Format_Mono);
    image.setColorTable({platform::toRgb32(brushColor), platform::toRgb32(penColor)});
    image.fill(0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (pen(x, y))
                image.setPixel(x, y, 1);
    return image;
}

} // namespace tabulor
