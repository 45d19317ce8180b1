// SPDX-License-Identifier: GPL-3.0-or-later
// The source formats: C header, AVR assembler and text, whose tables are numbers in text.
#include "designer/files/FormatParts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace tabulor::formats {

namespace {

// --- Numbers in text -------------------------------------------------------------------------
// Source files are scanned as bytes, so that a table's numbers keep their exact place in the file
// and file content quoted in a message shows its bytes as they are (escaped).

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

} // namespace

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

namespace {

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

bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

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

namespace {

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

} // namespace

TableFileContent readSource(const TableFormat& format, const QByteArray& bytes, int index,
                            const QString& noTable) {
    TableFileContent content;
    content.source.save = SaveMode::InPlace;
    content.source.tables = format.list(bytes);
    if (content.source.tables.empty())
        fail(noTable);
    if (index >= 0) {
        if (index >= static_cast<int>(content.source.tables.size()))
            fail(QStringLiteral("no table %1; the file holds %2")
                     .arg(index + 1)
                     .arg(content.source.tables.size()));
        content.table = valuesOf(bytes, content.source.tables[size_t(index)], format.spelling);
        content.source.tableIndex = index;
        return content;
    }
    std::optional<FormatError> first;
    for (size_t i = 0; i < content.source.tables.size(); ++i) {
        try {
            content.table = valuesOf(bytes, content.source.tables[i], format.spelling);
            content.source.tableIndex = static_cast<int>(i);
            return content;
        } catch (const FormatError& e) {
            if (!first)
                first = e;
        }
    }
    throw *first;
}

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

namespace {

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

} // namespace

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

} // namespace tabulor::formats
