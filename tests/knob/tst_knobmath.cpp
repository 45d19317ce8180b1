// SPDX-License-Identifier: GPL-3.0-or-later
#include "knob/KnobMath.h"

#include <QTest>
#include <climits>

using namespace knobmath;

// Checks the knob's arithmetic as plain functions, with no widget and no application object. Qt
// Test pairs each slot with the _data slot of the same name and runs it once per row, so a QFETCH
// name and type must match its addColumn. CalcAngleInterval comes first in the chain: the
// position, angle and clamp tests feed its result straight into UpdateAngle, AngleToPosition and
// ClampParams, so an error in the interval shows up there too. Angles run counterclockwise from 0
// at the right, with Min at 240 and Max at -60.
class TestKnobMath : public QObject {
    Q_OBJECT
private slots:
    void angleInterval_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<float>("interval");
        // The step count is 64 bits wide because the full int range has 4294967295 steps, more
        // than an int holds. The rows must therefore pass qint64 values, or the stream operator
        // rejects the type.
        QTest::addColumn<qint64>("steps");
        // Expected intervals: 300 degrees over the steps, rounded to the nearest 32-bit float,
        // worked out apart from the code with Python's exact fractions:
        //   struct.unpack('f', struct.pack('f', float(Fraction(300, steps))))[0]
        // 300/99 -> 3.0303030014038086, 300/29 -> 10.344827651977539,
        // 300/4294967295 -> 6.984919309616089e-08.
        QTest::newRow("1..100") << 1 << 100 << 3.0303030014038086f << qint64(99);
        QTest::newRow("1..30 is the float nearest 300/29")
            << 1 << 30 << 10.344827651977539f << qint64(29);
        // An interval of zero marks an empty range. Code that divides by the interval has to test
        // for it first.
        QTest::newRow("Min = Max has no step") << 7 << 7 << 0.0f << qint64(0);
        // The sign of the range goes into the interval and not into the steps: 300 degrees over 10
        // steps is 30, negated because Max lies below Min.
        QTest::newRow("reversed 10..0 steps backwards") << 10 << 0 << -30.0f << qint64(10);
        // Max - Min overflows 32 bits; wrapped round it would read as -1 and give -300.
        QTest::newRow("whole int range")
            << INT_MIN << INT_MAX << 6.984919309616089e-08f << qint64(4294967295LL);
    }
    void angleInterval() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(float, interval);
        QFETCH(qint64, steps);
        const AngleStep s = CalcAngleInterval(min, max);
        // QCOMPARE on floats allows a relative difference of about 1 in 100000, but an expected 0
        // matches only 0.
        QCOMPARE(s.fAngleInterval, interval);
        QCOMPARE(s.fSteps, steps);
    }

    // The expected angle is 240 minus the rounded product of (position - Min) and the interval.
    // For a reversed range both factors are negative: (0 - 10) * -30 is 300, which again ends at
    // -60.
    void positionToAngle_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("angle");
        QTest::newRow("1..100: Min at lower left") << 1 << 100 << 1 << 240;
        QTest::newRow("1..100: Max at lower right") << 1 << 100 << 100 << -60;
        QTest::newRow("1..100: 50 at 240 - round(49 * 3.0303)") << 1 << 100 << 50 << 92;
        QTest::newRow("Min = Max sits at 240") << 5 << 5 << 5 << 240;
        QTest::newRow("reversed 10..0: Max at lower right") << 10 << 0 << 0 << -60;
        // A tie such as 2.5 tells the rounding modes apart: half to even gives 2 and so 238, half
        // up would give 3 and 237. The next row has a tie that goes up, 7.5 to 8, so plain
        // truncation fails as well.
        QTest::newRow("0..120: 2.5 degrees rounds to even 2") << 0 << 120 << 1 << 238;
        QTest::newRow("0..120: 7.5 degrees rounds to even 8") << 0 << 120 << 3 << 232;
    }
    void positionToAngle() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, position);
        QFETCH(int, angle);
        QCOMPARE(UpdateAngle(position, min, CalcAngleInterval(min, max).fAngleInterval), angle);
    }

    // The inverse of positionToAngle: Min plus the rounded quotient of (240 - angle) and the
    // interval.
    void angleToPosition_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("position");
        // 150 / 10.3448 comes to just under 14.5, because the float interval is slightly above
        // 300/29. It rounds to 14, and Min adds 1.
        QTest::newRow("1..30 straight up gives 15, not 16") << 1 << 30 << 90 << 15;
        QTest::newRow("1..100 straight up gives 51") << 1 << 100 << 90 << 51;
        QTest::newRow("1..100 at 240 is Min") << 1 << 100 << 240 << 1;
        QTest::newRow("1..100 at -60 is Max") << 1 << 100 << -60 << 100;
        // The interval is 0 here, so the quotient does not exist and the result has to be Min for
        // whatever angle comes in.
        QTest::newRow("Min = Max: every angle is Min") << 4 << 4 << 17 << 4;
        QTest::newRow("0..150: 2.5 steps rounds to even 2") << 0 << 150 << 235 << 2;
        QTest::newRow("0..150: 3.5 steps rounds to even 4") << 0 << 150 << 233 << 4;
        QTest::newRow("reversed 10..0 at -60 is Max") << 10 << 0 << -60 << 0;
    }
    void angleToPosition() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, angle);
        QFETCH(int, position);
        QCOMPARE(AngleToPosition(angle, min, CalcAngleInterval(min, max).fAngleInterval), position);
    }

    // Pointer positions on a 121 x 121 knob, centre (60, 60).
    void pointerAngle_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("angle");
        QTest::newRow("straight up") << QPoint(60, 3) << 90;
        QTest::newRow("on the centre counts as up") << QPoint(60, 60) << 90;
        // Straight down lies in the middle of the 60 degree gap between Min and Max, equally far
        // from both; the tie goes to Min.
        QTest::newRow("straight down is Min") << QPoint(60, 118) << 240;
        QTest::newRow("right") << QPoint(110, 60) << 0;
        QTest::newRow("left") << QPoint(10, 60) << 180;
        QTest::newRow("upper left") << QPoint(10, 10) << 135;
        QTest::newRow("upper right") << QPoint(110, 10) << 45;
        // The pointer is 10 left of and 60 below the centre, which is 270 - 9.5, rounded to 261.
        // That is past 240, so it is cut back to the end on its own side.
        QTest::newRow("below and left folds to Min (261)") << QPoint(50, 120) << 240;
        QTest::newRow("below and right folds to Max (-81)") << QPoint(70, 120) << -60;
        QTest::newRow("lower left at 225 is kept") << QPoint(10, 110) << 225;
        QTest::newRow("lower right at -45 is kept") << QPoint(110, 110) << -45;
    }
    void pointerAngle() {
        QFETCH(QPoint, pointer);
        QFETCH(int, angle);
        QCOMPARE(PointerAngle(pointer.x(), pointer.y(), 121, 121), angle);
    }

    void clamp_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside stays") << 50 << 1 << 100 << 50;
        QTest::newRow("below Min goes to Min") << -3 << 1 << 100 << 1;
        QTest::newRow("above Max goes to Max") << 101 << 1 << 100 << 100;
        QTest::newRow("Min = Max") << 9 << 3 << 3 << 3;
        QTest::newRow("reversed: inside stays") << 5 << 10 << 0 << 5;
        // In a reversed range the two ends swap roles for values outside it: 15 lies above 10 and
        // becomes 0, while -5 lies below 0 and becomes 10.
        QTest::newRow("reversed: beyond Min lands on Max") << 15 << 10 << 0 << 0;
        QTest::newRow("reversed: beyond Max lands on Min") << -5 << 10 << 0 << 10;
        QTest::newRow("reversed: Min itself stays") << 10 << 10 << 0 << 10;
    }
    void clamp() {
        QFETCH(int, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, expected);
        QCOMPARE(ClampParams(value, min, max, CalcAngleInterval(min, max).fAngleInterval),
                 expected);
    }

    // The 121 x 121 knob (radius 60). The 32-bit float cosine of 240° is -0.49999991, so
    // 49 * c rounds to -24: a double cosine would give an inner x of 35.
    void indicatorPoints_data() {
        // For radius 60 the inner end lies 49 and the outer end 55 pixels from the centre. Screen
        // y grows downwards, so the sine is subtracted: at 90 degrees the line runs from y = 60 -
        // 49 = 11 to y = 60 - 55 = 5.
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("inner");
        QTest::addColumn<QPoint>("outer");
        QTest::newRow("240 degrees") << 240 << QPoint(36, 102) << QPoint(33, 108);
        QTest::newRow("90 degrees") << 90 << QPoint(60, 11) << QPoint(60, 5);
        QTest::newRow("-60 degrees") << -60 << QPoint(84, 102) << QPoint(87, 108);
        QTest::newRow("0 degrees") << 0 << QPoint(109, 60) << QPoint(115, 60);
    }
    void indicatorPoints() {
        QFETCH(int, angle);
        QFETCH(QPoint, inner);
        QFETCH(QPoint, outer);
        const Indicator ind = IndicatorPoints(angle, 60);
        QCOMPARE(ind.inner, inner);
        QCOMPARE(ind.outer, outer);
    }

    // The previous diameter decides which side counts: if either side exceeds it the larger one
    // wins, otherwise the smaller. With 80 before, 100 x 60 gives 100, but 80 x 50 gives 50.
    void squareSide_data() {
        QTest::addColumn<int>("diameter");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("first size") << 0 << QSize(40, 40) << 40;
        QTest::newRow("one side grew: the larger wins") << 40 << QSize(80, 40) << 80;
        QTest::newRow("one side shrank: the smaller wins") << 80 << QSize(80, 50) << 50;
        QTest::newRow("one grew, one shrank: growing wins") << 80 << QSize(100, 60) << 100;
        QTest::newRow("unchanged") << 50 << QSize(50, 50) << 50;
    }
    void squareSide() {
        QFETCH(int, diameter);
        QFETCH(QSize, size);
        QFETCH(int, side);
        QCOMPARE(SquareSide(diameter, size.width(), size.height()), side);
    }

    void insideEllipse_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("centre") << QPoint(60, 60) << true;
        QTest::newRow("left rim") << QPoint(0, 60) << true;
        QTest::newRow("right rim") << QPoint(120, 60) << true;
        QTest::newRow("past the right rim") << QPoint(121, 60) << false;
        QTest::newRow("top left corner") << QPoint(0, 0) << false;
        // The point is 45 pixels off the centre both ways, 63.6 along the diagonal and so beyond
        // the radius. The next row, 40 both ways, is at 56.6 and inside.
        QTest::newRow("near the corner, outside the circle") << QPoint(15, 15) << false;
        QTest::newRow("on the diagonal, inside the circle") << QPoint(20, 20) << true;
    }
    void insideEllipse() {
        QFETCH(QPoint, point);
        QFETCH(bool, inside);
        QCOMPARE(InsideEllipse(QRect(0, 0, 121, 121), point), inside);
    }

    void keyTarget_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("target");
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 50 << 60;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 50 << 40;
        QTest::newRow("End") << int(Qt::Key_End) << 50 << 100;
        QTest::newRow("Home") << int(Qt::Key_Home) << 50 << 1;
        QTest::newRow("Left") << int(Qt::Key_Left) << 50 << 49;
        QTest::newRow("Down") << int(Qt::Key_Down) << 50 << 49;
        QTest::newRow("Up") << int(Qt::Key_Up) << 50 << 51;
        QTest::newRow("Right") << int(Qt::Key_Right) << 50 << 51;
        // Wrapped round, the sum would be negative and the clamp would land on Min.
        QTest::newRow("Page Up at the top of int saturates")
            << int(Qt::Key_PageUp) << INT_MAX - 3 << INT_MAX;
        QTest::newRow("Down at the bottom of int saturates")
            << int(Qt::Key_Down) << INT_MIN << INT_MIN;
    }
    // The range is 1..100 with a page of 10. KeyTarget uses the range for Home and End only; the
    // saturating rows show that a step may leave it, so the caller has to clamp the target.
    void keyTarget() {
        QFETCH(int, key);
        QFETCH(int, position);
        QFETCH(int, target);
        QCOMPARE(KeyTarget(key, position, 1, 100, 10), std::optional<int>(target));
    }

    // An empty optional differs from a target equal to the current position: it lets the caller
    // pass the key on without a change.
    void otherKeysAskForNothing() {
        QCOMPARE(KeyTarget(Qt::Key_A, 50, 1, 100, 10), std::nullopt);
        QCOMPARE(KeyTarget(Qt::Key_Tab, 50, 1, 100, 10), std::nullopt);
    }
};

// No application object is created, which is enough for value types such as QPoint, QSize and
// QRect. A test that needs a widget cannot go here. The moc include must follow the class, because
// Q_OBJECT stands in a .cpp file.
QTEST_APPLESS_MAIN(TestKnobMath)
#include "tst_knobmath.moc"
