// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TableFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tabulor {

using platform::Canvas;
using platform::TColor;

namespace {

// Reads and writes waveform tables of 256 values, or drawings of them, in formats chosen by file
// extension. kFormats ties each format's name and extensions to a reader and a writer, and
// readTableFile and writeTableFile look the format up there. Readers get the whole file in memory
// and reject bad input by throwing FormatError, which readTableFile turns into a message; writers
// return finished bytes. The text, C header and assembler readers share collectValues, each with
// its own Radix. extractContent makes both a table and a drawing out of whichever of the two a
// file held.
constexpr int kValues = 256;
// The colours of a drawing file, the designer's own.
constexpr TColor kFilePen = platform::clYellow;
constexpr TColor kFileBrush = platform::clBlack;

// Ends a reader from any depth of calls. The message leaves out the file name, which readTableFile
// puts in front.
[[noreturn]] void fail(const QString& what) {
    throw FormatError{what};
}

// --- Numbers in text -------------------------------------------------------------------------

enum class Radix { DecimalOnly, CHex, AsmHex };

// A token as the messages show it: long runs of garbage are cut short.
QString shown(QStringView token) {
    return token.size() > 24 ? token.left(24).toString() + QStringLiteral("…") : token.toString();
}

// An ASCII digit's value in `base` (10 or 16), or -1.
int digitValue(QChar c, int base) {
    // Plain ranges instead of QChar::isDigit, which would also accept the digits of other scripts.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The value of one number token, which must lie in 0..255.
std::uint8_t parseValue(QStringView token, int line, Radix radix) {
    // digits loses its sign and prefix step by step, while token stays whole for the messages.
    QStringView digits = token;
    bool negative = false;
    // The sign comes off before the prefix is looked for, so "-0x5" is understood as a negative
    // number and reported as such.
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    // More than two characters are needed, so a bare "0x" stays decimal and fails at its x. With
    // DecimalOnly, "0x10" fails the same way.
    if (radix != Radix::DecimalOnly && digits.size() > 2 && digits[0] == u'0' &&
        (digits[1] == u'x' || digits[1] == u'X')) {
        base = 16;
        digits = digits.mid(2);
    } else if (radix == Radix::AsmHex && digits.size() > 1 && digits[0] == u'$') {
        // The assembler's other hexadecimal form: "$1F" is 31.
        base = 16;
        digits = digits.mid(1);
    }
    // A lone sign ends up here, with nothing left to convert.
    if (digits.isEmpty())
        fail(QStringLiteral("line %1: \"%2\" is not a number").arg(line).arg(shown(token)));
    // Saturates: any value past 255 is reported as written, however long.
    int value = 0;
    for (QChar c : digits) {
        const int d = digitValue(c, base);
        if (d < 0)
            fail(QStringLiteral("line %1: \"%2\" is not a number").arg(line).arg(shown(token)));
        // The cap also keeps the next step inside an int: at most 65536 * 16 + 15 = 1048591.
        value = std::min(value * base + d, 0x10000);
    }
    // Tested before the upper limit, so -300 is reported as less than 0. "-0" passes as 0.
    if (negative && value != 0)
        fail(QStringLiteral("line %1: %2 is less than 0").arg(line).arg(shown(token)));
    if (value > 255)
        fail(QStringLiteral("line %1: %2 is more than 255").arg(line).arg(shown(token)));
    return static_cast<std::uint8_t>(value);
}

// isSpace covers carriage returns too, so files with Windows line ends need no extra step.
bool isSeparator(QChar c) {
    return c == u',' || c.isSpace();
}

// Collects the numbers of `text`, separated by commas and white space; `firstLine` is the line
// number of the text's first character in the file.
void collectValues(QStringView text, int firstLine, Radix radix, std::vector<std::uint8_t>& out) {
    int line = firstLine;
    qsizetype i = 0;
    while (i < text.size()) {
        // Counting at the start of each step misses no line break, because a line break is a
        // separator and so never lies inside a token.
        if (text[i] == u'\n')
            ++line;
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        // Separators in a row count as one, so "1,,2" gives two values and a trailing comma adds
        // none. A value left out shows up only in the total that exactly256 checks.
        out.push_back(parseValue(text.mid(i, end - i), line, radix));
        i = end;
    }
}

// The last step of the text, header and assembler readers: a list that is too short or too long is
// refused, not padded or cut.
WaveTable exactly256(const std::vector<std::uint8_t>& values) {
    if (values.size() != kValues)
        fail(QStringLiteral("%1 values, 256 needed").arg(values.size()));
    WaveTable t{};
    std::copy(values.begin(), values.end(), t.begin());
    return t;
}

// A byte order mark left at the start would become part of the first token and make it fail as a
// number.
QString decodeText(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The range from..from + count - 1 must lie inside the table. Commas stand only between values, so
// a row ends without one, unlike the inner lines of tableLines.
QString valuesJoined(const WaveTable& table, int from, int count) {
    QStringList parts;
    for (int x = from; x < from + count; ++x)
        parts << QString::number(table[static_cast<size_t>(x)]);
    return parts.join(u',');
}

// The comment line of a source file: what it is and where it came from.
QString describe(const TableFileSource& source, const QString& fileName) {
    QString s = QFileInfo(fileName).fileName() + QStringLiteral(": waveform table of 256 values");
    if (!source.sourceName.isEmpty())
        s += QStringLiteral(" from ") + source.sourceName;
    // A comment must stay one comment on one line, whatever the names hold.
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c == QChar(0x7F))
            c = u'?';
    return s;
}

// --- Text -----------------------------------------------------------------------------------

TableFileContent readText(const QByteArray& bytes) {
    std::vector<std::uint8_t> values;
    collectValues(decodeText(bytes), 1, Radix::DecimalOnly, values);
    return {exactly256(values), std::nullopt, {}};
}

// The lines together form one comma-separated decimal list, which readText takes back unchanged.
QByteArray writeText(const TableFileSource& source, const QString&) {
    return (tableLines(source.table).join(u'\n') + u'\n').toUtf8();
}

// --- C header --------------------------------------------------------------------------------

// Comments become spaces, line breaks kept, so positions keep their line numbers.
QString withoutCComments(const QString& text) {
    QString out = text;
    qsizetype i = 0;
    while (i < out.size()) {
        if (out[i] == u'/' && i + 1 < out.size() && out[i + 1] == u'/') {
            // Stops before the line break, which must survive for the line count.
            while (i < out.size() && out[i] != u'\n')
                out[i++] = u' ';
        } else if (out[i] == u'/' && i + 1 < out.size() && out[i + 1] == u'*') {
            out[i++] = u' ';
            out[i++] = u' ';
            while (i < out.size() &&
                   !(out[i] == u'*' && i + 1 < out.size() && out[i + 1] == u'/')) {
                if (out[i] != u'\n')
                    out[i] = u' ';
                ++i;
            }
            // False if the comment is never closed: everything up to the end of the text is blank
            // by then, and no closing mark is left to blank.
            if (i < out.size()) {
                out[i++] = u' ';
                out[i++] = u' ';
            }
        } else {
            ++i;
        }
    }
    return out;
}

TableFileContent readHeader(const QByteArray& bytes) {
    // Comments go first, so that braces and numbers inside them are not taken for the table.
    const QString text = withoutCComments(decodeText(bytes));
    // Only the text between the first { and the next } is read, so the 256 in the brackets of the
    // declaration does not count as a value.
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
    if (close < 0)
        fail(QStringLiteral("no { … } holding the table"));
    const int line = static_cast<int>(QStringView(text).left(open).count(u'\n')) + 1;
    std::vector<std::uint8_t> values;
    // The length leaves out both braces: with { at 10 and } at 20, nine characters from 11 on are
    // read.
    collectValues(QStringView(text).mid(open + 1, close - open - 1), line, Radix::CHex, values);
    return {exactly256(values), std::nullopt, {}};
}

// The avr-libc header included here defines PROGMEM, which places the array in flash memory.
QByteArray writeHeader(const TableFileSource& source, const QString& fileName) {
    QString s = QStringLiteral("#include <avr/pgmspace.h>\n\n");
    s += QStringLiteral("/* ") +
         describe(source, fileName).replace(QStringLiteral("*/"), QStringLiteral("* /")) +
         QStringLiteral(" */\n");
    s += QStringLiteral("const uint8_t %1[256] PROGMEM = {\n").arg(identifierFor(fileName));
    s += tableLines(source.table).join(u'\n');
    s += QStringLiteral("\n};\n");
    return s.toUtf8();
}

// --- AVR assembler -----------------------------------------------------------------------------

TableFileContent readAssembler(const QByteArray& bytes) {
    // Takes an optional label and then .db as a whole word, so "wave: .DB 1,2" matches and ".dbx"
    // does not. Lines that do not match are passed over.
    static const QRegularExpression db(QStringLiteral(R"(^\s*(?:[A-Za-z_.][\w.]*\s*:)?\s*\.db\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = decodeText(bytes).split(u'\n');
    std::vector<std::uint8_t> values;
    bool any = false;
    for (int n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        // Cut off before matching, so that neither a .db behind a semicolon nor the numbers in a
        // remark are read.
        const qsizetype comment = line.indexOf(u';');
        if (comment >= 0)
            line = line.left(comment);
        const QRegularExpressionMatch m = db.match(line.toString());
        if (!m.hasMatch())
            continue;
        any = true;
        // The values of all .db lines go into one list, so the rows may have any length. The match
        // was made on a copy of this same line, so capturedEnd is a valid position in the view
        // too.
        collectValues(line.mid(m.capturedEnd()), n + 1, Radix::AsmHex, values);
    }
    // Kept apart from the count of values: a file whose .db lines are empty gets the message of
    // exactly256 instead.
    if (!any)
        fail(QStringLiteral("no .db lines"));
    return {exactly256(values), std::nullopt, {}};
}

QByteArray writeAssembler(const TableFileSource& source, const QString& fileName) {
    QString s = QStringLiteral("; ") + describe(source, fileName) + u'\n';
    s += identifierFor(fileName) + QStringLiteral(":\n");
    // kEntriesPerLine must divide 256, or the values of the last, partial row would be left out.
    for (int line = 0; line < kValues / kEntriesPerLine; ++line)
        s += QStringLiteral("    .db ") +
             valuesJoined(source.table, line * kEntriesPerLine, kEntriesPerLine) + u'\n';
    return s.toUtf8();
}

// --- Raw bytes ---------------------------------------------------------------------------------

TableFileContent readRaw(const QByteArray& bytes) {
    // Raw bytes have no header to recognise them by; the length is the only test.
    if (bytes.size() != kValues)
        fail(QStringLiteral("%1 bytes, 256 needed").arg(bytes.size()));
    WaveTable t{};
    // The conversion to unsigned maps a char of -1 to 255, so each byte keeps its bits.
    std::copy(bytes.begin(), bytes.end(), t.begin());
    return {t, std::nullopt, {}};
}

QByteArray writeRaw(const TableFileSource& source, const QString&) {
    // The length is given explicitly, as the table may contain zeros.
    return QByteArray(reinterpret_cast<const char*>(source.table.data()), kValues);
}

// --- WAV -------------------------------------------------------------------------------------

constexpr int kWavRate = 44100;

// qFromLittleEndian has no alignment needs, so p may point anywhere in the file's bytes.
quint16 le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

TableFileContent readWav(const QByteArray& bytes) {
    // The size field at byte 4 is not used: the chunks are measured against the bytes really
    // present.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        fail(QStringLiteral("not a WAV file (no RIFF WAVE header)"));
    const char* fmt = nullptr;
    quint32 fmtSize = 0;
    qsizetype pos = 12;
    QByteArray data;
    bool haveData = false;
    // Goes on only while a whole chunk header, a 4-byte id and a 4-byte size, is left to read.
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = le32(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype present = bytes.size() - body;
        if (id == "data") {
            if (size > present)
                fail(QStringLiteral("truncated: the data chunk holds %1 of its %2 bytes")
                         .arg(present)
                         .arg(size));
            data = bytes.mid(body, size);
            haveData = true;
            // Ends at the first data chunk, so the "fmt " chunk has to come before it, and
            // whatever follows the samples is not looked at.
            break;
        }
        if (size > present)
            fail(QStringLiteral("truncated in the \"%1\" chunk").arg(QString::fromLatin1(id)));
        if (id == "fmt ") {
            // Points into bytes, which outlives it; nothing is read through it until fmtSize has
            // been checked.
            fmt = bytes.constData() + body;
            fmtSize = size;
        }
        // RIFF pads chunks of odd length with one byte that the size does not count: a 5-byte
        // chunk at 12 has its body at 20, and the next chunk starts at 26.
        pos = body + size + (size & 1);
    }
    if (!fmt)
        fail(QStringLiteral("no \"fmt \" chunk before the samples"));
    // The last of the basic fields read below, the bits per sample, occupies bytes 14 and 15.
    if (fmtSize < 16)
        fail(QStringLiteral("the \"fmt \" chunk is %1 bytes, at least 16 needed").arg(fmtSize));
    if (!haveData)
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
    // Bytes for one sample of every channel: 2 * 16 / 8 = 4 for 16-bit stereo. The checks above
    // leave only 1, 2 or 4, so the division below never meets a zero.
    const int frame = channels * bits / 8;
    // Rounds down, so an incomplete frame at the end is ignored.
    const qsizetype count = data.size() / frame;
    if (count == 0)
        fail(QStringLiteral("no samples"));

    // Each sample as an unsigned 8-bit value: 16-bit samples keep their upper byte.
    std::vector<int> samples(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        // Points at the first channel of the frame; the second channel of a stereo file is not
        // read.
        const char* p = data.constData() + i * frame;
        // WAV stores 8-bit samples unsigned and 16-bit ones signed. Adding 32768 brings the latter
        // to the same footing: -32768 gives 0, 0 gives 128 and 32767 gives 255.
        samples[static_cast<size_t>(i)] =
            bits == 8 ? static_cast<std::uint8_t>(*p) : (static_cast<qint16>(le16(p)) + 32768) >> 8;
    }
    TableFileContent content;
    WaveTable t{};
    // A file of exactly 256 samples is taken over value by value and gets no note.
    if (count == kValues) {
        std::copy(samples.begin(), samples.end(), t.begin());
    } else {
        // One cycle: column x sits at x / 256 of the way round, and the sample after the last is
        // the first again. Rounded to nearest, ties to even.
        for (int x = 0; x < kValues; ++x) {
            // With 512 samples column x falls exactly on sample 2x, and the odd samples go unused.
            // As x stays below 256, at stays below count and i is a valid index.
            const double at = double(x) * double(count) / kValues;
            const auto i = static_cast<qsizetype>(std::floor(at));
            const double f = at - double(i);
            const int a = samples[static_cast<size_t>(i)];
            // The remainder wraps to the start: with 100 samples, column 255 sits at 99.609375,
            // between sample 99 and sample 0.
            const int b = samples[static_cast<size_t>((i + 1) % count)];
            const double v = std::nearbyint(a + (b - a) * f);
            t[static_cast<size_t>(x)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
        // Resampling is not an error; the note travels with the content so that it can be made
        // known.
        content.note = QStringLiteral("%1 samples resampled to 256").arg(count);
    }
    content.table = t;
    return content;
}

QByteArray writeWav(const TableFileSource& source, const QString&) {
    // 44 bytes of header: 12 for RIFF and WAVE, 8 + 16 for the "fmt " chunk, and 8 for the head of
    // the data chunk.
    QByteArray out(44 + kValues, '\0');
    char* p = out.data();
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, p + at); };
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    // Counts all that follows this field: 300 bytes in the file less the first 8 are 292.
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
    // The table's values are already unsigned 8-bit samples. 256 is even, so no padding byte is
    // due, and readWav returns the same table without resampling.
    std::memcpy(p + 44, source.table.data(), kValues);
    return out;
}

// --- PNG ---------------------------------------------------------------------------------------

TableFileContent readPng(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes, "PNG"))
        fail(QStringLiteral("not a readable PNG image"));
    // A pixel stands for one column and one value, so nothing is scaled to fit.
    if (image.width() != RasterBits::kSide || image.height() != RasterBits::kSide)
        fail(QStringLiteral("the image is %1 × %2 pixels, 256 × 256 needed")
                 .arg(image.width())
                 .arg(image.height()));
    // Whatever the file's depth, scan lines now hold 32-bit pixels, which the cast in rgb relies
    // on.
    image = image.convertToFormat(QImage::Format_RGB32);
    const auto rgb = [&](int x, int y) {
        // The top byte is masked off here and in pen, so that only the colour is compared.
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] & 0x00FFFFFFu;
    };
    const QRgb pen = platform::toRgb32(kFilePen) & 0x00FFFFFFu;
    RasterBits bits;
    for (int y = 0; y < RasterBits::kSide; ++y)
        for (int x = 0; x < RasterBits::kSide; ++x)
            if (rgb(x, y) == pen)
                bits.setPen(x, y, true);
    if (bits.penCount() == 0) {
        // Drawn elsewhere in other colours: whatever differs from the corner is the curve.
        const QRgb background = rgb(0, 0);
        // An image of a single colour sets nothing here and comes back as an empty drawing, not as
        // an error.
        for (int y = 0; y < RasterBits::kSide; ++y)
            for (int x = 0; x < RasterBits::kSide; ++x)
                if (rgb(x, y) != background)
                    bits.setPen(x, y, true);
    }
    return {std::nullopt, bits, {}};
}

// Stores the drawing and not the table. The pen is the colour readPng looks for first.
QByteArray writePng(const TableFileSource& source, const QString&) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    source.drawing.toImage(kFilePen, kFileBrush).save(&buffer, "PNG");
    return out;
}

