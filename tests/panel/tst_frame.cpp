// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Frame.h"

#include <QTest>

using kestrune::FrameData;

// Pins down the bytes of a frame: a 0x00 lead byte, then six data bytes holding the run flag, the
// waveform number and a 32-bit frequency with its low byte first. The first test checks the data
// bytes from frameData() alone. The other two go through frameOf(), which puts the lead byte in
// front, and tie the tables kWaveNames and kRanges to the bytes sent, so reordering either table
// fails here.
class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void waveNames_data();
    void waveNames();
    void ranges_data();
    void ranges();
};

void TestFrame::bytes_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("wave");
    QTest::addColumn<uint>("freq");
    QTest::addColumn<QByteArray>("expected");

    // 1000 is 0x3E8, sent as E8 03 00 00.
    QTest::newRow("stopped SQR 1000 Hz") << 0 << 4 << 1000u << QByteArray::fromHex("0004E8030000");
    QTest::newRow("running SIN 300000 Hz")
        << 1 << 0 << 300000u << QByteArray::fromHex("0100E0930400");
    QTest::newRow("stopped USER5 1 Hz") << 0 << 9 << 1u << QByteArray::fromHex("000901000000");
    // Four different bytes, so any swap in the order shows up.
    QTest::newRow("all four frequency bytes, high one last")
        << 1 << 2 << 0x12345678u << QByteArray::fromHex("010278563412");
    // 0x1FF is cut to FF, and the lost bit must not spill into the run flag or the frequency
    // beside it.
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

namespace {

// The whole frame as seven bytes, the lead byte included, for comparing with what goes on the
// wire.
QByteArray frameOf(int start, int wave, quint32 freq) {
    const FrameData data = kestrune::frameData(static_cast<quint8>(start), wave, freq);
    return QByteArray(1, char(kestrune::kLeadByte)) +
           QByteArray(reinterpret_cast<const char*>(data.data()), 6);
}

} // namespace

// Each waveform name the panel shows (rgWave's items, the virtual generator's words) stands for
// the number its frame carries: stopped, that waveform, 1000 Hz, as the generator reads it.
void TestFrame::waveNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    const char* const rows[][2] = {
        {"SIN", "00000000e8030000"},   {"TRI", "00000001e8030000"},   {"SAW", "00000002e8030000"},
        {"RSAW", "00000003e8030000"},  {"SQR", "00000004e8030000"},   {"USER1", "00000005e8030000"},
        {"USER2", "00000006e8030000"}, {"USER3", "00000007e8030000"}, {"USER4", "00000008e8030000"},
        {"USER5", "00000009e8030000"},
    };
    // Each row's hex holds eight bytes but a frame has seven, so mid(1) drops the first. SQR
    // leaves 00, 00, 04, e8 03 00 00: lead byte, stopped, waveform 4, 1000 Hz.
    for (const auto& r : rows)
        QTest::newRow(r[0]) << QString(r[0]) << QByteArray::fromHex(r[1]).mid(1);
}

void TestFrame::waveNames() {
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    // A name added to the table without a row above fails on this count.
    QCOMPARE(int(std::size(kestrune::kWaveNames)), 10);
    // The waveform number is the name's index in kWaveNames; -1 marks a name that was not found.
    int wave = -1;
    for (int i = 0; i < int(std::size(kestrune::kWaveNames)); ++i)
        if (name == QLatin1String(kestrune::kWaveNames[i]))
            wave = i;
    QVERIFY2(wave >= 0, qPrintable(name));
    QCOMPARE(frameOf(0, wave, 1000), expected);
}

// Each of rgRange's items, in order, by its caption: one knob step and the knob at its maximum give
// these frequencies on the wire (running, SIN).
void TestFrame::ranges_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("oneStep");
    QTest::addColumn<QByteArray>("atMax");
    // The frequency is the knob position times the range's scale. For 300kHz one step is 10000 Hz
    // (0x2710, sent as 10 27 00 00), and 30 steps reach 300000 Hz (0x493E0, sent as e0 93 04 00).
    QTest::newRow("100Hz: 1 Hz a step, up to 100 Hz")
        << 0 << "100Hz" << QByteArray::fromHex("00010001000000")
        << QByteArray::fromHex("00010064000000");
    QTest::newRow("1kHz: 10 Hz a step, up to 1000 Hz")
        << 1 << "1kHz" << QByteArray::fromHex("0001000a000000")
        << QByteArray::fromHex("000100e8030000");
    QTest::newRow("10kHz: 100 Hz a step, up to 10000 Hz")
        << 2 << "10kHz" << QByteArray::fromHex("00010064000000")
        << QByteArray::fromHex("00010010270000");
    QTest::newRow("100kHz: 1000 Hz a step, up to 100000 Hz")
        << 3 << "100kHz" << QByteArray::fromHex("000100e8030000")
        << QByteArray::fromHex("000100a0860100");
    QTest::newRow("300kHz: 10000 Hz a step, up to 300000 Hz")
        << 4 << "300kHz" << QByteArray::fromHex("00010010270000")
        << QByteArray::fromHex("000100e0930400");
}

void TestFrame::ranges() {
    QFETCH(int, item);
    QFETCH(QString, caption);
    QFETCH(QByteArray, oneStep);
    QFETCH(QByteArray, atMax);
    QCOMPARE(int(std::size(kestrune::kRanges)), 5);
    const kestrune::FreqRange* range = nullptr;
    for (const kestrune::FreqRange& r : kestrune::kRanges)
        if (caption == QLatin1String(r.caption))
            range = &r;
    QVERIFY2(range, qPrintable(caption));
    // The range was found by caption, so its position is checked separately: it must equal the
    // item's number, or choosing an item would apply another range's scale.
    QCOMPARE(range - kestrune::kRanges, item);
    QCOMPARE(frameOf(1, 0, quint32(1 * range->scale)), oneStep);
    QCOMPARE(frameOf(1, 0, quint32(range->knobMax * range->scale)), atMax);
}

// Needs no application object, since the tests only compute bytes.
QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"
