// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/Playback.h"

#include "designer/wave/Fft.h"
#include "designer/wave/WaveSamples.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <iterator>
#include <numbers>
#include <queue>

namespace tabulor {

namespace {

using Complex = std::complex<double>;

// The ratio first: f · 2^bits overflows for a frequency near the largest double, the ratio never
// does, and scaling by a power of two is exact, so the word is the same wherever both are finite.
double wordOf(const DdsSetup& s) {
    return std::ldexp(s.freq / s.rate, s.bits);
}

// `v` to `decimals` places, or where those would show fewer than two significant digits, to three
// significant digits: a line spacing of 0.000372 Hz must not read as 0.000.
QString fixedText(double v, int decimals) {
    const double a = std::abs(v);
    // A number typed far out of range (1e300) in significant digits rather than hundreds.
    if (a >= 1e12)
        return QString::number(v, 'g', 7);
    if (a == 0 || !std::isfinite(a) || a >= std::pow(10.0, 1 - decimals))
        return QString::number(v, 'f', decimals);
    if (a < 1e-6)
        return QString::number(v, 'g', 3);
    return QString::number(v, 'f', 2 - int(std::floor(std::log10(a))));
}

// m⁻¹ modulo 2^64 for an odd m (Newton's iteration doubles the correct bits each step).
std::uint64_t oddInverse(std::uint64_t m) {
    std::uint64_t x = m;
    for (int i = 0; i < 6; ++i)
        x *= 2 - m * x;
    return x;
}

// 1 / (2n + 1)! with alternating signs: the Taylor series of sin(a) / a in powers of a², as far
// as a^12. The first term left out, a^14 / 15!, is below 4.4e-10 for a <= π/2, where the sum is
// at least 2/π: the series is within 7e-10 of the exact value (rounding adds ~1e-15).
constexpr std::array<double, 7> kSinSeries = [] {
    std::array<double, 7> c{};
    double factorial = 1;
    for (size_t n = 0; n < c.size(); ++n) {
        if (n > 0)
            factorial *= double(2 * n) * double(2 * n + 1);
        c[n] = (n % 2 ? -1 : 1) / factorial;
    }
    return c;
}();

// sinOverArg's body, inlined where lines are estimated. Estrin's scheme rather than Horner's
// rule: three short chains of multiplications instead of one long one, which the estimate's loop
// would wait on.
inline double sinSeries(double a) {
    const auto& c = kSinSeries;
    const double x = a * a;
    const double x2 = x * x;
    const double x4 = x2 * x2;
    return (c[0] + c[1] * x) + x2 * (c[2] + c[3] * x) + x4 * ((c[4] + c[5] * x) + x2 * c[6]);
}

// The estimate's margin must cover the series' error (and rounding) many times over.
static_assert(kLineEstimateError >= 100 * 1e-9);

double droop(double freqOverRate) {
    const double a = std::numbers::pi * freqOverRate;
    return a == 0 ? 1.0 : std::abs(std::sin(a) / a);
}

// Collects lines as they are found: keeps the strongest ones and counts the rest. The worst spur
// is the strongest line but one at most, so it is among those kept. Amplitudes stay linear until
// the reference is known.
struct Collector {
    struct Line {
        double amplitude = 0;
        std::uint64_t bin = 0; // folded, 1..period/2
        std::uint64_t harmonic = 0;
        bool alias = false;
        bool operator>(const Line& o) const { return amplitude > o.amplitude; }
    };
    double floorAmplitude = 0;
    std::priority_queue<Line, std::vector<Line>, std::greater<Line>> kept; // weakest on top
    std::uint64_t count = 0;
    // What a line must reach to change more than the count: 0 until kMaxSpectralLines are kept,
    // then the weakest kept.
    double gate = 0;

    // For a line whose amplitude lies within a relative kLineEstimateError of `num / den`
    // (den > 0, left undivided as a division costs more than the rest): when all add() would do
    // with the line is count it or not, does that and returns true; false when the line must be
    // evaluated exactly and given to add(). Lines far from the floor and the gates are the rule,
    // so this is written to compile without branches.
    bool countOnly(double num, double den) {
        const double low = num * (1 - kLineEstimateError);
        const double high = num * (1 + kLineEstimateError);
        const double floor = floorAmplitude * den;
        const bool above = low > floor;
        const bool undecided = (high > floor) & !above;
        if (undecided | (above & (high >= gate * den)))
            return false;
        count += above;
        return true;
    }

