// SPDX-License-Identifier: GPL-3.0-or-later
// Work put off until a window's first frame is painted.
#include "platform/FirstPaint.h"

#include <QTest>
#include <QWidget>

class TestFirstPaint : public QObject {
    Q_OBJECT
private slots:
    void runsOnceAfterTheWholeFirstFrame();
    void nothingRunsForAWindowGoneFirst_data();
    void nothingRunsForAWindowGoneFirst();
};

namespace {

// Counts its paint events.
class Painted : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

void TestFirstPaint::runsOnceAfterTheWholeFirstFrame() {
    QWidget window;
    window.resize(200, 100);
    auto* child = new Painted(&window);
    child->setGeometry(10, 10, 50, 50);
    int runs = 0;
    int childPaintsThen = -1;
    platform::afterFirstPaint(&window, [&] {
        ++runs;
        childPaintsThen = child->paints;
    });

    // Not shown: the event loop alone does not run it.
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    // The frame was whole: the window's children had been painted in it.
    QVERIFY(childPaintsThen >= 1);

    // Later frames, and showing the window again, run nothing more.
    window.repaint();
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void TestFirstPaint::nothingRunsForAWindowGoneFirst_data() {
    QTest::addColumn<bool>("painted");
    QTest::newRow("destroyed before it was ever shown") << false;
    QTest::newRow("destroyed between its first frame and the next turn of the loop") << true;
}

void TestFirstPaint::nothingRunsForAWindowGoneFirst() {
    QFETCH(bool, painted);
    bool ran = false;
    {
        QWidget window;
        window.resize(100, 50);
        platform::afterFirstPaint(&window, [&] { ran = true; });
        if (painted) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.repaint(); // painted at once; the work waits for the loop
        }
    }
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

QTEST_MAIN(TestFirstPaint)
#include "tst_firstpaint.moc"
