// SPDX-License-Identifier: GPL-3.0-or-later
// What the format files of this folder share: the readers and writers the format table lists,
// the numbers of source files, and the messages. Not for use outside designer/files/.
#pragma once

#include "designer/files/TableFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace tabulor::formats {

constexpr int kValues = 256;
// More tables than any file of a format's size needs: a file that lists more is refused (each
// listed table costs memory, and millions of empty arrays fit in a few megabytes).
constexpr size_t kMaxTables = 65536;
// Refuses a file once its tables pass kMaxTables.
void checkTableCount(size_t count);
// The colours of a drawing file, the designer's own.
constexpr platform::TColor kFilePen = platform::clYellow;
constexpr platform::TColor kFileBrush = platform::clBlack;

[[noreturn]] void fail(const QString& what);

// A file's content as a message quotes it: control characters and invalid bytes escaped, long
// runs of garbage cut short.
QString shown(QByteArrayView token);
// A file's name and what is wrong with it, as a message shows them.
QString fileMessage(const QString& path, const QString& what);
QString unknownType(const QString& path);

// A file's bytes as its format bounds them, or the message naming the file.
QString readBounded(const QString& path, const TableFormat& format, QByteArray& bytes);
// Writes `bytes` to `path` through a temporary file beside it, never over what is not a regular
// file; the message naming the file, or an empty text.
QString writeBytes(const QString& path, const QByteArray& bytes);

// The format an extension names; it must be in the table.
const TableFormat& formatNamed(const char* extension);

// --- Numbers in source files (SourceFormats.cpp) ---

// How a number token is written: its sign, prefix, digits and suffix (C's u, l, ul, ...), and
// whether the toolchain reads it as a number at all. A C or GNU as number with a leading zero is
// octal; its prefix is empty and its digits are the token's.
struct Spelled {
    QByteArrayView sign;
    QByteArrayView prefix;
    QByteArrayView digits;
    QByteArrayView suffix;
    int base = 10;
    bool valid = false;
};
Spelled split(QByteArrayView token, NumberSpelling spelling);

struct Token {
    qsizetype begin;
    qsizetype end;
    int line;
    NumberSpelling spelling;
};
// The number tokens of a table, separated by commas and white space.
std::vector<Token> tokensOf(const QByteArray& bytes, const TableInFile& table);
// The table's 256 values, with the message of the first bad one.
WaveTable valuesOf(const QByteArray& bytes, const TableInFile& table);
// A source file's table `index`, or the first that reads; its error when none does.
TableFileContent readSource(const TableFormat& format, const QByteArray& bytes, int index,
                            const QString& noTable);

// A C file's text with its comments (and, when `strings`, the insides of string and character
// literals) made spaces, line breaks kept, so that positions keep their bytes and lines.
QByteArray withoutCComments(const QByteArray& text, bool strings);
// Whether `word` is a keyword of C (up to C23) or of GNU C without underscores (asm, typeof).
bool isCKeyword(QStringView word);

// --- The formats' readers, writers and listers ---

std::vector<TableInFile> listText(const QByteArray& bytes);
TableFileContent readText(const QByteArray& bytes);
QByteArray writeText(const TableFileSource& source, const QString& fileName);

std::vector<TableInFile> listHeader(const QByteArray& bytes);
TableFileContent readHeader(const QByteArray& bytes);
QByteArray writeHeader(const TableFileSource& source, const QString& fileName);

std::vector<TableInFile> listAssembler(const QByteArray& bytes);
TableFileContent readAssembler(const QByteArray& bytes);
QByteArray writeAssembler(const TableFileSource& source, const QString& fileName);

TableFileContent readRaw(const QByteArray& bytes);
QByteArray writeRaw(const TableFileSource& source, const QString& fileName);

TableFileContent readWav(const QByteArray& bytes);
QByteArray writeWav(const TableFileSource& source, const QString& fileName);

TableFileContent readPng(const QByteArray& bytes);
QByteArray writePng(const TableFileSource& source, const QString& fileName);

} // namespace tabulor::formats
