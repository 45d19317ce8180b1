// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the generator must play, written apart from the firmware: its ten tables taken from the
// designer's presets and the user's header, the tuning word, the sample at each step, and the
// checks the firmware tests make on what the emulator recorded.

#include "designer/files/TableFiles.h"
#include "designer/raster/Extraction.h"
#include "designer/raster/Presets.h"
#include "generator/FirmwareEmulator.h"
#include "panel/Frame.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace fwtest {

using generator::DacSample;
using generator::FirmwareEmulator;
using tabulor::WaveTable;

inline constexpr std::uint64_t kSampleCycles = FirmwareEmulator::kSampleCycles;
inline constexpr double kRate = double(FirmwareEmulator::kClock) / kSampleCycles;
inline constexpr std::uint8_t kMidline = 128;

inline std::uint64_t ms(double m) {
    return FirmwareEmulator::cyclesOfMs(m);
}

// M = round(f · 2^24 / Fs) with Fs = 16 MHz / 11, in integers: f · 2^24 · 11 / 16e6 never ends in
// exactly one half (16e6 / 2^10 is odd), so the rounding is plain.
inline std::uint32_t tuningWord(std::uint32_t freq) {
    return std::uint32_t((std::uint64_t(freq) * 11 * (1ull << 24) + 8'000'000) / 16'000'000);
}

// Sample k after the phase restarts at 0: the top 8 of the 24 bits of k · M.
inline std::uint8_t expectedSample(const WaveTable& table, std::uint32_t m, std::uint64_t k) {
    return table[((k * m) >> 16) & 255];
}

// Waves 0-4 are the designer's presets, 5-9 the user's header, in order. Empty error on success.
struct Tables {
    std::array<WaveTable, kestrune::kWaveCount> waves{};
    QString error;
};
inline Tables firmwareTables() {
    Tables t;
    const char* presetNames[] = {"SIN", "TRIANGLE", "SAW", "REV SAV", "SQR"};
    for (int i = 0; i < 5; ++i) {
        const tabulor::Preset* p = tabulor::findPreset(presetNames[i]);
        if (!p) {
            t.error = QStringLiteral("no preset %1").arg(presetNames[i]);
            return t;
        }
        t.waves[i] = tabulor::presetValues(*p);
    }
    const QString header = QStringLiteral(DDSGEN_SOURCE_DIR "/firmware/user_waves.h");
    for (int i = 0; i < 5; ++i) {
        const tabulor::TableReadResult r = tabulor::readTableFile(header, i);
        if (!r.error.isEmpty() || !r.content.table || r.content.source.tables.size() != 5) {
            t.error = r.error.isEmpty() ? header + QStringLiteral(": not five tables") : r.error;
            return t;
        }
        t.waves[5 + i] = *r.content.table;
    }
    return t;
}

// The whole frame as the line carries it: the lead byte, the pause, the six data bytes.
struct Sent {
    std::uint64_t lastByteEnd = 0; // the cycle the last data byte's stop bit ended
};
inline Sent sendFrame(FirmwareEmulator& e, std::uint64_t at, std::uint8_t run, int wave,
                      std::uint32_t freq, double pauseMs = kestrune::kFramePauseMs) {
    const std::uint64_t leadEnd = e.sendAll({kestrune::kLeadByte}, at);
    const kestrune::FrameData d = kestrune::frameData(run, wave, freq);
    return {e.sendAll({d.begin(), d.end()}, leadEnd + ms(pauseMs))};
}

// Where the samples start playing `table` at M from phase 0: the first index `i` whose cycle lies
// in [from, until] from which `count` samples each equal expectedSample(k), k counted in samples.
// `why` says how the closest candidate failed when none fits.
struct Start {
    bool found = false;
    size_t index = 0;
    QString why;
};
inline Start findStart(const std::vector<DacSample>& s, std::uint64_t from, std::uint64_t until,
                       const WaveTable& table, std::uint32_t m, size_t count) {
    Start best;
    size_t bestRun = 0;
    for (size_t i = 0; i < s.size() && s[i].cycle <= until; ++i) {
        if (s[i].cycle < from)
            continue;
        if (i + count > s.size()) {
            best.why = QStringLiteral("only %1 samples after the first candidate, %2 needed")
                           .arg(s.size() - i)
                           .arg(count);
            return best;
        }
        size_t k = 0;
        while (k < count && s[i + k].value == expectedSample(table, m, k))
            ++k;
        if (k == count)
            return {true, i, {}};
        if (k >= bestRun) {
            bestRun = k;
            best.why = QStringLiteral("from the sample at cycle %1, sample %2 at cycle %3 is %4, "
                                      "expected %5")
                           .arg(s[i].cycle)
                           .arg(k)
                           .arg(s[i + k].cycle)
                           .arg(s[i + k].value)
                           .arg(expectedSample(table, m, k));
        }
    }
    if (best.why.isEmpty())
        best.why = QStringLiteral("no sample between cycles %1 and %2").arg(from).arg(until);
    return best;
}

// A frame takes effect once the line has been quiet for the burst's end after its last byte:
// within 10 ms of that byte's end.
inline constexpr double kTakesEffectMs = 10;

// The cycle the emulation must reach for `count` samples to follow the frame whose last byte
// ended at `lastByteEnd`, with room for the stalls of bytes taken meanwhile.
inline std::uint64_t playedBy(std::uint64_t lastByteEnd, size_t count) {
    return lastByteEnd + ms(kTakesEffectMs) + (count + 100) * kSampleCycles;
}

// Where the frame whose last byte ended at `lastByteEnd` starts playing `table` at `freq`: from
// that byte's reception to the end of the quiet after it (findStart).
inline Start findFrameStart(const std::vector<DacSample>& s, std::uint64_t lastByteEnd,
                            const WaveTable& table, std::uint32_t freq, size_t count) {
    return findStart(s, lastByteEnd - FirmwareEmulator::kByteCycles,
                     lastByteEnd + ms(kTakesEffectMs), table, tuningWord(freq), count);
}

// Empty when every sample once the frame whose last byte ended at `lastByteEnd` has taken effect
// holds the midline, as a stop must; else the first that does not.
inline QString midlineAfter(const std::vector<DacSample>& s, std::uint64_t lastByteEnd) {
    for (const DacSample& d : s)
        if (d.cycle >= lastByteEnd + ms(kTakesEffectMs) && d.value != kMidline)
            return QStringLiteral("%1 at cycle %2, %3 ms after the frame")
                .arg(d.value)
                .arg(d.cycle)
                .arg(double(d.cycle - lastByteEnd) / ms(1));
    return {};
}

// The index of the first sample in [start, end) that is not expectedSample(k), with k counted
// from `start` (samples, not time: a stall holds the phase), or -1 when all are.
inline qsizetype firstMismatch(const std::vector<DacSample>& s, size_t start, size_t end,
                               const WaveTable& table, std::uint32_t m) {
    for (size_t i = start; i < end && i < s.size(); ++i)
        if (s[i].value != expectedSample(table, m, i - start))
            return qsizetype(i);
    return -1;
}

} // namespace fwtest
