// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/files/TableFiles.h"
#include "designer/raster/WaveTable.h"
#include "designer/wave/WaveTools.h"

#include <QString>
#include <optional>
#include <span>

// What the tool window and the command line do to a table, without a window.
namespace tabulor {

class TableDocument;

struct TypedTable {
    std::optional<WaveTable> table;
    QString error; // the text reader's message; empty on success
};

// The output box's text as a table: read by the text format's own reader, so it takes exactly
// what a .txt file may hold (256 integers 0..255 between commas, spaces and line breaks). A text
// longer than a text file may be is refused unread.
TypedTable readTypedTable(const QString& text);

// The table a tool starts from: what the drawing holds now, processed first when the table is
// behind it (TableDocument::catchUp), as saving does.
WaveTable tableForTools(TableDocument& document);

// `content` with each of `steps` applied in order, each result painted and extracted as the
// window's applyTable paints and extracts it; without steps, `content` as it is (a drawing stays
// a drawing).
TableFileContent withTools(const TableFileContent& content, std::span<const ToolStep> steps);

} // namespace tabulor
