// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/panel/PanelFixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>

using kestrune::TForm1;
using platform::comport::busy;
using platform::comport::notFound;
using platform::comport::writeFailed;

// Drives a TForm1 through Qt Test as a user would, then checks widgets, form fields and the bytes
// that reach the line against fixed values. The layout, start and port-list tests build a bare
// form; the rest use a PanelFixture, which holds the form, the line, the recorded writes and the
// errors shown. A request writes a zero lead byte at once and the data after a 200 ms pause, so a
// test that wants two separate frames must wait for the first before it acts again. A slot ending
// in _data supplies the rows for its namesake. Every test builds its own form, so no form state
// passes between them.
class TestPanel : public QObject {
    Q_OBJECT

private slots:
    void startLayout_data();
    void startLayout();
    void startState();
    void captionsKeepFullWidthInTahoma();
    void radioGroupsFillColumns();
    void portListFailureStillStarts();
    void portBoxRefreshKeepsTypedText();

    void userActionSendsFrame_data();
    void userActionSendsFrame();
    void nothingSentWithoutAnAction();
    void pauseKeepsWindowResponsive();
    void secondRequestJoinsTheFrame();
    void disconnectOrCloseDuringPauseDropsFrame_data();
    void disconnectOrCloseDuringPauseDropsFrame();

    void openErrorsShownAndSurvived_data();
    void openErrorsShownAndSurvived();
    void hangUpReportedAsLostPort();
    void timedOutByteDropsRestOfFrame();

    void enablingThroughConnectStartStopDisconnect();
    void rangesSetKnobMaxAndScale_data();
    void rangesSetKnobMaxAndScale();
    void rangeChangeKeepsFieldUntilNextKnobStep();
    void frequencyFieldStaysInRange();
};

void TestPanel::startLayout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("btnConnect") << "btnConnect" << QRect(8, 8, 121, 25) << "Connect" << true;
    QTest::newRow("btnDisconnect")
        << "btnDisconnect" << QRect(135, 8, 75, 25) << "Disonnect" << false;
    // The empty caption is a filler: startLayout returns for this widget before it compares texts.
    QTest::newRow("cbPort") << "cbPort" << QRect(224, 9, 128, 24) << "" << true;
    QTest::newRow("seFreq") << "seFreq" << QRect(8, 37, 121, 40) << "1000" << true;
    QTest::newRow("btnSend") << "btnSend" << QRect(135, 39, 75, 39) << "<---SET" << false;
    QTest::newRow("btnStart") << "btnStart" << QRect(216, 39, 65, 38) << "START" << false;
    QTest::newRow("btnStop") << "btnStop" << QRect(288, 39, 65, 38) << "STOP" << false;
    QTest::newRow("rgWave") << "rgWave" << QRect(6, 83, 346, 126) << "WAVE FORM " << false;
    QTest::newRow("ZelkKnob1") << "ZelkKnob1" << QRect(5, 213, 121, 121) << "ZelkKnob1" << false;
    QTest::newRow("rgRange") << "rgRange" << QRect(132, 215, 215, 121) << " Range " << false;
}

void TestPanel::startLayout() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);

    TForm1 form;
    // The lookup goes by object name, so renaming a widget gives null here and ends the row before
    // the pointer is used.
    auto* w = form.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), rect);
    QCOMPARE(w->isEnabled(), enabled);
    // Each kind of widget holds its caption under a different accessor, so the cast that succeeds
    // picks the text to compare and any font check that belongs to that kind.
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        text = b->text();
        QVERIFY(b->font().bold());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        text = g->title();
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        text = s->text();
        QCOMPARE(s->font().pixelSize(), 24);
    } else if (auto* k = qobject_cast<TZelkKnob*>(w)) {
        text = k->Caption();
    } else {
        return; // the port box: its text depends on the system's ports
    }
    QCOMPARE(text, caption);
}

