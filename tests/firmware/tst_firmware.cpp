// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's firmware in an emulated ATmega8: frames fed on the line in emulated time, every
// DAC sample checked against the table and the tuning word, the sample period counted in cycles.
#include "DdsReference.h"
#include "FirmwareElf.h"
#include "designer/wave/Playback.h"

#include <QTest>
#include <memory>

using namespace fwtest;

namespace {

// A line's bytes in emulated time, written as the rows read: hex bytes, and /N/ for a silence of
// N milliseconds before the next one (bytes otherwise follow each other at once).
struct Chunk {
    double silenceMs;
    std::vector<std::uint8_t> bytes;
};
std::vector<Chunk> parseLine(const QString& text) {
    std::vector<Chunk> chunks{{0, {}}};
    for (const QString& t : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (t.startsWith(QLatin1Char('/')))
            chunks.push_back({t.mid(1, t.size() - 2).toDouble(), {}});
        else
            chunks.back().bytes.push_back(std::uint8_t(t.toUInt(nullptr, 16)));
    }
    return chunks;
}
// Sends them from `at`; returns the cycle the last byte ends.
std::uint64_t sendLine(FirmwareEmulator& e, const QString& text, std::uint64_t at) {
    for (const Chunk& c : parseLine(text))
        at = e.sendAll(c.bytes, at + ms(c.silenceMs));
    return at;
}

// Every interval between samples in [first, last] is kSampleCycles, except where the loop took a
// byte off the line: such a stall is longer, at most 1 ms longer, has a byte's reception in it
// or just before it, and there are no more stalls than bytes. Empty when so.
QString checkIntervals(const std::vector<DacSample>& s, size_t first, size_t last,
                       const std::vector<FirmwareEmulator::LineByte>& bytes) {
    // The receiver has a byte in the middle of its stop bit.
    const std::uint64_t rxDelay = FirmwareEmulator::kByteCycles * 19 / 20;
    size_t stalls = 0;
    for (size_t i = first + 1; i <= last && i < s.size(); ++i) {
        const std::uint64_t d = s[i].cycle - s[i - 1].cycle;
        if (d == kSampleCycles)
            continue;
        const bool byteTaken =
            std::any_of(bytes.begin(), bytes.end(), [&](const FirmwareEmulator::LineByte& b) {
                return b.cycle + rxDelay <= s[i].cycle &&
                       b.cycle + rxDelay + ms(1) >= s[i - 1].cycle;
            });
        if (d < kSampleCycles || d > kSampleCycles + ms(1) || !byteTaken)
            return QStringLiteral("%1 cycles from the sample at cycle %2 to the next%3")
                .arg(d)
                .arg(s[i - 1].cycle)
                .arg(byteTaken ? QString() : QStringLiteral(", no byte taken then"));
        ++stalls;
    }
    if (stalls > bytes.size())
        return QStringLiteral("%1 stalls for %2 bytes").arg(stalls).arg(bytes.size());
    return {};
}

} // namespace

class TestFirmware : public QObject {
    Q_OBJECT

    Tables m_tables;

    std::unique_ptr<FirmwareEmulator> boot() {
        auto e = std::make_unique<FirmwareEmulator>(elfPath().toStdString());
        e->runUntil(ms(1));
        return e;
    }

