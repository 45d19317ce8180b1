// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Sweep.h"

#include <QRegularExpression>
#include <cmath>

namespace kestrune {

namespace {

// num / den (den > 0) to the nearest integer, ties to the even one.
qint64 roundedQuotient(qint64 num, qint64 den) {
    qint64 q = num / den;
    qint64 r = num % den;
    // Division truncates towards zero, so a negative num leaves a negative remainder. This brings
    // it to 0 <= r < den: -7 / 2 gives q -3, r -1, which become q -4, r 1.
    if (r < 0) {
        r += den;
        --q;
    }
    // A tie moves up only from an odd q: 5 / 2 stays at 2, 7 / 2 goes from 3 to 4, and -7 / 2
    // stays at -4.
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return q;
}

} // namespace

quint32 linearPoint(quint32 start, quint32 stop, int i, int n) {
    // One point has no spacing, and den would be 0.
    if (n < 2)
        return start;
    // In whole numbers: a double would turn some exact halves into near-halves.
    const qint64 den = n - 1;
    // The signed difference lets stop lie below start. From 1 to 4 in 3 points, the middle one is
    // (1 * 2 + 1 * 3) / 2 = 2.5, which rounds to 2.
    return quint32(roundedQuotient(qint64(start) * den + qint64(i) * (qint64(stop) - start), den));
}

quint32 logPoint(quint32 start, quint32 stop, int i, int n) {
    // Both ends are returned as given, so no error of pow() can move them; the test of n also
    // keeps n - 1 from being 0.
    if (n < 2 || i <= 0)
        return start;
    if (i >= n - 1)
        return stop;
    // From 10 to 1000 in 3 points, the middle one is 10 * 100^0.5 = 100.
    const double hz =
        double(start) * std::pow(double(stop) / double(start), double(i) / double(n - 1));
    // nearbyint rounds in the default mode, to nearest with ties to even.
    return quint32(std::nearbyint(hz));
}

QString SweepPlan::problem() const {
    const auto inRange = [](quint32 hz) { return hz >= kMinFreq && hz <= kMaxFreq; };
    const QString range = QStringLiteral("%1 to %2 Hz").arg(kMinFreq).arg(kMaxFreq);
    if (!inRange(start) || !inRange(stop))
        return QStringLiteral("start and stop must be whole numbers from %1").arg(range);
    // A step above 0 decides the spacing, and points is then not looked at.
    if (step > 0) {
        if (logScale)
            return QStringLiteral("a step is linear only: give a number of points with a "
                                  "logarithmic sweep");
        if (step > kMaxFreq)
            return QStringLiteral("step %1 Hz is more than %2 Hz").arg(step).arg(kMaxFreq);
        const quint32 span = stop > start ? stop - start : start - stop;
        // A step equal to the span passes: it gives two points, start and stop.
        if (step > span)
            return QStringLiteral("step %1 Hz goes beyond the stop at once: the sweep would have "
                                  "one point")
                .arg(step);
    } else if (points < 2 || points > kMostSweepPoints) {
        return QStringLiteral("the number of points must be from 2 to %1").arg(kMostSweepPoints);
    }
    if (repeat < 0 || repeat > kMostRepeats)
        return QStringLiteral("repeat must be from 0 (endless) to %1").arg(kMostRepeats);
    return {};
}

std::vector<quint32> SweepPlan::pass() const {
    std::vector<quint32> up;
    if (!problem().isEmpty())
        return up;
    if (step > 0) {
        // Signed 64 bits let the downward loop run past 0 without wrapping: 100 down to 10 by 40
        // gives 100, 60, 20 and ends at -20.
        const qint64 dir = stop >= start ? 1 : -1;
        for (qint64 hz = start; dir > 0 ? hz <= qint64(stop) : hz >= qint64(stop); hz += dir * step)
            up.push_back(quint32(hz));
    } else {
        for (int i = 0; i < points; ++i)
            up.push_back(logScale ? logPoint(start, stop, i, points)
                                  : linearPoint(start, stop, i, points));
    }
    if (upDown) {
        // The turning point is left out of the way back: 1, 2, 3 goes on with 2, 1. problem() has
        // made sure of at least two points, so rbegin() + 1 exists.
        const std::vector<quint32> back(up.rbegin() + 1, up.rend());
        up.insert(up.end(), back.begin(), back.end());
    }
    return up;
}

qint64 SweepPlan::total() const {
    if (repeat == 0)
        return 0;
    const qint64 n = qint64(pass().size());
    // An up-and-down pass of 5 points run 3 times has 5 + 2 * 4 = 13 points.
    return upDown ? n + (repeat - 1) * (n - 1) : n * repeat;
}

quint32 SweepPlan::point(const std::vector<quint32>& pass, bool upDown, qint64 n) {
    const qint64 size = qint64(pass.size());
    // Up and down: the pass without its last point is the cycle, the shared turning point.
    const qint64 cycle = upDown && size > 1 ? size - 1 : size;
    // For the pass 1, 2, 3, 2, 1 the cycle is 4, so n = 4 gives index 0: the 1 that ends one pass
    // and begins the next. The pass must not be empty, or this divides by zero.
    return pass[std::size_t(n % cycle)];
}

std::optional<std::chrono::microseconds> parseDwell(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{1,6}))?(ms|s)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A number without a unit is milliseconds, as the empty capture does not equal "s".
    const bool seconds = m.captured(3).compare(QLatin1String("s"), Qt::CaseInsensitive) == 0;
    // Microseconds a unit, and the decimals a microsecond allows.
    const qint64 unit = seconds ? 1000000 : 1000;
    const int places = seconds ? 6 : 3;
    const QString fraction = m.captured(2);
    if (fraction.size() > places)
        return std::nullopt;
    // At most nine digits match, so even in seconds the product stays below 10^15 and cannot
    // overflow.
    qint64 us = m.captured(1).toLongLong() * unit;
    // Padding on the right makes the decimals whole microseconds: 204.9 gives 204000 + 900.
    if (!fraction.isEmpty())
        us += fraction.leftJustified(places, u'0').toLongLong();
    if (us > kLongestDwell.count())
        return std::nullopt;
    return std::chrono::microseconds(us);
}

QString dwellText(std::chrono::microseconds dwell) {
    return QStringLiteral("%1 ms").arg(double(dwell.count()) / 1000.0, 0, 'f', 3);
}

} // namespace kestrune