// The captions were sized for Tahoma: in it none is narrowed to fit.
void TestPanel::captionsKeepFullWidthInTahoma() {
    // The test is skipped only if the font database lacks Tahoma and Wine's copy is not on disk
    // either. With just the file present it goes on, and the family check below then requires the
    // form's buttons to really use it.
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")) &&
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("wine/fonts/tahoma.ttf"))
            .isEmpty())
        QSKIP("Tahoma is not installed (Debian's fonts-wine carries it)");
    TForm1 form;
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    // Guards the loop: with no buttons found it would pass without checking anything.
    QCOMPARE(buttons.size(), 5);
    for (const QPushButton* b : buttons) {
        // QFontInfo reports the font actually matched, while QFont would only repeat the family
        // asked for and hide a substitution.
        QCOMPARE(QFontInfo(b->font()).family(), QStringLiteral("Tahoma"));
        // Both values mean that no stretch was applied; a factor such as 80 would mean the caption
        // had been narrowed to fit its button.
        QVERIFY2(b->font().stretch() == QFont::AnyStretch ||
                     b->font().stretch() == QFont::Unstretched,
                 qPrintable(b->text()));
    }
}

void TestPanel::startState() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QString("DDS AVR GEN by Orvane Electronics"));
    QCOMPARE(form.size(), QSize(357, 342));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!form.windowIcon().pixmap(48).isNull());
    QCOMPARE(form.font().pixelSize(), 13);
    // QRect::center() works in whole pixels, so an odd size such as 357 cannot always be centred
    // exactly; one pixel in total is allowed.
    const QPoint offCentre = form.geometry().center() - form.screen()->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 1, qPrintable(QString::number(offCentre.x())));

    QCOMPARE(form.Freq, 1000u);
    QCOMPARE(form.FStart, quint8(0));
    QCOMPARE(form.Scale, 10);
    QCOMPARE(form.rgWave->ItemIndex(), 0);
    // No range is selected at the start, yet Scale is already 10, the same factor that the "1kHz"
    // item sets.
    QCOMPARE(form.rgRange->ItemIndex(), -1);
    QCOMPARE(form.rgWave->Columns(), 3);
    QCOMPARE(form.rgRange->Columns(), 2);
    QVERIFY(form.rgWave->font().bold());
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.seFreq->minimum(), 1);
    QCOMPARE(form.seFreq->maximum(), 300000);

    const TZelkKnob* k = form.ZelkKnob1;
    QCOMPARE(k->Min(), 1);
    QCOMPARE(k->Max(), 100);
    QCOMPARE(k->Position(), 1);
    QCOMPARE(k->faceColor(), platform::TColor(0x00B7DBFF));
    QCOMPARE(k->HighlightedColor(), platform::clBtnHighlight);
    QCOMPARE(k->shadowedColor(), platform::clBtnShadow);
    QCOMPARE(k->InactiveColor(), platform::clBtnShadow);
    QCOMPARE(k->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!k->PositionLabel());
}

void TestPanel::radioGroupsFillColumns() {
    TForm1 form;
    form.show();
    for (const kestrune::RadioGroup* g : {form.rgWave, form.rgRange}) {
        // Rounds up, so a partly filled last column still counts: five items in two columns give
        // (5 + 2 - 1) / 2 = 3 rows.
        const int rows = (g->count() + g->Columns() - 1) / g->Columns();
        // The gap between the first two buttons is the yardstick for every other row, so the first
        // column must hold at least two items.
        const int step = g->button(1)->y() - g->button(0)->y();
        QVERIFY(step > 0);
        for (int i = 0; i < g->count(); ++i) {
            const QRect r = g->button(i)->geometry();
            // Items run down a column before moving to the next. With 3 rows, item 4 belongs to
            // the column that starts at 4 / 3 * 3 = 3 and to row 4 % 3 = 1; integer division does
            // the rounding.
            const QRect first = g->button(i / rows * rows)->geometry();
            const QRect top = g->button(i % rows)->geometry();
            QCOMPARE(r.x(), first.x());                             // same column
            QCOMPARE(r.y(), g->button(0)->y() + (i % rows) * step); // evenly spread
            QCOMPARE(r.y(), top.y());
            QVERIFY(g->rect().contains(r));
            QVERIFY(r.y() >= g->fontMetrics().height()); // below the caption
        }
        // The rows take the group's height: the last ends near its bottom.
        QVERIFY(g->height() - g->button(rows - 1)->geometry().bottom() < step);
        QVERIFY(g->button(rows)->x() > g->button(0)->x());
    }
    QCOMPARE(form.rgWave->button(4)->text(), QString("SQR")); // second column starts at SQR
    QCOMPARE(form.rgRange->button(3)->text(), QString("100kHz"));
}

