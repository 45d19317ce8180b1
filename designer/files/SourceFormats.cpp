// SPDX-License-Identifier: GPL-3.0-or-later
// The source formats: C header, AVR assembler and text, whose tables are numbers in text.
#include "designer/files/FormatParts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace tabulor::formats {

namespace {

// --- Numbers in text -------------------------------------------------------------------------
// Source files are scanned as bytes, so that a table's numbers keep their exact place in the file
// and file content quoted in a message shows its bytes as they are (escaped).

// An ASCII digit's value in `base` (2, 8, 10 or 16), or -1.
int digitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// The length of C's integer suffix at the end of `s` that avr-gcc accepts (u, l, ll, ul, llu,
// in either case, but not lL), or 0.
qsizetype cSuffixLength(QByteArrayView s) {
    static const char* const kSuffixes[] = {"ull", "uLL", "Ull", "ULL", "llu", "llU", "LLu", "LLU",
                                            "ul",  "uL",  "Ul",  "UL",  "lu",  "lU",  "Lu",  "LU",
                                            "ll",  "LL",  "u",   "U",   "l",   "L"};
    for (const char* suffix : kSuffixes)
        if (s.endsWith(suffix))
            return qsizetype(std::strlen(suffix));
    return 0;
}

} // namespace

Spelled split(QByteArrayView token, NumberSpelling spelling) {
    Spelled s;
    QByteArrayView rest = token;
    // avra takes no unary plus; the others do.
    if (!rest.isEmpty() &&
        (rest.front() == '-' || (rest.front() == '+' && spelling != NumberSpelling::Avra))) {
        s.sign = rest.first(1);
        rest = rest.sliced(1);
    }
    if (spelling == NumberSpelling::C) {
        s.suffix = rest.last(cSuffixLength(rest));
        rest.chop(s.suffix.size());
    }
    const bool prefixed = spelling != NumberSpelling::Decimal && rest.size() > 2 && rest[0] == '0';
    if (prefixed && (rest[1] == 'x' || rest[1] == 'X')) {
        s.base = 16;
        s.prefix = rest.first(2);
    } else if (prefixed && (rest[1] == 'b' || rest[1] == 'B')) {
        s.base = 2;
        s.prefix = rest.first(2);
    } else if (spelling == NumberSpelling::Avra && rest.size() > 1 && rest[0] == '$') {
        s.base = 16;
        s.prefix = rest.first(1);
    } else if ((spelling == NumberSpelling::C || spelling == NumberSpelling::GnuAs) &&
               !rest.isEmpty() && rest[0] == '0') {
        s.base = 8;
    }
    s.digits = rest.sliced(s.prefix.size());
    s.valid = !s.digits.isEmpty() && std::all_of(s.digits.begin(), s.digits.end(), [&](char c) {
        return digitValue(c, s.base) >= 0;
    });
    return s;
}

namespace {

// The value of one number token, which must lie in 0..255.
std::uint8_t parseValue(QByteArrayView token, int line, NumberSpelling spelling) {
    const Spelled s = split(token, spelling);
    if (!s.valid)
        fail(QStringLiteral("line %1: \"%2\" is not a number").arg(line).arg(shown(token)));
    // Saturates: any value past 255 is reported as written, however long.
    int value = 0;
    for (char c : s.digits)
        value = std::min(value * s.base + digitValue(c, s.base), 0x10000);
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
            out.push_back({i, end, line, r.spelling});
            // Far more than a table: the count is all the message needs.
            if (out.size() > 100000)
                return out;
            i = end;
        }
    }
    return out;
}

