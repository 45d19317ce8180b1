// SPDX-License-Identifier: GPL-3.0-or-later
// The table readers on arbitrary bytes: the first byte picks the format. A reader either reports
// what is wrong or gives a table or a drawing; whatever it gives, written back in the same format
// and read again, is the same.
#include "designer/TableFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const auto formats = tabulor::tableFormats();
    const tabulor::TableFormat& format = formats[data[0] % formats.size()];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    tabulor::TableFileContent content;
    try {
        content = format.read(bytes);
    } catch (const tabulor::FormatError& e) {
        if (e.what.isEmpty())
            std::abort();
        return 0;
    }
    if (content.table.has_value() == content.drawing.has_value())
        std::abort();
    const tabulor::TableFileSource source = tabulor::extractContent(content, {});
    const QString name = QStringLiteral("fuzz.") + format.extensions.first();
    const tabulor::TableFileContent again = format.read(format.write(source, name));
    if (tabulor::extractContent(again, {}).table != source.table)
        std::abort();
    return 0;
}
