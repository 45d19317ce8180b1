// The column scan on arbitrary rasters: any size up to 64 x 64, pen, background and third colours
// in any mix. Each input is checked against a plain re-statement of the scan's rules on a copy of
// the pixels: the same entries, the same thinned raster, and the entries sixteen to a line.
#include "Extraction.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using platform::TColor;

namespace {

constexpr TColor kPen = platform::clYellow;
constexpr TColor kBrush = platform::clBlack;

[[noreturn]] void fail() {
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    data += 2;
    size -= 2;

    std::vector<TColor> grid(static_cast<std::size_t>(w) * h, kBrush);
    for (std::size_t i = 0; i < grid.size() && i < size; ++i) {
        const std::uint8_t b = data[i];
        switch (b & 3) {
        case 0:
        case 1:
            break;
        case 2:
            grid[i] = kPen;
            break;
        default:
            grid[i] = (b >> 2) * 0x00040404u; // a third colour (or, rarely, the background)
        }
    }
    platform::Canvas raster(QSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raster.setPixel(x, y, grid[y * w + x]);

    // The rules, written out plainly.
    std::vector<tabulor::Entry> expected;
    for (int x = 0; x < w; ++x) {
        bool found = false;
        for (int y = 0; y < h; ++y) {
            TColor& p = grid[y * w + x];
            if (!found && (p != kBrush || y == h - 1)) {
                expected.push_back({h - 1 - y, h - y, x < w - 1});
                found = p == kPen;
            } else if (found) {
                p = kBrush;
            }
        }
    }

    const std::vector<tabulor::Entry> got = tabulor::scanColumns(raster, kPen, kBrush);
    if (got != expected)
        fail();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (raster.pixel(x, y) != grid[y * w + x])
                fail();

    const QStringList lines = tabulor::buildLines(got);
    if (lines.size() != static_cast<qsizetype>((got.size() + 15) / 16))
        fail();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line;
        for (std::size_t k = i * 16; k < got.size() && k < std::size_t(i + 1) * 16; ++k)
            line += got[k].text();
        if (lines[i] != line)
            fail();
    }
    return 0;
}
