// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep without a port: the points a plan gives, what it refuses, the dwell as typed, and the
// runner that sends each point on time.
#include "panel/Sweep.h"
#include "panel/SweepRunner.h"

#include <QSignalSpy>
#include <QTest>
#include <thread>

using kestrune::SweepPlan;
using kestrune::SweepRunner;
using namespace std::chrono_literals;

// Registers SweepPlan as a Qt metatype, which is how the data tables carry a plan from addColumn
// to QFETCH. The macro has to stand at global scope, before the first table that uses the type.
Q_DECLARE_METATYPE(SweepPlan)

namespace {

// Checks nothing, so the refused rows can build bad plans with it too. The step keeps its default.
// A repeat of 1 is a single pass and 0 is endless.
SweepPlan byPoints(quint32 start, quint32 stop, int n, bool log = false, bool upDown = false,
                   int repeat = 1) {
    SweepPlan p;
    p.start = start;
    p.stop = stop;
    p.points = n;
    p.logScale = log;
    p.upDown = upDown;
    p.repeat = repeat;
    return p;
}

// Sets only the range and the step; the point count, scale, direction and repeat keep their
// defaults, which give one linear pass.
SweepPlan byStep(quint32 start, quint32 stop, quint32 step) {
    SweepPlan p;
    p.start = start;
    p.stop = stop;
    p.step = step;
    return p;
}

// The first n points of the whole sweep.
QList<quint32> firstPoints(const SweepPlan& plan, qint64 n) {
    // The pass is worked out once and point() maps a running index onto it. It needs upDown to
    // know how repeats join: 1 to 3 up and down reads 1, 2, 3, 2, 1, 2, 3, 2, 1, so index 4 both
    // ends one round and begins the next, and the points recur every four.
    const std::vector<quint32> pass = plan.pass();
    QList<quint32> got;
    for (qint64 i = 0; i < n; ++i)
        got << SweepPlan::point(pass, plan.upDown, i);
    return got;
}

// The time is taken from the runner's own clock, so it can be compared directly with startedAt().
struct Sent {
    SweepRunner::Clock::time_point at;
    quint32 hz;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, so such a pair must be renamed together.
class TestSweep : public QObject {
    Q_OBJECT

private slots:
    void points_data();
    void points();
    void refused_data();
    void refused();
    void dwellAsTyped_data();
    void dwellAsTyped();
    void shortestDwellIsOneFrame();

