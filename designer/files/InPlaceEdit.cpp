// SPDX-License-Identifier: GPL-3.0-or-later
// Editing a source file in place: only the numbers of one table change, every other byte stays.
#include "designer/files/FormatParts.h"

#include "platform/Text.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace tabulor {

using namespace formats;

namespace {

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

// `value` spelled the way `token` was, where the toolchain reads that spelling as `value`: the
// same sign, prefix and suffix, the hex digits' letter case (the table's `tableCase` when the
// token's digits have no letters), and as many digits at least where the old one had leading
// zeros. A leading zero that makes C or GNU as read octal is not kept: such a number becomes
// plain decimal. A sign stays a sign where the toolchain takes one (a minus, only ever on a zero,
// becomes a plus on any other value); avra takes no plus, so there the minus goes.
QByteArray respelled(QByteArrayView token, int value, NumberSpelling spelling, int tableCase) {
    const Spelled s = split(token, spelling);
    if (s.base == 8) {
        const QByteArray sign = s.sign == "-" ? QByteArray("+") : s.sign.toByteArray();
        return sign + QByteArray::number(value) + s.suffix.toByteArray();
    }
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
    const bool padded = s.base != 10 || (s.digits.size() > 1 && s.digits.front() == '0');
    if (padded && digits.size() < s.digits.size())
        digits.prepend(QByteArray(s.digits.size() - digits.size(), '0'));
    QByteArray sign = s.sign.toByteArray();
    if (s.sign == "-" && value != 0)
        sign = spelling == NumberSpelling::Avra ? QByteArray() : QByteArray("+");
    return sign + s.prefix.toByteArray() + digits + s.suffix.toByteArray();
}

// A table as a message names it: by its name, or by its place when it has none.
QString tableLabel(const std::vector<TableInFile>& tables, int index) {
    const QString& name = tables[size_t(index)].name;
    return name.isEmpty() ? QStringLiteral("table %1").arg(index + 1)
                          : QStringLiteral("table \"%1\"").arg(platform::escaped(name));
}

struct Edit {
    qsizetype begin;
    qsizetype end;
    QByteArray text;
};

// Numbers laid out in columns (`%3d`-style): a number and the spaces before it fill the same
// width everywhere, one width for the first number of a line and one for the others. A new
// number then takes or gives spaces so that its column stays where it was, as long as the
// narrowest gap of the table remains.
struct Columns {
    bool aligned = false;
    qsizetype width = 0;
    qsizetype minGap = 0;
};

qsizetype spacesBefore(const QByteArray& bytes, qsizetype pos) {
    qsizetype n = 0;
    while (pos - n > 0 && bytes[pos - n - 1] == ' ')
        ++n;
    return n;
}

// Which of the two kinds a number is: 0 for the first of its line, 1 after a comma.
int columnKind(const QByteArray& bytes, const Token& tok) {
    const qsizetype before = tok.begin - spacesBefore(bytes, tok.begin);
    return before > 0 && bytes[before - 1] == ',' ? 1 : 0;
}

std::array<Columns, 2> columnsOf(const QByteArray& bytes, const std::vector<Token>& tokens) {
    std::array<Columns, 2> c;
    std::array<bool, 2> seen{false, false};
    std::array<bool, 2> varied{false, false};
    std::array<bool, 2> same{true, true};
    for (const Token& tok : tokens) {
        const int k = columnKind(bytes, tok);
        const qsizetype gap = spacesBefore(bytes, tok.begin);
        const qsizetype width = gap + (tok.end - tok.begin);
        if (!seen[size_t(k)]) {
            seen[size_t(k)] = true;
            c[size_t(k)].width = width;
            c[size_t(k)].minGap = gap;
            continue;
        }
        same[size_t(k)] = same[size_t(k)] && width == c[size_t(k)].width;
        varied[size_t(k)] = varied[size_t(k)] || gap != c[size_t(k)].minGap;
        c[size_t(k)].minGap = std::min(c[size_t(k)].minGap, gap);
    }
    for (size_t k = 0; k < 2; ++k)
        c[k].aligned = seen[k] && same[k] && varied[k];
    return c;
}

// The edits that give `where` the values `table`, appended to `edits`.
void editsFor(const QByteArray& bytes, const TableInFile& where, const WaveTable& table,
              std::vector<Edit>& edits) {
    // Checks the table as it stands: 256 numbers, each one a value.
    const WaveTable old = valuesOf(bytes, where);
    const std::vector<Token> tokens = tokensOf(bytes, where);
    const auto text = [&](const Token& t) {
        return QByteArrayView(bytes).sliced(t.begin, t.end - t.begin);
    };
    // The letter case of the table's first hex number that has letters.
    int tableCase = -1;
    for (size_t i = 0; i < tokens.size() && tableCase < 0; ++i) {
        const Spelled s = split(text(tokens[i]), tokens[i].spelling);
        if (s.base == 16)
            tableCase = hexCase(s.digits);
    }
    const std::array<Columns, 2> columns = columnsOf(bytes, tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (old[i] == table[i])
            continue;
        const Token& tok = tokens[i];
        QByteArray number = respelled(text(tok), table[i], tok.spelling, tableCase);
        const Columns& c = columns[size_t(columnKind(bytes, tok))];
        if (c.aligned && number.size() + c.minGap <= c.width) {
            const qsizetype gap = spacesBefore(bytes, tok.begin);
            edits.push_back(
                {tok.begin - gap, tok.end, QByteArray(c.width - number.size(), ' ') + number});
        } else {
            edits.push_back({tok.begin, tok.end, std::move(number)});
        }
    }
}

} // namespace

