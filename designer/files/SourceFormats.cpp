// SPDX-License-Identifier: GPL-3.0-or-later
// The source formats: C header, AVR assembler and text, whose tables are numbers in text.
#include "designer/files/FormatParts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <string>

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

qsizetype lineJoinAt(QByteArrayView bytes, qsizetype at, qsizetype end) {
    if (at >= end || bytes[at] != '\\')
        return 0;
    if (at + 1 < end && bytes[at + 1] == '\n')
        return 2;
    if (at + 2 < end && bytes[at + 1] == '\r' && bytes[at + 2] == '\n')
        return 3;
    return 0;
}

std::vector<Token> tokensOf(const QByteArray& bytes, const TableInFile& table) {
    std::vector<Token> out;
    for (const TextRegion& r : table.regions) {
        int line = r.line;
        qsizetype i = r.begin;
        // avra joins a line ending in a backslash with the next: the two are one line of numbers.
        const bool joins = r.spelling == NumberSpelling::Avra;
        const auto blank = [&](qsizetype at) {
            return isSeparator(bytes[at]) || (joins && lineJoinAt(bytes, at, r.end) > 0);
        };
        while (i < r.end) {
            if (bytes[i] == '\n')
                ++line;
            if (blank(i)) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < r.end && !blank(end))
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

void checkTableCount(size_t count) {
    if (count > kMaxTables)
        fail(QStringLiteral("more than %1 tables").arg(kMaxTables));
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
        // Once the first error is kept, a table of another count of numbers is passed over
        // without raising its own: a file may hold very many small arrays.
        if (first && tokensOf(bytes, content.source.tables[i]).size() != size_t(kValues))
            continue;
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

// --- C header --------------------------------------------------------------------------------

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

namespace {

// Where the name an initializer gives its table stands in `code`: the array's (`saw` in `const
// uint8_t saw[256] PROGMEM =`), else the last identifier before the `=`; begin == end for none.
std::pair<qsizetype, qsizetype> initializedName(const QByteArray& code, qsizetype equals) {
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
    // Scanned by hand, from the end: a file may hold very many initializers.
    const QByteArrayView before = QByteArrayView(code).sliced(from, equals - from);
    const auto word = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               (c >= '0' && c <= '9');
    };
    // The identifier ending at `end` (one that starts with no digit), or an empty view.
    const auto identifierEndingAt = [&](qsizetype end) {
        qsizetype b = end;
        while (b > 0 && word(before[b - 1]))
            --b;
        while (b < end && before[b] >= '0' && before[b] <= '9')
            ++b;
        return before.sliced(b, end - b);
    };
    // The last `name[…]`, with nothing but white space between the name and its bracket.
    for (qsizetype close = before.size(); close > 0; --close) {
        if (before[close - 1] != ']')
            continue;
        qsizetype open = close - 1;
        while (open > 0 && before[open - 1] != '[' && before[open - 1] != ']')
            --open;
        if (open == 0 || before[open - 1] != '[')
            continue;
        qsizetype end = open - 1;
        while (end > 0 && isSeparator(before[end - 1]) && before[end - 1] != ',')
            --end;
        const QByteArrayView name = identifierEndingAt(end);
        if (!name.isEmpty())
            return {from + (name.data() - before.data()),
                    from + (name.data() - before.data()) + name.size()};
        close = open;
    }
    // Else the last identifier.
    for (qsizetype end = before.size(); end > 0; --end) {
        if (!word(before[end - 1]))
            continue;
        const QByteArrayView name = identifierEndingAt(end);
        if (!name.isEmpty())
            return {from + (name.data() - before.data()),
                    from + (name.data() - before.data()) + name.size()};
        // Digits only: the word before them.
        while (end > 1 && word(before[end - 2]))
            --end;
    }
    return {equals, equals};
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
            checkTableCount(tables.size() + 1);
            const auto [nameBegin, nameEnd] = initializedName(code, before - 1);
            TextRegion nameRegion{nameBegin, nameEnd, lines.lineOf(nameBegin), NumberSpelling::C};
            tables.push_back({QString::fromLatin1(code.sliced(nameBegin, nameEnd - nameBegin)),
                              outsideComments(bytes, noComments, at + 1, close, lines),
                              nameRegion});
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

// The end of the assembler line starting at `start` (its last line break excluded): lines are
// joined while one ends in a backslash, as avra joins them (before it looks for a comment, so a
// comment ending in one swallows the next line). Counts the line breaks it passes.
qsizetype assemblerLineEnd(const QByteArray& bytes, qsizetype start, int& lineNumber) {
    qsizetype at = start;
    for (;;) {
        const qsizetype found = bytes.indexOf('\n', at);
        if (found < 0)
            return bytes.size();
        ++lineNumber;
        qsizetype content = found;
        if (content > at && bytes[content - 1] == '\r')
            --content;
        if (!(content > at && bytes[content - 1] == '\\'))
            return found;
        at = found + 1;
    }
}

// The assembler's name at `i` ([A-Za-z_.][A-Za-z0-9_.]*), its end, or `i` when there is none.
qsizetype nameEnd(QByteArrayView line, qsizetype i) {
    const auto first = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
    };
    if (i >= line.size() || !first(line[i]))
        return i;
    while (i < line.size() && (first(line[i]) || (line[i] >= '0' && line[i] <= '9')))
        ++i;
    return i;
}

// Past white space, and past joined line breaks.
qsizetype skipBlanks(QByteArrayView line, qsizetype i) {
    for (;;) {
        if (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' ||
                                line[i] == '\v' || line[i] == '\f')) {
            ++i;
        } else if (const qsizetype n = lineJoinAt(line, i, line.size()); n > 0) {
            i += n;
        } else {
            return i;
        }
    }
}

// What an assembler line starts with: a label (`name:`), then perhaps a data directive, which
// needs white space or the line's end after it (".db+5" is an unknown directive to avra). Plain
// scanning keeps a file of millions of lines quick.
struct LineHead {
    QByteArrayView label;
    qsizetype dataEnd = -1; // just past the directive, or -1 when there is none
    NumberSpelling spelling = NumberSpelling::Avra;
};

LineHead lineHead(QByteArrayView line) {
    LineHead head;
    qsizetype i = skipBlanks(line, 0);
    const qsizetype end = nameEnd(line, i);
    qsizetype after = skipBlanks(line, end);
    if (end > i && after < line.size() && line[after] == ':') {
        head.label = line.sliced(i, end - i);
        i = skipBlanks(line, after + 1);
    }
    const qsizetype word = nameEnd(line, i);
    const QByteArrayView directive = line.sliced(i, word - i);
    const bool db = directive.compare(".db", Qt::CaseInsensitive) == 0;
    if (!db && directive.compare(".byte", Qt::CaseInsensitive) != 0)
        return head;
    if (word < line.size() && skipBlanks(line, word) == word)
        return head;
    head.dataEnd = word;
    head.spelling = db ? NumberSpelling::Avra : NumberSpelling::GnuAs;
    return head;
}

} // namespace

// A table is a label's data lines (.db as avra reads them, .byte as GNU as does), up to the
// next label; data lines before any label make one table without a name.
std::vector<TableInFile> listAssembler(const QByteArray& bytes) {
    std::vector<TableInFile> tables;
    // The last label, made a table only once a data line follows it (a file may hold millions of
    // labels of code).
    QByteArray label;
    TextRegion labelRegion{};
    bool pending = false;
    bool open = false;
    int lineNumber = 1;
    for (qsizetype start = 0; start <= bytes.size();) {
        const int first = lineNumber;
        const qsizetype end = assemblerLineEnd(bytes, start, lineNumber);
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        const qsizetype code = line.indexOf(';');
        const QByteArrayView head = code < 0 ? line : line.first(code);
        start = end + 1;
        const LineHead h = lineHead(head);
        if (!h.label.isEmpty()) {
            label.resize(0);
            label.append(h.label);
            const qsizetype at = h.label.data() - bytes.constData();
            int labelLine = first;
            for (qsizetype i = line.data() - bytes.constData(); i < at; ++i)
                labelLine += bytes[i] == '\n';
            labelRegion = {at, at + h.label.size(), labelLine, h.spelling};
            pending = true;
        }
        if (h.dataEnd < 0)
            continue;
        if (pending || !open)
            checkTableCount(tables.size() + 1);
        if (pending)
            tables.push_back({QString::fromLatin1(label), {}, labelRegion});
        else if (!open)
            tables.push_back({QString(), {}});
        pending = false;
        open = true;
        const qsizetype from = line.data() - bytes.constData();
        // The line number where the numbers start, past any joined line breaks.
        int at = first;
        for (qsizetype i = 0; i < h.dataEnd; ++i)
            at += line[i] == '\n';
        tables.back().regions.push_back({from + h.dataEnd, from + head.size(), at, h.spelling});
    }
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
