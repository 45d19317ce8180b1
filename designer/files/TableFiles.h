// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/Extraction.h"
#include "designer/raster/RasterBits.h"
#include "designer/raster/WaveTable.h"
#include "platform/Canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tabulor {

// Whose rules a source file's numbers follow: the designer's own text (decimal only), C (and
// so avr-gcc: 010 is 8, 0x and 0b prefixes, u/U/l/L suffixes), Atmel's assembler syntax as avra
// reads a .db line (010 is 10, 0x, $ and 0b prefixes), or GNU as reading .byte (010 is 8).
enum class NumberSpelling { Decimal, C, Avra, GnuAs };

// A stretch of a source file's bytes that holds numbers separated by commas and white space,
// the line it starts on (from 1), and how its numbers are read.
struct TextRegion {
    qsizetype begin = 0;
    qsizetype end = 0;
    int line = 1;
    NumberSpelling spelling = NumberSpelling::Decimal;
};

// One table in a source file (a header's array, an assembler label's .db lines, a text file's
// numbers): its name, empty when it has none, the regions that hold its numbers, and where its
// name stands (the array's name in its declaration, the label before its colon; empty, begin ==
// end, when it has none). Saving in place changes bytes inside these regions only.
struct TableInFile {
    QString name;
    std::vector<TextRegion> regions;
    TextRegion nameRegion{};
    // The bytes from its first number's region to its last's.
    qsizetype begin() const { return regions.empty() ? 0 : regions.front().begin; }
    qsizetype end() const { return regions.empty() ? 0 : regions.back().end; }
};

// What Ctrl+S may do with the file a content was read from.
enum class SaveMode {
    // Written anew with writeTableFile: the file held nothing the table does not keep.
    Rewrite,
    // Only the numbers of `tables[tableIndex]` are rewritten, with writeTableInPlace; comments,
    // other tables and line endings stay as they are.
    InPlace,
    // Read with loss (a resampled or reduced WAV, a drawing in other colours): the file is never
    // overwritten without asking. Ctrl+S acts as Save As, proposing unusedFileName(path).
    SaveAs,
};

struct TableFormat;

// What a format's toolchain takes as the name of a table: a C identifier that is no keyword
// (avr-gcc), a label that avra and GNU as both accept (letter case does not count to avra), or
// no name at all.
enum class NameRule { None, C, Label };

// Where a table comes from, and so what a save may do with its file: the file, the format that
// reads and writes it, how it was read, and for a source file every table it holds.
struct TableSource {
    QString path{};                      // absolute; empty until a file is opened or saved
    const TableFormat* format = nullptr; // chosen by the file's extension
    // How the file was read when it was not taken as it stands (a resampled WAV), else empty.
    QString note{};
    SaveMode save = SaveMode::Rewrite;
    // Source formats (header, assembler, text): every table the file holds, in file order (the
    // names to choose from when there are several), and the index of the one read (-1: none).
    std::vector<TableInFile> tables{};
    int tableIndex = -1;

    // The table's name, empty when it has none or there is no such table.
    QString tableName() const {
        return tableIndex >= 0 && tableIndex < static_cast<int>(tables.size())
                   ? tables[size_t(tableIndex)].name
                   : QString();
    }
};

// What a file brings in: a table, which is painted the way a preset is, or a drawing, which
// replaces the raster as it is; and where it comes from.
struct TableFileContent {
    std::optional<WaveTable> table;
    std::optional<RasterBits> drawing;
    TableSource source;
};

// What a file is written from: the table as extracted, the drawing it was extracted from, and
// the name of the file or preset the drawing came from (for the comments of source formats).
struct TableFileSource {
    WaveTable table{};
    RasterBits drawing;
    QString sourceName;
};