// The order here is the order of the dialog filters, and saveAs appends a format's first extension
// to a name without a known one. Extensions must be in lower case, as formatForFile compares them
// with a lowered suffix, and belong to one format only, as the first match wins.
const TableFormat kFormats[] = {
    {QStringLiteral("C header"), {QStringLiteral("h")}, readHeader, writeHeader},
    {QStringLiteral("AVR assembler"),
     {QStringLiteral("inc"), QStringLiteral("asm")},
     readAssembler,
     writeAssembler},
    {QStringLiteral("Text"), {QStringLiteral("txt"), QStringLiteral("csv")}, readText, writeText},
    {QStringLiteral("Raw bytes"), {QStringLiteral("bin")}, readRaw, writeRaw},
    {QStringLiteral("Single-cycle WAV"), {QStringLiteral("wav")}, readWav, writeWav},
    {QStringLiteral("Drawing"), {QStringLiteral("png")}, readPng, writePng},
};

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

QString named(const QString& path, const QString& what) {
    return QFileInfo(path).fileName() + QStringLiteral(": ") + what;
}

} // namespace

std::span<const TableFormat> tableFormats() {
    return kFormats;
}

// Only the part after the last dot counts, in any case: "a.b.WAV" is a WAV file. Null means an
// unknown or absent extension; otherwise the pointer leads into kFormats and stays valid.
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
    // The filter for all formats together comes first, ahead of one filter for each format.
    QStringList filters{QStringLiteral("Tables (%1)").arg(all.join(u' '))};
    return (filters + QStringList(saveDialogFilter())).join(QStringLiteral(";;"));
}

