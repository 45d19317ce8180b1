// SPDX-License-Identifier: GPL-3.0-or-later
// Kestrune's own serial code into the emulated firmware through a pseudo-terminal: the command
// line and the window's actions, and what the firmware then plays.
#include "DdsReference.h"
#include "FirmwareElf.h"
#include "generator/EmulatedLine.h"
#include "tests/panel/PanelFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <memory>

using namespace fwtest;
using generator::EmulatedLine;

namespace {

// The firmware reads the line in bursts that end after 9 ms of quiet (reception to reception),
// so a frame whose data bytes reached the line further apart is not one. A loaded machine can
// hold the panel, or the line's reader, up that long between two one-byte writes; such a frame
// is sent again (SET, or the command again), as a user would, and only such a frame.
constexpr double kBurstGapMs = 8.0;
constexpr int kTries = 3;

// The reader stamps a byte when it takes it off the line, up to one turn of the emulation late
// and later on a loaded machine: the pause in emulated time may come out shorter than the
// panel's, but never short enough for the firmware to miss it.
constexpr double kPauseSlackMs = 60;

} // namespace

class TestFirmwareEndToEnd : public QObject {
    Q_OBJECT

    Tables m_tables;
    std::unique_ptr<EmulatedLine> m_line;

    size_t delivered() { return m_line->deliveredCount(); }
    void forgetSamples() {
        m_line->inspect([](FirmwareEmulator& e) { e.takeSamples(); });
    }

