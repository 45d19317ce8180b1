// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/files/TableFiles.h"

#include "designer/files/FileAccess.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace tabulor {

using platform::Canvas;
using platform::TColor;

namespace {

constexpr int kValues = 256;
// The colours of a drawing file, the designer's own.
constexpr TColor kFilePen = platform::clYellow;
constexpr TColor kFileBrush = platform::clBlack;

[[noreturn]] void fail(const QString& what) {
    throw FormatError{what};
}

// --- Numbers in text -------------------------------------------------------------------------
// Source files are scanned as bytes, so that a table's numbers keep their exact place in the file
// and file content quoted in a message shows its bytes as they are (escaped).

// A file's content as a message quotes it: control characters and invalid bytes escaped, long
// runs of garbage cut short.
QString shown(QByteArrayView token) {
    return platform::escaped(token, 24);
}

// A file's name as a message shows it: whole, with control characters escaped.
QString shownName(const QString& path) {
    return platform::escaped(QFileInfo(path).fileName(), 255);
}

// An ASCII digit's value in `base` (10 or 16), or -1.
int digitValue(char c, int base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// How a number token is written: its sign, prefix and digits.
struct Spelled {
    QByteArrayView sign;
    QByteArrayView prefix;
    QByteArrayView digits;
    int base = 10;
};

Spelled split(QByteArrayView token, NumberSpelling spelling) {
    Spelled s;
    s.digits = token;
    if (!s.digits.isEmpty() && (s.digits.front() == '-' || s.digits.front() == '+')) {
        s.sign = s.digits.first(1);
        s.digits = s.digits.sliced(1);
    }
    if (spelling != NumberSpelling::Decimal && s.digits.size() > 2 && s.digits[0] == '0' &&
        (s.digits[1] == 'x' || s.digits[1] == 'X')) {
        s.base = 16;
        s.prefix = s.digits.first(2);
        s.digits = s.digits.sliced(2);
    } else if (spelling == NumberSpelling::AsmHex && s.digits.size() > 1 && s.digits[0] == '$') {
        s.base = 16;
        s.prefix = s.digits.first(1);
        s.digits = s.digits.sliced(1);
    }
    return s;
}

// The value of one number token, which must lie in 0..255.
std::uint8_t parseValue(QByteArrayView token, int line, NumberSpelling spelling) {
    const Spelled s = split(token, spelling);
    if (s.digits.isEmpty())
        fail(QStringLiteral("line %1: \"%2\" is not a number").arg(line).arg(shown(token)));
    // Saturates: any value past 255 is reported as written, however long.
    int value = 0;
    for (char c : s.digits) {
        const int d = digitValue(c, s.base);
        if (d < 0)
            fail(QStringLiteral("line %1: \"%2\" is not a number").arg(line).arg(shown(token)));
        value = std::min(value * s.base + d, 0x10000);
    }
    if (s.sign == "-" && value != 0)
        fail(QStringLiteral("line %1: %2 is less than 0").arg(line).arg(shown(token)));
    if (value > 255)
        fail(QStringLiteral("line %1: %2 is more than 255").arg(line).arg(shown(token)));
    return static_cast<std::uint8_t>(value);
}

// Whether hex digits are upper case: 1, lower case: 0, or no letters to tell: -1.
int hexCase(QByteArrayView digits) {
    for (char c : digits) {
        if (c >= 'A' && c <= 'F')
            return 1;
        if (c >= 'a' && c <= 'f')
            return 0;
    }
    return -1;
}

// `value` spelled the way `token` was: the same sign and prefix, the hex digits' letter case (the
// table's `tableCase` when the token's digits have no letters), and as many digits at least where
// the old one had leading zeros. A sign stays a sign: an assembler reads ".db+37" as a directive
// and a number, ".db218" as neither; a minus (only ever on a zero) becomes a plus on any other
// value.
QByteArray respelled(QByteArrayView token, int value, NumberSpelling spelling, int tableCase) {
    const Spelled s = split(token, spelling);
    QByteArray digits = QByteArray::number(value, s.base);
    if (s.base == 16) {
        bool upper = tableCase >= 0 ? tableCase == 1 : s.prefix == "0X";
        for (char c : s.digits) {
            if (c >= 'A' && c <= 'F')
                upper = true;
            if (c >= 'a' && c <= 'f')
                upper = false;
        }
        if (upper)
            digits = digits.toUpper();
    }
    const bool padded = s.base == 16 || (s.digits.size() > 1 && s.digits.front() == '0');
    if (padded && digits.size() < s.digits.size())
        digits.prepend(QByteArray(s.digits.size() - digits.size(), '0'));
    const QByteArray sign = s.sign == "-" && value != 0 ? QByteArray("+") : s.sign.toByteArray();
    return sign + s.prefix.toByteArray() + digits;
}

bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

struct Token {
    qsizetype begin;
    qsizetype end;
    int line;
};

// The number tokens of a table, separated by commas and white space.
std::vector<Token> tokensOf(const QByteArray& bytes, const TableInFile& table) {
    std::vector<Token> out;
    for (const TextRegion& r : table.regions) {
        int line = r.line;
        qsizetype i = r.begin;
        while (i < r.end) {
            if (bytes[i] == '\n')
                ++line;
            if (isSeparator(bytes[i])) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < r.end && !isSeparator(bytes[end]))
                ++end;
            out.push_back({i, end, line});
            // Far more than a table: the count is all the message needs.
            if (out.size() > 100000)
                return out;
            i = end;
        }
    }
    return out;
}

// The table's 256 values, with the message of the first bad one.
WaveTable valuesOf(const QByteArray& bytes, const TableInFile& table, NumberSpelling spelling) {
    const std::vector<Token> tokens = tokensOf(bytes, table);
    WaveTable t{};
    size_t n = 0;
    for (const Token& tok : tokens) {
        const std::uint8_t v = parseValue(
            QByteArrayView(bytes).sliced(tok.begin, tok.end - tok.begin), tok.line, spelling);
        if (n < t.size())
            t[n] = v;
        ++n;
    }
    if (n != kValues)
        fail(n > 100000 ? QStringLiteral("more than 100000 values, 256 needed")
                        : QStringLiteral("%1 values, 256 needed").arg(n));
    return t;
}

// Counts line breaks forward from a known place, so that listing many tables stays linear.
struct LineCounter {
    const QByteArray& bytes;
    qsizetype at = 0;
    int line = 1;
    int lineOf(qsizetype pos) {
        for (; at < pos; ++at)
            if (bytes[at] == '\n')
                ++line;
        return line;
    }
};

QString valuesJoined(const WaveTable& table, int from, int count) {
    QStringList parts;
    for (int x = from; x < from + count; ++x)
        parts << QString::number(table[static_cast<size_t>(x)]);
    return parts.join(u',');
}

// The comment line of a source file: what it is and where it came from.
QString sourceComment(const TableFileSource& source, const QString& fileName) {
    QString s = QFileInfo(fileName).fileName() + QStringLiteral(": waveform table of 256 values");
    if (!source.sourceName.isEmpty())
        s += QStringLiteral(" from ") + source.sourceName;
    // A comment must stay one comment on one line, whatever the names hold.
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c == QChar(0x7F))
            c = u'?';
    return s;
}