    void runnerKeepsToTheStartTime();
    void runnerPausesAndResumes();
    void runnerWaitsForTheFrameUnderWay();
    void runnerStopsAndFails();
};

void TestSweep::points_data() {
    QTest::addColumn<SweepPlan>("plan");
    QTest::addColumn<QList<quint32>>("expected"); // the whole sweep, or its start when endless
    // Counts the way back and the repeats as well; 0 means endless.
    QTest::addColumn<qint64>("total");

    // The count of 3 is for one way only: two steps of 4950 up, then two back, make a total of 5.
    QTest::newRow("up and down without repeating the top")
        << byPoints(100, 10000, 3, false, true) << QList<quint32>{100, 5050, 10000, 5050, 100}
        << qint64(5);
    // The step is (6 - 1) / 2 = 2.5, so the middle is 3.5. This row alone would also pass with
    // halves rounded up; the next one, where 2.5 must give 2, tells the two rules apart.
    QTest::newRow("linear, an exact half rounds to even: 3.5 to 4")
        << byPoints(1, 6, 3) << QList<quint32>{1, 4, 6} << qint64(3);
    QTest::newRow("linear, an exact half rounds to even: 2.5 to 2")
        << byPoints(1, 4, 3) << QList<quint32>{1, 2, 4} << qint64(3);
    QTest::newRow("linear, downwards")
        << byPoints(1000, 100, 4) << QList<quint32>{1000, 700, 400, 100} << qint64(4);
    QTest::newRow("linear, thirds rounded to nearest")
        << byPoints(100, 200, 4) << QList<quint32>{100, 133, 167, 200} << qint64(4);
    QTest::newRow("logarithmic, decades")
        << byPoints(20, 20000, 4, true) << QList<quint32>{20, 200, 2000, 20000} << qint64(4);
    QTest::newRow("logarithmic, rounded: 10, 46.4, 215.4, 1000")
        << byPoints(10, 1000, 4, true) << QList<quint32>{10, 46, 215, 1000} << qint64(4);
    // The middle is the square root of 300000, about 547.7. The ends must come out exactly, with
    // no rounding error pushing the last one past the allowed top.
    QTest::newRow("logarithmic, the whole range ends on its ends")
        << byPoints(1, 300000, 3, true) << QList<quint32>{1, 548, 300000} << qint64(3);
    QTest::newRow("logarithmic, downwards")
        << byPoints(10000, 100, 3, true) << QList<quint32>{10000, 1000, 100} << qint64(3);
    QTest::newRow("step reaching the stop")
        << byStep(100, 1000, 300) << QList<quint32>{100, 400, 700, 1000} << qint64(4);
    // After 900 the next step would be 1300. The stop is not added as a point of its own.
    QTest::newRow("step not beyond the stop")
        << byStep(100, 1000, 400) << QList<quint32>{100, 500, 900} << qint64(3);
    // After 200 the next step would be 200 - 400, which wraps to a huge value in a quint32, so the
    // end has to be noticed before subtracting.
    QTest::newRow("step downwards")
        << byStep(1000, 100, 400) << QList<quint32>{1000, 600, 200} << qint64(3);
    QTest::newRow("repeated: the pass again from its start")
        << byPoints(100, 300, 3, false, false, 2) << QList<quint32>{100, 200, 300, 100, 200, 300}
        << qint64(6);
    // Five points for the first round and four for the second, since 100 is shared: 9 in all.
    QTest::newRow("repeated up and down: the turning point at the bottom held once")
        << byPoints(100, 300, 3, false, true, 2)
        << QList<quint32>{100, 200, 300, 200, 100, 200, 300, 200, 100} << qint64(9);
    QTest::newRow("endless up and down")
        << byPoints(1, 3, 3, false, true, 0) << QList<quint32>{1, 2, 3, 2, 1, 2, 3, 2, 1, 2}
        << qint64(0);
    QTest::newRow("endless") << byPoints(1, 2, 2, false, false, 0) << QList<quint32>{1, 2, 1, 2, 1}
                             << qint64(0);
}

void TestSweep::points() {
    QFETCH(SweepPlan, plan);
    QFETCH(QList<quint32>, expected);
    QFETCH(qint64, total);
    // Comes first because a refused plan has an empty pass, and firstPoints() needs points to
    // index; a failed QCOMPARE leaves the test here.
    QCOMPARE(plan.problem(), QString());
    QCOMPARE(plan.total(), total);
    QCOMPARE(firstPoints(plan, expected.size()), expected);
}

void TestSweep::refused_data() {
    QTest::addColumn<SweepPlan>("plan");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("start 0") << byPoints(0, 100, 3)
                             << "start and stop must be whole numbers from 1 to 300000 Hz";
    QTest::newRow("stop above the top") << byPoints(1, 300001, 3) << "from 1 to 300000 Hz";
    QTest::newRow("one point") << byPoints(100, 200, 1) << "points must be from 2 to 300000";
    QTest::newRow("no points, no step") << byPoints(100, 200, 0) << "points must be from 2";
    QTest::newRow("more points than hertz in the range")
        << byPoints(100, 200, 300001) << "points must be from 2 to 300000";
    // byStep() has no scale argument, so a lambda called on the spot sets the flag.
    QTest::newRow("a logarithmic step") << [] {
        SweepPlan p = byStep(100, 1000, 10);
        p.logScale = true;
        return p;
    }() << "a step is linear only";
    // 100 + 51 = 151 is already beyond 150, which leaves only the start.
    QTest::newRow("a step past the stop at once") << byStep(100, 150, 51) << "one point";
    QTest::newRow("a step with start and stop the same") << byStep(100, 100, 1) << "one point";
    QTest::newRow("repeat below 0") << byPoints(1, 2, 2, false, false, -1) << "repeat must be";
}

void TestSweep::refused() {
    QFETCH(SweepPlan, plan);
    QFETCH(QString, fragment);
    QVERIFY2(plan.problem().contains(fragment), qPrintable(plan.problem()));
    // A caller that skips problem() still gets no points to send.
    QVERIFY(plan.pass().empty());
}

void TestSweep::dwellAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("us"); // -1: refused
    QTest::newRow("milliseconds, bare") << "500" << qint64(500000);
    QTest::newRow("milliseconds, with the unit") << "500ms" << qint64(500000);
    QTest::newRow("seconds") << "0.5s" << qint64(500000);
    QTest::newRow("unit in capitals") << "2S" << qint64(2000000);
    // Three decimals in milliseconds, like six in seconds, reach whole microseconds. The
    // comparison is exact, so losing even one to floating-point conversion fails the row.
    QTest::newRow("milliseconds to the microsecond") << "204.862" << qint64(204862);
    QTest::newRow("seconds to the microsecond") << "0.204862s" << qint64(204862);
    QTest::newRow("a day") << "86400s" << qint64(86400000000);
    // Refused rather than rounded to a dwell the user did not type.
    QTest::newRow("finer than a microsecond") << "204.8615" << qint64(-1);
    QTest::newRow("seconds finer than a microsecond") << "0.2048615s" << qint64(-1);
    QTest::newRow("more than a day") << "86400.000001s" << qint64(-1);
    QTest::newRow("huge") << "99999999999999999999" << qint64(-1);
    // This and the next two are texts that general number parsers such as strtod accept, so a
    // parser built on one must rule them out itself.
    QTest::newRow("exponent") << "5e2" << qint64(-1);
    QTest::newRow("infinity") << "inf" << qint64(-1);
    QTest::newRow("not a number") << "nan" << qint64(-1);
    QTest::newRow("negative") << "-500" << qint64(-1);
    QTest::newRow("space before the unit") << "500 ms" << qint64(-1);
    QTest::newRow("another unit") << "500us" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("a comma for a point") << "0,5s" << qint64(-1);
}

void TestSweep::dwellAsTyped() {
    QFETCH(QString, text);
    QFETCH(qint64, us);
    const auto got = kestrune::parseDwell(text);
    QCOMPARE(got ? got->count() : qint64(-1), us);
}

// The lead byte, the 200 ms pause and six bytes, ten bits each at 14400 baud, rounded up.
void TestSweep::shortestDwellIsOneFrame() {
    // Seven bytes are 70 bits, and 70 / 14400 s is 4861.1 us; rounded up to 4862 and added to
    // 200000 this gives 204862.
    QCOMPARE(kestrune::kShortestDwell, 204862us);
    // This text is for reading, not for typing back: parseDwell() refuses a space before the unit.
    QCOMPARE(kestrune::dwellText(kestrune::kShortestDwell), "204.862 ms");
}

// Point n goes out no earlier than start + n x dwell, and a point sent late does not push the ones
// after it: the next is due at its own time.
void TestSweep::runnerKeepsToTheStartTime() {
    // The runner itself accepts dwells below kShortestDwell, which keeps these tests quick.
    const auto dwell = 100ms;
    std::vector<Sent> sent;
    SweepRunner runner(
        byPoints(100, 600, 6), dwell,
        [&](quint32 hz) {
            // Stamped before the sleep below, so the record shows when the runner made the call
            // and not when the call returned.
            sent.push_back({SweepRunner::Clock::now(), hz});
            // The third point's send is held up for most of a dwell (a busy machine).
            if (sent.size() == 3)
                std::this_thread::sleep_for(80ms);
        },
        [] { return true; });
    // The spies must exist before start(), which sends the first point before it returns.
    QSignalSpy finished(&runner, &SweepRunner::finished);
    QSignalSpy points(&runner, &SweepRunner::pointSent);
    runner.start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished[0][0].toString(), QString());
    QCOMPARE(runner.phase(), SweepRunner::Phase::Done);
    QCOMPARE(sent.size(), std::size_t(6));
    QCOMPARE(points.count(), 6);
    QCOMPARE(runner.sent(), qint64(6));
    QCOMPARE(runner.current(), 600u);
    for (std::size_t n = 0; n < sent.size(); ++n) {
        QCOMPARE(sent[n].hz, quint32(100 * (n + 1)));
        QCOMPARE(points[int(n)][1].value<quint32>(), sent[n].hz);
        // The third send runs from about 200 to 280 ms. A runner counting a dwell from its end
        // would send the fourth at 380, past the 350 allowed; counting from the start gives 300.
        const auto due = runner.startedAt() + n * dwell;
        QVERIFY2(sent[n].at >= due, qPrintable(QString("point %1 early").arg(n)));
        // Within its own slot: lateness does not add up.
        QVERIFY2(sent[n].at < due + dwell / 2, qPrintable(QString("point %1 late").arg(n)));
    }
}

