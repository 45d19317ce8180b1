// SPDX-License-Identifier: GPL-3.0-or-later
// The Bench window's sweep page over a real pseudo-terminal: the points, the dwell on the
// program's own write times, pause, resume and stop, and the presets.
#include "panel/Bench.h"
#include "panel/SweepPage.h"
#include "tests/panel/PanelFixture.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using kestrune::Bench;
using kestrune::SweepPage;
using kestrune::SweepSettings;
using kestrune::TForm1;
using namespace std::chrono;

namespace {

struct SweepFixture : PanelFixture {
    Bench* bench = new Bench(*form);
    SweepPage* page = nullptr;
    SweepFixture() {
        bench->open();
        page = bench->window()->sweepPage;
    }
    // The writes of lead bytes, in order.
    std::vector<WriteRecord> leads() const {
        std::vector<WriteRecord> l;
        for (std::size_t i = 0; i < writes.size(); i += 7)
            l.push_back(writes[i]);
        return l;
    }
    bool ended(int ms) {
        return waitFor([&] { return page->runner() == nullptr; }, ms);
    }
};

SweepSettings twentyPoints(const QString& dwell) {
    SweepSettings s;
    s.start = 100;
    s.stop = 2000;
    s.points = 20;
    s.dwell = dwell;
    return s;
}

} // namespace

class TestSweepPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void dwellShorterThanAFrameRefused_data();
    void dwellShorterThanAFrameRefused();
    void twentyPointsFromTheWindow();
    void pauseResumeAndStopLeaveWholeFrames();
    void disconnectOrLostLineEndsTheSweep_data();
    void disconnectOrLostLineEndsTheSweep();
    void presetsSurviveARestart();

private:
    QTemporaryDir m_dir;
};

void TestSweepPage::initTestCase() {
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    QCoreApplication::setOrganizationName("Orvane Electronics");
    QCoreApplication::setApplicationName("Kestrune");
}

void TestSweepPage::init() {
    QSettings().clear();
}

void TestSweepPage::dwellShorterThanAFrameRefused_data() {
    QTest::addColumn<QString>("dwell");
    QTest::addColumn<QString>("says");
    const QString shortest = "A point needs at least 204.862 ms: one frame, its 200 ms pause and "
                             "seven bytes at 14400 baud.";
    QTest::newRow("the shortest dwell") << "204.862"
                                        << "";
    QTest::newRow("a microsecond less") << "204.861" << shortest;
    QTest::newRow("the pause alone") << "200ms" << shortest;
    QTest::newRow("in seconds, long enough") << "0.5s"
                                             << "";
    QTest::newRow("in seconds, too short") << "0.2s" << shortest;
    QTest::newRow("not a time") << "fast"
                                << "The dwell is milliseconds (500, 204.9, 500ms) or seconds "
                                   "(0.5s), from 204.862 ms to 24 hours.";
}

void TestSweepPage::dwellShorterThanAFrameRefused() {
    QFETCH(QString, dwell);
    QFETCH(QString, says);
    SweepFixture b;
    b.connect();
    b.page->setSettings(twentyPoints(dwell));
    QCOMPARE(b.page->lbDwell->text(), says);
    QCOMPARE(b.page->btnSweepStart->isEnabled(), says.isEmpty());
    QCOMPARE(b.page->dwell().has_value(), says.isEmpty());
    // A click on the disabled button, or a start asked for anyway, sends nothing.
    b.page->btnSweepStart->click();
    QCOMPARE(b.page->runner() != nullptr, says.isEmpty());
    if (!says.isEmpty())
        QVERIFY(b.writes.empty());
}

