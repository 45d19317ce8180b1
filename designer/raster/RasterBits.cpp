// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/raster/RasterBits.h"

#include <algorithm>
#include <bit>

namespace tabulor {

using platform::Canvas;
using platform::TColor;

// Moves the drawing between a canvas, a packed grid of bits and a two-colour image. fromCanvas
// packs the pixels that match the pen, paint writes them back to a canvas, and toImage renders
// them without one. All of them rely on the layout set by index(): four 64-bit words to a row,
// with the lowest bit of a word as its leftmost pixel.
int RasterBits::penCount() const {
    int n = 0;
    for (std::uint64_t w : m_words)
        n += std::popcount(w);
    return n;
}

RasterBits RasterBits::fromCanvas(const Canvas& raster, TColor penColor) {
    RasterBits bits;
    // As raster.pixel(x, y) == penColor, read straight off the scan lines a word at a time: this
    // runs at every undo step. pixel() answers no system colour, nor anything with its top byte
    // set.
    if ((penColor & 0xFF000000u) != 0 || raster.image().isNull())
        return bits;
    // The top byte is masked off here and on each pixel below, so only red, green and blue are
    // compared.
    const std::uint32_t pen = platform::toRgb32(penColor) & 0xFFFFFFu;
    // A larger canvas is cropped to the grid; on a smaller one the bits outside it stay clear,
    // which means background.
    const int w = std::min(raster.width(), kSide);
    const int h = std::min(raster.height(), kSide);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(raster.image().constScanLine(y));
        for (int x0 = 0; x0 < w; x0 += 64) {
            // The last word of a row may be partial: a width of 100 gives 64 pixels, then 36.
            const int n = std::min(64, w - x0);
            std::uint64_t word = 0;
            if (n == 64) {
                // A whole word: a loop of known length, which the compiler unrolls.
                for (int i = 0; i < 64; ++i)
                    word |= std::uint64_t((line[x0 + i] & 0xFFFFFFu) == pen) << i;
            } else {
                for (int i = 0; i < n; ++i)
                    word |= std::uint64_t((line[x0 + i] & 0xFFFFFFu) == pen) << i;
            }
            bits.m_words[size_t(index(x0, y))] = word;
        }
    }
    return bits;
}

void RasterBits::paint(Canvas& raster, TColor penColor, TColor brushColor) const {
    const TColor savedBrush = raster.brushColor();
    const platform::BrushStyle savedStyle = raster.brushStyle();
    raster.setBrushColor(brushColor);
    raster.setBrushStyle(platform::BrushStyle::Solid);
    raster.fillRect(raster.clipRect());
    raster.setBrushColor(savedBrush);
    raster.setBrushStyle(savedStyle);
    for (int y = 0; y < kSide; ++y) {
        for (int word = 0; word < kSide / 64; ++word) {
            std::uint64_t bits = m_words[index(word * 64, y)];
            while (bits != 0) {
                raster.setPixel(word * 64 + std::countr_zero(bits), y, penColor);
                // Clears the lowest set bit, so the loop runs once per pen pixel: 1010 in binary
                // paints offset 1, becomes 1000, then paints offset 3.
                bits &= bits - 1;
            }
        }
    }
}

QImage RasterBits::toImage(TColor penColor, TColor brushColor) const {
    QImage image(kSide, kSide, QImage::Format_Mono);
    // Index 0 is the brush and 1 the pen, matching the fill and setPixel calls below.
    image.setColorTable({platform::toRgb32(brushColor), platform::toRgb32(penColor)});
    image.fill(0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (pen(x, y))
                image.setPixel(x, y, 1);
    return image;
}

} // namespace tabulor
