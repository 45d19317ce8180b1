// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/files/TableFiles.h"

#include "designer/files/FormatParts.h"
#include "platform/FileAccess.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <new>

namespace tabulor {

using platform::Canvas;

namespace formats {

[[noreturn]] void fail(const QString& what) {
    throw FormatError{what};
}

// A file's content as a message quotes it: control characters and invalid bytes escaped, long
// runs of garbage cut short.
QString shown(QByteArrayView token) {
    return platform::escaped(token, 24);
}

namespace {

// A file's name as a message shows it: whole, with control characters escaped.
QString shownName(const QString& path) {
    return platform::escaped(QFileInfo(path).fileName(), 255);
}

// The most bytes each format reads. Source files hold a few tables and much else (a firmware
// header may carry fonts and strings); a single cycle of WAV is some kilobytes, so 16 MiB allows
// minutes of sound; a 256 × 256 PNG, even uncompressed with its metadata, is well under 1 MiB.
constexpr qint64 kMiB = 1024 * 1024;

const TableFormat kFormats[] = {
    {QStringLiteral("C header"),
     {QStringLiteral("h")},
     4 * kMiB,
     readHeader,
     writeHeader,
     listHeader,
     NameRule::C},
    {QStringLiteral("AVR assembler"),
     {QStringLiteral("inc"), QStringLiteral("asm")},
     4 * kMiB,
     readAssembler,
     writeAssembler,
     listAssembler,
     NameRule::Label},
    {QStringLiteral("Text"),
     {QStringLiteral("txt"), QStringLiteral("csv")},
     1 * kMiB,
     readText,
     writeText,
     listText},
    {QStringLiteral("Raw bytes"), {QStringLiteral("bin")}, kValues, readRaw, writeRaw, nullptr},
    {QStringLiteral("Single-cycle WAV"),
     {QStringLiteral("wav")},
     16 * kMiB,
     readWav,
     writeWav,
     nullptr},
    {QStringLiteral("Drawing"), {QStringLiteral("png")}, 4 * kMiB, readPng, writePng, nullptr},
};

} // namespace

const TableFormat& formatNamed(const char* extension) {
    for (const TableFormat& f : kFormats)
        if (f.extensions.contains(QLatin1String(extension)))
            return f;
    Q_UNREACHABLE();
}

namespace {

QString patterns(const TableFormat& f) {
    QStringList p;
    for (const QString& e : f.extensions)
        p << QStringLiteral("*.") + e;
    return p.join(u' ');
}

QString knownExtensions() {
    QStringList all;
    for (const TableFormat& f : kFormats)
        for (const QString& e : f.extensions)
            all << u'.' + e;
    return all.join(QStringLiteral(", "));
}

} // namespace

QString fileMessage(const QString& path, const QString& what) {
    return shownName(path) + QStringLiteral(": ") + what;
}

QString unknownType(const QString& path) {
    return fileMessage(path,
                       QStringLiteral("unknown type of file; known are ") + knownExtensions());
}

// A file's bytes as its format bounds them, or the message naming the file.
QString readBounded(const QString& path, const TableFormat& format, QByteArray& bytes) {
    platform::FileBytes got = platform::readRegularFile(path, format.maxBytes);
    switch (got.status) {
    case platform::FileBytes::Status::Read:
        bytes = std::move(got.bytes);
        return {};
    case platform::FileBytes::Status::TooLarge:
        return fileMessage(path,
                           QStringLiteral("%1 bytes, more than a %2 file can need (%3 at most)")
                               .arg(got.size)
                               .arg(format.name.toLower())
                               .arg(format.maxBytes));
    case platform::FileBytes::Status::Refused:
        break;
    }
    return fileMessage(path, got.error);
}

// Writes `bytes` to `path` through a temporary file beside it, never over what is not a regular
// file; the message naming the file, or an empty text.
QString writeBytes(const QString& path, const QByteArray& bytes) {
    if (const QString why = platform::notReplaceable(path); !why.isEmpty())
        return fileMessage(path, why + QStringLiteral("; nothing written"));
    platform::ignoreFileSizeSignal();
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) is seen here and not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileMessage(path, QStringLiteral("cannot be written: ") + file.errorString());
    if (const QString why = platform::writeWhole(file, bytes); !why.isEmpty()) {
        file.cancelWriting();
        return fileMessage(path, QStringLiteral("cannot be written: ") + why);
    }
    if (!file.commit())
        return fileMessage(path, QStringLiteral("cannot be written: ") + file.errorString());
    return {};
}

} // namespace formats

using namespace formats;

