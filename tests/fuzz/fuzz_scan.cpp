// SPDX-License-Identifier: GPL-3.0-or-later
// The column scan on arbitrary rasters: any size up to 64 x 64, pen, background and third colours
// in any mix. Each run is checked for what the scan must leave behind (one value per two-colour
// column, the topmost pen pixel's value, everything below it repainted, blank columns giving 0,
// third colours emitted without ending the search), and for the entries sixteen to a line.
#include "designer/raster/Extraction.h"
#include "tests/designer/ScanConsequences.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using platform::TColor;

namespace {

constexpr TColor kPen = platform::clYellow;
constexpr TColor kBrush = platform::clBlack;

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    data += 2;
    size -= 2;

    platform::Canvas raster(QSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const std::uint8_t b = i < size ? data[i] : 0;
            TColor c = kBrush;
            if ((b & 3) == 2)
                c = kPen;
            else if ((b & 3) == 3)
                c = (b >> 2) * 0x00040404u; // a third colour (or, rarely, the background)
            raster.setPixel(x, y, c);
        }
    const platform::Canvas before = raster;

    const std::vector<tabulor::Entry> got = tabulor::scanColumns(raster, kPen, kBrush);
    if (const QString fault = scanFault(before, raster, got, kPen, kBrush); !fault.isEmpty())
        fail(fault);

    const QStringList lines = tabulor::buildLines(got);
    if (lines.size() != static_cast<qsizetype>((got.size() + 15) / 16))
        fail(QStringLiteral("%1 lines for %2 entries").arg(lines.size()).arg(got.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line;
        for (std::size_t k = i * 16; k < got.size() && k < std::size_t(i + 1) * 16; ++k)
            line += got[k].text();
        if (lines[i] != line)
            fail(QStringLiteral("line %1 reads %2").arg(i).arg(lines[i]));
    }
    return 0;
}
