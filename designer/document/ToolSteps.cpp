// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/document/ToolSteps.h"

#include "designer/document/TableDocument.h"

namespace tabulor {

// Turns text, the open document or a file's content into tables that wave tools can work on.
// Reader failures come back as text in `error`, with `table` left empty.
TypedTable readTypedTable(const QString& text) {
    const TableFormat* format = formatForFile(QStringLiteral("typed.txt"));
    // The limit counts UTF-8 bytes, not characters: an "é" counts as two.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > format->maxBytes)
        return {{},
                QStringLiteral("%1 bytes, more than a %2 file can need (%3 at most)")
                    .arg(bytes.size())
                    .arg(format->name.toLower())
                    .arg(format->maxBytes)};
    try {
        const TableFileContent content = format->read(bytes);
        return {content.table, {}};
    } catch (const FormatError& e) {
        return {{}, e.what};
    }
}

WaveTable tableForTools(TableDocument& document) {
    document.catchUp();
    // Even after catchUp() there may be no table, when a third colour spoils the column count;
    // tools then start from zeros.
    return document.table().value_or(WaveTable{});
}

TableFileContent withTools(const TableFileContent& content, std::span<const ToolStep> steps) {
    if (steps.empty())
        return content;
    // The raster between two steps holds exactly what the window's raster would.
    WaveTable table = extractContent(content, {}).table;
    for (const ToolStep& step : steps) {
        TableFileContent next;
        next.table = step.apply(table);
        // The next step must start from the extracted table, not from the raw result of apply().
        table = extractContent(next, {}).table;
    }
    TableFileContent out;
    out.table = table;
    return out;
}

} // namespace tabulor