namespace {

TableReadResult readContent(const QString& path, int index, const QString* name) {
    const TableFormat* format = formatForFile(path);
    if (!format)
        return {{}, unknownType(path)};
    QByteArray bytes;
    if (QString error = readBounded(path, *format, bytes); !error.isEmpty())
        return {{}, error};
    try {
        if (!format->list || (index < 0 && !name))
            return {format->read(bytes), {}};
        if (name) {
            const std::vector<TableInFile> tables = format->list(bytes);
            const auto it = std::find_if(tables.begin(), tables.end(),
                                         [&](const TableInFile& t) { return t.name == *name; });
            if (it == tables.end())
                return {{},
                        fileMessage(
                            path, QStringLiteral("no table \"%1\"").arg(platform::escaped(*name)))};
            index = static_cast<int>(it - tables.begin());
        }
        if (index < 0)
            return {format->read(bytes), {}};
        // The reader's own message for a file that holds no table at all.
        QString noTable;
        try {
            format->read(bytes);
        } catch (const FormatError& e) {
            noTable = e.what;
        }
        return {readSource(*format, bytes, index, noTable), {}};
    } catch (const FormatError& e) {
        return {{}, fileMessage(path, e.what)};
    } catch (const std::bad_alloc&) {
        return {{}, fileMessage(path, QStringLiteral("too large to be read"))};
    }
}

TableReadResult readWith(const QString& path, int index, const QString* name) {
    TableReadResult read = readContent(path, index, name);
    if (read.error.isEmpty()) {
        read.content.source.path = QFileInfo(path).absoluteFilePath();
        read.content.source.format = formatForFile(path);
    }
    return read;
}

} // namespace

std::span<const TableFormat> tableFormats() {
    return kFormats;
}

const TableFormat* formatForFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const TableFormat& f : kFormats)
        if (f.extensions.contains(suffix))
            return &f;
    return nullptr;
}

QString openDialogFilter() {
    QStringList all;
    for (const TableFormat& f : kFormats)
        all << patterns(f);
    QStringList filters{QStringLiteral("Tables (%1)").arg(all.join(u' '))};
    return (filters + QStringList(saveDialogFilter())).join(QStringLiteral(";;"));
}

QString saveDialogFilter() {
    QStringList filters;
    for (const TableFormat& f : kFormats)
        filters << QStringLiteral("%1 (%2)").arg(f.name, patterns(f));
    return filters.join(QStringLiteral(";;"));
}

TableReadResult readTableFile(const QString& path) {
    return readWith(path, -1, nullptr);
}

TableReadResult readTableFile(const QString& path, int tableIndex) {
    return readWith(path, std::max(tableIndex, 0), nullptr);
}

TableReadResult readTableFile(const QString& path, const QString& tableName) {
    return readWith(path, -1, &tableName);
}

QString writeTableFile(const QString& path, const TableFileSource& source) {
    const TableFormat* format = formatForFile(path);
    if (!format)
        return unknownType(path);
    return writeBytes(path, format->write(source, path));
}

QString unusedFileName(const QString& path) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(base + u'-' + QString::number(n) + suffix);
        // A dangling link counts: writing there would create its target somewhere else.
        const QFileInfo c(candidate);
        if (!c.exists() && !c.isSymLink())
            return candidate;
    }
}

QStringList tableLines(const WaveTable& table) {
    std::vector<Entry> entries;
    entries.reserve(table.size());
    for (size_t x = 0; x < table.size(); ++x)
        entries.push_back({table[x], table[x] + 1, x + 1 < table.size()});
    return buildLines(entries);
}

QString identifierFor(const QString& fileName) {
    QString id = QFileInfo(fileName).completeBaseName();
    for (QChar& c : id)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_')))
            c = u'_';
    // Names that start with an underscore are the compiler's; with a digit, no name at all.
    if (id.isEmpty() || !(id[0].unicode() < 128 && id[0].isLetter()))
        id.prepend(QStringLiteral("table_"));
    if (isCKeyword(id))
        id += QStringLiteral("_table");
    return id;
}

TableFileSource extractContent(const TableFileContent& content, const QString& sourceName) {
    Canvas raster(QSize(RasterBits::kSide, RasterBits::kSide));
    if (content.drawing)
        content.drawing->paint(raster, kFilePen, kFileBrush);
    else
        paintTable(raster, content.table.value_or(WaveTable{}), kFilePen, kFileBrush);
    TableFileSource source;
    // The raster holds two colours only, so the scan has one entry per column.
    source.table = tableOf(scanColumns(raster, kFilePen, kFileBrush)).value_or(WaveTable{});
    source.drawing = RasterBits::fromCanvas(raster, kFilePen);
    source.sourceName = sourceName;
    return source;
}

} // namespace tabulor
