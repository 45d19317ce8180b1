// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Frame.h"

#include <QTest>

using kestrune::FrameData;

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void waveNames();
    void ranges();
};

void TestFrame::bytes_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("wave");
    QTest::addColumn<uint>("freq");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("stopped SQR 1000 Hz") << 0 << 4 << 1000u << QByteArray::fromHex("0004E8030000");
    QTest::newRow("running SIN 300000 Hz")
        << 1 << 0 << 300000u << QByteArray::fromHex("0100E0930400");
    QTest::newRow("stopped USER5 1 Hz") << 0 << 9 << 1u << QByteArray::fromHex("000901000000");
    QTest::newRow("all four frequency bytes, high one last")
        << 1 << 2 << 0x12345678u << QByteArray::fromHex("010278563412");
    QTest::newRow("waveform number keeps its low byte")
        << 0 << 0x1FF << 1u << QByteArray::fromHex("00FF01000000");
}

void TestFrame::bytes() {
    QFETCH(int, start);
    QFETCH(int, wave);
    QFETCH(uint, freq);
    QFETCH(QByteArray, expected);
    const FrameData data = kestrune::frameData(static_cast<quint8>(start), wave, freq);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(data.data()), 6), expected);
    QCOMPARE(kestrune::kLeadByte, quint8(0x00));
}

// The waveform numbers the generator knows, by name: rgWave's items and the virtual generator's
// words come from this table.
void TestFrame::waveNames() {
    const QStringList expected{"SIN",   "TRI",   "SAW",   "RSAW",  "SQR",
                               "USER1", "USER2", "USER3", "USER4", "USER5"};
    QStringList names;
    for (const char* name : kestrune::kWaveNames)
        names << name;
    QCOMPARE(names, expected);
}

// rgRange's items: caption, the knob's maximum and hertz per knob step.
void TestFrame::ranges() {
    const QStringList expected{"100Hz 100 1", "1kHz 100 10", "10kHz 100 100", "100kHz 100 1000",
                               "300kHz 30 10000"};
    QStringList ranges;
    for (const kestrune::FreqRange& r : kestrune::kRanges)
        ranges << QString("%1 %2 %3").arg(r.caption).arg(r.knobMax).arg(r.scale);
    QCOMPARE(ranges, expected);
}

QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"
