// SPDX-License-Identifier: GPL-3.0-or-later
#include "knob/uZelkKnob.h"

#include "knob/KnobMath.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using platform::TColor;

namespace {

// A window holding the panel's 121 x 121 knob and one more focusable control after it.
struct Panel {
    // Owns both controls as their parent and deletes them with the Panel, so the raw pointers
    // below must not be deleted by a test.
    QWidget window;
    TZelkKnob* knob;
    QLineEdit* other;

    // The knob is created before the line edit, which makes the line edit the next stop for Tab.
    // Colours are 0x00BBGGRR, with red in the lowest byte.
    explicit Panel(int side = 121) {
        window.resize(220, 160);
        knob = new TZelkKnob(&window);
        knob->setGeometry(5, 5, side, side);
        knob->SetfaceColor(0x00B7DBFF);
        other = new QLineEdit(&window);
        other->setGeometry(140, 5, 60, 20);
    }
    // Focus is only given to widgets of an active window, so hasFocus() and the focus-loss tests
    // depend on this wait. It returns false on a timeout, and callers must check that.
    [[nodiscard]] bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// QTest's moves carry no buttons; a drag needs them held.
void move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
    // A move has no button of its own, hence NoButton; the buttons held down go into the separate
    // mask, which is what tells a drag from a hover.
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, held,
                  Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the knob on its next line without
    // running the event loop.
    QApplication::sendEvent(w, &e);
}

// A wheel turn over the knob's centre; true when the knob took it.
bool wheel(QWidget* w, int angleDelta, bool inverted = false) {
    const QPointF at(w->width() / 2, w->height() / 2);
    // The angle delta counts eighths of a degree, and 120 is one notch of a common wheel. The
    // pixel delta stays empty, so the knob has only the angle to go by.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, inverted);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

// Canvas pixels hold final colours, while a system colour such as clBtnHighlight only names a
// palette entry. This looks the entry up in the knob's own palette and converts it back, so that
// the two can be compared.
TColor resolved(const TZelkKnob& k, TColor c) {
    return platform::fromRgb32(platform::toQColor(c, k.palette()).rgb());
}

// Records the rectangles the knob is asked to repaint.
struct PaintLog : QObject {
    // The union of all paint events since the filter was installed, in the knob's coordinates.
    QRegion painted;
    // Returning false lets the event go on to the knob, so watching does not stop it from
    // painting.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

} // namespace

// Drives the real widget with mouse, wheel, key, focus and palette events and reads the result
// from its getters, its signals and the pixels of its canvas. Tests of properties and colours use
// a bare, unshown TZelkKnob of 40 x 40, since the canvas is drawn without a window. Tests that
// need focus or a neighbour build a Panel and must show it first. Each test makes its own knob, so
// no state passes between them. Signal spies are created after the setup calls, because SetParams
// itself raises OnChange.
class TestZelkKnob : public QObject {
    Q_OBJECT
private slots:
    void startsAtItsInitialValues() {
        TZelkKnob k;
        QCOMPARE(k.size(), QSize(40, 40));
        QCOMPARE(k.Min(), 0);
        QCOMPARE(k.Max(), 127);
        QCOMPARE(k.Position(), 0);
        QCOMPARE(k.PageSize(), quint16(10));
        QCOMPARE(k.LineColor(), platform::clActiveCaption);
        QCOMPARE(k.faceColor(), platform::clBtnFace);
        QCOMPARE(k.shadowedColor(), platform::clBtnShadow);
        QCOMPARE(k.HighlightedColor(), platform::clBtnHighlight);
        QCOMPARE(k.InactiveColor(), platform::clBtnShadow);
        QVERIFY(k.StateColorEna());
        QVERIFY(!k.SpringLoaded());
        QVERIFY(!k.PositionLabel());
        // Computed at creation, before any property is set.
        QCOMPARE(k.AngleInterval(), float(300.0 / 127));
        QCOMPARE(k.Steps(), 127);
        // The position equals Min, and Min sits at 240 degrees.
        QCOMPARE(k.Angle(), 240);
        QCOMPARE(k.Diameter(), 40);
        QCOMPARE(k.Radius(), 20);
        QVERIFY(k.focusPolicy() & Qt::TabFocus);
        // With this attribute Qt does not clear the background before a paint event, so the knob
        // has to cover its corners outside the disc as well.
        QVERIFY(k.testAttribute(Qt::WA_OpaquePaintEvent));
    }

    // Each setter goes through SetParams, which raises OnChange once whether or not anything
    // changed.
    void settersRaiseOnChangeOnce_data() {
        // The setter is picked by name in the test body, where any name other than Position and
        // Max ends up at SetMin. A row for another setter needs its own branch there.
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("angle");
        QTest::newRow("Position 50 sits at 92 degrees") << "Position" << 50 << 50 << 92;
        QTest::newRow("Max set to the current value keeps it") << "Max" << 40 << 40 << -60;
        QTest::newRow("Max below the position clamps it") << "Max" << 30 << 30 << -60;
        // Starting from 40 in 1..100, Min = 100 leaves a range of one value. The position is
        // pulled up to 100, and with an interval of 0 the angle is 240 and not the -60 of Max.
        QTest::newRow("Min = Max puts the indicator at 240") << "Min" << 100 << 100 << 240;
        QTest::newRow("Position above Max clamps to Max") << "Position" << 500 << 100 << -60;
        QTest::newRow("Position unchanged still notifies") << "Position" << 40 << 40 << 122;
    }
    void settersRaiseOnChangeOnce() {
        QFETCH(QString, setter);
        QFETCH(int, value);
        QFETCH(int, position);
        QFETCH(int, angle);
        TZelkKnob k;
        // The arguments are position, Min, Max. This call also raises OnChange, so it has to come
        // before the spy.
        k.SetParams(40, 1, 100);
        QSignalSpy change(&k, &TZelkKnob::OnChange);
        if (setter == "Position")
            k.SetPosition(value);
        else if (setter == "Max")
            k.SetMax(value);
        else
            k.SetMin(value);
        // One signal even when a new limit also moves the position: Max = 30 changes both the
        // range and the position from 40 to 30.
        QCOMPARE(change.count(), 1);
        QCOMPARE(change.at(0).at(0).value<TZelkKnob*>(), &k);
        QCOMPARE(k.Position(), position);
        QCOMPARE(k.Angle(), angle);
    }

    // With an interval of 0, a drag from 0 degrees to 90 degrees must neither divide by it nor
    // move the indicator.
    void minEqualMaxMapsEveryAngleToMin() {
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(7, 7, 7);
        move(p.knob, QPoint(110, 60));
        QTest::mousePress(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
        move(p.knob, QPoint(60, 10), Qt::LeftButton);
        QTest::mouseRelease(p.knob, Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(p.knob->Position(), 7);
        QCOMPARE(p.knob->Angle(), 240);
    }

    // Hover to the start, press, drag to the end point, release: the position follows the
    // pointer's angle and is settled before OnMouseUp.
    void dragFollowsThePointer_data() {
        QTest::addColumn<int>("max");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("position");
        QTest::newRow("1..100, pointer straight up gives 51") << 100 << QPoint(60, 10) << 51;
        QTest::newRow("1..30, pointer straight up gives 15, not 16") << 30 << QPoint(60, 10) << 15;
        QTest::newRow("below and left gives the minimum") << 100 << QPoint(50, 115) << 1;
        QTest::newRow("below and right gives the maximum") << 100 << QPoint(70, 115) << 100;
        // The pointer is at 0 degrees: 240 / 3.0303 is 79.2, rounded to 79, and Min adds 1.
        QTest::newRow("right of the centre, 1..100") << 100 << QPoint(110, 60) << 80;
    }
    void dragFollowsThePointer() {
        QFETCH(int, max);
        QFETCH(QPoint, to);
        QFETCH(int, position);
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(1, 1, max);
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        // -1 lies outside both ranges, so the final comparison also fails if OnMouseUp never
        // arrives.
        int positionAtMouseUp = -1;
        connect(p.knob, &TZelkKnob::OnMouseUp, p.knob,
                [&](TZelkKnob* k) { positionAtMouseUp = k->Position(); });

        const QPoint start(20, 60); // 180 degrees
        // This hover is required: the press takes over the angle of the last move, and without one
        // the position at the start would not belong to 180 degrees.
        move(p.knob, start);
        QTest::mousePress(p.knob, Qt::LeftButton, {}, start);
        QVERIFY(p.knob->Dragging());
        QVERIFY(p.knob->hasFocus());
        const int atStart = p.knob->Position();
        // For 1..100 this is 60 / 3.0303 = 19.8, rounded to 20, plus 1: 21. For 1..30 it is 60 /
        // 10.3448 = 5.8, rounded to 6, plus 1: 7.
        QCOMPARE(atStart, knobmath::AngleToPosition(180, 1, p.knob->AngleInterval()));
        move(p.knob, (start + to) / 2, Qt::LeftButton);
        move(p.knob, to, Qt::LeftButton);
        QCOMPARE(p.knob->Position(), position);
        // The two moves change the position twice; the exact count is left open because the press
        // may notify too.
        QVERIFY(change.count() >= 2);
        QTest::mouseRelease(p.knob, Qt::LeftButton, {}, to);
        QVERIFY(!p.knob->Dragging());
        QCOMPARE(positionAtMouseUp, position);
    }

    // The press takes the angle of the last move, not of the press point.
    void pressUsesTheLastMovesAngle() {
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(1, 1, 100);
        move(p.knob, QPoint(60, 10)); // 90 degrees: 51
        QTest::mousePress(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
        // The press point itself lies at 0 degrees and would give 80, so 51 shows which angle was
        // used.
        QCOMPARE(p.knob->Position(), 51);
        QTest::mouseRelease(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
    }

    // The press test and the drawn disc are one shape: a pixel is pressable exactly when the
    // canvas fills or outlines it for the same box.
    void pressAreaIsTheDrawnDisc_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the panel's 121 x 121") << QSize(121, 121);
        QTest::newRow("even side 40 x 40") << QSize(40, 40);
        // The knob keeps itself square, but InsideEllipse takes any box, so a true ellipse is
        // compared as well.
        QTest::newRow("not square 80 x 50") << QSize(80, 50);
    }
    void pressAreaIsTheDrawnDisc() {
        QFETCH(QSize, size);
        platform::Canvas c(size);
        c.setBrushColor(platform::clBlack);
        // Black marks the pixels the ellipse leaves alone. Brush and pen both differ from it, so a
        // pixel that is not black is either filled or outlined.
        c.fillRect(c.clipRect());
        c.setBrushColor(platform::clWhite);
        c.setPenColor(platform::clYellow);
        c.ellipse(0, 0, size.width(), size.height());
        const QRect box(QPoint(0, 0), size);
        // Walks the whole box, because a difference would show at single rim pixels. The failure
        // message names the pixel as x,y.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(knobmath::InsideEllipse(box, QPoint(x, y)) ==
                             (c.pixel(x, y) != platform::clBlack),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void pressesThatStartNoDrag_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left press in the corner, outside the face")
            << Qt::LeftButton << QPoint(3, 3);
        QTest::newRow("right press on the face") << Qt::RightButton << QPoint(60, 10);
    }
    void pressesThatStartNoDrag() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, at);
        Panel p;
        QVERIFY(p.show());
        // Gives the focus to the neighbour first, so that the check on hasFocus() below can tell
        // whether the press took it.
        p.other->setFocus();
        p.knob->SetParams(40, 1, 100);
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        QSignalSpy down(p.knob, &TZelkKnob::OnMouseDown);
        QSignalSpy up(p.knob, &TZelkKnob::OnMouseUp);
        move(p.knob, at);
        QTest::mousePress(p.knob, button, {}, at);
        QVERIFY(!p.knob->Dragging());
        QVERIFY(!p.knob->hasFocus());
        // With a drag this move would fold to Max and give 100; the position has to stay at 40.
        move(p.knob, QPoint(70, 115), button);
        QTest::mouseRelease(p.knob, button, {}, QPoint(70, 115));
        QCOMPARE(p.knob->Position(), 40);
        QCOMPARE(change.count(), 0);
        // OnMouseDown and OnMouseUp report every press and release in these rows, whether or not a
        // drag starts. Only the position and OnChange depend on the drag.
        QCOMPARE(down.count(), 1);
        QCOMPARE(up.count(), 1);
        QCOMPARE(up.at(0).at(1).value<Qt::MouseButton>(), button);
        // Argument 3 is the x coordinate of the release, not of the press.
        QCOMPARE(up.at(0).at(3).toInt(), 70);
    }

    void springLoadedReturnsToZero() {
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(50, -100, 100);
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        // Switching the spring on moves the knob at once, without waiting for a release. The rest
        // position is 0 and not Min, which is why the range here runs from -100 to 100.
        p.knob->SetSpringLoaded(true);
        QCOMPARE(p.knob->Position(), 0);
        QCOMPARE(change.count(), 1);

        // Released: back to 0.
        move(p.knob, QPoint(110, 60));
        QTest::mousePress(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
        // At 0 degrees the interval of 1.5 gives 240 / 1.5 = 160 steps above -100, so the position
        // is 60 until the release.
        QVERIFY(p.knob->Position() > 0);
        QTest::mouseRelease(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
        QCOMPARE(p.knob->Position(), 0);

        // Focus lost in the middle of a drag: the drag ends and the knob springs back.
        move(p.knob, QPoint(110, 60));
        QTest::mousePress(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
        QVERIFY(p.knob->Dragging());
        // setFocus sends the focus-out event directly, so the drag has already ended on the next
        // line although the button is still down.
        p.other->setFocus();
        QVERIFY(!p.knob->Dragging());
        QCOMPARE(p.knob->Position(), 0);
        // Created only now, so it counts the late release alone: that one still raises OnMouseUp,
        // though the drag is long over.
        QSignalSpy up(p.knob, &TZelkKnob::OnMouseUp);
        QTest::mouseRelease(p.knob, Qt::LeftButton, {}, QPoint(110, 60));
        QCOMPARE(p.knob->Position(), 0);
        QCOMPARE(up.count(), 1);
    }

    void focusLossEndsADrag() {
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(1, 1, 100);
        move(p.knob, QPoint(60, 10));
        QTest::mousePress(p.knob, Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(p.knob->Dragging());
        p.other->setFocus();
        QVERIFY(!p.knob->Dragging());
        move(p.knob, QPoint(110, 60), Qt::LeftButton); // no longer dragging
        // Without a spring the knob keeps the value it had when the focus went. The move to 0
        // degrees would have given 80.
        QCOMPARE(p.knob->Position(), 51);
    }

    void keysStepThePosition_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("changes");
        // 97 + 10 is 107, which the clamp brings back to 100. The page is the initial PageSize of
        // 10.
        QTest::newRow("Page Up near Max ends at Max") << 97 << int(Qt::Key_PageUp) << 100 << 1;
        QTest::newRow("Page Down by PageSize") << 50 << int(Qt::Key_PageDown) << 40 << 1;
        QTest::newRow("Page Down near Min ends at Min") << 5 << int(Qt::Key_PageDown) << 1 << 1;
        QTest::newRow("Home") << 50 << int(Qt::Key_Home) << 1 << 1;
        QTest::newRow("End") << 50 << int(Qt::Key_End) << 100 << 1;
        QTest::newRow("Left") << 50 << int(Qt::Key_Left) << 49 << 1;
        QTest::newRow("Down") << 50 << int(Qt::Key_Down) << 49 << 1;
        QTest::newRow("Up") << 50 << int(Qt::Key_Up) << 51 << 1;
        QTest::newRow("Right") << 50 << int(Qt::Key_Right) << 51 << 1;
        // A step that the clamp undoes still goes through the setter, so a listener hears of it. A
        // key the knob does not know gives no signal at all.
        QTest::newRow("Right at Max still notifies") << 100 << int(Qt::Key_Right) << 100 << 1;
        QTest::newRow("any other key does nothing") << 50 << int(Qt::Key_A) << 50 << 0;
    }
    void keysStepThePosition() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, position);
        QFETCH(int, changes);
        Panel p;
        QVERIFY(p.show());
        p.knob->setFocus();
        p.knob->SetParams(start, 1, 100);
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        QSignalSpy up(p.knob, &TZelkKnob::OnMouseUp);
        QTest::keyClick(p.knob, Qt::Key(key));
        QCOMPARE(p.knob->Position(), position);
        // keyClick sends a press and a release, so a count of 1 also shows that the release does
        // not step again.
        QCOMPARE(change.count(), changes);
        QCOMPARE(up.count(), 0);
    }

    // One notch is one arrow-key step; a wheel that turns in finer steps adds them up.
    void wheelStepsLikeTheArrowKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("changes");
        QTest::newRow("one notch up is Up") << 50 << QList<int>{120} << false << 51 << 1;
        QTest::newRow("one notch down is Down") << 50 << QList<int>{-120} << false << 49 << 1;
        // Each step is a change of its own: 360 is three times 120 and raises OnChange three
        // times, not once with the sum.
        QTest::newRow("three notches in one event, three steps")
            << 50 << QList<int>{360} << false << 53 << 3;
        QTest::newRow("half notches add up to one step")
            << 50 << QList<int>{60, 60} << false << 51 << 1;
        QTest::newRow("less than a notch does nothing")
            << 50 << QList<int>{119} << false << 50 << 0;
        // The part-turns are added with their sign: 90, 0, 90. The sum never reaches 120, while
        // adding up the distances would give 270 and two steps.
        QTest::newRow("back and forth within a notch does nothing")
            << 50 << QList<int>{90, -90, 90} << false << 50 << 0;
        QTest::newRow("up at Max stays at Max and still notifies")
            << 100 << QList<int>{120} << false << 100 << 1;
        QTest::newRow("down at Min stays at Min") << 1 << QList<int>{-240} << false << 1 << 2;
        // With natural scrolling the system reverses the delta and sets the inverted flag. The
        // knob turns the sign back, so -120 counts as one step up.
        QTest::newRow("natural scrolling: the same turn of the wheel")
            << 50 << QList<int>{-120} << true << 51 << 1;
    }
    void wheelStepsLikeTheArrowKeys() {
        QFETCH(int, start);
        QFETCH(QList<int>, deltas);
        QFETCH(bool, inverted);
        QFETCH(int, position);
        QFETCH(int, changes);
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(start, 1, 100);
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        QSignalSpy up(p.knob, &TZelkKnob::OnMouseUp);
        // The knob has to accept each event, even one that makes no full step or meets a limit; an
        // ignored wheel event would go on to the parent and could scroll it.
        for (int d : deltas)
            QVERIFY(wheel(p.knob, d, inverted));
        QCOMPARE(p.knob->Position(), position);
        QCOMPARE(change.count(), changes);
        QCOMPARE(up.count(), 0);
    }

    void wheelOverADisabledKnobDoesNothing() {
        Panel p;
        QVERIFY(p.show());
        p.knob->SetParams(50, 1, 100);
        p.knob->setEnabled(false);
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        wheel(p.knob, 120);
        wheel(p.knob, -360);
        QCOMPARE(p.knob->Position(), 50);
        QCOMPARE(change.count(), 0);
        // Nor does it leave a part-turn behind for later.
        wheel(p.knob, 60);
        p.knob->setEnabled(true);
        // If the 60 sent while disabled had been kept, this one would complete a notch and move
        // the knob to 51.
        wheel(p.knob, 60);
        QCOMPARE(p.knob->Position(), 50);
    }

    void onKeyDownMayChangeTheKey() {
        Panel p;
        QVERIFY(p.show());
        p.knob->setFocus();
        p.knob->SetParams(50, 1, 100);
        int replacement = Qt::Key_End;
        // The key is passed by reference, and the knob reads it back after the signal. This works
        // only with a direct connection, where the slot has run before the emit returns.
        connect(p.knob, &TZelkKnob::OnKeyDown, p.knob,
                [&](TZelkKnob*, int& key, Qt::KeyboardModifiers) { key = replacement; });
        QTest::keyClick(p.knob, Qt::Key_A);
        QCOMPARE(p.knob->Position(), 100);
        // 0 is no key the knob acts on, so a handler can swallow a key this way: Home would
        // otherwise have moved the position to 1.
        replacement = 0;
        QSignalSpy change(p.knob, &TZelkKnob::OnChange);
        QTest::keyClick(p.knob, Qt::Key_Home);
        QCOMPARE(p.knob->Position(), 100);
        QCOMPARE(change.count(), 0);
    }

    // A window shortcut on an arrow key must not take it from the focused knob; Tab still moves
    // the focus on.
    void arrowsReachTheKnobAndTabStillMovesOn() {
        Panel p;
        // Declared after the Panel and therefore destroyed before it. The other way round, the
        // window would try to delete its child on the stack.
        QShortcut shortcut(QKeySequence(Qt::Key_Left), &p.window);
        QSignalSpy activated(&shortcut, &QShortcut::activated);
        QVERIFY(p.show());
        p.knob->setFocus();
        p.knob->SetParams(50, 1, 100);
        // Qt first offers the key to the focused widget as a ShortcutOverride event. Only if the
        // knob accepts that does the key come to it as a key press and not go to the shortcut.
        QTest::keyClick(p.knob, Qt::Key_Left);
        QCOMPARE(p.knob->Position(), 49);
        QCOMPARE(activated.count(), 0);
        // The knob must leave Tab unhandled, or keyboard users could not get past it.
        QTest::keyClick(p.knob, Qt::Key_Tab);
        QVERIFY(p.other->hasFocus());
    }

    void positionLabelFollowsTheKnob() {
        Panel p;
        auto* label = new QLabel(&p.window);
        label->setGeometry(5, 130, 100, 20);
        QVERIFY(p.show());
        p.knob->SetParams(42, 1, 100);
        p.knob->SetCaption("Hz");
        p.knob->SetPositionLabel(label);
        QCOMPARE(label->text(), QString("42 Hz"));

        // Hovering previews the position under the pointer; leaving restores it.
        move(p.knob, QPoint(60, 10));
        // 51 is what a press here would set. The label shows it early, while Position() stays at
        // 42 and no drag has begun.
        QCOMPARE(label->text(), QString("51 Hz"));
        QCOMPARE(p.knob->Position(), 42);
        // Sent by hand, as the test moves no real cursor that could leave the widget.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(p.knob, &leave);
        QCOMPARE(label->text(), QString("42 Hz"));

        p.knob->SetCaption("kHz");
        QCOMPARE(label->text(), QString("42 kHz"));
        // The label follows the knob's enabled and visible state, so a form has to switch only the
        // knob.
        p.knob->setEnabled(false);
        QVERIFY(!label->isEnabled());
        p.knob->setEnabled(true);
        QVERIFY(label->isEnabled());
        p.knob->hide();
        QVERIFY(label->isHidden());
        p.knob->show();
        QVERIFY(!label->isHidden());

        // The window owns the label and may delete it while the knob lives on. The knob therefore
        // has to notice this and report a null label afterwards.
        delete label;
        QVERIFY(!p.knob->PositionLabel());
        p.knob->SetPosition(3); // must not touch the deleted label
        p.knob->SetCaption("Hz");
    }

    void lineColorIgnoresTheCurrentAndTheFaceColour() {
        TZelkKnob k;
        k.SetfaceColor(0x00B7DBFF);
        k.SetLineColor(0x000000FF);
        QCOMPARE(k.LineColor(), TColor(0x000000FF));
        // The inner end is the point to read: a thin line leaves out its last pixel, which is the
        // outer one.
        const QPoint inner = k.IndicatorInnerPosition();
        QCOMPARE(k.canvas().pixel(inner.x(), inner.y()), TColor(0x000000FF));
        k.SetLineColor(0x00B7DBFF); // the face colour: the line would vanish
        QCOMPARE(k.LineColor(), TColor(0x000000FF));
        QCOMPARE(k.canvas().pixel(inner.x(), inner.y()), TColor(0x000000FF));
    }

    void colourSettersRepaint() {
        TZelkKnob k;
        k.SetfaceColor(0x00112233);
        // The centre of the 40 x 40 knob shows the plain face, since the indicator at 240 degrees
        // lies near the lower left rim. No Paint() call is needed after the setter.
        QCOMPARE(k.canvas().pixel(20, 20), TColor(0x00112233));
        k.SetshadowedColor(0x00445566);
        // x = 39 is the outer ring, so the bevel begins one pixel further in; on the left the same
        // holds for x = 0 and x = 1.
        QCOMPARE(k.canvas().pixel(38, 20), TColor(0x00445566)); // lower-right bevel
        k.SetHighlightedColor(0x00778899);
        QCOMPARE(k.canvas().pixel(1, 20), TColor(0x00778899)); // upper-left bevel
    }

    // The 121 x 121 knob's indicator, and what is drawn for it: the line in LineColor and its
    // highlight, one pixel down and right, in the system highlight colour.
    void indicatorOnThePanelsKnob_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("inner");
        QTest::addColumn<QPoint>("outer");
        QTest::newRow("240 degrees, 1..100 at 1")
            << 1 << 100 << 1 << 240 << QPoint(36, 102) << QPoint(33, 108);
        // 300 degrees over 10 steps is 30 per step, and 240 - 5 * 30 is 90.
        QTest::newRow("90 degrees, 0..10 at 5")
            << 0 << 10 << 5 << 90 << QPoint(60, 11) << QPoint(60, 5);
        QTest::newRow("-60 degrees, 1..100 at 100")
            << 1 << 100 << 100 << -60 << QPoint(84, 102) << QPoint(87, 108);
    }
    void indicatorOnThePanelsKnob() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, position);
        QFETCH(int, angle);
        QFETCH(QPoint, inner);
        QFETCH(QPoint, outer);
        Panel p;
        QVERIFY(p.show());
        p.knob->SetLineColor(0x000000FF);
        // Green here and the palette's colour for clBtnHighlight let the pixel count below tell
        // the two apart. A highlight line drawn in HighlightedColor would not be counted.
        p.knob->SetHighlightedColor(0x0000FF00); // the bevel's, not the indicator's
        p.knob->SetParams(position, min, max);
        QCOMPARE(p.knob->Diameter(), 121);
        QCOMPARE(p.knob->Radius(), 60);
        QCOMPARE(p.knob->Angle(), angle);
        QCOMPARE(p.knob->IndicatorInnerPosition(), inner);
        QCOMPARE(p.knob->IndicatorOuterPosition(), outer);
        const platform::Canvas& c = p.knob->canvas();
        QCOMPARE(c.pixel(inner.x(), inner.y()), TColor(0x000000FF));
        // A thin line leaves out its last point: the face shows there.
        QCOMPARE(c.pixel(outer.x(), outer.y()), TColor(0x00B7DBFF));
        // The highlight line, where the indicator does not cover it.
        const TColor light = resolved(*p.knob, platform::clBtnHighlight);
        int lit = 0;
        // At 240 degrees the outer end lies to the left of the inner one, and at 90 degrees above
        // it. Without normalized() the loops would have nothing to visit. The margin is wider at
        // the right and bottom, where the shifted highlight falls.
        const QRect around = QRect(inner, outer).normalized().adjusted(-1, -1, 2, 2);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                lit += c.pixel(x, y) == light;
        // The indicator covers part of the highlight, and how much depends on the angle, so only a
        // minimum is asked for.
        QVERIFY2(lit >= 3, qPrintable(QString::number(lit)));
    }

