// SPDX-License-Identifier: GPL-3.0-or-later
// The generator firmware's frame reader, compiled for the host: the rules that decide which bytes
// on the line make a frame, byte by byte, with the silences the firmware's timer measures.

#include "firmware/config.h"
#include "firmware/frame.h"
#include "firmware/tuning.h"

#include <QStringList>
#include <QTest>
#include <cmath>

namespace {

// One character on the line, 10 bits at the firmware's real baud rate, in timer ticks.
constexpr double kCharMs = 10.0 * 8 * (LINE_UBRR + 1) * 1000.0 / F_CPU;

uint16_t ticks(double idleMs) {
    // The timer runs from one byte's reception to the next: the idle line plus the next byte.
    const double t = std::floor((idleMs + kCharMs) * (F_CPU / 1000.0) / TICK_PRESCALE);
    return t >= 65535 ? 65535 : uint16_t(t);
}

struct Played {
    QStringList taken;    // "run wave freq" for each frame taken, in order
    bool pending = false; // after the last byte: would the quiet that follows take a frame?
};

// Plays a line script: hex bytes, back to back unless "+MS" (that many ms of idle line) comes
// before one; "!XX" is a byte received with a framing error. The line starts long quiet, and is
// quiet at the end.
Played play(const QString& script) {
    frame_reader r;
    frame_reader_init(&r);
    Played p;
    frame_setting s{};
    auto take = [&] { p.taken << QStringLiteral("%1 %2 %3").arg(s.run).arg(s.wave).arg(s.freq); };
    uint16_t silence = 65535;
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u'+')) {
            silence = ticks(token.mid(1).toDouble());
            continue;
        }
        const bool bad = token.startsWith(u'!');
        bool ok = false;
        const uint byte = token.mid(bad ? 1 : 0).toUInt(&ok, 16);
        Q_ASSERT(ok && byte < 256);
        if (frame_byte(&r, uint8_t(byte), silence, bad, &s))
            take();
        silence = ticks(0);
    }
    p.pending = frame_pending(&r);
    if (frame_quiet(&r, &s))
        take();
    return p;
}

// The six data bytes of a frame, as the panel encodes them.
QString data(int run, int wave, quint32 freq) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(run, 2, 16, QChar(u'0'))
        .arg(wave, 2, 16, QChar(u'0'))
        .arg(freq & 0xFF, 2, 16, QChar(u'0'))
        .arg((freq >> 8) & 0xFF, 2, 16, QChar(u'0'))
        .arg((freq >> 16) & 0xFF, 2, 16, QChar(u'0'))
        .arg(freq >> 24, 2, 16, QChar(u'0'));
}

// The panel's frame: lead byte, 200 ms, data.
QString frame(int run, int wave, quint32 freq) {
    return QStringLiteral("00 +200 ") + data(run, wave, freq);
}

// The panel's nested frame: a second request x ms into the first one's pause writes its lead at
// once, both pauses end together and both requests then write the same six bytes.
QString nested(double x, int run, int wave, quint32 freq) {
    const QString d = data(run, wave, freq);
    return QStringLiteral("00 +%1 00 +%2 %3 %3").arg(x).arg(200 - x - kCharMs).arg(d);
}

} // namespace

class TestFrameReader : public QObject {
    Q_OBJECT
private slots:
    void frames_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<bool>("pending"); // the quiet after the last byte is what takes it

        const QStringList sqr1k{QStringLiteral("1 4 1000")};
        QTest::newRow("the panel's frame") << frame(1, 4, 1000) << sqr1k << true;
        QTest::newRow("stop") << frame(0, 4, 1000) << QStringList{"0 4 1000"} << true;
        QTest::newRow("USER5 at 300000 Hz, the highest")
            << frame(1, 9, 300000) << QStringList{"1 9 300000"} << true;
        QTest::newRow("SIN at 1 Hz, the lowest") << frame(1, 0, 1) << QStringList{"1 0 1"} << true;
        QTest::newRow("two frames, each taken") << frame(1, 4, 1000) + " +300 " + frame(0, 2, 440)
                                                << QStringList{"1 4 1000", "0 2 440"} << true;

        QTest::newRow("run flag 2 ignored") << frame(2, 4, 1000) << QStringList{} << false;
        QTest::newRow("waveform 10 ignored") << frame(1, 10, 1000) << QStringList{} << false;
        QTest::newRow("0 Hz ignored") << frame(1, 4, 0) << QStringList{} << false;
        QTest::newRow("300001 Hz ignored") << frame(1, 4, 300001) << QStringList{} << false;
        QTest::newRow("a frequency above 2^24 ignored")
            << frame(1, 4, 0x01000000 + 1000) << QStringList{} << false;

