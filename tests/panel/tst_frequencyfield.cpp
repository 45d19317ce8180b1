// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency field and the frame agree: whatever text reaches the field, once a control that
// sends is clicked the field shows the frequency that Freq holds and the frame on the line carries.

#include "tests/panel/PanelFixture.h"

#include <QClipboard>
#include <algorithm>

using kestrune::TForm1;

class TestFrequencyField : public QObject {
    Q_OBJECT
private slots:
    void fieldFreqAndFrameAgree_data();
    void fieldFreqAndFrameAgree();
    void fixedUpByEnterAndFocusOut_data() { fieldFreqAndFrameAgree_data(); }
    void fixedUpByEnterAndFocusOut();
};

namespace {

enum Action { Set, Start, Stop, Wave, Knob };
const char* const kActionNames[] = {"<---SET", "START", "STOP", "waveform SQR", "knob"};

// The field's text, Freq and a frame's frequency, as one line for a failure message.
QString state(const QString& text, quint32 freq, const char* action, const QString& field,
              quint32 Freq) {
    return QString("%1 then %2: field \"%3\", Freq %4, frame %5")
        .arg(text, QLatin1String(action), field)
        .arg(Freq)
        .arg(freq);
}

} // namespace

void TestFrequencyField::fieldFreqAndFrameAgree_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pasted");

    QTest::newRow("one above the top") << "300001" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("fraction") << "12.5" << false;
    QTest::newRow("negative") << "-7" << false;
    QTest::newRow("eight nines") << "99999999" << false;
    QTest::newRow("leading zeros") << "00042" << false;
    QTest::newRow("in range") << "250000" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("emptied") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
    QTest::newRow("two lines pasted") << "1200\n3400" << true;
    QTest::newRow("zero pasted") << "0" << true;
}

namespace {

// Clicks into the field, selects all and types (or pastes) the text.
void enter(PanelFixture& b, const QString& text, bool pasted) {
    QLineEdit* edit = b.freqEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(b.form->seFreq->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (pasted) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(edit, QKeySequence::Paste);
    } else if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(edit, text);
    }
}

} // namespace

// One window per action, each with its own line, so that the five frames travel at once. Each
// window is made active while it is used: a click moves the focus out of the field as it does for
// a user.
void TestFrequencyField::fieldFreqAndFrameAgree() {
    QFETCH(QString, text);
    QFETCH(bool, pasted);

    // STOP is enabled by START: that frame goes first, and is out of the way before the text.
    std::unique_ptr<PanelFixture> runs[std::size(kActionNames)];
    for (int a : {Stop, Set, Start, Wave, Knob}) {
        runs[a] = std::make_unique<PanelFixture>();
        runs[a]->connect();
        if (a == Stop)
            runs[a]->click(runs[a]->form->btnStart);
    }

    for (int a : {Set, Start, Wave, Knob, Stop}) {
        PanelFixture& b = *runs[a];
        TForm1& f = *b.form;
        if (a == Stop) {
            QCOMPARE(b.frames().size(), std::size_t(1));
            b.line.clear();
            b.writes.clear();
        }
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        enter(b, text, pasted);
        if (QTest::currentTestFailed())
            return;
        QLineEdit* edit = b.freqEdit();
        switch (Action(a)) {
        case Set:
            b.click(f.btnSend);
            break;
        case Start:
            b.click(f.btnStart);
            break;
        case Stop:
            b.click(f.btnStop);
            break;
        case Wave:
            b.choose(f.rgWave, 4);
            break;
        case Knob:
            b.click(f.ZelkKnob1, Qt::LeftButton, QPoint(60, 20));
            break;
        }
        QVERIFY2(f.framePending(), kActionNames[a]);
        QVERIFY2(edit->text() == QString::number(f.Freq),
                 qPrintable(state(text, 0, kActionNames[a], edit->text(), f.Freq)));
    }

    PanelFixture::waitFor(
        [&] {
            return std::all_of(std::begin(runs), std::end(runs),
                               [](const auto& r) { return !r->line.reports().empty(); });
        },
        3000);
    PanelFixture::waitFor([] { return false; }, 50); // for anything that should not come
    for (int a = Set; a <= Knob; ++a) {
        PanelFixture& b = *runs[a];
        const TForm1& f = *b.form;
        const auto got = b.line.reports();
        QCOMPARE(got.size(), std::size_t(1));
        // Five lines read at once can stamp a lead byte late: the pause is judged on the
        // program's writes, and at the far end from the click.
        QCOMPARE(got[0].kind, generator::Report::Kind::Frame);
        QVERIFY(pausedAtWrites(b.writes, 1));
        QVERIFY(b.pausedAfterRequest());
        const QString field = b.freqEdit()->text();
        QVERIFY2(got[0].freq == f.Freq && field == QString::number(f.Freq),
                 qPrintable(state(text, got[0].freq, kActionNames[a], field, f.Freq)));
        QCOMPARE(f.seFreq->Value(), int(f.Freq));
        QCOMPARE(got[0].start, quint8(a == Start ? 1 : 0));
        QCOMPARE(got[0].wave, quint8(a == Wave ? 4 : 0));
        QVERIFY(b.errors.isEmpty());
    }
}

// Without a frame: Enter, and the focus leaving by Tab, leave the field showing Freq.
void TestFrequencyField::fixedUpByEnterAndFocusOut() {
    QFETCH(QString, text);
    QFETCH(bool, pasted);
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    for (Qt::Key key : {Qt::Key_Enter, Qt::Key_Tab}) {
        enter(b, text, pasted);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(b.freqEdit(), key);
        QCOMPARE(f.seFreq->hasFocus(), key == Qt::Key_Enter);
        QCOMPARE(b.freqEdit()->text(), QString::number(f.Freq));
        QCOMPARE(f.seFreq->Value(), int(f.Freq));
    }
    QVERIFY(b.line.bytes().empty());
}

QTEST_MAIN(TestFrequencyField)
#include "tst_frequencyfield.moc"