    // Samples from `e` until `count` of them follow `from`.
    std::vector<DacSample> samplesUntil(FirmwareEmulator& e, std::uint64_t from, size_t count) {
        e.runUntil(playedBy(from, count));
        return e.samples();
    }

private slots:
    void initTestCase() {
        if (const QString why = missingFirmware(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_tables = firmwareTables();
        QVERIFY2(m_tables.error.isEmpty(), qPrintable(m_tables.error));
    }

    void resetHoldsMidline() {
        auto e = boot();
        QCOMPARE(e->dac(), kMidline);
        QVERIFY(!e->samples().empty());
        QCOMPARE(e->ddrB() & 0x3F, 0x3F);
        QCOMPARE(e->ddrD() & 0xC0, 0xC0);
        // With nothing on the line nothing plays.
        e->runUntil(ms(300));
        for (const DacSample& d : e->samples())
            if (d.cycle >= ms(1))
                QCOMPARE(d.value, kMidline);
        QCOMPARE(e->dac(), kMidline);
    }

    void usartSetup() {
        auto e = boot();
        const generator::UsartSetup u = e->usart();
        QVERIFY(u.rxen);
        QCOMPARE(u.dataBits, 8);
        QCOMPARE(u.parity, 0);
        QCOMPARE(u.stopBits, 1);
        const double baud = u.baud(FirmwareEmulator::kClock);
        QVERIFY2(std::abs(baud / FirmwareEmulator::kLineBaud - 1) <= 0.02,
                 qPrintable(
                     QStringLiteral("%1 baud (UBRR %2, U2X %3)").arg(baud).arg(u.ubrr).arg(u.u2x)));
    }

    void playsFrame_data() {
        QTest::addColumn<int>("wave");
        QTest::addColumn<quint32>("freq");
        QTest::addColumn<double>("pauseMs");
        QTest::addColumn<int>("count");
        for (int w = 0; w < kestrune::kWaveCount; ++w)
            QTest::addRow("%s at 1000 Hz", kestrune::kWaveNames[w]) << w << 1000u << 200.0 << 20000;
        QTest::newRow("SIN at 1 Hz, 200000 samples: four steps of the phase")
            << 0 << 1u << 200.0 << 200000;
        QTest::newRow("SAW at 440 Hz") << 2 << 440u << 200.0 << 20000;
        QTest::newRow("TRI at 12345 Hz") << 1 << 12345u << 200.0 << 20000;
        QTest::newRow("SAW at 300000 Hz") << 2 << 300000u << 200.0 << 20000;
        QTest::newRow("USER3 at 300000 Hz") << 7 << 300000u << 200.0 << 20000;
        QTest::newRow("a pause of 102 ms is enough") << 2 << 1000u << 102.0 << 20000;
    }
    void playsFrame() {
        QFETCH(int, wave);
        QFETCH(quint32, freq);
        QFETCH(double, pauseMs);
        QFETCH(int, count);
        auto e = boot();
        const Sent sent = sendFrame(*e, e->cycle(), kestrune::kRunning, wave, freq, pauseMs);
        const auto s = samplesUntil(*e, sent.lastByteEnd, size_t(count));
        const Start start =
            findFrameStart(s, sent.lastByteEnd, m_tables.waves[size_t(wave)], freq, size_t(count));
        QVERIFY2(start.found, qPrintable(start.why));
        const QString gaps = checkIntervals(s, start.index, start.index + size_t(count), {});
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps));
    }

    void stopHoldsMidline_data() {
        QTest::addColumn<bool>("playFirst");
        QTest::addColumn<int>("wave");
        QTest::addColumn<quint32>("freq");
        QTest::newRow("stop after SAW at 1000 Hz") << true << 2 << 1000u;
        QTest::newRow("stop naming another wave and frequency") << true << 9 << 300000u;
        QTest::newRow("stop while stopped") << false << 4 << 440u;
    }
    void stopHoldsMidline() {
        QFETCH(bool, playFirst);
        QFETCH(int, wave);
        QFETCH(quint32, freq);
        auto e = boot();
        std::uint64_t at = e->cycle();
        if (playFirst) {
            const Sent played = sendFrame(*e, at, kestrune::kRunning, 2, 1000);
            const auto s = samplesUntil(*e, played.lastByteEnd, 2000);
            QVERIFY(findFrameStart(s, played.lastByteEnd, m_tables.waves[2], 1000, 2000).found);
            at = e->cycle();
        }
        const Sent stop = sendFrame(*e, at, kestrune::kStopped, wave, freq);
        e->runUntil(stop.lastByteEnd + ms(60));
        QCOMPARE(e->dac(), kMidline);
        const QString held = midlineAfter(e->samples(), stop.lastByteEnd);
        QVERIFY2(held.isEmpty(), qPrintable(held));
    }