void TestSweep::runnerPausesAndResumes() {
    const auto dwell = 100ms;
    std::vector<Sent> sent;
    SweepRunner runner(
        byPoints(1, 4, 4), dwell,
        [&](quint32 hz) {
            sent.push_back({SweepRunner::Clock::now(), hz});
        },
        [] { return true; });
    QSignalSpy finished(&runner, &SweepRunner::finished);
    runner.start();
    QCOMPARE(sent.size(), std::size_t(1)); // the first point at once
    QTest::qWait(30);
    runner.pause();
    // Read after pause(), while resumedAt is read before resume(), so the measured gap is never
    // longer than the real one and the lower bounds below cannot fail through timing noise.
    const auto pausedAt = SweepRunner::Clock::now();
    QCOMPARE(runner.phase(), SweepRunner::Phase::Paused);
    QTest::qWait(250); // past two points' times
    QCOMPARE(sent.size(), std::size_t(1));
    const auto resumedAt = SweepRunner::Clock::now();
    runner.resume();
    QVERIFY(finished.wait(5000));
    QCOMPARE(sent.size(), std::size_t(4));
    // The second point gets the rest of the first one's dwell after the resume: the time paused
    // is added to every point's time.
    const auto paused = resumedAt - pausedAt;
    // Starts at 1 because point 0 went out before the pause. startedAt() must keep the original
    // start: if it moved with the pause, the time paused would be counted twice here.
    for (std::size_t n = 1; n < sent.size(); ++n)
        QVERIFY(sent[n].at >= runner.startedAt() + n * dwell + paused);
    // Paused about 30 ms into a 100 ms dwell, the second point still has about 70 ms to wait after
    // the resume.
    QVERIFY(sent[1].at - resumedAt >= dwell - (pausedAt - runner.startedAt()));
}