// One file format: how the dialogs list it, the extensions that choose it (lower case, without
// the dot, the first one proposed when saving), the most bytes a file of it is read (larger
// files are refused unread), its reader and its writer. A reader throws FormatError on bad
// input; a writer gets the source and the name of the file it writes. Source formats, which are
// edited in place, also list their tables and say how they spell numbers; `list` is null for the
// others; each region of a table says how its numbers are read.
struct TableFormat {
    QString name;
    QStringList extensions;
    qint64 maxBytes;
    TableFileContent (*read)(const QByteArray& bytes);
    QByteArray (*write)(const TableFileSource& source, const QString& fileName);
    std::vector<TableInFile> (*list)(const QByteArray& bytes);
    NameRule names = NameRule::None;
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

// Reads a file in the format its extension chooses; from a source file holding several tables,
// the first that reads (content.tables names them all, content.tableIndex is the one read). Only
// a regular file no larger than the format's maxBytes is read; anything else is refused at once.
TableReadResult readTableFile(const QString& path);
// Reads the table a user chose among content.tables: by its index, or by its name.
TableReadResult readTableFile(const QString& path, int tableIndex);
TableReadResult readTableFile(const QString& path, const QString& tableName);

// Why `name` cannot name a table of a file in `format`, as a message says it (the name quoted
// and escaped), or an empty text when it can.
QString tableNameProblem(const TableFormat& format, const QString& name);
// Why the tables of a source file's `bytes` (`tables`, as its format lists them) cannot take the
// new names `names` (index into tables → name): a name the toolchain refuses, a table without a
// name in the file, a name given twice, or one the file uses for anything else (another table, a
// type, a macro, a label); compared as the toolchain compares them. Empty when they can.
QString renameProblem(const TableFormat& format, const QByteArray& bytes,
                      const std::vector<TableInFile>& tables, const std::map<int, QString>& names);

// Writes a file in the format its extension chooses, through a temporary file in the same folder
// that replaces the target only once it is complete. A target that is, through any links, not a
// regular file (a device, a FIFO, a folder) is refused and left alone. The file's name and what
// went wrong, or an empty text on success.
QString writeTableFile(const QString& path, const TableFileSource& source);

// Saves `table` into the source file it was read from (`source`: what readTableFile gave, with
// SaveMode::InPlace) as its table source.tableIndex: see writeTablesInPlace.
QString writeTableInPlace(const TableSource& source, const WaveTable& table);
// Saves several tables of a source file in one write. `tables` maps an index into source.tables
// to the table's new values, `names` to its new name (renameProblem says which are refused; only
// the name's bytes in its declaration or label change, and the file's other uses of the old name
// stay as they are). The file is read again, each table found at the same index with the
// same name (or else by its name), and only its numbers that differ are rewritten, each spelled
// as it was where the toolchain reads that spelling as the new value (decimal, 0x or $ hex,
// letter case, leading zeros); every other byte stays. When any table cannot be written, nothing
// is. Written as writeTableFile writes. The file's name and what went wrong, or an empty text.
QString writeTablesInPlace(const TableSource& source, const std::map<int, WaveTable>& tables,
                           const std::map<int, QString>& names = {});
// The same on bytes: the file `bytes` of a source format with the numbers of its tables
// replaced (index → new values) and its tables renamed (index → new name). Throws FormatError,
// naming the table, when any of them does not read or a name is refused; then nothing is
// replaced.
QByteArray rewriteTables(const TableFormat& format, const QByteArray& bytes,
                         const std::map<int, WaveTable>& tables,
                         const std::map<int, QString>& names = {});
// One table: the file `bytes` with the numbers of its table `tableIndex` replaced by `table`.
QByteArray rewriteTable(const TableFormat& format, const QByteArray& bytes, int tableIndex,
                        const WaveTable& table);

// The table `tableIndex` of a source file's bytes, as readTableFile(path, tableIndex) reads it.
// Throws FormatError.
TableFileContent readTableAt(const TableFormat& format, const QByteArray& bytes, int tableIndex);

// Every table of a source file's bytes (`tables` as its format lists them), each read on its own:
// its values, or what is wrong with it. Linear in the size of the file however many tables it
// holds, where reading them one by one by index would list the file again for each.
struct TableValues {
    std::optional<WaveTable> table;
    QString error; // without the file's name
};
std::vector<TableValues> readEveryTable(const QByteArray& bytes,
                                        const std::vector<TableInFile>& tables);

// A name in the folder of `path` that nothing has yet (no file, folder or link), for Save As
// after a lossy read: "wave.wav" gives "wave-2.wav", or "wave-3.wav" when that exists, and so on.
QString unusedFileName(const QString& path);

// The 16 lines of the output memo for a table, as the column scan writes them.
QStringList tableLines(const WaveTable& table);
// A file's base name made a C identifier (for the array of a header and the label of an include).
QString identifierFor(const QString& fileName);

// The designer's work without a window: the content painted onto a fresh raster as the window
// would, extracted, and ready to be written.
TableFileSource extractContent(const TableFileContent& content, const QString& sourceName);

} // namespace tabulor