    // Waits (the event loop running, so the panel's pause timer keeps time) for a frame's seven
    // bytes to have gone in after `before` had, then for the emulation to play `count` samples
    // past its end; checks its bytes and its pause, and that the firmware plays the frame. False
    // (and nothing checked beyond the bytes) when the data bytes went in with a gap in them.
    bool expectPlays(size_t before, std::uint8_t run, int wave, std::uint32_t freq) {
        bool whole = false;
        expectPlaysImpl(before, run, wave, freq, whole);
        return whole;
    }
    void expectPlaysImpl(size_t before, std::uint8_t run, int wave, std::uint32_t freq,
                         bool& whole) {
        const int count = 20000;
        QVERIFY2(
            PanelFixture::waitFor([&] { return delivered() >= before + 7; }, 120000),
            qPrintable(QStringLiteral("%1 bytes went in, 7 expected").arg(delivered() - before)));
        const auto bytes = m_line->inspect([&](const FirmwareEmulator& e) {
            return std::vector<FirmwareEmulator::LineByte>(
                e.delivered().begin() + qsizetype(before), e.delivered().end());
        });
        QCOMPARE(bytes.size(), size_t(7));
        const kestrune::FrameData d = kestrune::frameData(run, wave, freq);
        QCOMPARE(bytes[0].byte, kestrune::kLeadByte);
        for (size_t i = 0; i < 6; ++i)
            QCOMPARE(bytes[i + 1].byte, d[i]);
        const double pauseMs =
            double(bytes[1].cycle - bytes[0].cycle - FirmwareEmulator::kByteCycles) / ms(1);
        QVERIFY2(pauseMs >= kestrune::kFramePauseMs - kPauseSlackMs,
                 qPrintable(QStringLiteral("the pause was %1 ms in emulated time").arg(pauseMs)));
        QString timing;
        for (size_t i = 1; i < bytes.size(); ++i)
            timing +=
                QStringLiteral(" %1").arg(double(bytes[i].cycle - bytes[i - 1].cycle) / ms(1));
        for (size_t i = 2; i < bytes.size(); ++i)
            if (bytes[i].cycle - bytes[i - 1].cycle >= ms(kBurstGapMs)) {
                qWarning("the frame's data bytes went in with a gap: steps of (ms)%s",
                         qPrintable(timing));
                return;
            }
        whole = true;

        const std::uint64_t lastEnd = bytes[6].cycle + FirmwareEmulator::kByteCycles;
        const std::uint64_t until = playedBy(lastEnd, size_t(count));
        QVERIFY2(PanelFixture::waitFor([&] { return m_line->cycle() >= until; }, 120000),
                 qPrintable(QString::fromStdString(m_line->failure())));
        const auto s = m_line->inspect([](FirmwareEmulator& e) { return e.takeSamples(); });
        if (run == kestrune::kStopped) {
            const QString held = midlineAfter(s, lastEnd);
            QVERIFY2(held.isEmpty(), qPrintable(held));
            return;
        }
        const Start start =
            findFrameStart(s, lastEnd, m_tables.waves[size_t(wave)], freq, size_t(count));
        QVERIFY2(start.found,
                 qPrintable(start.why + QStringLiteral("; the bytes went in at steps of (ms)") +
                            timing));
    }

private slots:
    void initTestCase() {
        if (const QString why = missingFirmware(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_tables = firmwareTables();
        QVERIFY2(m_tables.error.isEmpty(), qPrintable(m_tables.error));
    }
    // The line's emulation must keep up with the wall clock, or every byte waits for it to catch
    // up and the test takes many times its length: a sanitizer build on a busy machine does not.
    void init() {
        m_line = std::make_unique<EmulatedLine>(elfPath().toStdString());
        QTest::qWait(100);
        // A third of a second tells a quarter of real time well enough, on the wall clock's
        // own count of how long that third took.
        QElapsedTimer clock;
        const std::uint64_t from = m_line->cycle();
        clock.start();
        QTest::qWait(300);
        const std::uint64_t cycles = m_line->cycle() - from;
        const double speed = double(cycles) / ms(double(clock.nsecsElapsed()) / 1e6);
        if (speed < 0.25)
            QSKIP(qPrintable(QStringLiteral("the emulation runs at %1 of real time here; this test "
                                            "needs it to keep up with the panel")
                                 .arg(speed, 0, 'f', 2)));
    }
    void cleanup() { m_line.reset(); }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("run");
        QTest::addColumn<int>("wave");
        QTest::addColumn<quint32>("freq");
        QTest::newRow("--freq 1000 --wave SQR --start")
            << QStringList{"--freq", "1000", "--wave", "SQR", "--start"} << 1 << 4 << 1000u;
        QTest::newRow("--freq 300000 --wave user3 --start")
            << QStringList{"--freq", "300000", "--wave", "user3", "--start"} << 1 << 7 << 300000u;
        QTest::newRow("--freq 440 --wave SAW --stop")
            << QStringList{"--freq", "440", "--wave", "SAW", "--stop"} << 0 << 2 << 440u;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, run);
        QFETCH(int, wave);
        QFETCH(quint32, freq);
        // Something else plays first, so that a stop shows.
        for (const QStringList& a :
             {QStringList{"--freq", "5000", "--wave", "TRI", "--start"}, args}) {
            bool played = false;
            for (int i = 0; i < kTries && !played; ++i) {
                const size_t before = delivered();
                forgetSamples();
                QProcess kestrune;
                kestrune.start(QStringLiteral(KESTRUNE_BIN),
                               QStringList{"--port", QString::fromStdString(m_line->path())} + a);
                QVERIFY(kestrune.waitForFinished(20000));
                QCOMPARE(kestrune.exitCode(), 0);
                played = a == args ? expectPlays(before, std::uint8_t(run), wave, freq)
                                   : expectPlays(before, 1, 1, 5000);
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY(played);
        }
    }

    // The window as a user drives it: Connect, START, a waveform, a knob release, STOP, and
    // START again; after each the firmware plays the panel's state.
    void windowActions() {
        PanelFixture fx;
        fx.form->cbPort->setEditText(QString::fromStdString(m_line->path()));
        fx.connect();
        const auto step = [&](auto action) {
            for (int i = 0; i < kTries; ++i) {
                const size_t before = delivered();
                forgetSamples();
                if (i == 0)
                    action();
                else
                    fx.click(fx.form->btnSend);
                const bool played = expectPlays(before, fx.form->FStart,
                                                fx.form->rgWave->ItemIndex(), fx.form->Freq);
                if (QTest::currentTestFailed())
                    return false;
                if (played)
                    return true;
            }
            return false;
        };
        QVERIFY(step([&] { fx.click(fx.form->btnStart); }));
        QCOMPARE(fx.form->FStart, kestrune::kRunning);
        QVERIFY(step([&] { fx.choose(fx.form->rgWave, 4); }));
        QCOMPARE(fx.form->rgWave->ItemIndex(), 4);
        const quint32 freqBefore = fx.form->Freq;
        QVERIFY(step([&] { fx.click(fx.form->ZelkKnob1, Qt::LeftButton, QPoint(60, 20)); }));
        QVERIFY(fx.form->Freq != freqBefore);
        QVERIFY(step([&] { fx.click(fx.form->btnStop); }));
        QCOMPARE(fx.form->FStart, kestrune::kStopped);
        QVERIFY(step([&] { fx.click(fx.form->btnStart); }));
        QVERIFY(fx.errors.isEmpty());
    }
};

QTEST_MAIN(TestFirmwareEndToEnd)
#include "tst_firmware_e2e.moc"