void TestPanel::portListFailureStillStarts() {
    QStringList errors;
    // The sink collects messages in the list instead of letting them go to the sink that was set
    // before.
    const auto oldSink = platform::setErrorSink([&](QWidget*, const QString& m) { errors << m; });
    // A failing QCOMPARE returns from the function at once, so the old sink is put back by a
    // guard. The guard is declared after the list and before the form: the form goes first, then
    // the sink is restored, and only then does the list that the sink refers to disappear.
    const auto restore = qScopeGuard([&] { platform::setErrorSink(oldSink); });
    FakePorts fake;
    // The failure is set before the form is built because the constructor already reads the port
    // list.
    fake.fail(true);
    TForm1 form(nullptr, fake.source());
    QCOMPARE(errors, QStringList{"Ошибка обращения к системному реестру"});
    // With no list to show, the box is left with its own name as text, and the defaults checked
    // below must still be in place.
    QCOMPARE(form.cbPort->currentText(), QString("cbPort"));
    QCOMPARE(form.Freq, 1000u);
    QCOMPARE(form.seFreq->value(), 1000);
    QCOMPARE(form.FStart, quint8(0));
    QCOMPARE(form.Scale, 10);
}

void TestPanel::portBoxRefreshKeepsTypedText() {
    FakePorts fake;
    fake.setNames({"ttyS0"});
    QStringList errors;
    const auto oldSink = platform::setErrorSink([&](QWidget*, const QString& m) { errors << m; });
    const auto restore = qScopeGuard([&] { platform::setErrorSink(oldSink); });
    TForm1 form(nullptr, fake.source());
    form.show();
    QCOMPARE(form.cbPort->currentText(), QString("ttyS0"));
    // The typed path is in neither port list, so it can survive the refresh only if the box
    // restores the text itself.
    form.cbPort->setEditText("/tmp/ttyTyped");
    fake.setNames({"ttyUSB0", "ttyACM0", "ttyS0"});
    // Opening the popup is what makes the box read the port names again; closing it at once leaves
    // the new list in place.
    form.cbPort->showPopup();
    form.cbPort->hidePopup();
    QCOMPARE(form.cbPort->count(), 3);
    // The source gave ttyUSB0 first, so this shows that the box orders the names and does not keep
    // the order it was given.
    QCOMPARE(form.cbPort->itemText(0), QString("ttyACM0"));
    QCOMPARE(form.cbPort->currentText(), QString("/tmp/ttyTyped"));

    // A list that cannot be read is reported; the box keeps its list and text.
    fake.fail(true);
    form.cbPort->showPopup();
    form.cbPort->hidePopup();
    QCOMPARE(errors, QStringList{"Ошибка обращения к системному реестру"});
    QCOMPARE(form.cbPort->count(), 3);
    QCOMPARE(form.cbPort->currentText(), QString("/tmp/ttyTyped"));
}

namespace {
// The data table stores these as int, and the switch in userActionSendsFrame turns each one into
// clicks or keystrokes.
enum Action { Start, Stop, Set, Wave, KnobLeft, KnobRight, TypedThenSet };
}

// The arguments of frameBytes are the running flag, the waveform's index and the frequency in Hz,
// so frameBytes(0, 9, 1000) is stopped, waveform item 9, 1000 Hz.
void TestPanel::userActionSendsFrame_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("START: running, SIN, 1000 Hz") << int(Start) << frameBytes(1, 0, 1000);
    QTest::newRow("STOP after START: stopped") << int(Stop) << frameBytes(0, 0, 1000);
    QTest::newRow("SET: stopped, SIN, 1000 Hz") << int(Set) << frameBytes(0, 0, 1000);
    QTest::newRow("waveform USER5 chosen") << int(Wave) << frameBytes(0, 9, 1000);
    QTest::newRow("typed 500 then SET") << int(TypedThenSet) << frameBytes(0, 0, 500);
    // The knob's position stays 1 for a right click: 1 x Scale 10 overwrites the field.
    QTest::newRow("right button released on the knob") << int(KnobRight) << frameBytes(0, 0, 10);
    // The position reached depends on where the click lands on the knob, so the empty value is
    // replaced in the test once the position is known.
    QTest::newRow("left button released on the knob") << int(KnobLeft) << QByteArray();
}

