#include "Extraction.h"

namespace tabulor {

using platform::Canvas;
using platform::TColor;

QString Entry::text() const {
    QString s = QString::number(value);
    if (comma)
        s += u',';
    return s;
}

std::vector<Entry> scanColumns(Canvas& raster, TColor pen, TColor brush) {
    const int w = raster.width();
    const int h = raster.height();
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(w));

    const TColor savedBrush = raster.brushColor();
    const platform::BrushStyle savedStyle = raster.brushStyle();
    raster.setBrushColor(brush);
    raster.setBrushStyle(platform::BrushStyle::Solid);

    for (int x = 0; x < w; ++x) {
        const bool comma = x < w - 1;
        int y = 0;
        for (; y < h; ++y) {
            const TColor p = raster.pixel(x, y);
            if (p != brush || y == h - 1) {
                entries.push_back({h - 1 - y, h - y, comma});
                if (p == pen) {
                    ++y;
                    break;
                }
            }
        }
        // Everything below the pen pixel becomes background. Pixels that already are need no
        // write, so only the span from the first to the last stray pixel is filled: one fill per
        // column, and the dirty area stays what really changed.
        int first = -1;
        int last = -1;
        for (; y < h; ++y) {
            if (raster.pixel(x, y) != brush) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        if (first >= 0)
            raster.fillRect(QRect(x, first, 1, last - first + 1));
    }

    raster.setBrushColor(savedBrush);
    raster.setBrushStyle(savedStyle);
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
