// SPDX-License-Identifier: GPL-3.0-or-later
// dds-virtual-generator --firmware as a process: Kestrune's command line sends it frames, and it
// prints what the emulated firmware plays.
#include "FirmwareElf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the generator's output until a line matches, up to `ms`; the lines read so far.
bool waitForLine(QProcess& p, QStringList& lines, const QString& wanted, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        while (p.canReadLine()) {
            lines << QString::fromUtf8(p.readLine()).trimmed();
            if (lines.back().endsWith(wanted))
                return true;
        }
        p.waitForReadyRead(100);
    }
    return false;
}

} // namespace

class TestFirmwareGenerator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (const QString why = fwtest::missingFirmware(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void printsWhatPlays() {
        QProcess gen;
        gen.start(QStringLiteral(GENERATOR_BIN), {QStringLiteral("--firmware"), fwtest::elfPath()});
        QVERIFY(gen.waitForStarted());
        QStringList lines;
        QVERIFY2(waitForLine(gen, lines, QStringLiteral("  stopped"), 10000),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        const QRegularExpression onPath(QStringLiteral(" on (/dev/\\S+)$"));
        QString path;
        for (const QString& l : lines)
            if (const auto m = onPath.match(l); m.hasMatch())
                path = m.captured(1);
        QVERIFY2(!path.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));

        const struct {
            QStringList args;
            QString printed;
        } steps[] = {
            {{"--freq", "1000", "--wave", "SQR", "--start"}, "running, SQR, 999.971 Hz, M = 11534"},
            {{"--freq", "300000", "--wave", "USER5", "--start"},
             "running, USER5, 300000.017 Hz, M = 3460301"},
            {{"--freq", "1", "--wave", "SIN", "--stop"}, "stopped"},
            {{"--freq", "1", "--wave", "SIN", "--start"}, "running, SIN, 1.040 Hz, M = 12"},
        };
        // The firmware reads the line in bursts that end after 9 ms of quiet: on a loaded
        // machine the command line can be held up that long between two of its one-byte writes,
        // and the frame is then lost. The command is sent again then, at most twice; whatever is
        // printed meanwhile must be what was asked.
        for (const auto& s : steps) {
            bool printed = false;
            for (int i = 0; i < 3 && !printed; ++i) {
                const qsizetype before = lines.size();
                QCOMPARE(QProcess::execute(QStringLiteral(KESTRUNE_BIN),
                                           QStringList{"--port", path} + s.args),
                         0);
                printed = waitForLine(gen, lines, QStringLiteral("  ") + s.printed, 10000);
                QVERIFY2(lines.size() == before + (printed ? 1 : 0),
                         qPrintable(lines.join(QLatin1Char('\n'))));
            }
            QVERIFY2(printed, qPrintable(lines.join(QLatin1Char('\n'))));
        }
        gen.terminate();
        QVERIFY(gen.waitForFinished(5000));
        QCOMPARE(gen.exitCode(), 0);
    }

    void refusesFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << QStringLiteral("missing.elf");
        QTest::newRow("a folder") << QStringLiteral(".");
        QTest::newRow("a text file") << QStringLiteral("notes.txt");
        QTest::newRow("a device") << QStringLiteral("/dev/zero");
        QTest::newRow("an escape in the name") << QStringLiteral("\x1b[2J.elf");
    }
    void refusesFiles() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a firmware\n");
        notes.close();
        QProcess gen;
        gen.setWorkingDirectory(dir.path());
        gen.start(QStringLiteral(GENERATOR_BIN), {QStringLiteral("--firmware"), file});
        QVERIFY(gen.waitForFinished(10000));
        QCOMPARE(gen.exitCode(), 1);
        const QString err = QString::fromUtf8(gen.readAllStandardError());
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.startsWith(QStringLiteral("dds-virtual-generator: ")), qPrintable(err));
        QVERIFY2(!err.contains(QLatin1Char('\x1b')), qPrintable(err));
        QVERIFY(gen.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFirmwareGenerator)
#include "tst_firmware_generator.moc"
