#include "Extraction.h"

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

namespace {

constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// Walks the rows from `from` towards `to` (exclusive) in steps of `step` and notes, for each column
// still at -1 in `rows`, the first row met whose pixel is not `background`. Stops once `wanted`
// columns are noted; returns how many are. Blocks of background, most of any drawing, are only
// read; elsewhere masks stand in for branches, so the update vectorises and a raster of random
// colours costs no mispredictions.
int markFirstRows(const QImage& image, std::uint32_t background, std::int32_t* rows, int from,
                  int to, int step, int wanted = -1) {
    const int w = image.width();
    if (wanted < 0)
        wanted = w;
    int noted = 0;
    const auto update = [&](const std::uint32_t* px, int x0, int n, std::int32_t y) {
        int newly = 0;
        for (int k = 0; k < n; ++k) {
            std::int32_t& r = rows[x0 + k];
            const std::int32_t other = -static_cast<std::int32_t>((px[k] & kRgb) != background);
            const std::int32_t unset = (r >> 31) & other;
            r = (r & ~unset) | (y & unset);
            newly += unset & 1;
        }
        return newly;
    };
    constexpr int kBlock = 16;
    for (std::int32_t y = from; y != to && noted < wanted; y += step) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        int x = 0;
        for (; x + kBlock <= w; x += kBlock) {
            std::uint32_t differs = 0;
            for (int k = 0; k < kBlock; ++k)
                differs |= (line[x + k] & kRgb) ^ background;
            if (differs != 0)
                noted += update(line + x, x, kBlock, y);
        }
        noted += update(line + x, x, w - x, y);
    }
    return noted;
}

// The walk down one column exactly as the rules put it, for a column whose first non-background
// pixel is not the pen's (a third colour).
void walkColumn(Canvas& raster, int x, TColor pen, TColor brush, bool comma,
                std::vector<Entry>& entries) {
    const int h = raster.height();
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
    // Below the pen pixel everything becomes background; already background needs no write.
    int first = -1;
    int last = -1;
    for (; y < h; ++y) {
        if (raster.pixel(x, y) != brush) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    if (first >= 0)
        raster.fillRect(QRect(x, first, 1, last - first + 1));
}

} // namespace

// The rules walk each column from the top; walking a 256 x 256 image column by column strides a
// whole scan line per pixel, which defeats the cache. So the image is read in memory order, a row
// at a time: down from the top for each column's first non-background row, up from the bottom for
// its last, each walk ending as soon as every column has its answer. When the first one is the
// pen's, as on anything the designer draws, that gives the column's single value, and the rows
// from just below it to the last non-background one are exactly those to repaint. A column whose
// first non-background pixel has a third colour is walked by the rules themselves.
std::vector<Entry> scanColumns(Canvas& raster, TColor pen, TColor brush) {
    const int w = raster.width();
    const int h = raster.height();
    std::vector<Entry> entries;
    if (w <= 0 || h <= 0)
        return entries;
    entries.reserve(static_cast<size_t>(w));

    std::vector<std::int32_t> first(static_cast<size_t>(w), -1);
    std::vector<std::int32_t> last(static_cast<size_t>(w), -1);
    {
        // Compared as stored, without the alpha byte: the same test as pixel() != brush. A brush
        // that is not a plain colour matches no stored pixel, as with pixel().
        const std::uint32_t background =
            (brush & 0xFF000000u) ? 0xFFFFFFFFu : platform::toRgb32(brush) & kRgb;
        const QImage& image = raster.image();
        const int found = markFirstRows(image, background, first.data(), 0, h, 1);
        // A column's last non-background row is at or below its first, so the walk up from the
        // bottom ends once every column with a first row has met its last.
        markFirstRows(image, background, last.data(), h - 1, -1, -1, found);
    }

    const TColor savedBrush = raster.brushColor();
    const platform::BrushStyle savedStyle = raster.brushStyle();
    raster.setBrushColor(brush);
    raster.setBrushStyle(platform::BrushStyle::Solid);

    // Rows to repaint per column (thinFrom > thinTo: none), done below in memory order too.
    std::vector<int> thinFrom(static_cast<size_t>(w), h);
    std::vector<int> thinTo(static_cast<size_t>(w), -1);
    int thinTop = h;
    int thinBottom = -1;
    for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(x);
        const bool comma = x < w - 1;
        const int y = first[i];
        if (y < 0) {
            // All background: the bottom row is emitted.
            entries.push_back({0, 1, comma});
        } else if (raster.pixel(x, y) == pen) {
            entries.push_back({h - 1 - y, h - y, comma});
            if (last[i] > y) {
                thinFrom[i] = y + 1;
                thinTo[i] = last[i];
                thinTop = std::min(thinTop, y + 1);
                thinBottom = std::max(thinBottom, last[i]);
            }
        } else {
            walkColumn(raster, x, pen, brush, comma, entries);
        }
    }

    // Repainting background with background changes nothing, so a column's whole span may be
    // filled. Row by row, adjacent columns go in one fill; the runs change only on rows where
    // some column's span starts or ends.
    if (thinTop <= thinBottom) {
        std::vector<int> spanEdges(static_cast<size_t>(h) + 1, 0);
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(x);
            if (thinFrom[i] <= thinTo[i]) {
                ++spanEdges[static_cast<size_t>(thinFrom[i])];
                ++spanEdges[static_cast<size_t>(thinTo[i]) + 1];
            }
        }
        std::vector<std::pair<int, int>> runs; // first column, column count
        for (int y = thinTop; y <= thinBottom; ++y) {
            if (y == thinTop || spanEdges[static_cast<size_t>(y)] != 0) {
                runs.clear();
                for (int x = 0; x < w;) {
                    const size_t i = static_cast<size_t>(x);
                    if (thinFrom[i] > y || y > thinTo[i]) {
                        ++x;
                        continue;
                    }
                    const int start = x;
                    while (x < w && thinFrom[static_cast<size_t>(x)] <= y &&
                           y <= thinTo[static_cast<size_t>(x)])
                        ++x;
                    runs.emplace_back(start, x - start);
                }
            }
            for (const auto& [x, n] : runs)
                raster.fillRect(QRect(x, y, n, 1));
        }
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
