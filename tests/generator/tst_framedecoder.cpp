// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/FrameDecoder.h"

#include <QTest>

using namespace std::chrono_literals;

// Streams are written as hex bytes with "+N" for N ms of silence before the next byte, "END" for
// the end of the stream, and "00/W" for a byte the reader took up to W ms after it may have come;
// the expected reports are the generator's lines.
class TestFrameDecoder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the function named with _data first and then calls the plain one once for each
    // row, so the two names must stay paired.
    void decodes_data();
    void decodes();
    void quietLineEndsAStaleFrame();
    void fieldsInvertTheEncoder_data();
    void fieldsInvertTheEncoder();
};

namespace {

// Time here is only a number handed to the decoder, so a row with a 1600 ms pause runs at once.
// Bytes with no "+N" between them arrive at the same instant. A row that breaks off inside a frame
// without "END" yields no line for it, because only finish() is asked about the remainder.
QStringList run(const QString& stream) {
    generator::FrameDecoder decoder;
    generator::Clock::time_point t{};
    QStringList lines;
    for (const QString& token : stream.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('+'))) {
            t += std::chrono::milliseconds(token.mid(1).toInt());
        } else if (token == QLatin1String("END")) {
            if (auto r = decoder.finish())
                lines << QString::fromStdString(generator::describe(*r));
        } else {
            bool ok = false;
            const auto byte = static_cast<std::uint8_t>(token.section('/', 0, 0).toUInt(&ok, 16));
            Q_ASSERT(ok);
            // A token without a slash has an empty second section, which toInt() turns into 0, so
            // a plain byte counts as read the moment it came.
            const auto wait = std::chrono::milliseconds(token.section('/', 1, 1).toInt());
            // One byte can yield more than one report, hence the loop. The last argument is the
            // earliest time the byte may have come: "00/20" at t gives t - 20 ms.
            for (const generator::Report& r : decoder.feed(byte, t, t - wait))
                lines << QString::fromStdString(generator::describe(r));
        }
    }
    return lines;
}

} // namespace

void TestFrameDecoder::decodes_data() {
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("stopped SQR 1000 Hz")
        << "00 +200 00 04 E8 03 00 00" << QStringList{"stopped, SQR, 1000 Hz"};
    QTest::newRow("running SIN 300000 Hz")
        << "00 +250 01 00 E0 93 04 00" << QStringList{"running, SIN, 300000 Hz"};
    QTest::newRow("stopped USER5 1 Hz")
        << "00 +200 00 09 01 00 00 00" << QStringList{"stopped, USER5, 1 Hz"};
    // Low byte first: 0x04 + 0x03 * 256 + 0x02 * 65536 = 4 + 768 + 131072 = 131844.
    QTest::newRow("every byte of the frequency counts")
        << "00 +200 01 03 04 03 02 00" << QStringList{"running, RSAW, 131844 Hz"};
    // The 5 ms lie between the frames and are not judged as a pause; the second frame's pause is
    // the 201 ms after its own lead byte.
    QTest::newRow("two frames in a row")
        << "00 +200 01 01 0A 00 00 00 +5 00 +201 00 05 64 00 00 00"
        << QStringList{"running, TRI, 10 Hz", "stopped, USER1, 100 Hz"};
    QTest::newRow("long pause is fine")
        << "00 +1400 00 02 E8 03 00 00" << QStringList{"stopped, SAW, 1000 Hz"};

    // Together with the next row this pins the tolerance: 194 ms fails and 196 ms passes, although
    // the message still names 200 ms.
    QTest::newRow("pause 194 ms is short")
        << "00 +194 00 04 E8 03 00 00"
        << QStringList{"MALFORMED (pause 194.0 ms, needs at least 200 ms): stopped, SQR, 1000 Hz"};
    QTest::newRow("pause 196 ms is within the arrival jitter")
        << "00 +196 00 04 E8 03 00 00" << QStringList{"stopped, SQR, 1000 Hz"};
    QTest::newRow("pause 180 ms, lead byte read up to 20 ms late: may have been 200")
        << "00/20 +180 00 04 E8 03 00 00" << QStringList{"stopped, SQR, 1000 Hz"};
    // 180 + 10 = 190 ms, still below what the tolerance lets through, so the wait is mentioned but
    // does not save the frame.
    QTest::newRow("pause 180 ms, lead byte read up to 10 ms late: short")
        << "00/10 +180 00 04 E8 03 00 00"
        << QStringList{"MALFORMED (pause 180.0 ms (lead byte read up to 10.0 ms late), needs at "
                       "least 200 ms): stopped, SQR, 1000 Hz"};
    QTest::newRow("a data byte's wait does not count")
        << "00 +180 00/30 04 E8 03 00 00"
        << QStringList{"MALFORMED (pause 180.0 ms, needs at least 200 ms): stopped, SQR, 1000 Hz"};
    // 150 + 45 = 195 ms is just enough, and 150 ms is also the shortest measured pause that any
    // wait can make up for.
    QTest::newRow("pause 150 ms with the longest wait allowed passes")
        << "00/45 +150 00 04 E8 03 00 00" << QStringList{"stopped, SQR, 1000 Hz"};
    // The sum would be 249 ms, so this row fails only if the floor on the measured pause is
    // checked apart from the wait.
    QTest::newRow("pause 149 ms is plainly short, whatever the wait")
        << "00/100 +149 00 04 E8 03 00 00"
        << QStringList{"MALFORMED (pause 149.0 ms (lead byte read up to 100.0 ms late), needs at "
                       "least 200 ms): stopped, SQR, 1000 Hz"};
    QTest::newRow("data 1 ms after the lead byte")
        << "00 +1 00 04 E8 03 00 00"
        << QStringList{"MALFORMED (pause 1.0 ms, needs at least 200 ms): stopped, SQR, 1000 Hz"};
    // The stray byte is reported by itself and dropped, so the 0x00 after it still counts as a
    // lead byte.
    QTest::newRow("non-zero lead byte skipped, frame after it decoded")
        << "55 00 +200 00 04 E8 03 00 00"
        << QStringList{"MALFORMED: byte 0x55 where the lead byte 0x00 belongs",
                       "stopped, SQR, 1000 Hz"};
    // The first number past the wave table (10 while USER5 is the last).
    const int past = kestrune::kWaveCount;
    // With ten waveforms the byte is written "0a" and the message reads "waveform 10 beyond 9".
    // Taking both from the count keeps the row right when a waveform is added.
    QTest::newRow("waveform past the last is beyond it")
        << QString("00 +200 00 %1 E8 03 00 00").arg(past, 2, 16, QLatin1Char('0'))
        << QStringList{QString("MALFORMED (waveform %1 beyond %2): stopped, waveform %1, 1000 Hz")
                           .arg(past)
                           .arg(past - 1)};
    QTest::newRow("frequency 0 Hz")
        << "00 +200 01 00 00 00 00 00"
        << QStringList{"MALFORMED (frequency 0 Hz outside 1..300000): running, SIN, 0 Hz"};
    QTest::newRow("frequency 300001 Hz")
        << "00 +200 01 00 E1 93 04 00"
        << QStringList{"MALFORMED (frequency 300001 Hz outside 1..300000): running, SIN, "
                       "300001 Hz"};
    QTest::newRow("run flag 2")
        << "00 +200 02 00 E8 03 00 00"
        << QStringList{"MALFORMED (run flag 0x02 is neither 0 nor 1): running, SIN, 1000 Hz"};
    // The 0x00 after the 150 ms gap must open a new frame, not become the fourth data byte of the
    // old one.
    QTest::newRow("gap inside the data ends the frame; next lead decoded")
        << "00 +200 01 04 E8 +150 00 +200 00 04 E8 03 00 00"
        << QStringList{"MALFORMED: incomplete frame: 3 of 6 data bytes", "stopped, SQR, 1000 Hz"};
    // Past the time limit the second 0x00 is a fresh lead; taken as data it would shift every
    // field of the frame by one byte.
    QTest::newRow("lead byte left alone too long")
        << "00 +1600 00 +200 00 04 E8 03 00 00"
        << QStringList{"MALFORMED: incomplete frame: 0 of 6 data bytes", "stopped, SQR, 1000 Hz"};
    QTest::newRow("stream ends inside a frame")
        << "00 +200 01 04 E8 END" << QStringList{"MALFORMED: incomplete frame: 3 of 6 data bytes"};
    QTest::newRow("stream ends between frames")
        << "00 +200 01 04 E8 03 00 00 END" << QStringList{"running, SQR, 1000 Hz"};
}