    void add(const Line& l) {
        if (!(l.amplitude > floorAmplitude))
            return;
        ++count;
        if (kept.size() < kMaxSpectralLines || l.amplitude > kept.top().amplitude) {
            if (kept.size() == kMaxSpectralLines)
                kept.pop();
            kept.push(l);
        }
        if (kept.size() == kMaxSpectralLines)
            gate = kept.top().amplitude;
    }
};

struct Grid {
    std::uint64_t period;  // P
    std::uint64_t odd;     // M / 2^a
    std::uint64_t inverse; // odd⁻¹ mod P
    std::uint64_t word;    // M
    std::uint64_t half;    // 2^(bits - 1): k · M at or above it is at or above rate / 2
};

Grid gridOf(const DdsSetup& setup, std::uint64_t word) {
    Grid g{};
    g.word = word;
    const int a = std::countr_zero(word);
    g.period = std::uint64_t(1) << (setup.bits - a);
    g.odd = word >> a;
    g.inverse = oddInverse(g.odd) & (g.period - 1);
    g.half = std::uint64_t(1) << (setup.bits - 1);
    return g;
}

// Harmonic k (1..P/2) of the produced frequency: the folded bin it lands on, and whether it
// folded to get there.
std::uint64_t foldedBin(const Grid& g, std::uint64_t k) {
    const std::uint64_t j = (k * g.odd) & (g.period - 1);
    return std::min(j, g.period - j);
}

// One-sided amplitude of bin j of a P-point DFT of a real signal.
double amplitude(double absY, std::uint64_t bin, std::uint64_t period) {
    return absY * (2 * bin == period ? 1.0 : 2.0) / double(period);
}

// Bins 1..P/2 of an FFT over exactly one period.
void onePeriodFft(const WaveTable& table, const DdsSetup& setup, const Grid& g,
                  std::vector<double>* amplitudes) {
    std::vector<Complex> y(g.period);
    const std::uint64_t mask = (std::uint64_t(1) << setup.bits) - 1;
    std::uint64_t acc = 0;
    for (auto& v : y) {
        acc = (acc + g.word) & mask;
        v = table[size_t(acc >> (setup.bits - 8))];
    }
    fft(y);
    amplitudes->assign(g.period / 2 + 1, 0.0);
    for (std::uint64_t j = 1; j <= g.period / 2; ++j)
        (*amplitudes)[j] = amplitude(std::abs(y[j]), j, g.period);
}

// How the lines are found for a grid: the method asked for, or for Auto the FFT of one period
// when it is short. The closed forms need at least one line per table entry (a period of 256).
SpectrumMethod methodFor(const Grid& g, SpectrumMethod asked) {
    if (g.period < 256 || asked == SpectrumMethod::OnePeriodFft)
        return SpectrumMethod::OnePeriodFft;
    if (asked == SpectrumMethod::Auto)
        return g.period <= kOnePeriodFftMax ? SpectrumMethod::OnePeriodFft
                                            : SpectrumMethod::ClosedForm;
    return asked;
}

// A line of harmonic k whose one-sided amplitude before the hold is `absAmplitude`.
Collector::Line lineOf(const Grid& g, double absAmplitude, std::uint64_t k) {
    const std::uint64_t bin = foldedBin(g, k);
    return Collector::Line{absAmplitude * droop(double(bin) / double(g.period)), bin, k,
                           k * g.word >= g.half};
}

// Every line from the FFT of one whole period; returns the reference amplitude.
double collectOnePeriodFft(const WaveTable& table, const DdsSetup& setup, const Grid& g,
                           double floorRatio, Collector* c) {
    std::vector<double> a;
    onePeriodFft(table, setup, g, &a);
    std::vector<Collector::Line> lines;
    double reference = 0;
    for (std::uint64_t j = 1; j <= g.period / 2; ++j) {
        // The harmonic landing on bin j: k ≡ ±j · odd⁻¹ (mod P), the smaller of the two.
        const std::uint64_t k0 = (j * g.inverse) & (g.period - 1);
        const std::uint64_t k = std::min(k0, g.period - k0);
        Collector::Line l = lineOf(g, a[j], k);
        reference = std::max(reference, l.amplitude);
        lines.push_back(l);
    }
    c->floorAmplitude = reference * floorRatio;
    for (const auto& l : lines)
        c->add(l);
    return reference;
}

// The closed form of the same DFT: the lines of each class h = k mod 256 are visited in order of
// k, estimated first and evaluated exactly only where the estimate cannot decide.
class ClosedForm {
public:
    ClosedForm(const WaveTable& table, const Grid& g, bool everyLine)
        : m_g(g), m_p(double(g.period)), m_piOverP(std::numbers::pi / m_p), m_oneOverP(1 / m_p),
          m_everyLine(everyLine) {
        std::array<Complex, 256> t{};
        for (size_t i = 0; i < 256; ++i)
            t[i] = table[i];
        fft(t);
        for (size_t h = 1; h < 256; ++h)
            m_weight[h] = std::abs(t[h]) * std::abs(std::sin(std::numbers::pi * double(h) / 256));
    }