QByteArray rewriteTables(const TableFormat& format, const QByteArray& bytes,
                         const std::map<int, WaveTable>& tables,
                         const std::map<int, QString>& names) {
    if (!format.list)
        fail(QStringLiteral("a %1 file is not edited in place").arg(format.name.toLower()));
    const std::vector<TableInFile> inFile = format.list(bytes);
    std::vector<Edit> edits;
    std::map<int, QString> renamed;
    for (const auto& [index, name] : names)
        if (index < 0 || index >= static_cast<int>(inFile.size()) ||
            inFile[size_t(index)].name != name)
            renamed.emplace(index, name);
    if (const QString problem = renameProblem(format, bytes, inFile, renamed); !problem.isEmpty())
        fail(problem);
    for (const auto& [index, name] : renamed) {
        const TextRegion& at = inFile[size_t(index)].nameRegion;
        edits.push_back({at.begin, at.end, name.toLatin1()});
    }
    for (const auto& [index, table] : tables) {
        if (index < 0 || index >= static_cast<int>(inFile.size()))
            fail(
                QStringLiteral("no table %1; the file holds %2").arg(index + 1).arg(inFile.size()));
        try {
            editsFor(bytes, inFile[size_t(index)], table, edits);
        } catch (const FormatError& e) {
            fail(tableLabel(inFile, index) + QStringLiteral(": ") + e.what);
        }
    }
    // Tables never share bytes: in file order, the edits follow one another.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(bytes.size() + 3 * kValues * qsizetype(tables.size()) +
                64 * qsizetype(renamed.size()));
    qsizetype copied = 0;
    for (const Edit& e : edits) {
        out.append(QByteArrayView(bytes).sliced(copied, e.begin - copied));
        out.append(e.text);
        copied = e.end;
    }
    out.append(QByteArrayView(bytes).sliced(copied));
    return out;
}

QByteArray rewriteTable(const TableFormat& format, const QByteArray& bytes, int tableIndex,
                        const WaveTable& table) {
    return rewriteTables(format, bytes, {{tableIndex, table}});
}

QString writeTableInPlace(const TableSource& source, const WaveTable& table) {
    return writeTablesInPlace(source, {{source.tableIndex, table}});
}

QString writeTablesInPlace(const TableSource& source, const std::map<int, WaveTable>& tables,
                           const std::map<int, QString>& names) {
    const QString& path = source.path;
    const TableFormat* format = formatForFile(path);
    if (!format)
        return unknownType(path);
    if (!format->list)
        return fileMessage(path, QStringLiteral("not a table that can be edited in place"));
    // Every table that changes, by its index when the file was opened.
    std::vector<int> changed;
    for (const auto& entry : tables)
        changed.push_back(entry.first);
    for (const auto& entry : names)
        if (!tables.count(entry.first))
            changed.push_back(entry.first);
    for (int index : changed)
        if (index < 0 || index >= static_cast<int>(source.tables.size()))
            return fileMessage(path, QStringLiteral("not a table that can be edited in place"));
    // Read again: whatever changed in the file since it was opened is kept too.
    QByteArray bytes;
    if (QString error = readBounded(path, *format, bytes); !error.isEmpty())
        return error;
    try {
        const std::vector<TableInFile> now = format->list(bytes);
        std::map<int, WaveTable> found;
        std::map<int, QString> foundNames;
        QSet<int> seen;
        for (const int opened : changed) {
            const QString& name = source.tables[size_t(opened)].name;
            int index = opened;
            if (index >= static_cast<int>(now.size()) || now[size_t(index)].name != name) {
                const auto it = std::find_if(now.begin(), now.end(),
                                             [&](const TableInFile& t) { return t.name == name; });
                if (it == now.end())
                    return fileMessage(path,
                                       QStringLiteral("the table \"%1\" is no longer in the file")
                                           .arg(platform::escaped(name)));
                index = static_cast<int>(it - now.begin());
            }
            if (seen.contains(index))
                return fileMessage(
                    path,
                    QStringLiteral("the table \"%1\" is given twice").arg(platform::escaped(name)));
            seen.insert(index);
            if (const auto table = tables.find(opened); table != tables.end())
                found.emplace(index, table->second);
            if (const auto renamed = names.find(opened); renamed != names.end())
                foundNames.emplace(index, renamed->second);
        }
        const QByteArray edited = rewriteTables(*format, bytes, found, foundNames);
        if (edited == bytes)
            return {};
        return writeBytes(path, edited);
    } catch (const FormatError& e) {
        return fileMessage(path, e.what);
    }
}

std::vector<TableValues> readEveryTable(const QByteArray& bytes,
                                        const std::vector<TableInFile>& tables) {
    std::vector<TableValues> values;
    values.reserve(tables.size());
    for (const TableInFile& t : tables) {
        try {
            values.push_back({valuesOf(bytes, t), {}});
        } catch (const FormatError& e) {
            values.push_back({std::nullopt, e.what});
        }
    }
    return values;
}

TableFileContent readTableAt(const TableFormat& format, const QByteArray& bytes, int tableIndex) {
    if (!format.list)
        fail(QStringLiteral("a %1 file holds one table").arg(format.name.toLower()));
    return readSource(format, bytes, std::max(tableIndex, 0), QStringLiteral("no table"));
}

} // namespace tabulor