void TestPanel::userActionSendsFrame() {
    QFETCH(int, action);
    QFETCH(QByteArray, expected);

    PanelFixture b;
    b.connect();
    TForm1& f = *b.form;
    switch (action) {
    case Start:
        b.click(f.btnStart);
        break;
    case Stop:
        b.click(f.btnStart);
        // The START frame has to be complete before STOP is clicked; during the pause STOP would
        // join that frame and no second one would follow.
        QVERIFY(b.frames().size() == 1);
        b.line.clear();
        // The write count is cleared along with the line, since the checks after the switch expect
        // exactly one write and one frame whichever action ran.
        b.writes.clear();
        b.click(f.btnStop);
        break;
    case Set:
        b.click(f.btnSend);
        break;
    case Wave:
        b.choose(f.rgWave, 9);
        break;
    case TypedThenSet: {
        QLineEdit* edit = b.freqEdit();
        edit->selectAll();
        QTest::keyClicks(edit, "500");
        // The field updates Freq while it is being typed in; SET only sends what is already there.
        QCOMPARE(f.Freq, 500u);
        b.click(f.btnSend);
        break;
    }
    case KnobRight:
        b.click(f.ZelkKnob1, Qt::RightButton, QPoint(60, 20));
        break;
    case KnobLeft:
        b.click(f.ZelkKnob1, Qt::LeftButton, QPoint(60, 20));
        // Scale is still 10 because no range has been chosen, so the frame must carry ten times
        // whatever position the click gave.
        expected = frameBytes(0, 0, quint32(f.ZelkKnob1->Position() * 10));
        QVERIFY(f.seFreq->value() == f.ZelkKnob1->Position() * 10);
        break;
    }
    QVERIFY(PanelFixture::pauseArmed(f));
    QCOMPARE(b.writes.size(), std::size_t(1)); // no data byte before the pause
    const auto frames = b.frames();
    QCOMPARE(frames.size(), std::size_t(1));
    QVERIFY2(frames[0].intact(), generator::describe(frames[0]).c_str());
    QCOMPARE(asBytes(b.values()), expected);
    QVERIFY(pausedAtWrites(b.writes, 1));
    QVERIFY(b.pausedAfterRequest());
    // Once the frame is out the form must no longer count it as pending, or a later request would
    // be taken as part of it.
    QVERIFY(!f.framePending());
    QVERIFY(b.errors.isEmpty());
}

void TestPanel::nothingSentWithoutAnAction() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    QLineEdit* edit = b.freqEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "1234");
    QCOMPARE(f.Freq, 1234u);
    QTest::keyClick(f.ZelkKnob1, Qt::Key_Up);
    QTest::keyClick(f.ZelkKnob1, Qt::Key_PageUp);
    // Up adds 1 and Page Up adds 10: 1 + 1 + 10 = 12, which at Scale 10 replaces the typed 1234
    // with 120.
    QCOMPARE(f.ZelkKnob1->Position(), 12);
    QCOMPARE(f.Freq, 120u);
    b.choose(f.rgRange, 2);
    QCOMPARE(f.Scale, 100);
    // Longer than the 200 ms pause, so a frame started by any of these steps would have shown up
    // by now.
    QTest::qWait(300);
    QVERIFY(b.line.bytes().empty());
    QVERIFY(!f.Timer1->isActive());
}

