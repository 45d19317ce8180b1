// SPDX-License-Identifier: GPL-3.0-or-later
// kestrune --sweep as a process with no display, against a pseudo-terminal whose far end the
// virtual generator reads: the frames, the dwell on the program's own write times (its log), the
// log file, a signal in the middle, and what it refuses.
#include "generator/VirtualLine.h"
#include "panel/Frame.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

QProcessEnvironment noDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// A busy machine can hold the program up between two bytes: the far end waits long for them.
constexpr generator::FrameDecoder::Patience kLoadProof{std::chrono::seconds(1),
                                                       std::chrono::seconds(20)};

QStringList csvLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString hexOf(const generator::Report& r) {
    QByteArray b(1, '\0');
    for (auto x : kestrune::frameData(r.start, r.wave, r.freq))
        b += char(x);
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

} // namespace

class TestKestruneSweep : public QObject {
    Q_OBJECT

private slots:
    void twentyPoints();
    void signalStopsWhereTheSweepIs_data();
    void signalStopsWhereTheSweepIs();
    void lostLineEndsTheSweep();
    void logPastTheFileSizeLimit();
    void refusesAndSendsNothing_data();
    void refusesAndSendsNothing();
};

void TestKestruneSweep::twentyPoints() {
    generator::VirtualLine line({}, generator::VirtualLine::History::Kept, kLoadProof);
    QTemporaryDir dir;
    const QString log = dir.filePath("sweep.csv");
    const double dwell = 0.210;
    QProcess p;
    p.setProcessEnvironment(noDisplay());
    p.start(QStringLiteral(KESTRUNE_BIN),
            {"--port", QString::fromStdString(line.path()), "--sweep", "1000:20000", "--points",
             "20", "--dwell", "210ms", "--wave", "sqr", "--log", log});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    // The far end: twenty whole frames, running, square, 1000 to 20000 Hz; the last one leaves
    // the generator running at the top.
    QTRY_COMPARE(line.reports().size(), std::size_t(20));
    const auto frames = line.reports();
    for (std::size_t n = 0; n < frames.size(); ++n) {
        QVERIFY2(frames[n].intact(), generator::describe(frames[n]).c_str());
        QCOMPARE(frames[n].start, quint8(1));
        QCOMPARE(frames[n].wave, quint8(4));
        QCOMPARE(frames[n].freq, quint32(1000 * (n + 1)));
    }

    // One line a point on standard output, and the log's rows: the same frames, with the
    // program's own times of their lead bytes and pauses.
    const QStringList out =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList rows = csvLines(log);
    QCOMPARE(out.size(), 20);
    QCOMPARE(rows.size(), 21);
    QCOMPARE(rows[0], "time_s,pause_ms,run,wave,freq_hz,bytes");
    for (int n = 0; n < 20; ++n) {
        const QStringList f = rows[n + 1].split(u',');
        QCOMPARE(f.size(), 6);
        QCOMPARE(f.mid(2), (QStringList{"1", "SQR", QString::number(1000 * (n + 1)),
                                        hexOf(frames[std::size_t(n)])}));
        const double at = f[0].toDouble();
        QVERIFY(f[1].toDouble() >= kestrune::kFramePauseMs);
        QCOMPARE(out[n], QStringLiteral("%1\t%2").arg(at, 0, 'f', 3).arg(1000 * (n + 1)));
        // Each lead byte at its own time from the start, never before it, and late by less than
        // half a dwell: lateness does not carry over to the next point.
        QVERIFY2(at >= n * dwell && at < (n + 0.5) * dwell, qPrintable(rows[n + 1]));
    }
}

void TestKestruneSweep::signalStopsWhereTheSweepIs_data() {
    QTest::addColumn<QString>("signal");
    QTest::newRow("SIGTERM") << "TERM";
    QTest::newRow("SIGINT, as Ctrl+C") << "INT";
}

