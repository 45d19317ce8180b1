// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"
#include "designer/wave/WaveSamples.h"

#include <QString>
#include <QStringView>
#include <array>

namespace tabulor {

// One harmonic of a mix: its amplitude (any finite number, a negative one is the same as a phase
// of 180°) and its phase in degrees.
struct Harmonic {
    double amplitude = 0;
    double phaseDegrees = 0;
};

inline constexpr int kHarmonicCount = 16;
// Entry h - 1 is harmonic h.
using HarmonicMix = std::array<Harmonic, kHarmonicCount>;

// The sum over one period of 256 columns: column c holds
//   sum over h of A_h · sin(2π · h · c / 256 + P_h · π / 180),
// so harmonic 1 with phase 0 starts at the mid line and rises.
WaveSamples harmonicSamples(const HarmonicMix& mix);

// The mix as a table: the sum normalised into 0..255 (normalisedTable: min -> 0, max -> 255,
// ties to even; every amplitude zero gives the flat mid line 128). Scale-free: the amplitudes times
// any finite k > 0 give the same table. Phases count modulo 360°.
WaveTable harmonicTable(const HarmonicMix& mix);

// The first kHarmonicCount harmonics of `table` read back from its discrete Fourier transform, in
// the mix's own terms (harmonicSamples): each amplitude relative to the strongest, which is 1,
// and each phase in degrees in (-180, 180]. So the table of a mix gives that mix back, to the
// rounding of its 256 values, whenever its strongest harmonic has amplitude 1. A table without
// any of these harmonics (a flat line) gives amplitude 0 throughout; a harmonic too weak to have
// a phase gets phase 0.
HarmonicMix harmonicsOfTable(const WaveTable& table);

struct HarmonicsParse {
    HarmonicMix mix{};
    // Empty on success; otherwise "at COLUMN: what is wrong", COLUMN 1-based.
    QString error;
};

// The command line's "A1[@P1],A2[@P2],…": the amplitude of harmonic 1, 2, … in order, each
// optionally followed by "@" and its phase in degrees; 1 to 16 entries, spaces allowed around
// each number, harmonics not given are zero. Numbers are decimal ("0.5", "-1", "2e-3").
HarmonicsParse parseHarmonics(QStringView text);

} // namespace tabulor