// saveAs depends on this "name (patterns)" form to find the format the user chose.
QString saveDialogFilter() {
    QStringList filters;
    for (const TableFormat& f : kFormats)
        filters << QStringLiteral("%1 (%2)").arg(f.name, patterns(f));
    return filters.join(QStringLiteral(";;"));
}

TableReadResult readTableFile(const QString& path) {
    const TableFormat* format = formatForFile(path);
    if (!format)
        return {
            {},
            named(path, QStringLiteral("unknown type of file; known are ") + knownExtensions())};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, named(path, QStringLiteral("cannot be read: ") + file.errorString())};
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when reading fails, so the error is checked before the
    // bytes are decoded.
    if (file.error() != QFileDevice::NoError)
        return {{}, named(path, QStringLiteral("cannot be read: ") + file.errorString())};
    // Only a FormatError becomes a message here; other exceptions go on to the caller.
    try {
        return {format->read(bytes), {}};
    } catch (const FormatError& e) {
        return {{}, named(path, e.what)};
    }
}

QString writeTableFile(const QString& path, const TableFileSource& source) {
    const TableFormat* format = formatForFile(path);
    if (!format)
        return named(path, QStringLiteral("unknown type of file; known are ") + knownExtensions());
    // Made in full before the file is opened.
    const QByteArray bytes = format->write(source, path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure before
    // that leaves an existing file as it was.
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) is seen here and not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return named(path, QStringLiteral("cannot be written: ") + file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Fetched first, because cancelWriting sets an error of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return named(path, QStringLiteral("cannot be written: ") + why);
    }
    if (!file.commit())
        return named(path, QStringLiteral("cannot be written: ") + file.errorString());
    return {};
}

