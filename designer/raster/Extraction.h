// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/Presets.h"
#include "designer/raster/WaveTable.h"
#include "platform/Canvas.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tabulor {

// One value the column scan emits.
struct Entry {
    int value = 0;      // Height - 1 - y: the bottom row is 0, the top row 255
    int chartY = 0;     // Height - y, the preview point (value + 1)
    bool comma = false; // every column but the last is followed by ","

    QString text() const;
    bool operator==(const Entry&) const = default;
};

// Reads the raster column by column, top to bottom, and thins it on the way. In each column every
// pixel that differs from `brush` is emitted until one of colour `pen` is met, and every pixel
// below that one is repainted with `brush`; a column that never meets a pen pixel emits its bottom
// row. So a two-colour raster yields exactly one entry per column and keeps only each column's
// topmost pen pixel; a third colour adds entries without ending the column's search.
std::vector<Entry> scanColumns(platform::Canvas& raster, platform::TColor pen,
                               platform::TColor brush);

inline constexpr int kEntriesPerLine = 16;

// The output text: entries joined without separators of their own, 16 to a line. A last group of
// fewer than 16 (only possible with a third colour on the raster) makes a shorter last line.
QStringList buildLines(const std::vector<Entry>& entries);

// Between the raster and the table.

// Paints a table the way a preset is painted: the raster filled with `brush`, then in each column
// x one pixel of `pen` at row 255 - table[x].
void paintTable(platform::Canvas& raster, const WaveTable& table, platform::TColor pen,
                platform::TColor brush);
// The table a preset's curve gives: the value of each column is 255 - its row.
WaveTable presetValues(const Preset& preset);
// The table of a run of the column scan, which has one entry per column on a two-colour raster.
std::optional<WaveTable> tableOf(const std::vector<Entry>& entries);

} // namespace tabulor
