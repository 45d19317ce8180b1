// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/raster/Extraction.h"

#include <cstdint>

namespace tabulor {

using platform::Canvas;
using platform::TColor;

QString Entry::text() const {
    QString s = QString::number(value);
    if (comma)
        s += u',';
    return s;
}

// Column after column, each walked from the top: until a pen pixel is met, every pixel that is not
// background, and the bottom row in any case, is emitted; the pen pixel ends the search, and the
// rest of the column below it is repainted as background (written only as far down as it is not
// background already). The repaints change nothing a later column reads, so they are gathered and
// written at the end in one pass along the rows: written column by column they cut across the
// image's rows, a cache line for every pixel.
std::vector<Entry> scanColumns(Canvas& raster, TColor pen, TColor brush) {
    const int w = raster.width();
    const int h = raster.height();
    // Compared as the image stores them, always opaque: a system colour matches no pixel, as with
    // Canvas::pixel().
    const auto stored = [](TColor c) {
        return platform::isSystemColor(c) ? 0 : platform::toRgb32(c);
    };
    const std::uint32_t penPixel = stored(pen);
    const std::uint32_t brushPixel = stored(brush);
    // Read straight from the image's memory; nothing is written until the walk is over.
    const uchar* const bits = raster.image().constBits();
    const qsizetype bytesPerLine = raster.image().bytesPerLine();
    const auto at = [bits, bytesPerLine](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(bits + y * bytesPerLine)[x];
    };

    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(w));
    std::vector<Canvas::RowSpan> repaint(static_cast<size_t>(w));
    bool anyRepaint = false;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t p = at(x, y);
            if (p == brushPixel && y < h - 1)
                continue;
            entries.push_back({h - 1 - y, h - y, x < w - 1});
            if (p == penPixel) {
                // Repainted down to the last pixel that is not background yet.
                int last = h - 1;
                while (last > y && at(x, last) == brushPixel)
                    --last;
                if (last > y) {
                    repaint[size_t(x)] = {y + 1, last};
                    anyRepaint = true;
                }
                break;
            }
        }
    }

    if (anyRepaint) {
        const TColor savedBrush = raster.brushColor();
        const platform::BrushStyle savedStyle = raster.brushStyle();
        raster.setBrushColor(brush);
        raster.setBrushStyle(platform::BrushStyle::Solid);
        raster.fillColumnSpans(repaint);
        raster.setBrushColor(savedBrush);
        raster.setBrushStyle(savedStyle);
    }
    return entries;
}

QStringList buildLines(const std::vector<Entry>& entries) {
    QStringList lines;
    QString line;
    int inLine = 0;
    for (const Entry& e : entries) {
        line += e.text();
        if (++inLine == kEntriesPerLine) {
            lines.append(line);
            line.clear();
            inLine = 0;
        }
    }
    if (inLine > 0)
        lines.append(line);
    return lines;
}

void paintTable(Canvas& raster, const WaveTable& table, TColor pen, TColor brush) {
    const TColor savedBrush = raster.brushColor();
    const platform::BrushStyle savedStyle = raster.brushStyle();
    raster.setBrushColor(brush);
    raster.setBrushStyle(platform::BrushStyle::Solid);
    raster.fillRect(raster.clipRect());
    raster.setBrushColor(savedBrush);
    raster.setBrushStyle(savedStyle);
    for (int x = 0; x < raster.width() && x < static_cast<int>(table.size()); ++x)
        raster.setPixel(x, raster.height() - 1 - table[static_cast<size_t>(x)], pen);
}

WaveTable presetValues(const Preset& preset) {
    WaveTable t{};
    for (size_t x = 0; x < t.size(); ++x)
        t[x] = static_cast<std::uint8_t>(255 - preset.rows[x]);
    return t;
}

std::optional<WaveTable> tableOf(const std::vector<Entry>& entries) {
    if (entries.size() != WaveTable().size())
        return std::nullopt;
    WaveTable t{};
    for (size_t x = 0; x < entries.size(); ++x)
        t[x] = static_cast<std::uint8_t>(entries[x].value);
    return t;
}

} // namespace tabulor
