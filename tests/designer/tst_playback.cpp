// SPDX-License-Identifier: GPL-3.0-or-later
// What the DDS loop plays: tuning word, DAC samples, spectrum (against a plain DFT of the same
// accumulator loop written here on its own), band-limiting and the command line's report.
#include "designer/files/TableFiles.h"
#include "designer/raster/Presets.h"
#include "designer/wave/Fft.h"
#include "designer/wave/Harmonics.h"
#include "designer/wave/Playback.h"

#include <QTest>
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <optional>
#include <random>

using tabulor::DdsSetup;
using tabulor::LineKind;
using tabulor::SpectrumMethod;
using tabulor::WaveTable;

Q_DECLARE_METATYPE(WaveTable)
Q_DECLARE_METATYPE(SpectrumMethod)
Q_DECLARE_METATYPE(tabulor::SpectrumRange)

namespace {

WaveTable preset(const char* caption) {
    return tabulor::presetValues(*tabulor::findPreset(caption));
}

WaveTable mix(const char* text) {
    return tabulor::harmonicTable(tabulor::parseHarmonics(QString::fromLatin1(text)).mix);
}

WaveTable noise() {
    std::mt19937 rng(20261218);
    WaveTable t{};
    for (auto& v : t)
        v = std::uint8_t(rng() & 0xff);
    return t;
}

// The closed form as it runs (into `*screened`) against the same with every line evaluated
// exactly: empty when they are the same to the last bit, else what differs.
QString differenceFromEveryLine(const WaveTable& table, const DdsSetup& setup, double floorDbc,
                                tabulor::Spectrum* screened) {
    const tabulor::Spectrum a =
        tabulor::spectrum(table, setup, floorDbc, SpectrumMethod::ClosedFormEveryLine);
    const tabulor::Spectrum& b = *screened =
        tabulor::spectrum(table, setup, floorDbc, SpectrumMethod::ClosedForm);
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto same = [&](const tabulor::SpectralLine& x, const tabulor::SpectralLine& y) {
        return bits(x.freq) == bits(y.freq) && bits(x.level) == bits(y.level) &&
               x.harmonic == y.harmonic && x.kind == y.kind;
    };
    bool ok = !a.onePeriodFft && b.period == a.period && b.reference == a.reference &&
              b.linesAboveFloor == a.linesAboveFloor && b.lines.size() == a.lines.size() &&
              bool(b.worstSpur) == bool(a.worstSpur) &&
              (!a.worstSpur || same(*b.worstSpur, *a.worstSpur));
    for (size_t i = 0; ok && i < a.lines.size(); ++i)
        ok = same(b.lines[i], a.lines[i]);
    if (ok)
        return {};
    return QStringLiteral("%1 lines above the floor, %2 listed, worst spur %3; every line "
                          "evaluated: %4, %5, %6")
        .arg(b.linesAboveFloor)
        .arg(b.lines.size())
        .arg(b.worstSpur ? b.worstSpur->harmonic : 0)
        .arg(a.linesAboveFloor)
        .arg(a.lines.size())
        .arg(a.worstSpur ? a.worstSpur->harmonic : 0);
}

struct ReferenceLine {
    double level;           // dB relative to the strongest line
    std::uint64_t harmonic; // the smallest k landing on the bin
    bool alias;
};

// One whole period of the loop's output, a plain DFT of it, the hold's droop, and each bin's
// harmonic found by trying every k: nothing shared with the program's code.
std::map<std::uint64_t, ReferenceLine> referenceSpectrum(const WaveTable& table, double freq,
                                                         double rate, int bits) {
    const std::uint64_t full = std::uint64_t(1) << bits;
    const auto word = std::uint64_t(std::llround(freq * double(full) / rate));
    std::uint64_t period = 1;
    while ((period * word) % full != 0)
        ++period;
    std::vector<double> y(period);
    for (std::uint64_t n = 0; n < period; ++n)
        y[n] = table[size_t((((n + 1) * word) % full) * 256 / full)];
    std::vector<std::complex<long double>> turn(period);
    for (std::uint64_t n = 0; n < period; ++n) {
        const long double a = -2.0L * std::numbers::pi_v<long double> * n / period;
        turn[n] = {std::cos(a), std::sin(a)};
    }
    std::map<std::uint64_t, double> amplitude;
    double strongest = 0;
    for (std::uint64_t j = 1; j <= period / 2; ++j) {
        std::complex<long double> sum = 0;
        for (std::uint64_t n = 0; n < period; ++n)
            sum += static_cast<long double>(y[n]) * turn[(j * n) % period];
        const double x = double(j) / double(period);
        const double hold = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        amplitude[j] = double(std::abs(sum)) * (2 * j == period ? 1 : 2) / double(period) * hold;
        strongest = std::max(strongest, amplitude[j]);
    }
    std::map<std::uint64_t, std::uint64_t> harmonicOfBin;
    for (std::uint64_t k = period / 2; k >= 1; --k) {
        const std::uint64_t phase = (k * word) % full;
        const std::uint64_t folded = std::min(phase, full - phase);
        harmonicOfBin[folded * period / full] = k;
    }
    std::map<std::uint64_t, ReferenceLine> out;
    for (const auto& [j, a] : amplitude) {
        const std::uint64_t k = harmonicOfBin.at(j);
        out[j] = {20 * std::log10(a / strongest), k, double(k) * freq >= rate / 2};
    }
    return out;
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    void produced_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<qulonglong>("word");
        QTest::addColumn<double>("produced");
        QTest::newRow("1 kHz at the defaults: 10485.76 rounds to 10486")
            << 1000.0 << 1.6e6 << 24 << 10486ull << 1.6e6 * 10486 / 16777216;
        QTest::newRow("2.5 steps ties to even 2") << 2.5 << 256.0 << 8 << 2ull << 2.0;
        QTest::newRow("3.5 steps ties to even 4") << 3.5 << 256.0 << 8 << 4ull << 4.0;
        QTest::newRow("just below half the rate at 32 bits")
            << 799999.0 << 1.6e6 << 32 << 2147480964ull << 1.6e6 * 2147480964.0 / 4294967296.0;
        // f · 2^N alone would overflow: 4.3e308.
        QTest::newRow("1e299 Hz at 1e300 Hz, 32 bits: a tenth of the rate")
            << 1e299 << 1e300 << 32 << 429496730ull << 1e300 * (429496730.0 / 4294967296.0);
        // Fs · M alone would overflow: 1.7e308 · 2^31.
        QTest::newRow("near the largest double, just below half the rate")
            << 0.4999 * 1.7e308 << 1.7e308 << 32 << 2147054151ull
            << 1.7e308 * (2147054151.0 / 4294967296.0);
        QTest::newRow("the firmware's defaults at 1 kHz: 11534.336 rounds to 11534")
            << 1000.0 << tabulor::kDefaultSampleRate << tabulor::kDefaultAccumulatorBits << 11534ull
            << 16e6 / 11 * 11534 / 16777216;
    }
    void produced() {
        QFETCH(double, freq);
        QFETCH(double, rate);
        QFETCH(int, bits);
        QFETCH(qulonglong, word);
        QFETCH(double, produced);
        const DdsSetup s{freq, rate, bits};
        QCOMPARE(tabulor::checkDds(s), QString());
        const tabulor::Produced p = tabulor::produced(s);
        QCOMPARE(qulonglong(p.word), word);
        QCOMPARE(p.freq, produced);
        QCOMPARE(p.error, produced - freq);
    }

