// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace tabulor {

// The generator's five user waves, named as its firmware names them.
QStringList bankTableNames();

// One table of a bank header: the array's name and its numbers.
struct BankEntry {
    QString name;
    WaveTable table{};
};

// A C header of several tables in the form the firmware reads: the pgmspace include, a comment,
// then `const uint8_t NAME[256] PROGMEM = {…};` for each, the 16 lines of the text inside.
QByteArray bankHeader(const std::vector<BankEntry>& tables);

// Why `tables` cannot be the arrays of one such header: a name C does not take (an assembler
// label may be a C keyword, a table without a name has none), or one that is given twice or is
// a word of the header itself; empty when they can.
QString bankNamesProblem(const std::vector<BankEntry>& tables);

// Writes bankHeader() to `path` as every table file is written: through a temporary file beside
// it, never over what is not a regular file; refused, writing nothing, for bankNamesProblem().
// The file's name and what went wrong, or empty.
QString writeBankHeader(const QString& path, const std::vector<BankEntry>& tables);

} // namespace tabulor