// Twenty points, linear from 100 to 2000 Hz, 210 ms apart, with the panel's waveform: each one
// whole frame with the run flag 1; no lead byte earlier than its time after the first, never
// two frames at once; the panel's field and knob end at the last point.
void TestSweepPage::twentyPointsFromTheWindow() {
    SweepFixture b;
    TForm1& f = *b.form;
    b.connect();
    b.choose(f.rgWave, 4);
    QCOMPARE(b.frames(1).size(), std::size_t(1));
    b.writes.clear();
    b.line.clear();
    const auto dwell = milliseconds(210);
    b.page->setSettings(twentyPoints("210"));
    QSignalSpy ended(b.page, &SweepPage::sweepEnded);
    b.page->btnSweepStart->click();
    QVERIFY(b.page->runner());
    // The sweep's own start, which each point's time counts from.
    const auto startedAt = b.page->runner()->startedAt();
    QVERIFY(!b.page->btnSweepStart->isEnabled());
    QVERIFY(!b.page->seStart->isEnabled());
    QVERIFY(b.ended(20 * 210 + 10000));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended[0][0].toString(), QString());

    const auto got = b.frames(20);
    QCOMPARE(got.size(), std::size_t(20));
    QVERIFY(pausedAtWrites(b.writes, 20));
    const std::vector<quint32> points = twentyPoints("210").plan().pass();
    QCOMPARE(points.size(), std::size_t(20));
    QCOMPARE(points.front(), 100u);
    QCOMPARE(points.back(), 2000u);
    QByteArray expected;
    for (quint32 hz : points)
        expected += frameBytes(1, 4, hz);
    QCOMPARE(asBytes(b.values()), expected);
    for (const auto& r : got)
        QVERIFY2(r.intact(), generator::describe(r).c_str());

    const auto leads = b.leads();
    for (std::size_t n = 0; n < leads.size(); ++n) {
        // Never early: point n is due n dwells after the sweep's start, on the program's clock
        // (the first point's lead byte can be late on a busy machine; the next is not held back
        // by that).
        QVERIFY2(leads[n].started >= startedAt + n * dwell, qPrintable(QString::number(n)));
        // And never before the frame ahead of it is whole.
        if (n > 0)
            QVERIFY(leads[n].started >= b.writes[7 * n - 1].done);
    }
    QCOMPARE(f.seFreq->Value(), 2000);
    QCOMPARE(f.ZelkKnob1->Position() * f.Scale, 2000);
    QCOMPARE(f.FStart, quint8(1));
    QCOMPARE(b.page->pbSweep->value(), 20);
    QCOMPARE(b.page->pbSweep->maximum(), 20);
    QCOMPARE(b.page->lbSweepNow->text(), QString("Done: 2000 Hz (point 20)"));
    QVERIFY(b.page->btnSweepStart->isEnabled());
    QCOMPARE(f.frameLog()->rowCount(), 21);
    QVERIFY(b.errors.isEmpty());
}

// Pause and Stop while a frame waits for its pause: the frame is finished, no point follows.
void TestSweepPage::pauseResumeAndStopLeaveWholeFrames() {
    SweepFixture b;
    b.connect();
    SweepSettings s = twentyPoints("250");
    s.points = 8;
    b.page->setSettings(s);
    b.page->btnSweepStart->click();
    QVERIFY(PanelFixture::waitFor([&] { return b.writes.size() == 8; }, 5000));
    QVERIFY(b.form->framePending()); // the second point's lead byte is out
    b.page->btnSweepPause->click();
    QCOMPARE(b.page->btnSweepPause->text(), QString("Resume"));
    QVERIFY(!b.page->btnSweepStart->isEnabled());
    // The frame under way is finished; the runner sends nothing while paused.
    QVERIFY(PanelFixture::waitFor([&] { return !b.form->framePending(); }, 5000));
    QCOMPARE(b.writes.size(), std::size_t(14));
    PanelFixture::waitFor([] { return false; }, 600);
    QCOMPARE(b.writes.size(), std::size_t(14));
    b.page->btnSweepPause->click();
    QCOMPARE(b.page->btnSweepPause->text(), QString("Pause"));
    QVERIFY(PanelFixture::waitFor([&] { return b.writes.size() == 15; }, 5000));
    b.page->btnSweepStop->click();
    QVERIFY(b.ended(1000));
    QVERIFY(PanelFixture::waitFor([&] { return !b.form->framePending(); }, 5000));
    QCOMPARE(b.writes.size(), std::size_t(21));
    QVERIFY(pausedAtWrites(b.writes, 3));
    QCOMPARE(b.frames(3).size(), std::size_t(3));
    QCOMPARE(b.page->lbSweepNow->text().left(8), QString("Stopped:"));
    // Again from the start, after all that.
    b.writes.clear();
    s.points = 2;
    b.page->setSettings(s);
    b.page->btnSweepStart->click();
    QVERIFY(b.ended(5000));
    QVERIFY(PanelFixture::waitFor([&] { return !b.form->framePending(); }, 5000));
    QVERIFY(pausedAtWrites(b.writes, 2));
}

