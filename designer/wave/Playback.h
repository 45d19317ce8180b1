// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"
#include "designer/wave/Generator.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// What a DDS loop plays from a table. Every sample period (1 / rate) an accumulator of `bits` bits
// grows by the tuning word M = round(freq · 2^bits / rate) (ties to even), wrapping round, and the
// table entry at its top 8 bits goes to the DAC, which holds it until the next sample. The
// accumulator starts at 0 and is added to before the first sample is taken.
namespace tabulor {

// What the generator's firmware plays at.
inline constexpr double kDefaultSampleRate = generator::kSampleRate;
inline constexpr int kDefaultAccumulatorBits = generator::kAccumulatorBits;
inline constexpr int kMinAccumulatorBits = 8;
inline constexpr int kMaxAccumulatorBits = 32;

struct DdsSetup {
    double freq = 1000; // Hz, what the user asks for
    double rate = kDefaultSampleRate;
    int bits = kDefaultAccumulatorBits;
};

// Empty when the loop can play `setup`; otherwise why not: the rate is not a positive number,
// the bits are not 8..32, or the frequency rounds to M = 0 or is not below rate / 2. Any finite
// numbers are taken: the word is worked out as (freq / rate) · 2^bits, which cannot overflow.
QString checkDds(const DdsSetup& setup);

struct Produced {
    std::uint64_t word = 0; // M
    double freq = 0;        // rate · M / 2^bits
    double error = 0;       // freq - the frequency asked for, Hz
    double errorPpm = 0;    // the same in millionths of the frequency asked for
};
// For a setup checkDds accepts.
Produced produced(const DdsSetup& setup);

// The number of samples after which the DAC's output repeats exactly: 2^bits / gcd(M, 2^bits),
// a power of two; 0 for a setup checkDds refuses.
std::uint64_t outputPeriod(const DdsSetup& setup);

// The first `count` DAC samples, for the view; with a `stride` above 1, samples 0, stride,
// 2 · stride, … (`count` of them), so that a long stretch can be drawn from a few.
std::vector<std::uint8_t> dacSamples(const WaveTable& table, const DdsSetup& setup, int count,
                                     std::uint64_t stride = 1);

// "produced: …" as the command line and the playback view show it, for a setup checkDds accepts.
QString producedSummary(const DdsSetup& setup);

enum class LineKind {
    Harmonic, // harmonic k of the produced frequency, k · f below rate / 2: where it belongs
    Alias,    // harmonic k with k · f at or above rate / 2, folded back into 0..rate / 2
    Image,    // the DAC's copy of a line above rate / 2, at m · rate ± its frequency
};

// How far up the spectrum reaches: to half the rate (what the samples hold), or on through the
// DAC's images to the rate or twice the rate.
enum class SpectrumRange { HalfRate, Rate, TwiceRate };

// The top of a range in hertz.
double rangeTop(SpectrumRange range, double rate);

struct SpectralLine {
    double freq = 0;            // Hz, 0 < freq <= the range's top
    double level = 0;           // dBc
    std::uint64_t harmonic = 0; // k
    LineKind kind = LineKind::Harmonic;
};

// The spectrum is exact: the output repeats after outputPeriod() samples, so every line sits at a
// multiple of rate / period and no window is needed. Up to kOnePeriodFftMax samples it is the FFT
// of one whole period of the samples the loop produces. Beyond that (at 24 bits nearly every
// frequency: up to 2^24 samples) the same DFT is computed in closed form: the output is the table
// read at phase steps, so bin j holds the table's own DFT at harmonic h = k mod 256 times the
// Dirichlet kernel of the 2^bits / 256 phase steps each entry is held for,
//   |Y_k| = |T̂(h)| · |sin(π k / 256) / sin(π k / period)|,  k = j · (M / 2^a)⁻¹ mod period,
// and only the lines that can reach the floor are visited.
// Levels: each line's amplitude times the hold's droop |sinc(freq / rate)| (what the DAC's held
// output has), in dB relative to the strongest line (the reference; the fundamental for any table
// whose fundamental dominates). Each line is named by the smallest harmonic number k (in
// -period/2..period/2, as a magnitude) that lands on it. Above rate / 2 the held output repeats
// each line at m · rate ± its frequency, weighed by the same sinc: an image of line j stands at
// its level times j / (m · P ± j), always below the line itself.
inline constexpr std::uint64_t kOnePeriodFftMax = 1u << 12;
// At most this many of the strongest lines below rate / 2 are kept, with their images.
inline constexpr size_t kMaxSpectralLines = 2000;
inline constexpr double kReportFloorDbc = -80;

// The closed form visits every line that can reach the floor, hundreds of thousands for a table
// rich in harmonics. Each is first estimated without std::sin (sinOverArg's series, to within a
// relative kLineEstimateError) and evaluated exactly only where the estimate cannot tell what the
// line does: counted or not, among the strongest kept or not, the worst spur or not; a run of
// lines that bounds on the kernel and the droop show can only be counted is counted at once. The
// result is the same to the last bit as evaluating every line, which ClosedFormEveryLine does for
// the cross-check.
enum class SpectrumMethod { Auto, OnePeriodFft, ClosedForm, ClosedFormEveryLine };
inline constexpr double kLineEstimateError = 1e-6;

// sin(a) / a for 0 <= a <= π/2 by its Taylor series: within 1e-9 (relative) of the exact value,
// far inside kLineEstimateError.
double sinOverArg(double a);

struct Spectrum {
    QString error; // checkDds's message, else empty
    Produced produced;
    std::uint64_t period = 0;
    bool onePeriodFft = false;   // how it was computed
    std::uint64_t reference = 0; // the harmonic the levels are relative to; 0 for a flat table
    SpectrumRange range = SpectrumRange::HalfRate;
    std::vector<SpectralLine> lines; // above the floor, by frequency, DC left out
    // Below rate / 2, including those beyond kMaxSpectralLines (images are not counted).
    std::uint64_t linesAboveFloor = 0;
    // The strongest line other than the fundamental (harmonic 1 where it belongs), of any kind;
    // the one at the lowest frequency among equals.
    std::optional<SpectralLine> worstSpur;
};

// `method` other than Auto is for cross-checks: the closed forms need a period of at least 256.
Spectrum spectrum(const WaveTable& table, const DdsSetup& setup, double floorDbc = kReportFloorDbc,
                  SpectrumMethod method = SpectrumMethod::Auto,
                  SpectrumRange range = SpectrumRange::HalfRate);

// "Band-limit for f": the table's DFT with each harmonic h (1..128) whose h · f (the produced
// frequency) is at or above rate / 2 removed, transformed back. The result is rounded to nearest
// (ties to even) when it stays within 0..255; otherwise it is normalised into 0..255 (min -> 0,
// max -> 255), as clipping would bring the removed harmonics back. A table with nothing to remove
// comes back unchanged.
WaveTable bandLimited(const WaveTable& table, const DdsSetup& setup);

// A frequency as the report and the page show it: "1000.023 Hz", to the millihertz; a spacing
// below 1 Hz in significant digits of millihertz ("0.0954 mHz") so that it never reads as 0.
QString hertzText(double hertz);

// What a line is, as the report and the page name it: "harmonic 3", "alias of harmonic 7",
// "image of harmonic 1".
QString lineName(const SpectralLine& line);

// The line of `lines` (by frequency) nearest to `freq`, or none when the list is empty.
const SpectralLine* nearestLine(const std::vector<SpectralLine>& lines, double freq);

// "1000.023 Hz, -48.5 dBc, harmonic 255": a line as the page names it under the pointer.
QString lineText(const SpectralLine& line);

// For the command line: the produced frequency, then one line per spectral line above -80 dBc
// (frequency, level, harmonic or alias), the worst spur last (the strongest line other than the
// fundamental). Setup errors as one line.
QStringList spectrumReport(const WaveTable& table, const DdsSetup& setup);

} // namespace tabulor