// A source file's table `index`, or the first that reads; its error when none does.
TableFileContent readSource(const TableFormat& format, const QByteArray& bytes, int index,
                            const QString& noTable) {
    TableFileContent content;
    content.save = SaveMode::InPlace;
    content.tables = format.list(bytes);
    if (content.tables.empty())
        fail(noTable);
    if (index >= 0) {
        if (index >= static_cast<int>(content.tables.size()))
            fail(QStringLiteral("no table %1; the file holds %2")
                     .arg(index + 1)
                     .arg(content.tables.size()));
        content.table = valuesOf(bytes, content.tables[size_t(index)], format.spelling);
        content.tableIndex = index;
        return content;
    }
    std::optional<FormatError> first;
    for (size_t i = 0; i < content.tables.size(); ++i) {
        try {
            content.table = valuesOf(bytes, content.tables[i], format.spelling);
            content.tableIndex = static_cast<int>(i);
            return content;
        } catch (const FormatError& e) {
            if (!first)
                first = e;
        }
    }
    throw *first;
}

const TableFormat& formatNamed(const char* extension);

// --- Text -----------------------------------------------------------------------------------

std::vector<TableInFile> listText(const QByteArray& bytes) {
    // The whole file is one table; a UTF-8 byte order mark is no part of it.
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return {TableInFile{QString(), {TextRegion{from, bytes.size(), 1}}}};
}