void TestSweepPage::disconnectOrLostLineEndsTheSweep_data() {
    QTest::addColumn<bool>("lost");
    QTest::newRow("Disconnect") << false;
    QTest::newRow("the far end hangs up") << true;
}

void TestSweepPage::disconnectOrLostLineEndsTheSweep() {
    QFETCH(bool, lost);
    SweepFixture b;
    b.connect();
    b.page->setSettings(twentyPoints("220"));
    QSignalSpy ended(b.page, &SweepPage::sweepEnded);
    b.page->btnSweepStart->click();
    QVERIFY(PanelFixture::waitFor([&] { return b.writes.size() >= 14; }, 5000));
    if (lost)
        b.line.hangUp();
    else
        b.click(b.form->btnDisconnect);
    QVERIFY(b.ended(5000));
    QCOMPARE(ended.count(), 1);
    const QString lostText =
        QStringLiteral("Порт %1 отключён").arg(QString::fromStdString(b.line.path()));
    QCOMPARE(ended[0][0].toString(), lost ? lostText : QString("disconnected"));
    // The panel's own message, once; none from the sweep.
    QCOMPARE(b.errors, lost ? QStringList{lostText} : QStringList{});
    QVERIFY(!b.page->btnSweepStart->isEnabled()); // not connected
    QVERIFY(!b.page->btnSweepStop->isEnabled());
    const std::size_t written = b.writes.size();
    PanelFixture::waitFor([] { return false; }, 500);
    QCOMPARE(b.writes.size(), written);
}

void TestSweepPage::presetsSurviveARestart() {
    SweepSettings s;
    s.start = 20;
    s.stop = 20000;
    s.points = 31;
    s.logScale = true;
    s.direction = SweepSettings::Direction::UpAndDown;
    s.dwell = "0.5s";
    s.repeat = 0;
    SweepSettings t;
    t.byStep = true;
    t.step = 250;
    t.direction = SweepSettings::Direction::Down;
    {
        SweepFixture b;
        b.page->setSettings(s);
        b.page->savePreset("audio/log [1]");
        b.page->setSettings(t);
        b.page->savePreset("steps");
        b.page->savePreset("gone");
        b.page->btnDeletePreset->click();
        QCOMPARE(b.page->cbPreset->count(), 2);
    }
    SweepFixture b;
    QCOMPARE(b.page->cbPreset->count(), 2);
    QCOMPARE(b.page->cbPreset->itemText(0), QString("audio/log [1]"));
    QCOMPARE(b.page->cbPreset->itemText(1), QString("steps"));
    b.page->loadPreset("audio/log [1]");
    QCOMPARE(b.page->settings(), s);
    QVERIFY(b.page->cbEndless->isChecked());
    b.page->loadPreset("steps");
    QCOMPARE(b.page->settings(), t);
    QVERIFY(!b.page->cbLog->isEnabled());
    // The plan each direction gives.
    QCOMPARE(t.plan().pass().front(), 10000u);
    QCOMPARE(t.plan().pass().back(), 250u); // not beyond the stop
    SweepSettings u = t;
    u.direction = SweepSettings::Direction::UpAndDown;
    u.step = 4950;
    QCOMPARE(u.plan().pass(), (std::vector<quint32>{100, 5050, 10000, 5050, 100}));
}

QTEST_MAIN(TestSweepPage)
#include "tst_sweeppage.moc"
