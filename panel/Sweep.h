// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Frame.h"
#include "platform/SerialPort.h"

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace kestrune {

// What one frame takes on the line, and so the shortest time between two points of a sweep: the
// lead byte, the pause, then the six data bytes, each byte ten bits (start, eight data, stop) at
// the port's baud rate, rounded up to whole microseconds: 200 ms + 7 x 10 / 14400 s = 204.862 ms.
inline constexpr std::int64_t kFrameBits = 7 * 10;
inline constexpr std::chrono::microseconds kShortestDwell{
    std::int64_t(kFramePauseMs) * 1000 +
    (kFrameBits * 1000000 + platform::TBComPort::kBaudRate - 1) / platform::TBComPort::kBaudRate};
// The longest dwell a sweep takes: a day a point.
inline constexpr std::chrono::microseconds kLongestDwell = std::chrono::hours(24);
// More points than whole hertz in the range would only repeat frequencies.
inline constexpr int kMostSweepPoints = int(kMaxFreq);
inline constexpr int kMostRepeats = 1000000;

// A sweep from start to stop (downwards when stop is below start): `points` frequencies spread
// linearly or logarithmically, or (linear only) start, start + step, ... not beyond stop. With
// upDown the pass goes back without repeating its far end; the pass runs `repeat` times, 0 for
// endless.
struct SweepPlan {
    quint32 start = 0;
    quint32 stop = 0;
    int points = 0;   // with step 0
    quint32 step = 0; // hertz; 0: by points
    bool logScale = false;
    bool upDown = false;
    int repeat = 1;

    // Why the plan cannot run, or an empty string.
    QString problem() const;
    // One pass, each point rounded to whole hertz: there and, with upDown, back.
    std::vector<quint32> pass() const;
    // The points of the whole sweep, 0 when endless. Repeated passes of an up-and-down sweep share
    // the point where one ends and the next begins, so each point is held for one dwell.
    qint64 total() const;
    // The n-th point of the whole sweep (n from 0), from `pass` as pass() gives it.
    static quint32 point(const std::vector<quint32>& pass, bool upDown, qint64 n);
};

// The point i of n from start to stop, rounded to the nearest whole hertz, ties to even.
// Linear: start + i (stop - start) / (n - 1), exact. Logarithmic: start (stop / start)^(i / (n -
// 1)).
quint32 linearPoint(quint32 start, quint32 stop, int i, int n);
quint32 logPoint(quint32 start, quint32 stop, int i, int n);

// A dwell as the command line takes it: milliseconds ("500", "204.9", "500ms") or seconds
// ("0.5s"), to the microsecond. Nothing for anything else, finer than a microsecond or longer
// than kLongestDwell.
std::optional<std::chrono::microseconds> parseDwell(const QString& text);
// "204.862 ms".
QString dwellText(std::chrono::microseconds dwell);

} // namespace kestrune