    // What the report's first line says: the error with digits enough to tell it, however small
    // or large.
    void producedSummary_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("summary");
        QTest::newRow("an error of 0.164 mHz, not 0.000 Hz")
            << 1000.0 << 1.6e6 << 32
            << "produced: 1000.000 Hz (M = 2684355 of 2^32 at 1600000.000 Hz), error +0.000164 Hz "
               "(+0.164 ppm)";
        QTest::newRow("an error of millihertz as before")
            << 1000.0 << 1.6e6 << 24
            << "produced: 1000.023 Hz (M = 10486 of 2^24 at 1600000.000 Hz), error +0.023 Hz "
               "(+22.9 ppm)";
        QTest::newRow("1e299 Hz: the error in significant digits")
            << 1e299 << 1e300 << 32
            << "produced: 1e+299 Hz (M = 429496730 of 2^32 at 1e+300 Hz), error +9.313226e+289 Hz "
               "(+0.000931 ppm)";
    }
    void producedSummary() {
        QFETCH(double, freq);
        QFETCH(double, rate);
        QFETCH(int, bits);
        QFETCH(QString, summary);
        QCOMPARE(tabulor::producedSummary(DdsSetup{freq, rate, bits}), summary);
    }

    void refused_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("error");
        QTest::newRow("rate 0") << 1000.0 << 0.0 << 24
                                << "the sample rate must be a positive number of hertz";
        QTest::newRow("7 bits") << 1000.0 << 1.6e6 << 7 << "the accumulator must have 8 to 32 bits";
        QTest::newRow("33 bits") << 1000.0 << 1.6e6 << 33
                                 << "the accumulator must have 8 to 32 bits";
        QTest::newRow("negative frequency")
            << -5.0 << 1.6e6 << 24 << "the frequency must be a positive number of hertz";
        QTest::newRow("nan frequency")
            << qQNaN() << 1.6e6 << 24 << "the frequency must be a positive number of hertz";
        QTest::newRow("exactly half the rate")
            << 800000.0 << 1.6e6 << 24
            << "800000.000 Hz is not below half the sample rate (800000.000 Hz)";
        QTest::newRow("rounds up to half the rate")
            << 799999.99 << 1.6e6 << 16
            << "799999.990 Hz is not below half the sample rate (800000.000 Hz)";
        QTest::newRow("far beyond the rate: significant digits, not three hundred")
            << 1e300 << 1.6e6 << 24
            << "1e+300 Hz is not below half the sample rate (800000.000 Hz)";
        QTest::newRow("1e308 Hz at 1.5e308 Hz: truly not below the half")
            << 1e308 << 1.5e308 << 32
            << "1e+308 Hz is not below half the sample rate (7.5e+307 Hz)";
        QTest::newRow("1e-300 Hz at 1e300 Hz: the ratio underflows, truly too low")
            << 1e-300 << 1e300 << 32
            << "1e-300 Hz is too low for 32 bits at 1e+300 Hz: the accumulator would not move";
        QTest::newRow("too low to move the accumulator")
            << 0.04 << 1.6e6 << 24
            << "0.040 Hz is too low for 24 bits at 1600000.000 Hz: the accumulator would not move";
    }
    void refused() {
        QFETCH(double, freq);
        QFETCH(double, rate);
        QFETCH(int, bits);
        QFETCH(QString, error);
        const DdsSetup s{freq, rate, bits};
        QCOMPARE(tabulor::checkDds(s), error);
        QCOMPARE(tabulor::spectrum(preset("SIN"), s).error, error);
        QCOMPARE(tabulor::spectrumReport(preset("SIN"), s), QStringList{error});
        QVERIFY(tabulor::dacSamples(preset("SIN"), s, 10).empty());
    }

    // 10 bits, M = 3: the entry is the accumulator's top 8 bits, taken after each addition.
    void dacSamples() {
        const WaveTable ramp = preset("REV SAV");
        const std::vector<std::uint8_t> s =
            tabulor::dacSamples(ramp, DdsSetup{3 * 1000.0 / 1024, 1000.0, 10}, 12);
        const std::vector<std::uint8_t> expected{0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9};
        QCOMPARE(s, expected);
    }

    // A stride takes every stride-th sample of the same run, the accumulator's wrap included.
    void dacSamplesStrided_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("stride");
        QTest::newRow("10 bits, M = 3, stride 7") << 3 * 1000.0 / 1024 << 1000.0 << 10 << 7;
        QTest::newRow("32 bits, odd word, stride 1000") << 123457.0 << 1.6e6 << 32 << 1000;
        QTest::newRow("stride 1 is the plain run") << 1000.0 << 1.6e6 << 24 << 1;
    }
    void dacSamplesStrided() {
        QFETCH(double, freq);
        QFETCH(double, rate);
        QFETCH(int, bits);
        QFETCH(int, stride);
        const WaveTable ramp = preset("REV SAV");
        const DdsSetup s{freq, rate, bits};
        const std::vector<std::uint8_t> all = tabulor::dacSamples(ramp, s, 60 * stride);
        const std::vector<std::uint8_t> some = tabulor::dacSamples(ramp, s, 60, stride);
        QCOMPARE(some.size(), size_t(60));
        for (size_t i = 0; i < some.size(); ++i)
            QCOMPARE(some[i], all[i * size_t(stride)]);
    }

    void fftAgainstPlainDft() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-1, 1);
        std::vector<std::complex<double>> x(512);
        for (auto& v : x)
            v = {u(rng), u(rng)};
        std::vector<std::complex<double>> y = x;
        tabulor::fft(y);
        double worst = 0;
        for (size_t k = 0; k < x.size(); ++k) {
            std::complex<long double> sum = 0;
            for (size_t n = 0; n < x.size(); ++n) {
                const long double a =
                    -2.0L * std::numbers::pi_v<long double> * ((k * n) % 512) / 512;
                sum += std::complex<long double>(x[n]) *
                       std::complex<long double>(std::cos(a), std::sin(a));
            }
            worst = std::max(worst, double(std::abs(sum - std::complex<long double>(y[k]))));
        }
        QVERIFY2(worst < 1e-12, qPrintable(QString::number(worst)));
        tabulor::fft(y, true);
        for (size_t n = 0; n < x.size(); ++n)
            QVERIFY(std::abs(y[n] - x[n]) < 1e-14);
    }

    // Small accumulators whose output repeats within a few thousand samples: every line above
    // -120 dBc, its level, its harmonic and its kind, against the plain DFT above. Both ways of
    // computing are checked where the period allows the closed form.
    void againstPlainDft_data() {
        QTest::addColumn<WaveTable>("table");
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<SpectrumMethod>("method");
        const double rate = 1.6e6;
        const auto at = [&](int bits, double word) { return word * rate / std::ldexp(1.0, bits); };
        QTest::newRow("ECG, 12 bits, odd M: period 4096")
            << preset("ECG") << at(12, 1001) << rate << 12 << SpectrumMethod::OnePeriodFft;
        QTest::newRow("ECG, 12 bits, odd M, closed form")
            << preset("ECG") << at(12, 1001) << rate << 12 << SpectrumMethod::ClosedForm;
        QTest::newRow("SQR, 11 bits, M = 4 x 77: period 512")
            << preset("SQR") << at(11, 308) << rate << 11 << SpectrumMethod::OnePeriodFft;
        QTest::newRow("SQR, 11 bits, M = 4 x 77, closed form")
            << preset("SQR") << at(11, 308) << rate << 11 << SpectrumMethod::ClosedForm;
        QTest::newRow("noise, 10 bits, M = 32 x 11: period 32, entries skipped")
            << noise() << at(10, 352) << rate << 10 << SpectrumMethod::Auto;
        QTest::newRow("noise, 12 bits, low M = 5: nearly every line an alias of a high k")
            << noise() << at(12, 5) << rate << 12 << SpectrumMethod::ClosedForm;
        QTest::newRow("SIN, 10 bits, M = 500 near half the rate")
            << preset("SIN") << at(10, 500) << rate << 10 << SpectrumMethod::Auto;
    }
    void againstPlainDft() {
        QFETCH(WaveTable, table);
        QFETCH(double, freq);
        QFETCH(double, rate);
        QFETCH(int, bits);
        QFETCH(SpectrumMethod, method);
        const DdsSetup setup{freq, rate, bits};
        const tabulor::Spectrum s = tabulor::spectrum(table, setup, -120, method);
        QCOMPARE(s.error, QString());
        const auto reference = referenceSpectrum(table, freq, rate, bits);
        const double binHz = rate / double(s.period);
        QCOMPARE(s.period, reference.size() * 2);
        size_t expectedLines = 0;
        for (const auto& [j, r] : reference)
            expectedLines += r.level > -120;
        QCOMPARE(size_t(s.linesAboveFloor), expectedLines);
        QCOMPARE(s.lines.size(), std::min(expectedLines, tabulor::kMaxSpectralLines));
        for (const tabulor::SpectralLine& l : s.lines) {
            const auto bin = std::uint64_t(std::llround(l.freq / binHz));
            QCOMPARE(l.freq, double(bin) * binHz);
            const ReferenceLine& r = reference.at(bin);
            QVERIFY2(
                std::abs(l.level - r.level) < 1e-6 * std::max(1.0, -r.level),
                qPrintable(
                    QStringLiteral("bin %1: %2 dBc, not %3").arg(bin).arg(l.level).arg(r.level)));
            QCOMPARE(l.harmonic, r.harmonic);
            QCOMPARE(l.kind == LineKind::Alias, r.alias);
        }
    }

    // At 16 bits the period is 2^16 for an odd M, beyond what the FFT is used for: forced, it
    // must give the same lines as the closed form.
    void closedFormMatchesFft() {
        const DdsSetup setup{12345 * 1.6e6 / 65536, 1.6e6, 16};
        const tabulor::Spectrum a =
            tabulor::spectrum(preset("ECG"), setup, -100, SpectrumMethod::OnePeriodFft);
        const tabulor::Spectrum b =
            tabulor::spectrum(preset("ECG"), setup, -100, SpectrumMethod::ClosedForm);
        QVERIFY(a.onePeriodFft);
        QVERIFY(!b.onePeriodFft);
        QCOMPARE(a.period, 65536ull);
        QVERIFY(a.lines.size() > 100);
        QCOMPARE(a.lines.size(), b.lines.size());
        for (size_t i = 0; i < a.lines.size(); ++i) {
            QCOMPARE(a.lines[i].freq, b.lines[i].freq);
            QCOMPARE(a.lines[i].harmonic, b.lines[i].harmonic);
            QVERIFY(std::abs(a.lines[i].level - b.lines[i].level) < 1e-6);
        }
    }

    // The closed form estimates each line and evaluates it exactly only where the estimate could
    // decide wrongly, and counts runs of lines at once: the result must be the same to the last
    // bit as evaluating every line.
    void screenedMatchesEveryLine_data() {
        QTest::addColumn<WaveTable>("table");
        QTest::addColumn<double>("freq");
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("floorDbc");
        const WaveTable random = noise();
        QTest::newRow("random table, 1 kHz: the most lines, runs counted at once")
            << random << 1000.0 << 24 << -80.0;
        QTest::newRow("random table, odd M: a period of 2^24, the longest at 24 bits")
            << random << 123457.0 << 24 << -80.0;
        QTest::newRow("random table, 32 bits: a period of 2^32, angles down to 2^-32")
            << random << 123457.0 << 32 << -50.0;
        QTest::newRow("random table, 16 bits near half the rate: nearly all aliases")
            << random << 799000.0 << 16 << -100.0;
        QTest::newRow("ECG, 1 kHz, -100 dBc") << preset("ECG") << 1000.0 << 24 << -100.0;
        // M = 1025: harmonics from 8185 on fold, the strongest of them in a class visited late.
        QTest::newRow("SQR, 97.75 Hz: every alias weaker than the lines kept")
            << preset("SQR") << 1025 * 1.6e6 / (1 << 24) << 24 << -90.0;
        QTest::newRow("SQR, 20 bits") << preset("SQR") << 777.0 << 20 << -80.0;
        QTest::newRow("SIN, 1 kHz: fewer lines than are kept")
            << preset("SIN") << 1000.0 << 24 << -80.0;
    }
    void screenedMatchesEveryLine() {
        QFETCH(WaveTable, table);
        QFETCH(double, freq);
        QFETCH(int, bits);
        QFETCH(double, floorDbc);
        const DdsSetup setup{freq, 1.6e6, bits};
        tabulor::Spectrum s;
        QCOMPARE(differenceFromEveryLine(table, setup, floorDbc, &s), QString());
        QVERIFY(s.linesAboveFloor > 100);
    }

    // The floor a hair (1e-11 dB, far inside the estimate's margin) below and above one line
    // near the top of the band, where the droop is steepest and the estimate least exact: that
    // line alone is counted, and listed, or not. A line among those kept is found in the list; a
    // line beyond them by its level worked out here, from the table's DFT and the kernel.
    void lineAtTheFloor_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<bool>("beyondKept");
        QTest::newRow("1 kHz, a line among those kept") << 1000.0 << false;
        QTest::newRow("1 kHz, a line beyond those kept") << 1000.0 << true;
        QTest::newRow("odd M, a line among those kept") << 123457.0 << false;
        QTest::newRow("odd M, a line beyond those kept") << 123457.0 << true;
    }
    void lineAtTheFloor() {
        QFETCH(double, freq);
        QFETCH(bool, beyondKept);
        const WaveTable table = noise();
        const DdsSetup setup{freq, tabulor::kDefaultSampleRate, 24};
        const tabulor::Spectrum all =
            tabulor::spectrum(table, setup, -80, SpectrumMethod::ClosedFormEveryLine);
        QCOMPARE(all.lines.size(), tabulor::kMaxSpectralLines);
        double weakestKept = 0;
        for (const tabulor::SpectralLine& l : all.lines)
            weakestKept = std::min(weakestKept, l.level);
        std::uint64_t harmonic = 0;
        double level = 0;
        if (!beyondKept) {
            for (const tabulor::SpectralLine& l : all.lines)
                if (l.freq > 0.45 * setup.rate && (harmonic == 0 || l.level < level)) {
                    harmonic = l.harmonic;
                    level = l.level;
                }
        } else {
            // |Y_k| = |T̂(h)| · |sin(πk/256) / sin(πk/P)|, one-sided, times the droop; the
            // reference line's level is 0 dBc.
            std::vector<std::complex<double>> t(table.begin(), table.end());
            tabulor::fft(t);
            const std::uint64_t word = tabulor::produced(setup).word;
            const std::uint64_t odd = word >> std::countr_zero(word);
            const double p = double(all.period);
            const auto amplitudeOf = [&](std::uint64_t k) {
                const double pi = std::numbers::pi;
                const std::uint64_t j = (k * odd) % all.period;
                const double x = double(std::min(j, all.period - j)) / p;
                return 2 / p * std::abs(t[k % 256]) * std::abs(std::sin(pi * double(k) / 256)) /
                       std::abs(std::sin(pi * double(k) / p)) * std::sin(pi * x) / (pi * x);
            };
            const double reference = amplitudeOf(all.reference);
            for (std::uint64_t k = 1; k < all.period / 2 && harmonic == 0; ++k) {
                const double l = 20 * std::log10(amplitudeOf(k) / reference);
                const std::uint64_t j = (k * odd) % all.period;
                if (double(std::min(j, all.period - j)) > 0.45 * p && l > -79 &&
                    l < weakestKept - 1) {
                    harmonic = k;
                    level = l;
                }
            }
        }
        QVERIFY(harmonic != 0);
        tabulor::Spectrum below;
        tabulor::Spectrum above;
        QCOMPARE(differenceFromEveryLine(table, setup, level - 1e-11, &below), QString());
        QCOMPARE(differenceFromEveryLine(table, setup, level + 1e-11, &above), QString());
        QCOMPARE(below.linesAboveFloor, above.linesAboveFloor + 1);
        if (beyondKept)
            QVERIFY(above.linesAboveFloor >= tabulor::kMaxSpectralLines);
        const auto listed = [&](const tabulor::Spectrum& s) {
            return std::any_of(s.lines.begin(), s.lines.end(),
                               [&](const auto& l) { return l.harmonic == harmonic; });
        };
        QCOMPARE(listed(below), !beyondKept);
        QVERIFY(!listed(above));
    }

    // The estimate's sines come from a series: within 1e-9 of the exact value over the whole
    // range of angles a line can have, from π / 2^32 (the longest period) to π/2.
    void sinOverArg_data() {
        QTest::addColumn<double>("a");
        const double pi = std::numbers::pi;
        QTest::newRow("pi / 2^32") << std::ldexp(pi, -32);
        QTest::newRow("pi / 2^24") << std::ldexp(pi, -24);
        QTest::newRow("0.1") << 0.1;
        QTest::newRow("pi / 4") << pi / 4;
        QTest::newRow("1.2") << 1.2;
        QTest::newRow("pi (2^23 - 1) / 2^24: the last line below half the rate")
            << pi * (std::ldexp(1.0, 23) - 1) / std::ldexp(1.0, 24);
        QTest::newRow("pi / 2") << pi / 2;
    }
    void sinOverArg() {
        QFETCH(double, a);
        const double exact = std::sin(a) / a;
        const double error = std::abs(tabulor::sinOverArg(a) / exact - 1);
        QVERIFY2(error <= 1e-9, qPrintable(QString::number(error)));
    }

    // Worked by hand at the default rate and bits: 500 kHz is M = 5 x 2^20, a period of 16
    // samples. The table holds harmonic 1 and a quarter of harmonic 3; 3 x 500 kHz = 1.5 MHz
    // folds back to 1.6 MHz - 1.5 MHz = 100 kHz. The hold weighs each line by
    // sinc(f / 1.6 MHz): 0.84693 at 500 kHz, 0.99359 at 100 kHz, so the alias stands at
    // 20 log10(0.25 x 0.99359 / 0.84693) = -10.654 dBc. 8-bit rounding moves it by < 0.1 dB.
    void aliasWorkedByHand() {
        const DdsSetup setup{500000, 1.6e6, 24};
        const tabulor::Spectrum s = tabulor::spectrum(mix("1,0,0.25"), setup);
        QCOMPARE(s.period, 16ull);
        QCOMPARE(s.reference, 1ull);
        QVERIFY(s.lines.size() >= 2);
        std::vector<tabulor::SpectralLine> byLevel = s.lines;
        std::sort(byLevel.begin(), byLevel.end(),
                  [](const auto& a, const auto& b) { return a.level > b.level; });
        QCOMPARE(byLevel[0].freq, 500000.0);
        QCOMPARE(byLevel[0].level, 0.0);
        QCOMPARE(byLevel[0].harmonic, 1ull);
        QVERIFY(byLevel[0].kind == LineKind::Harmonic);
        QCOMPARE(byLevel[1].freq, 100000.0);
        QVERIFY2(std::abs(byLevel[1].level + 10.654) < 0.1,
                 qPrintable(QString::number(byLevel[1].level)));
        QCOMPARE(byLevel[1].harmonic, 3ull);
        QVERIFY(byLevel[1].kind == LineKind::Alias);
        QVERIFY(byLevel.size() < 3 || byLevel[2].level < -30);
        QVERIFY(s.worstSpur);
        QCOMPARE(s.worstSpur->freq, 100000.0);

        const QStringList report = tabulor::spectrumReport(mix("1,0,0.25"), setup);
        QCOMPARE(report.first(),
                 QStringLiteral("produced: 500000.000 Hz (M = 5242880 of 2^24 at 1600000.000 Hz), "
                                "error +0.000 Hz (+0.0 ppm)"));
        QVERIFY(report.contains("   100000.000 Hz   -10.7 dBc  alias of harmonic 3"));
        QVERIFY(report.contains("   500000.000 Hz     0.0 dBc  harmonic 1"));
        QCOMPARE(report.last(),
                 QStringLiteral("worst spur: 100000.000 Hz, -10.7 dBc (alias of harmonic 3)"));
    }

    // The defaults at 1 kHz: a period of 2^23 samples, in closed form. The SIN table's own
    // line is the reference; the staircase's images at 255 and 257 kHz lie below half the rate
    // and count as harmonics; the worst spur is the stronger of them, at 255 kHz, not the
    // strongest alias.
    void sixteenMegahertzOverTenAtOneKilohertz() {
        const DdsSetup setup{1000, 1.6e6, 24};
        const tabulor::Spectrum s = tabulor::spectrum(preset("SIN"), setup);
        QVERIFY(!s.onePeriodFft);
        QCOMPARE(s.period, 1ull << 23);
        QCOMPARE(s.reference, 1ull);
        const auto line = [&](std::uint64_t k) {
            for (const auto& l : s.lines)
                if (l.harmonic == k)
                    return l;
            return tabulor::SpectralLine{};
        };
        QCOMPARE(line(1).freq, s.produced.freq);
        // Harmonic 257 of a sine table held for 2^16 steps an entry: 1/257 of the fundamental,
        // times the hold's droop at 257 kHz against that at 1 kHz: -48.570 dBc; harmonic 255
        // likewise -48.13 - 0.37 = -48.497 dBc.
        QVERIFY2(std::abs(line(257).level - -48.570) < 0.01,
                 qPrintable(QString::number(line(257).level)));
        QVERIFY(line(257).kind == LineKind::Harmonic);
        QVERIFY(s.worstSpur);
        QCOMPARE(s.worstSpur->harmonic, 255ull);
        QVERIFY(s.worstSpur->kind == LineKind::Harmonic);
        QCOMPARE(s.worstSpur->level, line(255).level);
        QVERIFY2(std::abs(line(255).level - -48.497) < 0.01,
                 qPrintable(QString::number(line(255).level)));
        for (const auto& l : s.lines) {
            if (l.harmonic != 1)
                QVERIFY(l.level <= s.worstSpur->level);
            QVERIFY(l.level > -80);
            QVERIFY(l.freq > 0 && l.freq <= setup.rate / 2);
        }
    }

    // The held output's images above half the rate, at m · Fs ± f, weighed by the hold's
    // sinc: each image's level against its line's is worked out here from std::sin. The worst
    // spur is the strongest line but the fundamental, of any kind.
    void imagesOfTheHold_data() {
        QTest::addColumn<WaveTable>("table");
        QTest::addColumn<double>("freq");
        QTest::addColumn<tabulor::SpectrumRange>("range");
        QTest::addColumn<double>("floorDbc");
        QTest::addColumn<int>("perLine");
        QTest::addColumn<int>("spurKind");
        QTest::addColumn<qulonglong>("spurHarmonic");
        const auto alias = int(LineKind::Alias);
        const auto image = int(LineKind::Image);
        const auto harmonic = int(LineKind::Harmonic);
        // Harmonic 1 at 500 kHz and its alias at 100 kHz (-10.7 dBc); Fs - f = 1.1 MHz stands
        // at 20 log10(500 / 1100) = -6.8 dBc.
        QTest::newRow("up to Fs/2: no images, the alias is the worst spur")
            << mix("1,0,0.25") << 500000.0 << tabulor::SpectrumRange::HalfRate << -300.0 << 0
            << alias << 3ull;
        QTest::newRow("up to Fs: Fs - f of each line, the fundamental's is the worst spur")
            << mix("1,0,0.25") << 500000.0 << tabulor::SpectrumRange::Rate << -300.0 << 1 << image
            << 1ull;
        QTest::newRow("up to 2 Fs: Fs - f, Fs + f, 2 Fs - f of each line")
            << mix("1,0,0.25") << 500000.0 << tabulor::SpectrumRange::TwiceRate << -300.0 << 3
            << image << 1ull;
        // A period of 4 samples: lines at Fs/4 and at Fs/2; the one at Fs/2 is its own image
        // at Fs - Fs/2, and Fs + Fs/2 = 2 Fs - Fs/2 is one line.
        QTest::newRow("a line at Fs/2: its images counted once")
            << preset("SAW") << 400000.0 << tabulor::SpectrumRange::TwiceRate << -300.0 << 3
            << image << 1ull;
        QTest::newRow("SIN at 1 kHz up to Fs: the staircase's harmonic 255 stays the worst")
            << preset("SIN") << 1000.0 << tabulor::SpectrumRange::Rate << -80.0 << -1 << harmonic
            << 255ull;
    }
    void imagesOfTheHold() {
        QFETCH(WaveTable, table);
        QFETCH(double, freq);
        QFETCH(tabulor::SpectrumRange, range);
        QFETCH(double, floorDbc);
        QFETCH(int, perLine);
        QFETCH(int, spurKind);
        QFETCH(qulonglong, spurHarmonic);
        const DdsSetup setup{freq, 1.6e6, 24};
        const tabulor::Spectrum s =
            tabulor::spectrum(table, setup, floorDbc, SpectrumMethod::Auto, range);
        const double top = tabulor::rangeTop(range, setup.rate);
        const auto hold = [&](double f) {
            const double a = std::numbers::pi * f / setup.rate;
            return std::abs(std::sin(a) / a);
        };
        int found = 0;
        int expected = 0;
        std::vector<double> freqs;
        for (const tabulor::SpectralLine& l : s.lines) {
            freqs.push_back(l.freq);
            QVERIFY(l.freq > 0 && l.freq <= top);
            QCOMPARE(l.kind == LineKind::Image, l.freq > setup.rate / 2);
            if (l.kind != LineKind::Image) {
                // A line at Fs/2 has one image up to 2 Fs (3 Fs/2), none up to Fs.
                const bool atHalf = l.freq == setup.rate / 2;
                expected += !atHalf ? perLine : perLine == 3 ? 1 : 0;
                continue;
            }
            ++found;
            // Its line: the same harmonic below Fs/2, at m · Fs ± the line's frequency.
            const auto base = std::find_if(s.lines.begin(), s.lines.end(), [&](const auto& b) {
                if (b.kind == LineKind::Image || b.harmonic != l.harmonic)
                    return false;
                for (double m : {1.0, 2.0})
                    for (double sign : {-1.0, 1.0})
                        if (std::abs(m * setup.rate + sign * b.freq - l.freq) < 1e-6)
                            return true;
                return false;
            });
            QVERIFY2(base != s.lines.end(), qPrintable(tabulor::lineName(l)));
            const double level = base->level + 20 * std::log10(hold(l.freq) / hold(base->freq));
            QVERIFY2(std::abs(l.level - level) < 1e-9,
                     qPrintable(QStringLiteral("%1 at %2 Hz: %3 dBc, not %4")
                                    .arg(tabulor::lineName(l))
                                    .arg(l.freq)
                                    .arg(l.level)
                                    .arg(level)));
        }
        if (perLine >= 0)
            QCOMPARE(found, expected);
        std::sort(freqs.begin(), freqs.end());
        QVERIFY(std::adjacent_find(freqs.begin(), freqs.end()) == freqs.end());
        QVERIFY(s.worstSpur);
        QCOMPARE(int(s.worstSpur->kind), spurKind);
        QCOMPARE(qulonglong(s.worstSpur->harmonic), spurHarmonic);
        for (const tabulor::SpectralLine& l : s.lines)
            if (!(l.harmonic == 1 && l.kind == LineKind::Harmonic))
                QVERIFY(l.level <= s.worstSpur->level);
    }

    void flatTableHasNoLines() {
        WaveTable flat{};
        flat.fill(77);
        const tabulor::Spectrum s = tabulor::spectrum(flat, DdsSetup{});
        QCOMPARE(s.error, QString());
        QVERIFY(s.lines.empty());
        QCOMPARE(s.reference, 0ull);
        QCOMPARE(tabulor::spectrumReport(flat, DdsSetup{}).last(),
                 QStringLiteral("worst spur: none above -80 dBc"));
    }

    void bandLimited_data() {
        QTest::addColumn<WaveTable>("table");
        QTest::addColumn<double>("freq");
        QTest::addColumn<int>("firstRemoved"); // 0: nothing removed
        QTest::newRow("SQR at 100 kHz: harmonics 8 and up fold") << preset("SQR") << 100000.0 << 8;
        QTest::newRow("ECG at 50 kHz: harmonics 16 and up fold") << preset("ECG") << 50000.0 << 16;
        QTest::newRow("ECG at 1 kHz: nothing folds") << preset("ECG") << 1000.0 << 0;
    }
    void bandLimited() {
        QFETCH(WaveTable, table);
        QFETCH(double, freq);
        QFETCH(int, firstRemoved);
        const WaveTable out = tabulor::bandLimited(table, DdsSetup{freq, 1.6e6, 24});
        if (firstRemoved == 0) {
            QCOMPARE(out, table);
            return;
        }
        const auto spectrumOf = [](const WaveTable& t) {
            std::vector<std::complex<double>> v(t.begin(), t.end());
            tabulor::fft(v);
            return v;
        };
        const auto before = spectrumOf(table);
        const auto after = spectrumOf(out);
        // What folds is gone down to the 8-bit rounding; what stays keeps its shape.
        const double fundamental = std::abs(after[1]);
        for (int h = firstRemoved; h <= 128; ++h)
            QVERIFY2(std::abs(after[size_t(h)]) < 25,
                     qPrintable(QStringLiteral("harmonic %1 left at %2")
                                    .arg(h)
                                    .arg(std::abs(after[size_t(h)]))));
        bool strongFoldedBefore = false;
        for (int h = firstRemoved; h <= 128; ++h)
            strongFoldedBefore |= std::abs(before[size_t(h)]) > 100;
        QVERIFY(strongFoldedBefore);
        for (int h = 2; h < firstRemoved; ++h) {
            const double ratioBefore = std::abs(before[size_t(h)]) / std::abs(before[1]);
            const double ratioAfter = std::abs(after[size_t(h)]) / fundamental;
            QVERIFY2(std::abs(ratioAfter - ratioBefore) < 0.01,
                     qPrintable(QStringLiteral("harmonic %1: %2 of the fundamental, was %3")
                                    .arg(h)
                                    .arg(ratioAfter)
                                    .arg(ratioBefore)));
        }
    }
};

QTEST_APPLESS_MAIN(TestPlayback)
#include "tst_playback.moc"
