// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/files/BankHeader.h"

#include "designer/files/FormatParts.h"
#include "designer/files/TableFiles.h"
#include "platform/FileAccess.h"

#include <QSaveFile>

namespace tabulor {

// Builds the text of a C header from named tables and writes it once the path and the names have
// passed their checks. The names are checked against the finished text, so bankNamesProblem()
// builds the whole header just to list its arrays.
QStringList bankTableNames() {
    return {QStringLiteral("USER1"), QStringLiteral("USER2"), QStringLiteral("USER3"),
            QStringLiteral("USER4"), QStringLiteral("USER5")};
}

QByteArray bankHeader(const std::vector<BankEntry>& tables) {
    QString s = QStringLiteral("#include <avr/pgmspace.h>\n\n/* The generator's user waves, one "
                               "array of 256 entries each. Made with Tabulor. */\n");
    for (const BankEntry& t : tables) {
        s += QStringLiteral("\nconst uint8_t %1[256] PROGMEM = {\n").arg(t.name);
        // join() breaks only between lines: 16 lines get 15 breaks, and the closing literal brings
        // the last.
        s += tableLines(t.table).join(u'\n');
        s += QStringLiteral("\n};\n");
    }
    return s.toUtf8();
}

QString bankNamesProblem(const std::vector<BankEntry>& tables) {
    const TableFormat& header = formats::formatNamed("h");
    // A name that is no C name makes no array of its own: checked before the header is listed.
    std::map<int, QString> names;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (const QString problem = tableNameProblem(header, tables[i].name); !problem.isEmpty())
            return problem;
        // The key is the table's index, which is also its array's place in the text, as
        // bankHeader() keeps the order.
        names.emplace(int(i), tables[i].name);
    }
    const QByteArray bytes = bankHeader(tables);
    return renameProblem(header, bytes, header.list(bytes), names);
}

QString writeBankHeader(const QString& path, const std::vector<BankEntry>& tables) {
    if (const QString why = platform::notReplaceable(path); !why.isEmpty())
        return formats::fileMessage(path, why + QStringLiteral("; nothing written"));
    // bankHeader() inserts names as they are, so a bad one has to be stopped before anything is
    // written.
    if (const QString why = bankNamesProblem(tables); !why.isEmpty())
        return formats::fileMessage(path, why + QStringLiteral("; nothing written"));
    return formats::writeBytes(path, bankHeader(tables));
}

} // namespace tabulor