    // Each row plays SAW at 12345 Hz, puts its bytes on the line, then a good frame (TRI at
    // 440 Hz): the first must play on, sample for sample, until the good frame. A whole frame
    // that is ignored still ends with its sixth byte, so the good frame after it must play; after
    // bytes that make no whole frame, a 0x00 among them may lead the good frame's own lead byte.
    void ignoredFrames_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("wholeFrame");
        QTest::newRow("run flag 2") << "00 /200/ 02 00 39 30 00 00" << true;
        QTest::newRow("waveform 10") << "00 /200/ 01 0A 39 30 00 00" << true;
        QTest::newRow("waveform 255") << "00 /200/ 01 FF 39 30 00 00" << true;
        QTest::newRow("0 Hz") << "00 /200/ 01 00 00 00 00 00" << true;
        QTest::newRow("300001 Hz") << "00 /200/ 01 00 E1 93 04 00" << true;
        QTest::newRow("2^32 - 1 Hz") << "00 /200/ 01 00 FF FF FF FF" << true;
        QTest::newRow("a pause of 98 ms") << "00 /98/ 01 00 39 30 00 00" << true;
        QTest::newRow("no pause at all") << "00 01 00 39 30 00 00" << true;
        QTest::newRow("a silence of 150 ms after the third byte")
            << "00 /200/ 01 00 39 /150/ 30 00 00" << false;
        QTest::newRow("a lead byte and five bytes, then silence")
            << "00 /200/ 01 00 39 30 00" << false;
        QTest::newRow("six bytes after silence, led by the 00 that ended the last frame")
            << "/200/ 01 00 39 30 00 00" << false;
    }
    void ignoredFrames() {
        QFETCH(QString, line);
        QFETCH(bool, wholeFrame);
        const WaveTable& saw = m_tables.waves[2];
        const std::uint32_t m = tuningWord(12345);
        auto e = boot();
        const Sent first = sendFrame(*e, e->cycle(), kestrune::kRunning, 2, 12345);
        const std::uint64_t lineEnd = sendLine(*e, line, first.lastByteEnd + ms(20));
        const Sent good = sendFrame(*e, lineEnd + ms(300), kestrune::kRunning, 1, 440);
        const auto s = samplesUntil(*e, good.lastByteEnd, 20000);

        const Start start = findFrameStart(s, first.lastByteEnd, saw, 12345, 1000);
        QVERIFY2(start.found, qPrintable(start.why));
        // Up to the good frame's last byte the first frame plays on, every sample where it belongs.
        size_t beforeGood = start.index;
        while (beforeGood + 1 < s.size() &&
               s[beforeGood + 1].cycle < good.lastByteEnd - FirmwareEmulator::kByteCycles)
            ++beforeGood;
        const qsizetype bad = firstMismatch(s, start.index, beforeGood + 1, saw, m);
        if (bad >= 0) {
            const DacSample& x = s[size_t(bad)];
            QFAIL(qPrintable(QStringLiteral("sample %1 at cycle %2 is %3, expected %4")
                                 .arg(size_t(bad) - start.index)
                                 .arg(x.cycle)
                                 .arg(x.value)
                                 .arg(expectedSample(saw, m, size_t(bad) - start.index))));
        }
        const QString gaps = checkIntervals(s, start.index, beforeGood, e->delivered());
        QVERIFY2(gaps.isEmpty(), qPrintable(gaps));

        if (!wholeFrame)
            return;
        const Start after = findFrameStart(s, good.lastByteEnd, m_tables.waves[1], 440, 20000);
        QVERIFY2(after.found, qPrintable(QStringLiteral("the good frame after: ") + after.why));
    }

    // The panel's own nested frame: a second request during the first's pause puts its lead byte
    // on the line at once; both pauses end together and the state goes out twice.
    void nestedFrame_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("running");
        QTest::newRow("running, SAW at 12345 Hz")
            << "00 /60/ 00 /140/ 01 02 39 30 00 00 01 02 39 30 00 00" << true;
        QTest::newRow("stopped, SAW at 12345 Hz")
            << "00 /60/ 00 /140/ 00 02 39 30 00 00 00 02 39 30 00 00" << false;
    }
    void nestedFrame() {
        QFETCH(QString, line);
        QFETCH(bool, running);
        auto e = boot();
        // Something else plays first, so that both outcomes show.
        const Sent first = sendFrame(*e, e->cycle(), kestrune::kRunning, 4, 1000);
        // The frame played is the burst's last six bytes, the second group: it takes effect
        // within 10 ms of the line's last byte.
        const std::uint64_t lineEnd = sendLine(*e, line, first.lastByteEnd + ms(20));
        if (running) {
            const auto s = samplesUntil(*e, lineEnd, 20000);
            const Start start = findFrameStart(s, lineEnd, m_tables.waves[2], 12345, 20000);
            QVERIFY2(start.found, qPrintable(start.why));
            const QString gaps =
                checkIntervals(s, start.index, start.index + 20000, e->delivered());
            QVERIFY2(gaps.isEmpty(), qPrintable(gaps));
        } else {
            e->runUntil(lineEnd + ms(60));
            const QString held = midlineAfter(e->samples(), lineEnd);
            QVERIFY2(held.isEmpty(), qPrintable(held));
            QCOMPARE(e->dac(), kMidline);
        }
    }

    // What Tabulor's "Generator plays" page computes for a table, f, Fs = 16 MHz / 11 and N = 24
    // is what the firmware puts on the DAC. The page's accumulator is added to before its first
    // sample; the loop takes its first sample at phase 0, so the page's sample j is the loop's j+1.
    void designerPredicts_data() {
        QTest::addColumn<int>("wave");
        QTest::addColumn<quint32>("freq");
        QTest::newRow("SIN at 1000 Hz") << 0 << 1000u;
        QTest::newRow("REV SAV at 440 Hz") << 3 << 440u;
        QTest::newRow("SQR at 300000 Hz") << 4 << 300000u;
        QTest::newRow("USER1 at 12345 Hz") << 5 << 12345u;
        QTest::newRow("USER5 at 77777 Hz") << 9 << 77777u;
    }
    void designerPredicts() {
        QFETCH(int, wave);
        QFETCH(quint32, freq);
        const int count = 20000;
        const WaveTable& table = m_tables.waves[size_t(wave)];
        const tabulor::DdsSetup setup{double(freq), kRate, 24};
        QVERIFY(tabulor::checkDds(setup).isEmpty());
        const std::vector<std::uint8_t> predicted = tabulor::dacSamples(table, setup, count);

        auto e = boot();
        const Sent sent = sendFrame(*e, e->cycle(), kestrune::kRunning, wave, freq);
        const auto s = samplesUntil(*e, sent.lastByteEnd, count + 1);
        // The restart: the first sample after the frame that is the table's first entry and
        // from which the loop keeps its period.
        size_t start = 0;
        while (start < s.size() &&
               s[start].cycle < sent.lastByteEnd - FirmwareEmulator::kByteCycles)
            ++start;
        while (start < s.size() && s[start].cycle <= sent.lastByteEnd + ms(10)) {
            size_t j = 0;
            while (j < size_t(count) && start + 1 + j < s.size() &&
                   s[start + 1 + j].value == predicted[j])
                ++j;
            if (j == size_t(count) && s[start].value == table[0])
                break;
            ++start;
        }
        QVERIFY2(start < s.size() && s[start].cycle <= sent.lastByteEnd + ms(10),
                 "no stretch of the DAC's output equals the page's samples");
        QCOMPARE(tabulor::produced(setup).word, std::uint64_t(tuningWord(freq)));
    }
};

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
