// SPDX-License-Identifier: GPL-3.0-or-later
// The names of tables in source files: which names each toolchain takes, and whether a file
// still builds when a table is renamed.
#include "designer/files/FormatParts.h"

#include "platform/Text.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace tabulor {

using namespace formats;

namespace {

// Longer names are refused: C promises no more significant characters, and no table needs them.
constexpr qsizetype kMaxNameLength = 63;

bool isNameStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isNameChar(QChar c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isWordByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9');
}

QString quoted(const QString& name) {
    return u'"' + platform::escaped(name) + u'"';
}

// The words of a file's code that a new name must not be: identifiers outside comments and
// strings (and outside the file names of #include lines) for C; outside `;` comments for
// assembler. Letters and digits only, so `foo.bar` holds both `foo` and `bar`, as avra reads it.
QByteArray codeOf(const TableFormat& format, const QByteArray& bytes) {
    if (format.names != NameRule::C) {
        QByteArray code = bytes;
        bool comment = false;
        for (char& c : code) {
            if (c == '\n')
                comment = false;
            else if (c == ';')
                comment = true;
            if (comment)
                c = ' ';
        }
        return code;
    }
    QByteArray code = withoutCComments(bytes, true);
    for (qsizetype at = 0; at < code.size();) {
        qsizetype i = at;
        while (i < code.size() && (code[i] == ' ' || code[i] == '\t'))
            ++i;
        qsizetype end = code.indexOf('\n', at);
        if (end < 0)
            end = code.size();
        if (QByteArrayView(code).sliced(i, end - i).startsWith("#include"))
            std::fill(code.begin() + i, code.begin() + end, ' ');
        at = end + 1;
    }
    return code;
}

// A name as the toolchain compares it: avra takes labels in any letter case as one.
QString key(const TableFormat& format, const QString& name) {
    return format.names == NameRule::Label ? name.toLower() : name;
}

} // namespace

namespace formats {

bool isCKeyword(QStringView word) {
    static const QSet<QString> keywords = {
        QStringLiteral("alignas"),
        QStringLiteral("alignof"),
        QStringLiteral("asm"),
        QStringLiteral("auto"),
        QStringLiteral("bool"),
        QStringLiteral("break"),
        QStringLiteral("case"),
        QStringLiteral("char"),
        QStringLiteral("const"),
        QStringLiteral("constexpr"),
        QStringLiteral("continue"),
        QStringLiteral("default"),
        QStringLiteral("do"),
        QStringLiteral("double"),
        QStringLiteral("else"),
        QStringLiteral("enum"),
        QStringLiteral("extern"),
        QStringLiteral("false"),
        QStringLiteral("float"),
        QStringLiteral("for"),
        QStringLiteral("goto"),
        QStringLiteral("if"),
        QStringLiteral("inline"),
        QStringLiteral("int"),
        QStringLiteral("long"),
        QStringLiteral("nullptr"),
        QStringLiteral("register"),
        QStringLiteral("restrict"),
        QStringLiteral("return"),
        QStringLiteral("short"),
        QStringLiteral("signed"),
        QStringLiteral("sizeof"),
        QStringLiteral("static"),
        QStringLiteral("static_assert"),
        QStringLiteral("struct"),
        QStringLiteral("switch"),
        QStringLiteral("thread_local"),
        QStringLiteral("true"),
        QStringLiteral("typedef"),
        QStringLiteral("typeof"),
        QStringLiteral("typeof_unqual"),
        QStringLiteral("union"),
        QStringLiteral("unsigned"),
        QStringLiteral("void"),
        QStringLiteral("volatile"),
        QStringLiteral("while"),
    };
    return keywords.contains(word.toString());
}

} // namespace formats

QString tableNameProblem(const TableFormat& format, const QString& name) {
    if (format.names == NameRule::None)
        return QStringLiteral("the tables of a %1 file have no names").arg(format.name.toLower());
    if (name.isEmpty())
        return QStringLiteral("a table needs a name");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("%1 is longer than %2 characters")
            .arg(quoted(name))
            .arg(kMaxNameLength);
    const bool wellFormed =
        isNameStart(name.front()) && std::all_of(name.begin(), name.end(), isNameChar);
    if (format.names == NameRule::C) {
        if (!wellFormed)
            return QStringLiteral("%1 is not a C name: a letter or _ first, then letters, digits "
                                  "and _")
                .arg(quoted(name));
        if (isCKeyword(name))
            return QStringLiteral("%1 is a C keyword").arg(quoted(name));
        // Where the compiler and its library keep their own words (__flash, _Bool, …).
        if (name.startsWith(QLatin1String("__")) ||
            (name.size() > 1 && name[0] == u'_' && name[1] >= u'A' && name[1] <= u'Z'))
            return QStringLiteral("%1 is reserved for the compiler (it starts with __ or with _ "
                                  "and a capital)")
                .arg(quoted(name));
        return {};
    }
    // avra takes no dot in a label, GNU as no digit first.
    if (!wellFormed)
        return QStringLiteral("%1 is not a label for avra and GNU as: a letter or _ first, then "
                              "letters, digits and _")
            .arg(quoted(name));
    return {};
}

QString renameProblem(const TableFormat& format, const QByteArray& bytes,
                      const std::vector<TableInFile>& tables, const std::map<int, QString>& names) {
    if (names.empty())
        return {};
    // The names every table will have, and the renamed tables' old names' places.
    QSet<QString> finalNames;
    QSet<qsizetype> renamedAt;
    QHash<QString, QString> wanted;
    for (const auto& [index, name] : names) {
        if (index < 0 || index >= static_cast<int>(tables.size()))
            return QStringLiteral("no table %1; the file holds %2")
                .arg(index + 1)
                .arg(tables.size());
        if (const QString problem = tableNameProblem(format, name); !problem.isEmpty())
            return problem;
        const TableInFile& t = tables[size_t(index)];
        if (t.nameRegion.begin == t.nameRegion.end)
            return QStringLiteral("table %1 has no name in the file to change").arg(index + 1);
        renamedAt.insert(t.nameRegion.begin);
        wanted.insert(key(format, name), name);
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        const auto renamed = names.find(int(i));
        const QString& name = renamed != names.end() ? renamed->second : tables[i].name;
        if (name.isEmpty())
            continue;
        const QString k = key(format, name);
        if (finalNames.contains(k) && wanted.contains(k))
            return QStringLiteral("%1 is the name of another table").arg(quoted(wanted.value(k)));
        finalNames.insert(k);
    }
    // Anything else of the file by that name (a type, a macro, a reference, a label of code)
    // would clash with the new name, or come to mean the renamed table.
    const QByteArray code = codeOf(format, bytes);
    for (qsizetype i = 0; i < code.size();) {
        if (!isWordByte(code[i])) {
            ++i;
            continue;
        }
        const qsizetype begin = i;
        while (i < code.size() && isWordByte(code[i]))
            ++i;
        if ((code[begin] >= '0' && code[begin] <= '9') || renamedAt.contains(begin) ||
            i - begin > kMaxNameLength)
            continue;
        const QString k = key(format, QString::fromLatin1(code.sliced(begin, i - begin)));
        if (wanted.contains(k))
            return QStringLiteral("%1 is already used in the file").arg(quoted(wanted.value(k)));
    }
    return {};
}

} // namespace tabulor