void TestPanel::pauseKeepsWindowResponsive() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    b.click(f.btnStart);
    // Kept because the wave chosen later in the timer is also an action made through the fixture,
    // while the pause is to be measured from the START click.
    const generator::Clock::time_point startAt = b.requestAt;
    // The lead byte is out at once, the window goes on handling events during the pause.
    QCOMPARE(b.writes.size(), std::size_t(1));
    // Judged on the program's own state, not on the clock: however late this process gets the
    // processor, a 20 ms timer is due before the pause's 200 ms one and so fires first.
    bool timerFired = false;
    bool pendingWhenFired = false;
    bool pendingAfterChange = false;
    std::size_t writesAfterChange = 0;
    // The lambda only records what it sees. A QVERIFY inside it would return from the lambda and
    // not from the test, so the flags are checked afterwards.
    QTimer::singleShot(20, [&] {
        timerFired = true;
        pendingWhenFired = f.framePending();
        // A change made now is what the frame carries.
        b.choose(f.rgWave, 4);
        f.seFreq->SetValue(777);
        pendingAfterChange = f.framePending();
        writesAfterChange = b.writes.size();
    });
    QTRY_VERIFY_WITH_TIMEOUT(timerFired, 10000);
    QVERIFY(pendingWhenFired);
    QVERIFY(pendingAfterChange);
    // Still one write after the changes: choosing a wave during the pause neither sends a byte nor
    // starts another frame.
    QCOMPARE(writesAfterChange, std::size_t(1));

    const auto frames = b.frames();
    QCOMPARE(frames.size(), std::size_t(1));
    // Wave 4 and 777 were set after the lead byte had gone out, which shows that the data is read
    // when the pause ends and not when START is clicked.
    QCOMPARE(asBytes(b.values()), frameBytes(1, 4, 777));
    QVERIFY(pausedAtWrites(b.writes, 1));
    b.requestAt = startAt;
    QVERIFY(b.pausedAfterRequest());
}

void TestPanel::secondRequestJoinsTheFrame() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    b.click(f.btnSend);
    b.click(f.btnSend);
    b.click(f.btnStart);
    const auto frames = b.frames();
    // Leaves time for a second frame's pause to run out, so the count of one below means that the
    // later clicks really were absorbed.
    QTest::qWait(250);
    QCOMPARE(b.line.reports().size(), std::size_t(1));
    QCOMPARE(frames[0].kind, generator::Report::Kind::Frame);
    // The first click was SET while stopped, but START came before the pause ended, so the single
    // frame already says running.
    QCOMPARE(asBytes(b.values()), frameBytes(1, 0, 1000));
    QVERIFY(pausedAtWrites(b.writes, 1));

    // The next request after the frame is a whole new frame.
    b.line.clear();
    b.click(f.btnSend);
    QCOMPARE(b.frames().size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 0, 1000));
    // The writes were not cleared with the line, so both frames are in the record and each needs
    // its own pause.
    QVERIFY(pausedAtWrites(b.writes, 2));
}

void TestPanel::disconnectOrCloseDuringPauseDropsFrame_data() {
    QTest::addColumn<bool>("close");
    QTest::newRow("Disconnect during the pause") << false;
    QTest::newRow("window closed during the pause") << true;
}

void TestPanel::disconnectOrCloseDuringPauseDropsFrame() {
    QFETCH(bool, close);
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    b.click(f.btnStart);
    QCOMPARE(b.writes.size(), std::size_t(1)); // the lead byte is written, the pause begun
    if (close)
        f.close();
    else
        b.click(f.btnDisconnect);
    QVERIFY(!f.framePending());
    // Well past the 200 ms pause: data bytes that had not been dropped would have arrived by now.
    QTest::qWait(350);
    // The lead byte had already been written and cannot be taken back, so that single zero is all
    // the far end may see.
    QCOMPARE(asBytes(b.values()), QByteArray(1, '\0'));
    QVERIFY(b.errors.isEmpty());
    if (!close) {
        QVERIFY(!f.BComPort1.Connected());
        QCOMPARE(enabledMask(f), QString("110000000"));
    }
}

void TestPanel::openErrorsShownAndSurvived_data() {
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("message");
    QTest::newRow("path that does not exist") << false << notFound;
    QTest::newRow("port held by another opener") << true << busy;
}

void TestPanel::openErrorsShownAndSurvived() {
    QFETCH(bool, held);
    QFETCH(QString, message);
    PanelFixture b;
    TForm1& f = *b.form;
    platform::TBComPort other;
    const QString path = QString::fromStdString(b.line.path());
    if (held) {
        // The other opener must take the port before Connect is clicked, so that the panel is the
        // one refused.
        other.SetPort(path);
        other.Open();
    } else {
        f.cbPort->setEditText(path + "-gone");
    }
    b.click(f.btnConnect);
    QCOMPARE(b.errors, QStringList{message});
    QCOMPARE(enabledMask(f), QString("110000000"));
    QVERIFY(!f.BComPort1.Connected());

    // The panel carries on: with the cause gone, Connect works.
    other.Close();
    f.cbPort->setEditText(path);
    b.connect();
    QCOMPARE(enabledMask(f), QString("001110111"));
    // The count is still one, so the second, successful attempt added no message.
    QCOMPARE(b.errors.size(), 1);
}

