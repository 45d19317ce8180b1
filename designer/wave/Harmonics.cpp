// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/Harmonics.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tabulor {

WaveSamples harmonicSamples(const HarmonicMix& mix) {
    WaveSamples s{};
    for (int h = 1; h <= kHarmonicCount; ++h) {
        const Harmonic& m = mix[size_t(h - 1)];
        if (m.amplitude == 0)
            continue;
        // Whole turns taken off first (fmod is exact): 3.6e18° is 0°, which the angle in radians
        // could no longer tell.
        const double phase = std::fmod(m.phaseDegrees, 360.0) * std::numbers::pi / 180.0;
        for (int c = 0; c < 256; ++c) {
            // h·c taken modulo the period first keeps the angle small and exact.
            const double a = 2.0 * std::numbers::pi * double((h * c) % 256) / 256.0 + phase;
            s[size_t(c)] += m.amplitude * std::sin(a);
        }
    }
    return s;
}

WaveTable harmonicTable(const HarmonicMix& mix) {
    // The table does not depend on the scale: amplitudes brought near 1 by a power of two (exact)
    // keep the sum of sixteen of them finite, as 1e308 each would not be.
    double largest = 0;
    for (const Harmonic& m : mix)
        largest = std::max(largest, std::abs(m.amplitude));
    HarmonicMix scaled = mix;
    if (largest > 0)
        for (Harmonic& m : scaled)
            m.amplitude = std::ldexp(m.amplitude, -std::ilogb(largest));
    return normalisedTable(harmonicSamples(scaled));
}

HarmonicMix harmonicsOfTable(const WaveTable& table) {
    constexpr int n = 256;
    std::array<double, kHarmonicCount> amplitude{};
    std::array<double, kHarmonicCount> phase{};
    double strongest = 0;
    for (int h = 1; h <= kHarmonicCount; ++h) {
        // A·sin(θ + P) = A·cos P·sin θ + A·sin P·cos θ: the sine part of the sum is (n/2)·A·cos P,
        // the cosine part (n/2)·A·sin P. The constant part of the table falls out of both.
        double sinePart = 0, cosinePart = 0;
        for (int c = 0; c < n; ++c) {
            const double a = 2.0 * std::numbers::pi * double((h * c) % n) / n;
            sinePart += double(table[size_t(c)]) * std::sin(a);
            cosinePart += double(table[size_t(c)]) * std::cos(a);
        }
        amplitude[size_t(h - 1)] = 2.0 / n * std::hypot(sinePart, cosinePart);
        phase[size_t(h - 1)] = std::atan2(cosinePart, sinePart) * 180.0 / std::numbers::pi;
        strongest = std::max(strongest, amplitude[size_t(h - 1)]);
    }
    HarmonicMix mix{};
    // The smallest harmonic a table of whole numbers can hold is far above the rounding of the
    // sums: below this there is none at all (a flat line).
    if (strongest < 1e-6)
        return mix;
    for (size_t i = 0; i < mix.size(); ++i) {
        const double relative = amplitude[i] / strongest;
        // What is left of a harmonic the table lacks is the rounding of sines: no phase.
        if (relative < 1e-9)
            continue;
        // atan2 gives [-180, 180]; -180 is the same phase as 180.
        mix[i] = {relative, phase[i] == -180.0 ? 180.0 : phase[i]};
    }
    return mix;
}

namespace {

QString at(qsizetype index, const QString& what) {
    return QStringLiteral("at %1: %2").arg(index + 1).arg(what);
}

// A finite decimal number filling [from, to) after spaces are dropped; the error otherwise.
bool readNumber(QStringView text, qsizetype from, qsizetype to, const char* what, double* out,
                QString* error) {
    while (from < to && text[from].isSpace())
        ++from;
    while (to > from && text[to - 1].isSpace())
        --to;
    if (from == to) {
        *error = at(from, QStringLiteral("%1 expected").arg(QLatin1String(what)));
        return false;
    }
    const QStringView piece = text.sliced(from, to - from);
    bool ok = false;
    const double v = piece.toDouble(&ok);
    // toDouble also takes "inf" and "nan": neither is a wave.
    if (!ok || !std::isfinite(v)) {
        *error = at(from, QStringLiteral("%1 \"%2\" is not a finite number")
                              .arg(QLatin1String(what), platform::escaped(piece)));
        return false;
    }
    *out = v;
    return true;
}

} // namespace

HarmonicsParse parseHarmonics(QStringView text) {
    HarmonicsParse r;
    qsizetype start = 0;
    int h = 0;
    while (true) {
        if (h == kHarmonicCount) {
            r.error = at(start, QStringLiteral("more than %1 harmonics").arg(kHarmonicCount));
            return r;
        }
        qsizetype end = text.indexOf(u',', start);
        if (end < 0)
            end = text.size();
        const qsizetype sign = text.sliced(0, end).indexOf(u'@', start);
        Harmonic& m = r.mix[size_t(h)];
        if (!readNumber(text, start, sign < 0 ? end : sign, "amplitude", &m.amplitude, &r.error))
            return r;
        if (sign >= 0 && !readNumber(text, sign + 1, end, "phase", &m.phaseDegrees, &r.error))
            return r;
        ++h;
        if (end == text.size())
            return r;
        start = end + 1;
    }
}

} // namespace tabulor