// The signal comes in a frame's pause: that frame is finished, one frame with the run flag 0 and
// the same wave and frequency follows, the log keeps both, and the process ends by the signal.
void TestKestruneSweep::signalStopsWhereTheSweepIs() {
    QFETCH(QString, signal);
    generator::VirtualLine line({}, generator::VirtualLine::History::Kept, kLoadProof);
    QTemporaryDir dir;
    const QString log = dir.filePath("sweep.csv");
    QProcess p;
    p.setProcessEnvironment(noDisplay());
    p.start(QStringLiteral(KESTRUNE_BIN),
            {"--port", QString::fromStdString(line.path()), "--sweep", "100:1000", "--points", "10",
             "--dwell", "0.25s", "--wave", "TRI", "--log", log, "--repeat", "0"});
    QVERIFY(p.waitForStarted());
    // At least two frames out and the next one's lead byte alone on the line: its pause.
    QTRY_VERIFY_WITH_TIMEOUT(line.bytes().size() >= 15 && line.bytes().size() % 7 == 1, 10000);
    const std::size_t begun = line.bytes().size() / 7 + 1; // frames whose lead byte was out
    QCOMPARE(QProcess::execute("kill", {"-" + signal, QString::number(p.processId())}), 0);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    // Every point begun is finished (the signal may have come a little later than seen), then
    // one frame stops the generator at the last point's wave and frequency.
    QTRY_VERIFY(line.reports().size() >= begun + 1);
    QTest::qWait(300);
    const auto frames = line.reports();
    const std::size_t points = frames.size() - 1;
    QVERIFY(points >= begun);
    for (const auto& f : frames)
        QVERIFY2(f.intact(), generator::describe(f).c_str());
    for (std::size_t n = 0; n < points; ++n) {
        QCOMPARE(frames[n].start, quint8(1));
        QCOMPARE(frames[n].freq, quint32(100 * (n + 1)));
    }
    QCOMPARE(frames.back().start, quint8(0));
    QCOMPARE(frames.back().wave, quint8(1));
    QCOMPARE(frames.back().freq, frames[points - 1].freq);

    const QStringList out =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(std::size_t(out.size()), points); // the stopping frame is no point
    const QStringList rows = csvLines(log);
    QCOMPARE(std::size_t(rows.size()), frames.size() + 1);
    QVERIFY2(rows.last().contains(QStringLiteral(",0,TRI,%1,").arg(frames.back().freq) +
                                  hexOf(frames.back())),
             qPrintable(rows.last()));
}

void TestKestruneSweep::lostLineEndsTheSweep() {
    generator::VirtualLine line({}, generator::VirtualLine::History::Kept, kLoadProof);
    const QString path = QString::fromStdString(line.path());
    QTemporaryDir dir;
    const QString log = dir.filePath("sweep.csv");
    QProcess p;
    p.setProcessEnvironment(noDisplay());
    p.start(QStringLiteral(KESTRUNE_BIN), {"--port", path, "--sweep", "100:1000", "--points", "10",
                                           "--dwell", "1s", "--log", log});
    QVERIFY(p.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(line.reports().size(), std::size_t(2), 10000);
    line.hangUp();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 1, qPrintable(out));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             "kestrune: " + path + ": Порт " + path + " отключён\n");
    QCOMPARE(csvLines(log).size(), 3);
}

// A log that outgrows the file size limit ends as a failure said as one: not the end of the
// program by a signal, and not a cut file left in place of the old one as if it were complete.
void TestKestruneSweep::logPastTheFileSizeLimit() {
#ifndef Q_OS_UNIX
    QSKIP("a file size limit is a Unix resource limit");
#else
    generator::VirtualLine line({}, generator::VirtualLine::History::Kept, kLoadProof);
    QTemporaryDir dir;
    const QString log = dir.filePath("sweep.csv");
    {
        QFile old(log);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept\n");
    }
    QProcess p;
    p.setProcessEnvironment(noDisplay());
    // Room for the header and a few rows of the six.
    p.setChildProcessModifier([] {
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 200;
        setrlimit(RLIMIT_FSIZE, &small);
    });
    p.start(QStringLiteral(KESTRUNE_BIN),
            {"--port", QString::fromStdString(line.path()), "--sweep", "1000:6000", "--points", "6",
             "--dwell", "210ms", "--log", log});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("kestrune: ") + log + QStringLiteral(": ")),
             qPrintable(err));
    QCOMPARE(err.count(u'\n'), 1);
    // The sweep itself went out whole.
    QTRY_COMPARE(line.reports().size(), std::size_t(6));
    QCOMPARE(csvLines(log), QStringList{"kept"});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"sweep.csv"});
#endif
}