void TestPanel::hangUpReportedAsLostPort() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    // Far end gone during the pause: reported once as the port's loss, not as failed writes.
    b.click(f.btnStart);
    QCOMPARE(b.writes.size(), std::size_t(1)); // the lead byte is written, the pause begun
    b.line.hangUp();
    QTRY_COMPARE(b.errors,
                 QStringList{platform::comport::lost(QString::fromStdString(b.line.path()))});
    QVERIFY(!f.framePending());
    // Lets the pause run out after the loss, when the rest of the frame would have been written; a
    // second message would mean that the dropped frame was still tried.
    QTest::qWait(250);
    QCOMPARE(b.errors.size(), 1);
    QCOMPARE(enabledMask(f), QString("110000000"));
    // Losing the port does not reset the running flag. START had set it to 1 and it stays so, as
    // it does after Disconnect.
    QCOMPARE(f.FStart, quint8(1));
}

void TestPanel::timedOutByteDropsRestOfFrame() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    b.click(f.btnStart);
    QCOMPARE(b.writes.size(), std::size_t(1)); // the lead byte is written, the pause begun
    // The line stops taking bytes: the first data byte times out.
    b.line.jam(0xAA);
    QTRY_COMPARE_WITH_TIMEOUT(b.errors, QStringList{writeFailed}, 3000);
    QVERIFY(!f.framePending());

    // The far end reads again, and the wait gives any late data byte time to come through before
    // the bytes are examined.
    b.line.setReading(true);
    QTest::qWait(300);
    const auto got = b.values();
    QCOMPARE(got.front(), quint8(0x00));
    // After the lead byte only the 0xAA filler may appear; any other value would be a data byte
    // sent after the timeout.
    for (std::size_t i = 1; i < got.size(); ++i)
        QCOMPARE(got[i], quint8(0xAA));

    // Once the line moves again, the next request is a whole frame.
    b.line.clear();
    b.click(f.btnSend);
    QCOMPARE(b.frames().size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 0, 1000));
}

void TestPanel::enablingThroughConnectStartStopDisconnect() {
    PanelFixture b;
    TForm1& f = *b.form;
    // One character per control. The first two are on only while disconnected. START turns
    // 001110111 into 001101111: the fifth, START, goes off and the sixth, STOP, comes on.
    QCOMPARE(enabledMask(f), QString("110000000"));
    b.connect();
    QCOMPARE(enabledMask(f), QString("001110111"));
    b.click(f.btnStart);
    QCOMPARE(enabledMask(f), QString("001101111"));
    QCOMPARE(b.frames().size(), std::size_t(1));
    b.click(f.btnStop);
    QCOMPARE(enabledMask(f), QString("001110111"));
    // The line is not cleared between clicks, so the expected count grows by one each time.
    // Waiting for each frame also keeps the next click from joining it.
    QCOMPARE(b.frames(2).size(), std::size_t(2));
    b.click(f.btnStart);
    QCOMPARE(b.frames(3).size(), std::size_t(3));
    b.click(f.btnDisconnect);
    QCOMPARE(enabledMask(f), QString("110000000"));
    // Disconnect leaves the running flag alone, which is why the frame sent after reconnecting
    // below still says running although STOP is disabled.
    QCOMPARE(f.FStart, quint8(1));
    QVERIFY(f.seFreq->isEnabled());

    // Reconnected while running: START is on, STOP off, and frames still carry FStart 1.
    b.line.clear();
    b.connect();
    QCOMPARE(enabledMask(f), QString("001110111"));
    QVERIFY(b.line.bytes().empty());
    b.click(f.btnSend);
    QCOMPARE(b.frames().size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 0, 1000));
}

// The knob's minimum is 1, so the lowest value equals the range's Scale and the highest is the
// knob's maximum times Scale.
void TestPanel::rangesSetKnobMaxAndScale_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("knobMax");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");

    QTest::newRow("100Hz") << 0 << 100 << 1 << 100;
    QTest::newRow("1kHz") << 1 << 100 << 10 << 1000;
    QTest::newRow("10kHz") << 2 << 100 << 100 << 10000;
    QTest::newRow("100kHz") << 3 << 100 << 1000 << 100000;
    // The only range with a shorter knob: 30 x 10000 = 300000 is exactly the field's maximum,
    // whereas 100 steps would overshoot it.
    QTest::newRow("300kHz") << 4 << 30 << 10000 << 300000;
}

