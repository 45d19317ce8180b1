#include "Frame.h"

#include <QTest>

using kestrune::FrameData;

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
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

QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"