// The entries are filled as in scanColumns, with value, value + 1 and a comma on all but the last,
// so a saved table is laid out like a scanned one.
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
    // Drops the folder and the last extension only: "sine.v2.h" gives "sine.v2", which becomes
    // "sine_v2".
    QString id = QFileInfo(fileName).completeBaseName();
    // The test for ASCII is needed because isLetterOrNumber also accepts letters of other scripts.
    for (QChar& c : id)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_')))
            c = u'_';
    // Names that start with an underscore are the compiler's; with a digit, no name at all.
    if (id.isEmpty() || !(id[0].unicode() < 128 && id[0].isLetter()))
        id.prepend(QStringLiteral("table_"));
    // "int.h" would name the array with a keyword, so it becomes "int_table".
    if (keywords.contains(id))
        id += QStringLiteral("_table");
    return id;
}

// Both kinds of content take the same way over a canvas, so the table and the drawing returned
// describe the same curve. A drawing is used in preference to a table.
TableFileSource extractContent(const TableFileContent& content, const QString& sourceName) {
    Canvas raster(QSize(RasterBits::kSide, RasterBits::kSide));
    if (content.drawing)
        content.drawing->paint(raster, kFilePen, kFileBrush);
    else
        paintTable(raster, content.table.value_or(WaveTable{}), kFilePen, kFileBrush);
    TableFileSource source;
    // The raster holds two colours only, so the scan has one entry per column.
    source.table = tableOf(scanColumns(raster, kFilePen, kFileBrush)).value_or(WaveTable{});
    // Read after the scan, which has repainted everything below the topmost pen pixel of each
    // column. A column with pen pixels in rows 10 and 50 keeps only row 10, matching its table
    // value of 245.
    source.drawing = RasterBits::fromCanvas(raster, kFilePen);
    source.sourceName = sourceName;
    return source;
}

} // namespace tabulor