    // The strongest line is among k < 256: for a given h, a larger k only weakens it (by
    // k / (k + 256) at least), more than the hold's droop (never below 2/π here) can make up.
    double reference() const {
        double r = 0;
        for (std::uint64_t k = 1; k < 256; ++k)
            r = std::max(r, lineAt(k).amplitude);
        return r;
    }

    void collect(Collector* c) const {
        for (std::uint64_t h = 1; h < 256 && c->floorAmplitude > 0; ++h)
            collectClass(h, c);
    }

private:
    Collector::Line lineAt(std::uint64_t k) const {
        const double absY =
            m_weight[k % 256] / std::abs(std::sin(std::numbers::pi * double(k) / m_p));
        return lineOf(m_g, amplitude(absY, foldedBin(m_g, k), m_g.period), k);
    }

    // lineAt(k).amplitude to within kLineEstimateError without std::sin, as a fraction
    // (numerator, denominator): the same terms, each sine from sinOverArg (both angles lie in
    // 0..π/2).
    std::pair<double, double> estimateAt(std::uint64_t k) const {
        const std::uint64_t bin = foldedBin(m_g, k);
        const double a = double(k) * m_piOverP;
        const double scale = 2 * bin == m_g.period ? m_oneOverP : 2 * m_oneOverP; // amplitude()
        return {m_weight[k % 256] * scale * sinSeries(double(bin) * m_piOverP), a * sinSeries(a)};
    }

    double sinAt(double k) const {
        const double a = k * m_piOverP;
        return a * sinSeries(a);
    }

    void visit(double k, Collector* c) const {
        const auto n = std::uint64_t(k);
        const auto [num, den] = estimateAt(n);
        if (m_everyLine || !c->countOnly(num, den))
            c->add(lineAt(n));
    }

