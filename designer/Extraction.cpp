// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/Extraction.h"

#include <QPoint>
#include <algorithm>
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

// Each column is walked from the top: until a pen pixel is met, every pixel that is not background,
// and the bottom row in any case, is emitted; the pen pixel ends the search, and every pixel below
// it is repainted as background. Columns do not depend on each other, so all of them are walked
// side by side, a row at a time, in the order the image lies in memory: one column at a time
// strides a whole scan line per pixel and measured several times slower. The emitted pixels are put
// back in column order at the end.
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

    const TColor savedBrush = raster.brushColor();
    const platform::BrushStyle savedStyle = raster.brushStyle();
    raster.setBrushColor(brush);
    raster.setBrushStyle(platform::BrushStyle::Solid);

    // Whether each column has met its pen pixel.
    std::vector<char> found(static_cast<size_t>(w), false);
    std::vector<QPoint> emitted;
    emitted.reserve(static_cast<size_t>(w));
    // Runs of adjacent columns below their pen pixels (first column, count): one fill each.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(raster.image().constScanLine(y));
        runs.clear();
        int runFrom = -1;
        for (int x = 0; x < w; ++x) {
            if (found[static_cast<size_t>(x)]) {
                if (runFrom < 0)
                    runFrom = x;
                continue;
            }
            if (runFrom >= 0) {
                runs.emplace_back(runFrom, x - runFrom);
                runFrom = -1;
            }
            if (line[x] != brushPixel || y == h - 1) {
                emitted.emplace_back(x, y);
                found[static_cast<size_t>(x)] = line[x] == penPixel;
            }
        }
        if (runFrom >= 0)
            runs.emplace_back(runFrom, w - runFrom);
        for (const auto& [x, n] : runs)
            raster.fillRect(QRect(x, y, n, 1));
    }
    raster.setBrushColor(savedBrush);
    raster.setBrushStyle(savedStyle);

    std::stable_sort(emitted.begin(), emitted.end(),
                     [](QPoint a, QPoint b) { return a.x() < b.x(); });
    std::vector<Entry> entries;
    entries.reserve(emitted.size());
    for (const QPoint& e : emitted)
        entries.push_back({h - 1 - e.y(), h - e.y(), e.x() < w - 1});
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

} // namespace tabulor
