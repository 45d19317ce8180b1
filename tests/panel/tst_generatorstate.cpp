// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's state as one value with one owner: what it accepts, when it tells, and the panel
// that follows a change made elsewhere (as a bookmark or a sweep makes it) without sending.
#include "panel/GeneratorState.h"
#include "tests/panel/PanelFixture.h"

#include <QSignalSpy>

using kestrune::GeneratorSetting;
using kestrune::GeneratorState;

Q_DECLARE_METATYPE(GeneratorSetting)

class TestGeneratorState : public QObject {
    Q_OBJECT

private slots:
    void acceptsOnlyWhatAFrameCanCarry_data();
    void acceptsOnlyWhatAFrameCanCarry();
    void tellsOnlyOfARealChange();
    void panelFollowsAChangeFromElsewhere_data();
    void panelFollowsAChangeFromElsewhere();
    void changeDuringThePauseGoesInThatFrame();
};

void TestGeneratorState::acceptsOnlyWhatAFrameCanCarry_data() {
    QTest::addColumn<GeneratorSetting>("setting");
    QTest::addColumn<bool>("accepted");
    using kestrune::kMaxFreq;
    using kestrune::kMinFreq;

    QTest::newRow("lowest frequency, first wave, first range")
        << GeneratorSetting{0, 0, kMinFreq, 0} << true;
    QTest::newRow("highest frequency, last wave, last range, running")
        << GeneratorSetting{1, 9, kMaxFreq, 4} << true;
    QTest::newRow("frequency 0") << GeneratorSetting{0, 0, 0, 1} << false;
    QTest::newRow("frequency one above the top")
        << GeneratorSetting{0, 0, kMaxFreq + 1, 1} << false;
    QTest::newRow("wave -1, as a group with nothing chosen")
        << GeneratorSetting{0, -1, 1000, 1} << false;
    QTest::newRow("wave 10") << GeneratorSetting{0, 10, 1000, 1} << false;
    QTest::newRow("run flag 2") << GeneratorSetting{2, 0, 1000, 1} << false;
    QTest::newRow("range -1") << GeneratorSetting{0, 0, 1000, -1} << false;
    QTest::newRow("range 5") << GeneratorSetting{0, 0, 1000, 5} << false;
}

void TestGeneratorState::acceptsOnlyWhatAFrameCanCarry() {
    QFETCH(GeneratorSetting, setting);
    QFETCH(bool, accepted);
    GeneratorState state;
    const GeneratorSetting before{1, 3, 4321, 2};
    QVERIFY(state.set(before));
    QCOMPARE(state.set(setting), accepted);
    QCOMPARE(state.value() == setting, accepted);
    QCOMPARE(state.value() == before, !accepted);
    // The frame is built from the value held, whatever was refused.
    QCOMPARE(state.frame(),
             kestrune::frameData(state.value().FStart, state.value().wave, state.value().Freq));
}

void TestGeneratorState::tellsOnlyOfARealChange() {
    GeneratorState state;
    QSignalSpy spy(&state, &GeneratorState::changed);
    const GeneratorSetting start = state.value();
    QVERIFY(state.setFrequency(start.Freq)); // the same value: nothing to tell
    QVERIFY(!state.setFrequency(0));         // refused: nothing to tell
    QVERIFY(!state.setWave(kestrune::kWaveCount));
    QCOMPARE(spy.count(), 0);

    QVERIFY(state.setWave(4));
    QVERIFY(state.setRunning(true));
    QVERIFY(state.setRange(3));
    QVERIFY(state.setFrequency(250000));
    QCOMPARE(spy.count(), 4);
    // Each notice carries the value after and before that one change.
    QCOMPARE(spy[0][1].value<GeneratorSetting>(), start);
    QCOMPARE(spy[0][0].value<GeneratorSetting>().wave, 4);
    QCOMPARE(spy[3][1].value<GeneratorSetting>(), (GeneratorSetting{1, 4, start.Freq, 3}));
    QCOMPARE(spy[3][0].value<GeneratorSetting>(), (GeneratorSetting{1, 4, 250000, 3}));
    QCOMPARE(state.value(), (GeneratorSetting{1, 4, 250000, 3}));
}

void TestGeneratorState::panelFollowsAChangeFromElsewhere_data() {
    QTest::addColumn<GeneratorSetting>("setting");
    QTest::addColumn<int>("rangeItem"); // -1: none chosen, as at the start
    QTest::addColumn<int>("knob");
    QTest::addColumn<int>("scale");

    QTest::newRow("frequency only: the knob in the start range, at its top")
        << GeneratorSetting{0, 0, 5000, 1} << -1 << 100 << 10;
    QTest::newRow("frequency between two knob steps: the field keeps the hertz")
        << GeneratorSetting{0, 0, 1234, 2} << 2 << 12 << 100;
    QTest::newRow("wave, range and frequency, running")
        << GeneratorSetting{1, 4, 5000, 2} << 2 << 50 << 100;
    QTest::newRow("the top range, its highest frequency")
        << GeneratorSetting{1, 9, 300000, 4} << 4 << 30 << 10000;
    QTest::newRow("the lowest frequency: the knob stays at its first step")
        << GeneratorSetting{0, 2, 1, 3} << 3 << 1 << 1000;
}

void TestGeneratorState::panelFollowsAChangeFromElsewhere() {
    QFETCH(GeneratorSetting, setting);
    QFETCH(int, rangeItem);
    QFETCH(int, knob);
    QFETCH(int, scale);
    PanelFixture b;
    kestrune::TForm1& f = *b.form;
    b.connect();
    QVERIFY(f.state()->set(setting));

    QCOMPARE(f.seFreq->Value(), int(setting.Freq));
    QCOMPARE(f.Freq, setting.Freq);
    QCOMPARE(f.FStart, setting.FStart);
    QCOMPARE(f.rgWave->ItemIndex(), setting.wave);
    QCOMPARE(f.rgRange->ItemIndex(), rangeItem);
    QCOMPARE(f.Scale, scale);
    QCOMPARE(f.ZelkKnob1->Position(), knob);
    QCOMPARE(f.btnStart->isEnabled(), !setting.running());
    QCOMPARE(f.btnStop->isEnabled(), setting.running());
    // Moving the controls sent nothing, and the state is still what was set: the knob did not
    // round the field to its steps.
    QVERIFY(!f.framePending());
    QCOMPARE(b.frames(0).size(), std::size_t(0));
    QCOMPARE(f.state()->value(), setting);

    // The next frame the panel sends carries it.
    b.click(f.btnSend);
    const auto got = b.frames(1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(setting.FStart, quint8(setting.wave), setting.Freq));
}

// A frame reads the state when its pause is over, whoever changed it meanwhile.
void TestGeneratorState::changeDuringThePauseGoesInThatFrame() {
    PanelFixture b;
    kestrune::TForm1& f = *b.form;
    b.connect();
    b.click(f.btnStart);
    QVERIFY(PanelFixture::pauseArmed(f));
    QVERIFY(f.state()->setFrequency(77777));
    QVERIFY(f.state()->setWave(5));
    const auto got = b.frames(1);
    QCOMPARE(got.size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 5, 77777));
    QVERIFY(pausedAtWrites(b.writes, 1));
}

QTEST_MAIN(TestGeneratorState)
#include "tst_generatorstate.moc"