TableFileContent readText(const QByteArray& bytes) {
    return readSource(formatNamed("txt"), bytes, -1, {});
}

QByteArray writeText(const TableFileSource& source, const QString&) {
    return (tableLines(source.table).join(u'\n') + u'\n').toUtf8();
}

// --- C header --------------------------------------------------------------------------------

// Comments and the insides of string and character literals become spaces, line breaks kept, so
// positions keep their bytes and lines.
QByteArray withoutCComments(const QByteArray& text, bool strings) {
    QByteArray out = text;
    const qsizetype n = out.size();
    qsizetype i = 0;
    while (i < n) {
        if (out[i] == '/' && i + 1 < n && out[i + 1] == '/') {
            while (i < n && out[i] != '\n')
                out[i++] = ' ';
        } else if (out[i] == '/' && i + 1 < n && out[i + 1] == '*') {
            out[i++] = ' ';
            out[i++] = ' ';
            while (i < n && !(out[i] == '*' && i + 1 < n && out[i + 1] == '/')) {
                if (out[i] != '\n')
                    out[i] = ' ';
                ++i;
            }
            if (i < n) {
                out[i++] = ' ';
                out[i++] = ' ';
            }
        } else if (strings && (out[i] == '"' || out[i] == '\'')) {
            const char quote = out[i++];
            while (i < n && out[i] != quote && out[i] != '\n') {
                if (out[i] == '\\' && i + 1 < n && out[i + 1] != '\n')
                    out[i++] = ' ';
                out[i++] = ' ';
            }
            if (i < n && out[i] == quote)
                ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// The name an initializer gives its table: the array's (`saw` in `const uint8_t saw[256]
// PROGMEM =`), else the last identifier before the `=`.
QString initializedName(const QByteArray& code, qsizetype equals) {
    qsizetype from = equals;
    while (from > 0 && code[from - 1] != ';' && code[from - 1] != '}' && code[from - 1] != '{' &&
           code[from - 1] != '\n')
        --from;
    // Declarations may run over several lines: take up to three lines back.
    for (int lines = 0; lines < 3 && from > 0 && code[from - 1] == '\n'; ++lines) {
        --from;
        while (from > 0 && code[from - 1] != ';' && code[from - 1] != '}' &&
               code[from - 1] != '{' && code[from - 1] != '\n')
            --from;
    }
    const QString before = QString::fromLatin1(code.constData() + from, equals - from);
    static const QRegularExpression array(QStringLiteral(R"(([A-Za-z_]\w*)\s*\[[^\[\]]*\])"));
    static const QRegularExpression word(QStringLiteral(R"([A-Za-z_]\w*)"));
    QString name;
    for (auto it = array.globalMatch(before); it.hasNext();)
        name = it.next().captured(1);
    if (name.isEmpty())
        for (auto it = word.globalMatch(before); it.hasNext();)
            name = it.next().captured(0);
    return name;
}

// The regions of [from, to) outside comments: a comment between numbers is no number.
std::vector<TextRegion> outsideComments(const QByteArray& bytes, const QByteArray& noComments,
                                        qsizetype from, qsizetype to, LineCounter& lines) {
    std::vector<TextRegion> regions;
    qsizetype i = from;
    while (i < to) {
        while (i < to && noComments[i] != bytes[i])
            ++i;
        const qsizetype start = i;
        while (i < to && noComments[i] == bytes[i])
            ++i;
        if (i > start)
            regions.push_back({start, i, lines.lineOf(start)});
    }
    return regions;
}

std::vector<TableInFile> listHeader(const QByteArray& bytes) {
    const QByteArray code = withoutCComments(bytes, true);
    const QByteArray noComments = withoutCComments(bytes, false);
    std::vector<TableInFile> tables;
    LineCounter lines{bytes};
    qsizetype at = 0;
    while ((at = code.indexOf('{', at)) >= 0) {
        qsizetype before = at;
        while (before > 0 && isSeparator(code[before - 1]))
            --before;
        const qsizetype close = code.indexOf('}', at);
        if (close < 0)
            break;
        // Only an initializer (`= {`) holds a table; function bodies and structs do not.
        if (before > 0 && code[before - 1] == '=') {
            QString name = initializedName(code, before - 1);
            tables.push_back(
                {std::move(name), outsideComments(bytes, noComments, at + 1, close, lines)});
            at = close + 1;
        } else {
            at = at + 1;
        }
    }
    // A bare { … } with no initializer at all is read as it always was.
    if (tables.empty()) {
        const qsizetype open = code.indexOf('{');
        const qsizetype close = open < 0 ? -1 : code.indexOf('}', open);
        if (close >= 0) {
            LineCounter fromStart{bytes};
            tables.push_back(
                {QString(), outsideComments(bytes, noComments, open + 1, close, fromStart)});
        }
    }
    return tables;
}

TableFileContent readHeader(const QByteArray& bytes) {
    return readSource(formatNamed("h"), bytes, -1, QStringLiteral("no { … } holding the table"));
}

QByteArray writeHeader(const TableFileSource& source, const QString& fileName) {
    QString s = QStringLiteral("#include <avr/pgmspace.h>\n\n");
    s += QStringLiteral("/* ") +
         sourceComment(source, fileName).replace(QStringLiteral("*/"), QStringLiteral("* /")) +
         QStringLiteral(" */\n");
    s += QStringLiteral("const uint8_t %1[256] PROGMEM = {\n").arg(identifierFor(fileName));
    s += tableLines(source.table).join(u'\n');
    s += QStringLiteral("\n};\n");
    return s.toUtf8();
}

// --- AVR assembler -----------------------------------------------------------------------------

// A table is a label's .db lines, up to the next label; .db lines before any label make one
// table without a name.
std::vector<TableInFile> listAssembler(const QByteArray& bytes) {
    static const QRegularExpression label(QStringLiteral(R"(^\s*([A-Za-z_.][\w.]*)\s*:)"));
    static const QRegularExpression db(QStringLiteral(R"(^\s*(?:[A-Za-z_.][\w.]*\s*:)?\s*\.db\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    std::vector<TableInFile> tables;
    bool open = false;
    int lineNumber = 0;
    for (qsizetype start = 0;;) {
        ++lineNumber;
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype code = end;
        const qsizetype comment = bytes.indexOf(';', start);
        if (comment >= 0 && comment < end)
            code = comment;
        // Latin-1 keeps one character a byte, so the matches' offsets are the file's.
        const QString line = QString::fromLatin1(bytes.constData() + start, code - start);
        const QRegularExpressionMatch l = label.match(line);
        if (l.hasMatch()) {
            tables.push_back({l.captured(1), {}});
            open = true;
        }
        const QRegularExpressionMatch m = db.match(line);
        if (m.hasMatch()) {
            if (!open) {
                tables.push_back({QString(), {}});
                open = true;
            }
            tables.back().regions.push_back({start + m.capturedEnd(), code, lineNumber});
        }
        if (end >= bytes.size())
            break;
        start = end + 1;
    }
    // Labels of code, with no .db lines, hold no table.
    std::erase_if(tables, [](const TableInFile& t) { return t.regions.empty(); });
    return tables;
}

TableFileContent readAssembler(const QByteArray& bytes) {
    return readSource(formatNamed("inc"), bytes, -1, QStringLiteral("no .db lines"));
}

QByteArray writeAssembler(const TableFileSource& source, const QString& fileName) {
    QString s = QStringLiteral("; ") + sourceComment(source, fileName) + u'\n';
    s += identifierFor(fileName) + QStringLiteral(":\n");
    for (int line = 0; line < kValues / kEntriesPerLine; ++line)
        s += QStringLiteral("    .db ") +
             valuesJoined(source.table, line * kEntriesPerLine, kEntriesPerLine) + u'\n';
    return s.toUtf8();
}

// --- Raw bytes ---------------------------------------------------------------------------------

TableFileContent readRaw(const QByteArray& bytes) {
    if (bytes.size() != kValues)
        fail(QStringLiteral("%1 bytes, 256 needed").arg(bytes.size()));
    WaveTable t{};
    std::copy(bytes.begin(), bytes.end(), t.begin());
    TableFileContent content;
    content.table = t;
    return content;
}

QByteArray writeRaw(const TableFileSource& source, const QString&) {
    return QByteArray(reinterpret_cast<const char*>(source.table.data()), kValues);
}

// --- WAV -------------------------------------------------------------------------------------

constexpr int kWavRate = 44100;

quint16 le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

QByteArray writeWav(const TableFileSource& source, const QString&);

TableFileContent readWav(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        fail(QStringLiteral("not a WAV file (no RIFF WAVE header)"));
    const char* fmt = nullptr;
    quint32 fmtSize = 0;
    qsizetype pos = 12;
    const char* data = nullptr;
    qsizetype dataSize = 0;
    while (pos + 8 <= bytes.size()) {
        const QByteArrayView id = QByteArrayView(bytes).sliced(pos, 4);
        const quint32 size = le32(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype present = bytes.size() - body;
        if (id == "data") {
            if (size > present)
                fail(QStringLiteral("truncated: the data chunk holds %1 of its %2 bytes")
                         .arg(present)
                         .arg(size));
            data = bytes.constData() + body;
            dataSize = size;
            break;
        }
        if (size > present)
            fail(QStringLiteral("truncated in the \"%1\" chunk").arg(shown(id)));
        if (id == "fmt ") {
            fmt = bytes.constData() + body;
            fmtSize = size;
        }
        pos = body + size + (size & 1);
    }
    if (!fmt)
        fail(QStringLiteral("no \"fmt \" chunk before the samples"));
    if (fmtSize < 16)
        fail(QStringLiteral("the \"fmt \" chunk is %1 bytes, at least 16 needed").arg(fmtSize));
    if (!data)
        fail(QStringLiteral("no \"data\" chunk"));
    quint16 tag = le16(fmt);
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format.
    if (tag == 0xFFFE && fmtSize >= 40)
        tag = le16(fmt + 24);
    const quint16 channels = le16(fmt + 2);
    const quint16 bits = le16(fmt + 14);
    if (tag != 1)
        fail(QStringLiteral("not PCM (format %1)").arg(tag));
    if (channels != 1 && channels != 2)
        fail(QStringLiteral("%1 channels, mono or stereo needed").arg(channels));
    if (bits != 8 && bits != 16)
        fail(QStringLiteral("%1-bit samples, 8 or 16 bits needed").arg(bits));
    const int frame = channels * bits / 8;
    const qsizetype count = dataSize / frame;
    if (count == 0)
        fail(QStringLiteral("no samples"));

    // Each sample as an unsigned 8-bit value: 16-bit samples keep their upper byte.
    const auto sample = [&](qsizetype i) {
        const char* p = data + i * frame;
        return bits == 8 ? int(static_cast<std::uint8_t>(*p))
                         : (static_cast<qint16>(le16(p)) + 32768) >> 8;
    };
    TableFileContent content;
    WaveTable t{};
    if (count == kValues) {
        for (int x = 0; x < kValues; ++x)
            t[static_cast<size_t>(x)] = static_cast<std::uint8_t>(sample(x));
    } else {
        // One cycle: column x sits at x / 256 of the way round, and the sample after the last is
        // the first again. Rounded to nearest, ties to even.
        for (int x = 0; x < kValues; ++x) {
            const double at = double(x) * double(count) / kValues;
            const auto i = static_cast<qsizetype>(std::floor(at));
            const double f = at - double(i);
            const int a = sample(i);
            const int b = sample((i + 1) % count);
            const double v = std::nearbyint(a + (b - a) * f);
            t[static_cast<size_t>(x)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
        content.note = QStringLiteral("%1 samples resampled to 256").arg(count);
    }
    content.table = t;
    // Only a file this program would write back byte for byte may be overwritten: anything else
    // (more samples, 16 bits, a second channel, another rate, other chunks) would be lost.
    TableFileSource same;
    same.table = t;
    content.save = writeWav(same, {}) == bytes ? SaveMode::Rewrite : SaveMode::SaveAs;
    return content;
}

QByteArray writeWav(const TableFileSource& source, const QString&) {
    QByteArray out(44 + kValues, '\0');
    char* p = out.data();
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, p + at); };
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    put32(4, 36 + kValues);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);        // PCM
    put16(22, 1);        // mono
    put32(24, kWavRate); // a label only: one cycle has no rate of its own
    put32(28, kWavRate); // bytes per second
    put16(32, 1);        // bytes per frame
    put16(34, 8);        // bits per sample, unsigned
    std::memcpy(p + 36, "data", 4);
    put32(40, kValues);
    std::memcpy(p + 44, source.table.data(), kValues);
    return out;
}

// --- PNG ---------------------------------------------------------------------------------------

TableFileContent readPng(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the header: an image of another size is refused before it is decoded
    // (a small file may claim a huge image).
    const QSize size = reader.size();
    if (!size.isValid())
        fail(QStringLiteral("not a readable PNG image"));
    if (size.width() != RasterBits::kSide || size.height() != RasterBits::kSide)
        fail(QStringLiteral("the image is %1 × %2 pixels, 256 × 256 needed")
                 .arg(size.width())
                 .arg(size.height()));
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        fail(QStringLiteral("not a readable PNG image"));
    image = image.convertToFormat(QImage::Format_ARGB32);
    const auto argb = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    };
    const QRgb pen = platform::toRgb32(kFilePen) & 0x00FFFFFFu;
    const QRgb brush = platform::toRgb32(kFileBrush) & 0x00FFFFFFu;
    RasterBits bits;
    // A drawing of the designer's own two opaque colours is kept whole when written back.
    bool ownColours = true;
    for (int y = 0; y < RasterBits::kSide; ++y)
        for (int x = 0; x < RasterBits::kSide; ++x) {
            const QRgb c = argb(x, y);
            if ((c & 0x00FFFFFFu) == pen)
                bits.setPen(x, y, true);
            if (qAlpha(c) != 255 || ((c & 0x00FFFFFFu) != pen && (c & 0x00FFFFFFu) != brush))
                ownColours = false;
        }
    if (bits.penCount() == 0) {
        // Drawn elsewhere in other colours: whatever differs from the corner is the curve.
        const QRgb background = argb(0, 0) & 0x00FFFFFFu;
        for (int y = 0; y < RasterBits::kSide; ++y)
            for (int x = 0; x < RasterBits::kSide; ++x)
                if ((argb(x, y) & 0x00FFFFFFu) != background)
                    bits.setPen(x, y, true);
    }
    TableFileContent content;
    content.drawing = bits;
    content.save = ownColours ? SaveMode::Rewrite : SaveMode::SaveAs;
    return content;
}

QByteArray writePng(const TableFileSource& source, const QString&) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    source.drawing.toImage(kFilePen, kFileBrush).save(&buffer, "PNG");
    return out;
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
     NumberSpelling::CHex},
    {QStringLiteral("AVR assembler"),
     {QStringLiteral("inc"), QStringLiteral("asm")},
     4 * kMiB,
     readAssembler,
     writeAssembler,
     listAssembler,
     NumberSpelling::AsmHex},
    {QStringLiteral("Text"),
     {QStringLiteral("txt"), QStringLiteral("csv")},
     1 * kMiB,
     readText,
     writeText,
     listText,
     NumberSpelling::Decimal},
    {QStringLiteral("Raw bytes"),
     {QStringLiteral("bin")},
     kValues,
     readRaw,
     writeRaw,
     nullptr,
     NumberSpelling::Decimal},
    {QStringLiteral("Single-cycle WAV"),
     {QStringLiteral("wav")},
     16 * kMiB,
     readWav,
     writeWav,
     nullptr,
     NumberSpelling::Decimal},
    {QStringLiteral("Drawing"),
     {QStringLiteral("png")},
     4 * kMiB,
     readPng,
     writePng,
     nullptr,
     NumberSpelling::Decimal},
};

const TableFormat& formatNamed(const char* extension) {
    for (const TableFormat& f : kFormats)
        if (f.extensions.contains(QLatin1String(extension)))
            return f;
    Q_UNREACHABLE();
}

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

QString fileMessage(const QString& path, const QString& what) {
    return shownName(path) + QStringLiteral(": ") + what;
}

QString unknownType(const QString& path) {
    return fileMessage(path,
                       QStringLiteral("unknown type of file; known are ") + knownExtensions());
}

// A file's bytes as its format bounds them, or the message naming the file.
QString readBounded(const QString& path, const TableFormat& format, QByteArray& bytes) {
    FileBytes got = readRegularFile(path, format.maxBytes);
    switch (got.status) {
    case FileBytes::Status::Read:
        bytes = std::move(got.bytes);
        return {};
    case FileBytes::Status::TooLarge:
        return fileMessage(path,
                           QStringLiteral("%1 bytes, more than a %2 file can need (%3 at most)")
                               .arg(got.size)
                               .arg(format.name.toLower())
                               .arg(format.maxBytes));
    case FileBytes::Status::Refused:
        break;
    }
    return fileMessage(path, got.error);
}

TableReadResult readWith(const QString& path, int index, const QString* name) {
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

// Writes `bytes` to `path` through a temporary file beside it, never over what is not a regular
// file; the message naming the file, or an empty text.
QString writeBytes(const QString& path, const QByteArray& bytes) {
    if (const QString why = notReplaceable(path); !why.isEmpty())
        return fileMessage(path, why + QStringLiteral("; nothing written"));
    ignoreFileSizeSignal();
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) is seen here and not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileMessage(path, QStringLiteral("cannot be written: ") + file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
        // A write cut short by a limit writes what fits and says nothing; the next one gets the
        // system's reason.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            return fileMessage(path, QStringLiteral("cannot be written: ") + why);
        }
        done += n;
    }
    if (!file.commit())
        return fileMessage(path, QStringLiteral("cannot be written: ") + file.errorString());
    return {};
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

QByteArray rewriteTable(const TableFormat& format, const QByteArray& bytes, int tableIndex,
                        const WaveTable& table) {
    if (!format.list)
        fail(QStringLiteral("a %1 file is not edited in place").arg(format.name.toLower()));
    const std::vector<TableInFile> tables = format.list(bytes);
    if (tableIndex < 0 || tableIndex >= static_cast<int>(tables.size()))
        fail(QStringLiteral("no table %1; the file holds %2")
                 .arg(tableIndex + 1)
                 .arg(tables.size()));
    const TableInFile& where = tables[size_t(tableIndex)];
    // Checks the table as it stands: 256 numbers, each one a value.
    const WaveTable old = valuesOf(bytes, where, format.spelling);
    const std::vector<Token> tokens = tokensOf(bytes, where);
    // The letter case of the table's first hex number that has letters.
    int tableCase = -1;
    for (size_t i = 0; i < tokens.size() && tableCase < 0; ++i) {
        const QByteArrayView token =
            QByteArrayView(bytes).sliced(tokens[i].begin, tokens[i].end - tokens[i].begin);
        if (split(token, format.spelling).base == 16)
            tableCase = hexCase(split(token, format.spelling).digits);
    }
    QByteArray out;
    out.reserve(bytes.size() + 3 * kValues);
    qsizetype copied = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (old[i] == table[i])
            continue;
        const Token& tok = tokens[i];
        out.append(QByteArrayView(bytes).sliced(copied, tok.begin - copied));
        out.append(respelled(QByteArrayView(bytes).sliced(tok.begin, tok.end - tok.begin), table[i],
                             format.spelling, tableCase));
        copied = tok.end;
    }
    out.append(QByteArrayView(bytes).sliced(copied));
    return out;
}

QString writeTableInPlace(const QString& path, const TableFileContent& opened,
                          const WaveTable& table) {
    const TableFormat* format = formatForFile(path);
    if (!format)
        return unknownType(path);
    if (!format->list || opened.tableIndex < 0 ||
        opened.tableIndex >= static_cast<int>(opened.tables.size()))
        return fileMessage(path, QStringLiteral("not a table that can be edited in place"));
    // Read again: whatever changed in the file since it was opened is kept too.
    QByteArray bytes;
    if (QString error = readBounded(path, *format, bytes); !error.isEmpty())
        return error;
    const QString name = opened.tables[size_t(opened.tableIndex)].name;
    try {
        const std::vector<TableInFile> tables = format->list(bytes);
        int index = opened.tableIndex;
        if (index >= static_cast<int>(tables.size()) || tables[size_t(index)].name != name) {
            const auto it = std::find_if(tables.begin(), tables.end(),
                                         [&](const TableInFile& t) { return t.name == name; });
            if (it == tables.end())
                return fileMessage(path, QStringLiteral("the table \"%1\" is no longer in the file")
                                             .arg(platform::escaped(name)));
            index = static_cast<int>(it - tables.begin());
        }
        const QByteArray edited = rewriteTable(*format, bytes, index, table);
        if (edited == bytes)
            return {};
        return writeBytes(path, edited);
    } catch (const FormatError& e) {
        return fileMessage(path, e.what);
    }
}

TableFileContent readTableAt(const TableFormat& format, const QByteArray& bytes, int tableIndex) {
    if (!format.list)
        fail(QStringLiteral("a %1 file holds one table").arg(format.name.toLower()));
    return readSource(format, bytes, std::max(tableIndex, 0), QStringLiteral("no table"));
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
    static const QStringList keywords = {
        QStringLiteral("auto"),     QStringLiteral("break"),    QStringLiteral("case"),
        QStringLiteral("char"),     QStringLiteral("const"),    QStringLiteral("continue"),
        QStringLiteral("default"),  QStringLiteral("do"),       QStringLiteral("double"),
        QStringLiteral("else"),     QStringLiteral("enum"),     QStringLiteral("extern"),
        QStringLiteral("float"),    QStringLiteral("for"),      QStringLiteral("goto"),
        QStringLiteral("if"),       QStringLiteral("inline"),   QStringLiteral("int"),
        QStringLiteral("long"),     QStringLiteral("register"), QStringLiteral("restrict"),
        QStringLiteral("return"),   QStringLiteral("short"),    QStringLiteral("signed"),
        QStringLiteral("sizeof"),   QStringLiteral("static"),   QStringLiteral("struct"),
        QStringLiteral("switch"),   QStringLiteral("typedef"),  QStringLiteral("union"),
        QStringLiteral("unsigned"), QStringLiteral("void"),     QStringLiteral("volatile"),
        QStringLiteral("while"),    QStringLiteral("bool"),     QStringLiteral("true"),
        QStringLiteral("false"),
    };
    QString id = QFileInfo(fileName).completeBaseName();
    for (QChar& c : id)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_')))
            c = u'_';
    // Names that start with an underscore are the compiler's; with a digit, no name at all.
    if (id.isEmpty() || !(id[0].unicode() < 128 && id[0].isLetter()))
        id.prepend(QStringLiteral("table_"));
    if (keywords.contains(id))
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
