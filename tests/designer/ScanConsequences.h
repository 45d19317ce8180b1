// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the column scan must leave behind, checked from the raster before and after a run rather
// than by walking the columns a second time. Per column, with `top` its topmost pen pixel:
// - every third-colour pixel above `top` (all of them when there is none) is emitted, top down:
//   a third colour never ends the search;
// - then `top`'s value; a column without a pen pixel ends in a 0 instead (its bottom row), unless
//   its bottom pixel is a third colour that already gave that 0;
// - so a column of pen and background alone yields exactly one value, and a blank one yields 0;
// - every pixel below `top` becomes background, nothing else changes;
// - each entry's chart point is its value + 1, and only the last column's entries lack a comma.
#include "designer/raster/Extraction.h"

#include <QString>
#include <vector>

// Empty when `entries` and `after` are what the scan must give for `before`; otherwise the first
// fault found, with its column.
inline QString scanFault(const platform::Canvas& before, const platform::Canvas& after,
                         const std::vector<tabulor::Entry>& entries, platform::TColor pen,
                         platform::TColor brush) {
    const int w = before.width();
    const int h = before.height();
    if (after.width() != w || after.height() != h)
        return QStringLiteral("the raster changed its size");
    size_t next = 0;
    for (int x = 0; x < w; ++x) {
        const QString where = QStringLiteral("column %1: ").arg(x);
        int top = -1;
        for (int y = 0; y < h && top < 0; ++y)
            if (before.pixel(x, y) == pen)
                top = y;
        const int searched = top < 0 ? h : top;

        std::vector<int> values;
        for (int y = 0; y < searched; ++y)
            if (before.pixel(x, y) != brush)
                values.push_back(h - 1 - y);
        if (top >= 0)
            values.push_back(h - 1 - top);
        else if (before.pixel(x, h - 1) == brush)
            values.push_back(0);

        for (const int value : values) {
            if (next >= entries.size())
                return where + QStringLiteral("too few entries");
            const tabulor::Entry& e = entries[next++];
            if (e.value != value)
                return where + QStringLiteral("value %1, expected %2").arg(e.value).arg(value);
            if (e.chartY != value + 1)
                return where +
                       QStringLiteral("chart point %1 for value %2").arg(e.chartY).arg(value);
            if (e.comma != (x < w - 1))
                return where + QStringLiteral("wrong comma");
        }

        for (int y = 0; y < h; ++y) {
            const platform::TColor expected = y > searched ? brush : before.pixel(x, y);
            if (after.pixel(x, y) != expected)
                return where + QStringLiteral("row %1 is %2, expected %3")
                                   .arg(y)
                                   .arg(after.pixel(x, y), 0, 16)
                                   .arg(expected, 0, 16);
        }
    }
    if (next != entries.size())
        return QStringLiteral("%1 entries more than the columns give").arg(entries.size() - next);
    return {};
}