// A point due while the frame before it is still under way waits for it, and is then sent.
void TestSweep::runnerWaitsForTheFrameUnderWay() {
    // Stands in for the line being free. It is declared before the runner, whose callbacks hold
    // references to it, so it outlives them.
    bool ready = true;
    std::vector<Sent> sent;
    SweepRunner runner(
        byPoints(1, 3, 3), 50ms,
        [&](quint32 hz) {
            sent.push_back({SweepRunner::Clock::now(), hz});
            ready = false;
        },
        [&] { return ready; });
    QSignalSpy finished(&runner, &SweepRunner::finished);
    runner.start();
    QTest::qWait(200); // four dwells: the second point is long overdue
    QCOMPARE(sent.size(), std::size_t(1));
    const auto freed = SweepRunner::Clock::now();
    // Nothing signals this change; the runner has to ask again by itself while QTRY_COMPARE runs
    // the event loop.
    ready = true;
    QTRY_COMPARE(sent.size(), std::size_t(2));
    QVERIFY(sent[1].at >= freed);
    ready = true;
    // The last send leaves ready false, yet the sweep must still finish: its end does not wait for
    // that frame.
    QVERIFY(finished.wait(2000));
    QCOMPARE(sent.size(), std::size_t(3));
    QCOMPARE(sent[2].hz, 3u);
}

void TestSweep::runnerStopsAndFails() {
    for (const QString& message : {QString(), QStringLiteral("Порт X отключён")}) {
        int sends = 0;
        // A hundred points at 20 ms last about two seconds, so the sweep cannot end by itself
        // before it is stopped.
        SweepRunner runner(
            byPoints(1, 100, 100), 20ms, [&](quint32) { ++sends; }, [] { return true; });
        QSignalSpy finished(&runner, &SweepRunner::finished);
        runner.start();
        // The second send proves the timed sending works, since the first comes from start()
        // itself.
        QTRY_VERIFY(sends >= 2);
        if (message.isEmpty())
            runner.stop();
        else
            runner.fail(message);
        // No event loop runs in between, so finished must be emitted within stop() or fail().
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toString(), message);
        const int after = sends;
        QTest::qWait(100);
        QCOMPARE(sends, after);
        runner.stop(); // a second end tells nothing more
        QCOMPARE(finished.count(), 1);
        QCOMPARE(runner.phase(), SweepRunner::Phase::Done);
    }
}

// The runner needs an event loop for its timing but no display.
QTEST_GUILESS_MAIN(TestSweep)
#include "tst_sweep.moc"
