// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/Extraction.h"
#include "designer/RasterBits.h"
#include "designer/WaveTable.h"
#include "platform/Canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tabulor {

// What a file brings in: a table, which is painted the way a preset is, or a drawing, which
// replaces the raster as it is.
struct TableFileContent {
    std::optional<WaveTable> table;
    std::optional<RasterBits> drawing;
    // How the file was read when it was not taken as it stands (a resampled WAV), else empty.
    QString note;
};

// What a file is written from: the table as extracted, the drawing it was extracted from, and
// the name of the file or preset the drawing came from (for the comments of source formats).
struct TableFileSource {
    WaveTable table{};
    RasterBits drawing;
    QString sourceName;
};

// One file format: how the dialogs list it, the extensions that choose it (lower case, without
// the dot, the first one proposed when saving), its reader and its writer. A reader throws
// FormatError on bad input; a writer gets the source and the name of the file it writes.
struct TableFormat {
    QString name;
    QStringList extensions;
    TableFileContent (*read)(const QByteArray& bytes);
    QByteArray (*write)(const TableFileSource& source, const QString& fileName);
};

// What is wrong with a file's content, without the file's name.
struct FormatError {
    QString what;
};

// Every format, in the order the dialogs list them.
std::span<const TableFormat> tableFormats();
// The format a file name's extension chooses (in any letter case), or nullptr.
const TableFormat* formatForFile(const QString& path);
// File dialog filters: for opening, all formats first; for saving, one entry per format.
QString openDialogFilter();
QString saveDialogFilter();

struct TableReadResult {
    TableFileContent content;
    // Empty on success; otherwise the file's name and what is wrong with it.
    QString error;
};

// Reads a file in the format its extension chooses.
TableReadResult readTableFile(const QString& path);
// Writes a file in the format its extension chooses, through a temporary file in the same folder
// that replaces the target only once it is complete. The file's name and what went wrong, or an
// empty text on success.
QString writeTableFile(const QString& path, const TableFileSource& source);

// The 16 lines of the output memo for a table, as the column scan writes them.
QStringList tableLines(const WaveTable& table);
// A file's base name made a C identifier (for the array of a header and the label of an include).
QString identifierFor(const QString& fileName);

// The designer's work without a window: the content painted onto a fresh raster as the window
// would, extracted, and ready to be written.
TableFileSource extractContent(const TableFileContent& content, const QString& sourceName);

} // namespace tabulor
