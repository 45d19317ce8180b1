// SPDX-License-Identifier: GPL-3.0-or-later
// The table readers on arbitrary bytes: the first byte picks the format. A reader either reports
// what is wrong or gives a table or a drawing; whatever it gives, written back in the same format
// and read again, is the same. A source file's table edited in place reads back as the new table,
// with every byte outside it and every other table as they were.
#include "designer/files/TableFiles.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Each table of a source file as it reads: its name and values, or its error.
QStringList tablesAsRead(const tabulor::TableFormat& format, const QByteArray& bytes) {
    QStringList out;
    const auto tables = format.list(bytes);
    for (int i = 0; i < static_cast<int>(tables.size()); ++i) {
        QString shown = tables[size_t(i)].name + u':';
        try {
            const tabulor::WaveTable t = *tabulor::readTableAt(format, bytes, i).table;
            shown += QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(t.data()), 256).toHex());
        } catch (const tabulor::FormatError& e) {
            shown += e.what;
        }
        out << shown;
    }
    return out;
}

void checkInPlace(const tabulor::TableFormat& format, const QByteArray& bytes,
                  const tabulor::TableFileContent& content) {
    check(content.source.save == tabulor::SaveMode::InPlace);
    check(content.source.tableIndex >= 0 && content.source.tableIndex < int(content.source.tables.size()));
    const tabulor::TableInFile& where = content.source.tables[size_t(content.source.tableIndex)];
    tabulor::WaveTable flipped{};
    for (size_t x = 0; x < flipped.size(); ++x)
        flipped[x] = static_cast<std::uint8_t>(255 - (*content.table)[x]);
    const QByteArray edited = tabulor::rewriteTable(format, bytes, content.source.tableIndex, flipped);
    check(edited.left(where.begin()) == bytes.left(where.begin()));
    check(edited.right(bytes.size() - where.end()) == bytes.right(bytes.size() - where.end()));
    const auto after = format.list(edited);
    check(after.size() == content.source.tables.size());
    check(after[size_t(content.source.tableIndex)].name == where.name);
    QStringList before = tablesAsRead(format, bytes);
    QStringList now = tablesAsRead(format, edited);
    check(now.size() == before.size());
    check(*tabulor::readTableAt(format, edited, content.source.tableIndex).table == flipped);
    // Every other table reads as it did, its values or its fault.
    now.removeAt(content.source.tableIndex);
    before.removeAt(content.source.tableIndex);
    check(now == before);
}

// The format an input is read in: the one whose extension the input starts with, followed by a
// line break (as the seeds in tests/fuzz/seeds do: "h\n#ifndef ..." reads as a header), else the
// first byte picks one; what follows is the file.
std::pair<const tabulor::TableFormat*, QByteArray> split(const std::uint8_t* data,
                                                         std::size_t size) {
    const auto formats = tabulor::tableFormats();
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const qsizetype eol = all.indexOf('\n'); eol > 0 && eol <= 8) {
        const QString ext = QString::fromLatin1(all.left(eol));
        for (const tabulor::TableFormat& f : formats)
            if (f.extensions.contains(ext))
                return {&f, all.mid(eol + 1)};
    }
    return {&formats[data[0] % formats.size()], all.mid(1)};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const auto [chosen, bytes] = split(data, size);
    const tabulor::TableFormat& format = *chosen;
    tabulor::TableFileContent content;
    try {
        content = format.read(bytes);
    } catch (const tabulor::FormatError& e) {
        if (e.what.isEmpty())
            std::abort();
        return 0;
    }
    check(content.table.has_value() != content.drawing.has_value());
    const tabulor::TableFileSource source = tabulor::extractContent(content, {});
    const QString name = QStringLiteral("fuzz.") + format.extensions.first();
    const tabulor::TableFileContent again = format.read(format.write(source, name));
    check(tabulor::extractContent(again, {}).table == source.table);
    if (format.list)
        checkInPlace(format, bytes, content);
    return 0;
}