void TestKestruneSweep::refusesAndSendsNothing_data() {
    QTest::addColumn<QStringList>("args"); // PORT stands for the line's path
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QStringList base{"--port", "PORT", "--sweep", "100:1000"};
    QTest::newRow("dwell shorter than one frame")
        << base + QStringList{"--points", "5", "--dwell", "204.861"} << 2
        << "kestrune: dwell 204.861 is shorter than one frame takes: the shortest is 204.862 ms";
    QTest::newRow("dwell of 200 ms, the pause alone")
        << base + QStringList{"--points", "5", "--dwell", "0.2s"} << 2
        << "kestrune: dwell 0.2s is shorter than one frame takes: the shortest is 204.862 ms";
    QTest::newRow("no dwell") << base + QStringList{"--points", "5"} << 2
                              << "kestrune: no dwell given: --dwell MS, at least 204.862 ms (what "
                                 "one frame takes)";
    QTest::newRow("dwell as an exponent")
        << base + QStringList{"--points", "5", "--dwell", "1e3"} << 2
        << "kestrune: dwell 1e3 is not a time such as 500, 500ms or 0.5s (up to 24 hours, to the "
           "microsecond)";
    QTest::newRow("dwell infinite") << base + QStringList{"--points", "5", "--dwell", "inf"} << 2
                                    << "kestrune: dwell inf is not a time such as 500, 500ms or "
                                       "0.5s (up to 24 hours, to the microsecond)";
    QTest::newRow("one point") << base + QStringList{"--points", "1", "--dwell", "500"} << 2
                               << "kestrune: points 1 is not a whole number from 2 to 300000";
    QTest::newRow("huge number of points")
        << base + QStringList{"--points", "99999999999", "--dwell", "500"} << 2
        << "kestrune: points 99999999999 is not a whole number from 2 to 300000";
    QTest::newRow("step 0") << base + QStringList{"--step", "0", "--dwell", "500"} << 2
                            << "kestrune: step 0 is not a whole number from 1 to 300000 Hz";
    QTest::newRow("negative step") << base + QStringList{"--step", "-100", "--dwell", "500"} << 2
                                   << "kestrune: step -100 is not a whole number from 1 to "
                                      "300000 Hz";
    QTest::newRow("logarithmic step")
        << base + QStringList{"--step", "100", "--log-scale", "--dwell", "500"} << 2
        << "kestrune: a step is linear only: give a number of points with a logarithmic sweep";
    QTest::newRow("both points and step")
        << base + QStringList{"--points", "5", "--step", "10", "--dwell", "500"} << 2
        << "kestrune: give the sweep either --points N or --step HZ";
    QTest::newRow("neither points nor step") << base + QStringList{"--dwell", "500"} << 2
                                             << "kestrune: give the sweep either --points N or "
                                                "--step HZ";
    QTest::newRow("start 0") << QStringList{"--port",   "PORT", "--sweep", "0:1000",
                                            "--points", "5",    "--dwell", "500"}
                             << 2
                             << "kestrune: sweep 0:1000 is not START:STOP, two whole numbers "
                                "from 1 to 300000 Hz";
    QTest::newRow("stop above the top")
        << QStringList{"--port", "PORT", "--sweep", "100:300001", "--points", "5", "--dwell", "500"}
        << 2
        << "kestrune: sweep 100:300001 is not START:STOP, two whole numbers from 1 to 300000 Hz";
    QTest::newRow("a dash for the colon")
        << QStringList{"--port", "PORT", "--sweep", "100-1000", "--points", "5", "--dwell", "500"}
        << 2 << "kestrune: sweep 100-1000 is not START:STOP, two whole numbers from 1 to 300000 Hz";
    QTest::newRow("repeat below 0")
        << base + QStringList{"--points", "5", "--dwell", "500", "--repeat", "-1"} << 2
        << "kestrune: repeat -1 is not a whole number from 0 (endless) to 1000000";
    QTest::newRow("sweep options without --sweep")
        << QStringList{"--port", "PORT", "--start", "--dwell", "500"} << 2
        << "kestrune: --points, --step, --log-scale, --dwell, --updown, --repeat and --log go with "
           "--sweep";
    QTest::newRow("a sweep with a frame of its own")
        << base + QStringList{"--points", "5", "--dwell", "500", "--start"} << 2
        << "kestrune: --sweep sends its own frames: it takes no --start, --stop, --set or --freq";
    QTest::newRow("no port") << QStringList{"--sweep", "100:1000", "--points",
                                            "5",       "--dwell",  "500"}
                             << 2 << "kestrune: no port given: --port P names the line to send on";
    QTest::newRow("a log that is a folder")
        << base + QStringList{"--points", "5", "--dwell", "500", "--log", "DIR"} << 1
        << "kestrune: DIR: a folder";
}

void TestKestruneSweep::refusesAndSendsNothing() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    generator::VirtualLine line;
    QTemporaryDir dir;
    args.replaceInStrings(QRegularExpression("^PORT$"), QString::fromStdString(line.path()));
    args.replaceInStrings(QRegularExpression("^DIR$"), dir.path());
    message.replace("DIR", dir.path());
    QProcess p;
    p.setProcessEnvironment(noDisplay());
    p.start(QStringLiteral(KESTRUNE_BIN), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).section(u'\n', 0, 0), message);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    QTest::qWait(50);
    QCOMPARE(line.bytes().size(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestKestruneSweep)
#include "tst_kestrunesweep.moc"