    // The outer ring, read at its leftmost pixel (upper-left half) and its rightmost pixel
    // (lower-right half).
    void ringColours_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("stateColorEna");
        QTest::addColumn<TColor>("upperLeft");
        QTest::addColumn<TColor>("lowerRight");
        const TColor inactive = 0x000000FF, black = platform::clBlack;
        QTest::newRow("enabled, unfocused") << true << false << true << inactive << black;
        QTest::newRow("enabled, focused: black all round")
            << true << true << true << black << black;
        QTest::newRow("enabled, unfocused, StateColorEna off")
            << true << false << false << black << black;
        // A disabled knob has one colour all round, and StateColorEna chooses it. The split into
        // two halves appears only when the knob is enabled, unfocused and StateColorEna is on.
        QTest::newRow("disabled, StateColorEna on: inactive all round")
            << false << false << true << inactive << inactive;
        QTest::newRow("disabled, StateColorEna off: black all round")
            << false << false << false << black << black;
    }
    void ringColours() {
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        QFETCH(bool, stateColorEna);
        QFETCH(TColor, upperLeft);
        QFETCH(TColor, lowerRight);
        Panel p;
        p.knob->SetInactiveColor(0x000000FF);
        p.knob->SetStateColorEna(stateColorEna);
        QVERIFY(p.show());
        if (focused)
            p.knob->setFocus();
        else
            p.other->setFocus();
        // Disabling comes after the focus is settled, because a disabled widget cannot take the
        // focus.
        p.knob->setEnabled(enabled);
        const platform::Canvas& c = p.knob->canvas();
        QCOMPARE(c.pixel(0, 60), upperLeft);
        QCOMPARE(c.pixel(120, 60), lowerRight);
        // The top pixel belongs to the upper-left half and the bottom pixel to the lower-right
        // half, so both ends of each half are covered.
        QCOMPARE(c.pixel(60, 0), upperLeft);
        QCOMPARE(c.pixel(60, 120), lowerRight);
    }

    // No background shows between the outer ring and the shaded half of the bevel: scanning in
    // from the lower-right edge, the first drawn pixel is followed by drawn pixels only.
    void shadedBevelMeetsTheRing() {
        Panel p;
        QVERIFY(p.show());
        // Without the focus the ring and bevel are drawn in their resting state.
        p.other->setFocus();
        const platform::Canvas& c = p.knob->canvas();
        const TColor background = c.pixel(0, 0);
        // Walks from an edge towards the middle and returns the first background pixel found after
        // the disc has begun, or (-1, -1) if there is none. The first loop skips the corner; the
        // second stops at the centre lines, so only the lower-right quarter is judged.
        const auto scan = [&](QPoint from, QPoint step) {
            QPoint q = from;
            while (c.pixel(q.x(), q.y()) == background)
                q += step;
            for (; q != QPoint(60, 60) && q.x() >= 60 && q.y() >= 60; q += step)
                if (c.pixel(q.x(), q.y()) == background)
                    return q;
            return QPoint(-1, -1);
        };
        // Rows are scanned from the right edge and columns from the bottom edge. A gap that runs
        // almost along one direction is then crossed by the other.
        for (int i = 60; i <= 120; ++i) {
            QCOMPARE(scan(QPoint(120, i), QPoint(-1, 0)), QPoint(-1, -1));
            QCOMPARE(scan(QPoint(i, 120), QPoint(0, -1)), QPoint(-1, -1));
        }
    }

    void stateColorEnaIsStoredWithoutRepaint() {
        TZelkKnob k;
        k.SetInactiveColor(0x000000FF);
        k.setEnabled(false);
        QCOMPARE(k.canvas().pixel(39, 20), TColor(0x000000FF));
        k.SetStateColorEna(false);
        QCOMPARE(k.canvas().pixel(39, 20), TColor(0x000000FF));
        // The stored flag takes effect with the next full paint: the ring of the disabled knob
        // turns from the inactive colour to black.
        k.Paint();
        QCOMPARE(k.canvas().pixel(39, 20), platform::clBlack);
    }

    // Each move erases exactly the line and highlight drawn last: after many moves the canvas
    // matches a full repaint at the final position.
    void movesLeaveNoTrace() {
        Panel p;
        QVERIFY(p.show());
        TZelkKnob& k = *p.knob;
        k.SetParams(1, 1, 100);
        // The list mixes long jumps with neighbours such as 50 and 51, about 3 degrees apart,
        // where erasing the old line can damage pixels of the new one.
        for (int pos : {7, 15, 33, 50, 51, 64, 80, 99, 100, 12, 49})
            k.SetPosition(pos);
        move(&k, QPoint(20, 60));
        QTest::mousePress(&k, Qt::LeftButton, {}, QPoint(20, 60));
        for (QPoint pt : {QPoint(30, 20), QPoint(60, 8), QPoint(100, 25), QPoint(112, 70)})
            move(&k, pt, Qt::LeftButton);
        QTest::mouseRelease(&k, Qt::LeftButton, {}, QPoint(112, 70));
        // A deep copy is needed, as Paint() draws into the same canvas and the comparison would
        // otherwise have nothing older to look at.
        const QImage afterMoves = k.canvas().image().copy();
        k.Paint();
        QCOMPARE(afterMoves, k.canvas().image());
    }

    // A position change asks for a repaint of the old and the new line only.
    void positionChangeRepaintsOnlyTheIndicator() {
        Panel p;
        QVERIFY(p.show());
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        p.knob->SetParams(0, 0, 10); // 240 degrees
        // Delivers the paint events still pending from show and SetParams before the filter goes
        // in, so the log holds only what SetPosition causes.
        QApplication::processEvents();
        PaintLog log;
        p.knob->installEventFilter(&log);
        p.knob->SetPosition(5); // 90 degrees
        // Repaint requests are collected and delivered later by the event loop, which this macro
        // keeps running until the region fills or the time is up.
        QTRY_VERIFY(!log.painted.isEmpty());
        QVERIFY(log.painted.contains(QPoint(36, 102))); // the old line
        QVERIFY(log.painted.contains(QPoint(60, 8)));   // the new one
        QVERIFY(!log.painted.contains(QPoint(60, 60)));
        // A point on the face that neither line touches; a repaint of one rectangle around both
        // lines would include it.
        QVERIFY(!log.painted.contains(QPoint(45, 50)));
        int area = 0;
        for (const QRect& r : log.painted)
            area += r.width() * r.height();
        // The rectangles of a region do not overlap, so their sum is its true area. The limit is a
        // twentieth of the square, 732 pixels.
        QVERIFY2(area < 121 * 121 / 20, qPrintable(QString::number(area)));
    }

    void staysSquare() {
        Panel p(40);
        QVERIFY(p.show());
        QCOMPARE(p.knob->size(), QSize(40, 40));
        // One side grew beyond the old diameter of 40, so the larger side wins. In the second
        // resize neither side exceeds 80 and the smaller one, 50, is taken.
        p.knob->resize(80, 40);
        QCOMPARE(p.knob->size(), QSize(80, 80));
        QCOMPARE(p.knob->Diameter(), 80);
        QCOMPARE(p.knob->Radius(), 40);
        p.knob->resize(80, 50);
        QCOMPARE(p.knob->size(), QSize(50, 50));
        QCOMPARE(p.knob->Diameter(), 50);
        QCOMPARE(p.knob->Radius(), 25);
        QCOMPARE(p.knob->canvas().image().size(), QSize(50, 50));
        QCOMPARE(p.knob->pos(), QPoint(5, 5));
    }

    // Shrinking the knob must not erase the last indicator where it stood in the larger square:
    // at 45 degrees that spot lies in the new corner, outside the disc.
    void shrinkingLeavesTheCornersAlone() {
        Panel p;
        QVERIFY(p.show());
        // 300 steps make one degree each, so 195 gives 240 - 195 = 45. On the 121 square the line
        // runs from (95, 25) to (99, 21). In the 100 square (95, 25) is about 51.7 pixels from the
        // centre, just outside the disc.
        p.knob->SetParams(195, 0, 300); // 45 degrees
        p.knob->resize(100, 100);
        QCOMPARE(p.knob->size(), QSize(100, 100));
        const platform::Canvas& c = p.knob->canvas();
        const TColor background = c.pixel(0, 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (!knobmath::InsideEllipse(QRect(0, 0, 100, 100), QPoint(x, y)))
                    QVERIFY2(c.pixel(x, y) == background,
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // The corners outside the disc take the parent's colour, also when it changes; system
    // colours come from the palette when drawing.
    void coloursFollowThePalette() {
        Panel p;
        QPalette pal = p.window.palette();
        pal.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
        // The knob has no palette of its own here and inherits the window's, so this reaches it as
        // well.
        p.window.setPalette(pal);
        QVERIFY(p.show());
        // The bytes are reversed because red is the lowest byte of a TColor: 10, 20, 30 becomes
        // 0x302010.
        QCOMPARE(p.knob->canvas().pixel(0, 0), TColor(0x00302010));
        pal.setColor(QPalette::Window, QColor(0x40, 0x50, 0x60));
        pal.setColor(QPalette::Light, QColor(0x01, 0x02, 0x03));
        p.window.setPalette(pal);
        // Read without running the event loop or calling Paint(): the canvas has to be redrawn
        // while setPalette() is still at work.
        QCOMPARE(p.knob->canvas().pixel(0, 0), TColor(0x00605040));
        QCOMPARE(p.knob->canvas().pixel(120, 120), TColor(0x00605040));
        // The lit bevel (HighlightedColor is clBtnHighlight) follows the new palette.
        QCOMPARE(p.knob->canvas().pixel(1, 60), TColor(0x00030201));
    }
};

// Creates the QApplication that widgets, focus and painting need before the slots run.
QTEST_MAIN(TestZelkKnob)
#include "tst_zelkknob.moc"