        QTest::newRow("pause of 100.1 ms taken")
            << "00 +100.1 " + data(1, 4, 1000) << sqr1k << true;
        QTest::newRow("pause of 99.9 ms ignored")
            << "00 +99.9 " + data(1, 4, 1000) << QStringList{} << false;
        QTest::newRow("data with no lead ignored")
            << "+500 " + data(1, 4, 1000) << QStringList{} << false;
        QTest::newRow("a stray byte in the pause breaks it")
            << "00 +100 55 +100 " + data(1, 4, 1000) << QStringList{} << false;
        QTest::newRow("a framing error in the data breaks the frame")
            << "00 +200 01 04 !e8 03 00 00" << QStringList{} << false;
        QTest::newRow("five bytes are no frame, even after a lead")
            << "00 +200 01 04 e8 03 00" << QStringList{} << false;
        QTest::newRow("a silence of 6 ms inside the six bytes breaks the frame")
            << "00 +200 01 04 e8 +10 03 00 00" << QStringList{} << false;
        QTest::newRow("a silence of 4 ms inside the six bytes does not")
            << "00 +200 01 04 e8 +8 03 00 00" << sqr1k << true;

        // The last 0x00 of a whole frame is its frequency's top byte, not a lead.
        QTest::newRow("the 0x00 that ends a frame never leads the next")
            << frame(1, 4, 1000) + " +200 " + data(0, 4, 1000) << sqr1k << false;
        QTest::newRow("... nor does one that ends an ignored frame")
            << frame(1, 10, 1000) + " +200 " + data(0, 4, 1000) << QStringList{} << false;
        QTest::newRow("a broken frame's last 0x00 leads")
            << "00 +200 01 04 00 +200 " + data(1, 4, 1000) << sqr1k << true;
        QTest::newRow("a lead left long ago, then the panel's frame")
            << "00 +5000 " + frame(1, 4, 1000) << sqr1k << true;
        QTest::newRow("leads in a row: the pause runs from the first")
            << "00 +60 00 +60 " + data(1, 4, 1000) << sqr1k << true;
        QTest::newRow("two leads back to back")
            << "00 00 +200 " + data(1, 4, 1000) << sqr1k << true;

        // Wherever the second lead falls, the line ends playing the state both groups carry.
        for (double x : {0.0, 1.0, 50.0, 99.0, 100.0, 101.0, 150.0, 190.0, 196.0, 199.0})
            QTest::addRow("nested, second lead %g ms into the pause", x)
                << nested(x, 1, 7, 12345) << QStringList{"1 7 12345"} << true;
        QTest::addRow("nested stop, second lead 150 ms into the pause")
            << nested(150, 0, 4, 1000) << QStringList{"0 4 1000"} << true;
    }
    void frames() {
        QFETCH(QString, line);
        QFETCH(QStringList, taken);
        QFETCH(bool, pending);
        const Played p = play(line);
        QCOMPARE(p.taken, taken);
        QCOMPARE(p.pending, pending);
    }

    // M = round(f * 2^24 / Fs), Fs = 16 MHz / 11. Expected words from exact fractions
    // (Python: round(Fraction(f * 2**24 * 11, 16_000_000))), and again in long double.
    void tuningWordArithmetic_data() {
        QTest::addColumn<quint32>("freq");
        QTest::addColumn<quint32>("word");
        QTest::newRow("1 Hz: 11.53 rounds up to 12") << 1u << 12u;
        QTest::newRow("1000 Hz: 11534.3") << 1000u << 11534u;
        QTest::newRow("15625 Hz: exactly 180224") << 15625u << 180224u;
        QTest::newRow("15624 Hz: the largest remainder") << 15624u << 180212u;
        QTest::newRow("299999 Hz: 3460289.27") << 299999u << 3460289u;
        QTest::newRow("300000 Hz: 3460300.8") << 300000u << 3460301u;
    }
    void tuningWordArithmetic() {
        QFETCH(quint32, freq);
        QFETCH(quint32, word);
        QCOMPARE(quint32(tuning_word(freq)), word);
        QCOMPARE(quint32(std::llround((long double)freq * (1 << 24) * DDS_CYCLES / F_CPU)), word);
    }
};

QTEST_GUILESS_MAIN(TestFrameReader)
#include "tst_framereader.moc"