    // The lines k = h, h + 256, … of one class.
    void collectClass(std::uint64_t h, Collector* c) const {
        // With sin(πk/P) >= 2k/P for k <= P/2, a line of harmonic k is at most
        // |T̂(h)| · |sin(πh/256)| / k: beyond that k the floor cannot be reached.
        const double bound = m_weight[h] / c->floorAmplitude;
        const double last = std::min(bound, m_p / 2);
        // Line k of this class is at most upper / sin(πk/P) (the droop is at most 1) and, below
        // k = P/2, at least lower / sin(πk/P) (the droop is at least 2/π). Once the former is
        // below the gate, which only rises, a line can do no more than count; the run of lines
        // from there that the latter puts above the floor is counted at once.
        const double upper = 2 * m_weight[h] / m_p;
        const double lower = upper * 2 / std::numbers::pi;
        double k = double(h);
        for (; k <= last; k += 256) {
            if (!m_everyLine && upper * (1 + kLineEstimateError) < c->gate * sinAt(k))
                break;
            visit(k, c);
        }
        if (k <= last) {
            // Lines k + 256 i for i < n, less the one at P/2 if it is there: it has half the
            // weight of the others (amplitude()); only a 256-sample period has one here.
            auto n = std::uint64_t((last - k) / 256) + 1;
            n -= k + 256 * double(n - 1) == m_p / 2;
            // The lower bound falls as k grows: the first `lo` of them are above the floor.
            std::uint64_t lo = 0;
            for (std::uint64_t hi = n; lo < hi;) {
                const std::uint64_t mid = lo + (hi - lo) / 2;
                if (lower * (1 - kLineEstimateError) >
                    c->floorAmplitude * sinAt(k + 256 * double(mid)))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            c->count += lo;
            k += 256 * double(lo);
        }
        for (; k <= last; k += 256)
            visit(k, c);
    }

    const Grid& m_g;
    double m_p;
    double m_piOverP;
    double m_oneOverP; // exact: P is a power of two
    bool m_everyLine;
    // |T̂(h)| · |sin(πh/256)|, the part of |Y_k| that depends on h = k mod 256 only.
    std::array<double, 256> m_weight{};
};

// Each kept line's images up to the range's top, at m · P ± bin in units of rate / P. The hold's
// weight there over its weight at the line is (bin / P) / (m ± bin / P): the sines agree.
void addImages(SpectrumRange range, std::uint64_t period, std::vector<Collector::Line>* lines) {
    const std::size_t base = lines->size();
    const double p = double(period);
    const double top = range == SpectrumRange::TwiceRate ? 2
                       : range == SpectrumRange::Rate    ? 1
                                                         : 0.5;
    for (std::size_t i = 0; i < base; ++i) {
        const Collector::Line l = (*lines)[i];
        const double bin = double(l.bin);
        for (int m = 1; m <= 2; ++m)
            for (int sign : {-1, 1}) {
                const double at = m * p + sign * bin; // in units of rate / P
                // The line at rate / 2 falls on its own image below: counted once.
                const bool repeats = 2 * l.bin == period && sign < 0;
                if (at / p > top || repeats)
                    continue;
                lines->push_back({l.amplitude * bin / at, std::uint64_t(at), l.harmonic, l.alias});
            }
    }
}

// The collected lines as the result: levels in dB relative to the reference, by frequency, their
// images up to the range's top, the worst spur.
void fillLines(Collector* c, double reference, double binHz, std::uint64_t period,
               double floorAmplitude, Spectrum* r) {
    r->linesAboveFloor = c->count;
    std::uint64_t strongestHarmonic = 0;
    double strongest = -1;
    std::vector<Collector::Line> lines;
    while (!c->kept.empty()) {
        const Collector::Line& l = c->kept.top();
        if (l.amplitude > strongest ||
            (l.amplitude == strongest && l.harmonic < strongestHarmonic)) {
            strongest = l.amplitude;
            strongestHarmonic = l.harmonic;
        }
        lines.push_back(l);
        c->kept.pop();
    }
    const std::size_t below = lines.size();
    addImages(r->range, period, &lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Collector::Line& l = lines[i];
        if (i >= below && !(l.amplitude > floorAmplitude))
            continue;
        const LineKind kind = i >= below ? LineKind::Image
                              : l.alias  ? LineKind::Alias
                                         : LineKind::Harmonic;
        r->lines.push_back(
            {double(l.bin) * binHz, 20 * std::log10(l.amplitude / reference), l.harmonic, kind});
    }
    std::sort(r->lines.begin(), r->lines.end(),
              [](const SpectralLine& a, const SpectralLine& b) { return a.freq < b.freq; });
    r->reference = strongestHarmonic;
    for (const SpectralLine& l : r->lines)
        if (!(l.harmonic == 1 && l.kind == LineKind::Harmonic) &&
            (!r->worstSpur || l.level > r->worstSpur->level))
            r->worstSpur = l;
}

} // namespace

double sinOverArg(double a) {
    return sinSeries(a);
}

QString hertzText(double v) {
    // Millihertz as long as they mean something; a frequency typed far out of range (1e300) in
    // significant digits rather than three hundred of them.
    if (std::abs(v) < 1e12)
        return fixedText(v, 3) + QStringLiteral(" Hz");
    return QString::number(v, 'g', 7) + QStringLiteral(" Hz");
}

QString checkDds(const DdsSetup& s) {
    if (!std::isfinite(s.rate) || s.rate <= 0)
        return QStringLiteral("the sample rate must be a positive number of hertz");
    if (s.bits < kMinAccumulatorBits || s.bits > kMaxAccumulatorBits)
        return QStringLiteral("the accumulator must have %1 to %2 bits")
            .arg(kMinAccumulatorBits)
            .arg(kMaxAccumulatorBits);
    if (!std::isfinite(s.freq) || s.freq <= 0)
        return QStringLiteral("the frequency must be a positive number of hertz");
    const double w = wordOf(s);
    if (!(w < std::ldexp(1.0, s.bits - 1)) || std::nearbyint(w) >= std::ldexp(1.0, s.bits - 1))
        return QStringLiteral("%1 is not below half the sample rate (%2)")
            .arg(hertzText(s.freq), hertzText(s.rate / 2));
    if (std::nearbyint(w) < 1)
        return QStringLiteral("%1 is too low for %2 bits at %3: the accumulator would not move")
            .arg(hertzText(s.freq))
            .arg(s.bits)
            .arg(hertzText(s.rate));
    return {};
}

Produced produced(const DdsSetup& s) {
    Produced p;
    p.word = std::uint64_t(std::nearbyint(wordOf(s)));
    // The fraction of the rate first, exact for a power of two: rate · M can overflow.
    p.freq = s.rate * std::ldexp(double(p.word), -s.bits);
    p.error = p.freq - s.freq;
    p.errorPpm = p.error / s.freq * 1e6;
    return p;
}

std::uint64_t outputPeriod(const DdsSetup& setup) {
    if (!checkDds(setup).isEmpty())
        return 0;
    return gridOf(setup, produced(setup).word).period;
}

std::vector<std::uint8_t> dacSamples(const WaveTable& table, const DdsSetup& setup, int count,
                                     std::uint64_t stride) {
    std::vector<std::uint8_t> out;
    if (!checkDds(setup).isEmpty() || count <= 0 || stride == 0)
        return out;
    const std::uint64_t word = produced(setup).word;
    const std::uint64_t mask = (std::uint64_t(1) << setup.bits) - 1;
    // Wrapping arithmetic modulo 2^64 keeps the low `bits` bits exact whatever the stride.
    const std::uint64_t step = (stride * word) & mask;
    out.reserve(size_t(count));
    std::uint64_t acc = word;
    for (int i = 0; i < count; ++i) {
        out.push_back(table[size_t(acc >> (setup.bits - 8))]);
        acc = (acc + step) & mask;
    }
    return out;
}

QString producedSummary(const DdsSetup& setup) {
    const Produced p = produced(setup);
    const auto sign = [](double v, int decimals) {
        return (v >= 0 ? QStringLiteral("+") : QString()) + fixedText(v, decimals);
    };
    return QStringLiteral("produced: %1 (M = %2 of 2^%3 at %4), error %5 Hz (%6 ppm)")
        .arg(hertzText(p.freq))
        .arg(p.word)
        .arg(setup.bits)
        .arg(hertzText(setup.rate), sign(p.error, 3), sign(p.errorPpm, 1));
}

double rangeTop(SpectrumRange range, double rate) {
    switch (range) {
    case SpectrumRange::HalfRate:
        break;
    case SpectrumRange::Rate:
        return rate;
    case SpectrumRange::TwiceRate:
        return 2 * rate;
    }
    return rate / 2;
}

Spectrum spectrum(const WaveTable& table, const DdsSetup& setup, double floorDbc,
                  SpectrumMethod method, SpectrumRange range) {
    Spectrum r;
    r.range = range;
    r.error = checkDds(setup);
    if (!r.error.isEmpty())
        return r;
    r.produced = produced(setup);
    const Grid g = gridOf(setup, r.produced.word);
    r.period = g.period;
    method = methodFor(g, method);
    r.onePeriodFft = method == SpectrumMethod::OnePeriodFft;
    const double floorRatio = std::pow(10.0, floorDbc / 20);
    Collector c;
    double reference = 0;
    if (r.onePeriodFft) {
        reference = collectOnePeriodFft(table, setup, g, floorRatio, &c);
    } else {
        const ClosedForm form(table, g, method == SpectrumMethod::ClosedFormEveryLine);
        reference = form.reference();
        c.floorAmplitude = reference * floorRatio;
        form.collect(&c);
    }
    if (reference <= 0)
        return r; // a flat table: no line at all
    fillLines(&c, reference, setup.rate / double(g.period), g.period, c.floorAmplitude, &r);
    return r;
}

WaveTable bandLimited(const WaveTable& table, const DdsSetup& setup) {
    if (!checkDds(setup).isEmpty())
        return table;
    const std::uint64_t word = produced(setup).word;
    const std::uint64_t half = std::uint64_t(1) << (setup.bits - 1);
    std::array<Complex, 256> t{};
    for (size_t i = 0; i < 256; ++i)
        t[i] = table[i];
    fft(t);
    bool removed = false;
    for (std::uint64_t h = 1; h <= 128; ++h)
        if (h * word >= half) {
            t[h] = t[(256 - h) % 256] = 0;
            removed = true;
        }
    if (!removed)
        return table;
    fft(t, true);
    WaveSamples s{};
    for (size_t i = 0; i < 256; ++i)
        s[i] = t[i].real();
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    if (*lo > -0.5 && *hi < 255.5)
        return clampedTable(s);
    return normalisedTable(s);
}

QString lineName(const SpectralLine& line) {
    switch (line.kind) {
    case LineKind::Harmonic:
        break;
    case LineKind::Alias:
        return QStringLiteral("alias of harmonic %1").arg(line.harmonic);
    case LineKind::Image:
        return QStringLiteral("image of harmonic %1").arg(line.harmonic);
    }
    return QStringLiteral("harmonic %1").arg(line.harmonic);
}

const SpectralLine* nearestLine(const std::vector<SpectralLine>& lines, double freq) {
    const auto after = std::lower_bound(lines.begin(), lines.end(), freq,
                                        [](const SpectralLine& l, double f) { return l.freq < f; });
    if (after == lines.begin())
        return lines.empty() ? nullptr : &*after;
    const auto before = std::prev(after);
    if (after == lines.end() || freq - before->freq <= after->freq - freq)
        return &*before;
    return &*after;
}

QString lineText(const SpectralLine& line) {
    return QStringLiteral("%1, %2 dBc, %3")
        .arg(hertzText(line.freq), QString::number(line.level, 'f', 1), lineName(line));
}

QStringList spectrumReport(const WaveTable& table, const DdsSetup& setup) {
    const Spectrum s = spectrum(table, setup);
    if (!s.error.isEmpty())
        return {s.error};
    QString first = producedSummary(setup);
    if (s.reference > 1)
        first +=
            QStringLiteral("; levels relative to harmonic %1, the strongest line").arg(s.reference);
    QStringList out{first};
    for (const SpectralLine& l : s.lines)
        out << QStringLiteral("%1  %2 dBc  %3")
                   .arg(hertzText(l.freq), 16)
                   .arg(QString::number(l.level, 'f', 1), 6)
                   .arg(lineName(l));
    if (s.linesAboveFloor > s.lines.size())
        out << QStringLiteral("%1 weaker lines above %2 dBc not listed")
                   .arg(s.linesAboveFloor - s.lines.size())
                   .arg(kReportFloorDbc);
    if (s.worstSpur)
        out << QStringLiteral("worst spur: %1, %2 dBc (%3)")
                   .arg(hertzText(s.worstSpur->freq), QString::number(s.worstSpur->level, 'f', 1),
                        lineName(*s.worstSpur));
    else
        out << QStringLiteral("worst spur: none above %1 dBc").arg(kReportFloorDbc);
    return out;
}

} // namespace tabulor