WaveTable valuesOf(const QByteArray& bytes, const TableInFile& table) {
    const std::vector<Token> tokens = tokensOf(bytes, table);
    WaveTable t{};
    size_t n = 0;
    for (const Token& tok : tokens) {
        const std::uint8_t v = parseValue(
            QByteArrayView(bytes).sliced(tok.begin, tok.end - tok.begin), tok.line, tok.spelling);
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
        content.table = valuesOf(bytes, content.source.tables[size_t(index)]);
        content.source.tableIndex = index;
        return content;
    }
    std::optional<FormatError> first;
    for (size_t i = 0; i < content.source.tables.size(); ++i) {
        try {
            content.table = valuesOf(bytes, content.source.tables[i]);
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
            regions.push_back({start, i, lines.lineOf(start), NumberSpelling::C});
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
    // The first `}` at or after `at`, found once for every `{` before it.
    qsizetype close = -1;
    while ((at = code.indexOf('{', at)) >= 0) {
        qsizetype before = at;
        while (before > 0 && isSeparator(code[before - 1]))
            --before;
        if (close < at)
            close = code.indexOf('}', at);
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

namespace {

// One physical line's share of an assembler line: its bytes (without a joining backslash and the
// line break), where they start in the line's text, and its line number.
struct LinePiece {
    qsizetype begin;
    qsizetype end;
    qsizetype at;
    int line;
};

// The assembler line starting at `start`: physical lines joined while one ends in a backslash,
// as avra joins them (before it looks for a comment, so a comment ending in one swallows the
// next line). Returns where the next line starts.
qsizetype assemblerLine(const QByteArray& bytes, qsizetype start, int& lineNumber,
                        std::vector<LinePiece>& pieces, QByteArray& text) {
    pieces.clear();
    text.clear();
    const qsizetype n = bytes.size();
    qsizetype at = start;
    for (;;) {
        const qsizetype found = bytes.indexOf('\n', at);
        const qsizetype end = found < 0 ? n : found;
        qsizetype content = end;
        if (content > at && bytes[content - 1] == '\r')
            --content;
        const bool joined = found >= 0 && content > at && bytes[content - 1] == '\\';
        const qsizetype pieceEnd = joined ? content - 1 : end;
        pieces.push_back({at, pieceEnd, text.size(), lineNumber});
        text.append(bytes.constData() + at, pieceEnd - at);
        if (found < 0)
            return n + 1;
        ++lineNumber;
        at = end + 1;
        if (!joined)
            return at;
        // Keeps the joined lines apart in the text, as the line break did.
        text.append(' ');
    }
}

} // namespace

// A table is a label's data lines (.db as avra reads them, .byte as GNU as does), up to the
// next label; data lines before any label make one table without a name.
std::vector<TableInFile> listAssembler(const QByteArray& bytes) {
    static const QRegularExpression label(QStringLiteral(R"(^\s*([A-Za-z_.][\w.]*)\s*:)"));
    // A directive needs white space after it: ".db+5" is an unknown directive to avra.
    static const QRegularExpression data(
        QStringLiteral(R"(^\s*(?:[A-Za-z_.][\w.]*\s*:)?\s*\.(db|byte)(?=\s|$))"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<TableInFile> tables;
    std::vector<LinePiece> pieces;
    QByteArray text;
    bool open = false;
    int lineNumber = 1;
    for (qsizetype start = 0; start <= bytes.size();) {
        start = assemblerLine(bytes, start, lineNumber, pieces, text);
        qsizetype code = text.indexOf(';');
        if (code < 0)
            code = text.size();
        // Latin-1 keeps one character a byte, so the matches' offsets are the text's.
        // Most lines are neither: the patterns run only where their punctuation is.
        const QByteArrayView head(text.constData(), code);
        const bool labelled = head.contains(':');
        if (!labelled && !head.contains('.'))
            continue;
        const QString line = QString::fromLatin1(head);
        if (labelled) {
            const QRegularExpressionMatch l = label.match(line);
            if (l.hasMatch()) {
                tables.push_back({l.captured(1), {}});
                open = true;
            }
        }
        const QRegularExpressionMatch m = data.match(line);
        if (!m.hasMatch())
            continue;
        if (!open) {
            tables.push_back({QString(), {}});
            open = true;
        }
        const NumberSpelling spelling =
            m.captured(1).compare(QStringLiteral("db"), Qt::CaseInsensitive) == 0
                ? NumberSpelling::Avra
                : NumberSpelling::GnuAs;
        const qsizetype from = m.capturedEnd();
        for (const LinePiece& p : pieces) {
            const qsizetype b = std::max(from, p.at);
            const qsizetype e = std::min(code, p.at + (p.end - p.begin));
            if (b < e)
                tables.back().regions.push_back(
                    {p.begin + (b - p.at), p.begin + (e - p.at), p.line, spelling});
        }
    }
    // Labels of code, with no data lines, hold no table.
    std::erase_if(tables, [](const TableInFile& t) { return t.regions.empty(); });
    return tables;
}

TableFileContent readAssembler(const QByteArray& bytes) {
    return readSource(formatNamed("inc"), bytes, -1, QStringLiteral("no .db or .byte lines"));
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