void TestFrameDecoder::decodes() {
    QFETCH(QString, stream);
    QFETCH(QStringList, lines);
    QCOMPARE(run(stream), lines);
}

void TestFrameDecoder::quietLineEndsAStaleFrame() {
    generator::FrameDecoder decoder;
    const generator::Clock::time_point t0{};
    decoder.feed(0x00, t0);
    // The limit itself still belongs to the frame: 1500 ms of quiet leaves it open, 1501 ms ends
    // it.
    QVERIFY(!decoder.idle(t0 + 1500ms));
    const auto stale = decoder.idle(t0 + 1501ms);
    QVERIFY(stale);
    QCOMPARE(stale->kind, generator::Report::Kind::Incomplete);
    QVERIFY(!decoder.inFrame());

    decoder.feed(0x00, t0 + 2s);
    decoder.feed(0x01, t0 + 2s + 200ms);
    // Once data has begun the quiet is measured from the last data byte, at 2200 ms, and the limit
    // is far shorter: 100 ms passes, 101 ms cuts the frame.
    QVERIFY(!decoder.idle(t0 + 2s + 300ms));
    const auto cut = decoder.idle(t0 + 2s + 301ms);
    QVERIFY(cut);
    // The report's data holds what came after the lead byte, without the lead itself.
    QCOMPARE(cut->data, std::vector<std::uint8_t>{0x01});
}

void TestFrameDecoder::fieldsInvertTheEncoder_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("wave");
    QTest::addColumn<uint>("freq");
    QTest::newRow("stopped SIN 1 Hz") << 0 << 0 << 1u;
    QTest::newRow("running USER5 300000 Hz") << 1 << 9 << 300000u;
    // Far above the highest valid frequency, which frameFields() must not mind. Four different
    // bytes show up any swap, and the set top bit any sign extension.
    QTest::newRow("every frequency byte set") << 1 << 3 << 0xA1B2C3D4u;
}

void TestFrameDecoder::fieldsInvertTheEncoder() {
    QFETCH(int, start);
    QFETCH(int, wave);
    QFETCH(uint, freq);
    const generator::FrameFields f =
        generator::frameFields(kestrune::frameData(std::uint8_t(start), wave, freq));
    QCOMPARE(int(f.start), start);
    QCOMPARE(int(f.wave), wave);
    QCOMPARE(uint(f.freq), freq);
}

QTEST_APPLESS_MAIN(TestFrameDecoder)
#include "tst_framedecoder.moc"
