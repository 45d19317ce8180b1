// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/WaveTools.h"

#include "designer/wave/WaveSamples.h"
#include "platform/Text.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace tabulor {

namespace {

// Reshapes a 256-entry table by a named operation, and turns text such as "smooth=5" into that
// operation with its argument. The reshaping functions share one signature so that a single array
// can hold them beside their argument kind, default and bounds; those without an argument ignore
// the double. They don't check the argument themselves: parseTool tests it against the array's
// entry before it makes a step. Each reads the old table and returns a new one, so no column is
// worked out from an already changed neighbour.
constexpr int kColumns = 256;

// C++'s % keeps the sign, hence the second addition: column -3 gives -3, then 253.
std::uint8_t at(const WaveTable& t, int c) {
    return t[size_t(((c % kColumns) + kColumns) % kColumns)];
}

// num / den for den > 0, to nearest with ties to even, in integers so it is exact.
std::int64_t roundedQuotient(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    // Division truncates towards zero, so a negative remainder is moved to the floor first: -7 / 2
    // gives q = -3, r = -1, then q = -4, r = 1. That is a tie, and the even -4 stays.
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

template <typename F> WaveTable byColumn(F valueOf) {
    WaveTable t{};
    for (int c = 0; c < kColumns; ++c)
        t[size_t(c)] = valueOf(c);
    return t;
}

WaveTable normalise(const WaveTable& t, double) {
    const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    const int min = *lo;
    const int spread = *hi - min;
    // A flat table has no spread to divide by and stays as it is, unlike in normalisedTable, which
    // gives the mid line.
    if (spread == 0)
        return t;
    return byColumn([&](int c) {
        return std::uint8_t(roundedQuotient(std::int64_t(t[size_t(c)] - min) * 255, spread));
    });
}

// All entries move by one whole number, which keeps the shape except where the clamp cuts. A flat
// 100 has the sum 25600, so the move is 7040 / 256 = 27.5, rounded to 28.
WaveTable centre(const WaveTable& t, double) {
    const int sum = std::accumulate(t.begin(), t.end(), 0);
    // 127.5 - sum / 256 = (32640 - sum) / 256.
    const std::int64_t move = roundedQuotient(32640 - sum, kColumns);
    return byColumn([&](int c) { return clampedByte(double(t[size_t(c)] + move)); });
}

WaveTable invert(const WaveTable& t, double) {
    return byColumn([&](int c) { return std::uint8_t(255 - t[size_t(c)]); });
}

WaveTable reverse(const WaveTable& t, double) {
    return byColumn([&](int c) { return t[size_t(255 - c)]; });
}

WaveTable shiftLeft(const WaveTable& t, double n) {
    return byColumn([&](int c) { return at(t, c + int(n)); });
}

WaveTable shiftRight(const WaveTable& t, double n) {
    return byColumn([&](int c) { return at(t, c - int(n)); });
}

// The argument must be at least 1, as it becomes the divisor. An even width has no middle column,
// so both end columns count half: for 4, the weights 1, 2, 2, 2, 1 add up to 8. At 256 both ends
// wrap to the same column, which thus counts once in full.
WaveTable smooth(const WaveTable& t, double arg) {
    const int n = int(arg);
    const int half = n / 2;
    return byColumn([&](int c) {
        // Twice the window's sum over twice its width keeps the half weights whole.
        std::int64_t twice = 0;
        if (n % 2) {
            for (int d = -half; d <= half; ++d)
                twice += 2 * at(t, c + d);
        } else {
            for (int d = -half + 1; d < half; ++d)
                twice += 2 * at(t, c + d);
            twice += at(t, c - half) + at(t, c + half);
        }
        return std::uint8_t(roundedQuotient(twice, 2 * std::int64_t(n)));
    });
}

WaveTable mirror(const WaveTable& t, double) {
    return byColumn([&](int c) { return t[size_t(c < 128 ? c : 255 - c)]; });
}

WaveTable halvePeriod(const WaveTable& t, double) {
    return byColumn([&](int c) { return at(t, 2 * c); });
}

// Stretches the first half over the whole table. Odd columns average their two neighbours, so
// column 255 also reads old column 128.
WaveTable doublePeriod(const WaveTable& t, double) {
    return byColumn([&](int c) {
        if (c % 2 == 0)
            return at(t, c / 2);
        return std::uint8_t(roundedQuotient(at(t, c / 2) + at(t, c / 2 + 1), 2));
    });
}

// Scales about 127.5, the middle of 0..255, so a factor of -1 gives the same table as invert.
WaveTable scale(const WaveTable& t, double k) {
    return byColumn([&](int c) { return clampedByte(127.5 + k * (t[size_t(c)] - 127.5)); });
}

WaveTable offset(const WaveTable& t, double n) {
    return byColumn([&](int c) { return clampedByte(t[size_t(c)] + n); });
}

using A = ToolArgument;

QString toolList() {
    QStringList names;
    for (const WaveTool& t : waveTools())
        names << QString::fromLatin1(t.name);
    return names.join(QStringLiteral(", "));
}

QString numberText(double v) {
    return QString::number(v, 'g', 10);
}

} // namespace

// The array is static, so the span and the tool pointers kept in steps stay valid. The numbers are
// default, lowest and highest argument.
std::span<const WaveTool> waveTools() {
    static const WaveTool table[] = {
        {"normalise", "Normalise", A::None, 0, 0, 0, normalise},
        {"centre", "Centre", A::None, 0, 0, 0, centre},
        {"invert", "Invert", A::None, 0, 0, 0, invert},
        {"reverse", "Reverse", A::None, 0, 0, 0, reverse},
        {"shift-left", "Shift left", A::Whole, 1, 0, 255, shiftLeft},
        {"shift-right", "Shift right", A::Whole, 1, 0, 255, shiftRight},
        {"smooth", "Smooth", A::Whole, 3, 1, 256, smooth},
        {"mirror", "Mirror the first half", A::None, 0, 0, 0, mirror},
        {"halve-period", "Halve the period", A::None, 0, 0, 0, halvePeriod},
        {"double-period", "Double the period", A::None, 0, 0, 0, doublePeriod},
        {"scale", "Scale", A::Real, 0.5, -16, 16, scale},
        {"offset", "Offset", A::Whole, 16, -255, 255, offset},
    };
    return table;
}

const WaveTool* findWaveTool(QStringView name) {
    for (const WaveTool& t : waveTools())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Sets either the step or the error. The name is not trimmed, so "smooth =3" is an unknown tool.
ToolParse parseTool(QStringView text) {
    ToolParse r;
    const qsizetype eq = text.indexOf(u'=');
    const QStringView name = eq < 0 ? text : text.first(eq);
    const WaveTool* tool = findWaveTool(name);
    if (!tool) {
        r.error = QStringLiteral("unknown tool \"%1\"; the tools are %2")
                      .arg(platform::escaped(name), toolList());
        return r;
    }
    const QString quoted = QStringLiteral("tool \"%1\"").arg(QLatin1String(tool->name));
    if (eq < 0) {
        r.step = ToolStep{tool, tool->defaultArgument};
        return r;
    }
    if (tool->argument == A::None) {
        r.error = quoted + QStringLiteral(" takes no argument");
        return r;
    }
    const QStringView arg = text.sliced(eq + 1);
    if (arg.trimmed().isEmpty()) {
        r.error = quoted + QStringLiteral(": a number expected after \"=\"");
        return r;
    }
    bool ok = false;
    double v = 0;
    if (tool->argument == A::Whole) {
        v = double(arg.trimmed().toInt(&ok));
    } else {
        v = arg.toDouble(&ok);
        // NaN would pass the range test below, since both of its comparisons are false.
        ok = ok && std::isfinite(v);
    }
    if (!ok) {
        r.error = quoted + QStringLiteral(": \"%1\" is not a %2")
                               .arg(platform::escaped(arg), tool->argument == A::Whole
                                                                ? QStringLiteral("whole number")
                                                                : QStringLiteral("number"));
        return r;
    }
    if (v < tool->minArgument || v > tool->maxArgument) {
        r.error = quoted + QStringLiteral(": %1 is not in %2 to %3")
                               .arg(numberText(v), numberText(tool->minArgument),
                                    numberText(tool->maxArgument));
        return r;
    }
    r.step = ToolStep{tool, v};
    return r;
}

} // namespace tabulor