void TestPanel::rangesSetKnobMaxAndScale() {
    QFETCH(int, item);
    QFETCH(int, knobMax);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    b.choose(f.rgRange, item);
    QCOMPARE(f.rgRange->ItemIndex(), item);
    QCOMPARE(f.ZelkKnob1->Max(), knobMax);
    QTest::keyClick(f.ZelkKnob1, Qt::Key_End);
    QCOMPARE(f.seFreq->value(), highest);
    QCOMPARE(f.Freq, quint32(highest));
    QTest::keyClick(f.ZelkKnob1, Qt::Key_Home);
    QCOMPARE(f.Freq, quint32(lowest));
    // The port is connected, so the empty line shows that neither the range nor the knob keys send
    // anything by themselves.
    QVERIFY(b.line.bytes().empty());
}

void TestPanel::rangeChangeKeepsFieldUntilNextKnobStep() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    // No range chosen yet: the knob works as in "1kHz".
    QTest::keyClick(f.ZelkKnob1, Qt::Key_Up);
    // The first step takes the knob from 1 to 2, and 2 x 10 = 20 replaces the 1000 in the field.
    QCOMPARE(f.Freq, 20u);

    b.choose(f.rgRange, 1);
    f.ZelkKnob1->SetPosition(50);
    QCOMPARE(f.seFreq->value(), 500);
    b.choose(f.rgRange, 2); // "10kHz": recomputed with the old Scale 10
    // The knob stays at 50 and Scale changes only after the field is recomputed, so 50 x 10 = 500
    // remains although Scale is already 100.
    QCOMPARE(f.seFreq->value(), 500);
    QCOMPARE(f.Scale, 100);
    QTest::keyClick(f.ZelkKnob1, Qt::Key_Up);
    // The next step is the first to use the new factor: 51 x 100 = 5100.
    QCOMPARE(f.seFreq->value(), 5100);
    QCOMPARE(f.Freq, 5100u);

    b.choose(f.rgRange, 1);
    f.ZelkKnob1->SetPosition(50);
    b.choose(f.rgRange, 4); // "300kHz": knob clamped to 30, 30 x the old Scale 10
    QCOMPARE(f.ZelkKnob1->Position(), 30);
    QCOMPARE(f.seFreq->value(), 300);
    QCOMPARE(f.Scale, 10000);
    QTest::keyClick(f.ZelkKnob1, Qt::Key_Down);
    // One step down from the clamped position with the new factor: 29 x 10000 = 290000.
    QCOMPARE(f.Freq, 290000u);
    QVERIFY(b.line.bytes().empty());
}

void TestPanel::frequencyFieldStaysInRange() {
    PanelFixture b;
    TForm1& f = *b.form;
    QLineEdit* edit = b.freqEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "400000");
    // Only the limit is checked, not an exact number, and Freq must agree with whatever the field
    // made of the keystrokes.
    QVERIFY(f.seFreq->Value() <= 300000);
    QCOMPARE(f.Freq, quint32(f.seFreq->Value()));
    // Text that is no number reads as 1.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    // Value() reads the emptied text as 1, while Qt's own value() still holds the last valid
    // number; the next step relies on that difference.
    QCOMPARE(f.seFreq->Value(), 1);
    QCOMPARE(f.Freq, 1u);
    // The knob overwrites a half-typed field even when the value is the one it had.
    f.seFreq->SetValue(f.seFreq->value());
    QCOMPARE(f.Freq, quint32(f.seFreq->value()));
    // Shows that SetValue took effect although value() had not changed; if it skipped equal
    // values, Freq would have stayed at 1.
    QVERIFY(f.Freq > 1u);
    // Values set from code are pulled to the nearest limit: 0 becomes 1 and 300001 becomes 300000.
    f.seFreq->SetValue(0);
    QCOMPARE(f.Freq, 1u);
    f.seFreq->SetValue(300001);
    QCOMPARE(f.Freq, 300000u);
}

// Supplies main(), which creates the application object and runs the private slots. The moc output
// has to be included after it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
