// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual generator's program, run as a process: its two informational options, and what it
// does with a line full of bytes that are no frames.
#include "generator/FrameDecoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A number of kB from /proc/PID/status ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKiB(qint64 pid, const char* key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class TestVirtualGenerator : public QObject {
    Q_OBJECT

private slots:
    void answersAndEnds_data();
    void answersAndEnds();
    void garbageTakesNoMemory();
};

void TestVirtualGenerator::answersAndEnds_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << "dds-virtual-generator " DDSGEN_VERSION "\n"
                               << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: dds-virtual-generator"
                            << QString();
    QTest::newRow("anything else, escaped")
        << QStringList{"--port\x1b[2J"} << 2 << QString()
        << "dds-virtual-generator: unexpected argument: --port\\x1b[2J\nUsage: ";
}

// Each answers and ends at once, without a pseudo-terminal: no line is offered.
void TestVirtualGenerator::answersAndEnds() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.start(QStringLiteral(GENERATOR_BIN), args);
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString gotOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString gotErr = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(out.isEmpty() ? gotOut.isEmpty() : gotOut.startsWith(out), qPrintable(gotOut));
    QVERIFY2(err.isEmpty() ? gotErr.isEmpty() : gotErr.startsWith(err), qPrintable(gotErr));
    QVERIFY(!gotOut.contains("/dev/"));
    if (args == QStringList{"--help"}) // the pause's tolerance is stated
        QVERIFY(gotOut.contains("150 ms"));
}

// 512 KiB of random bytes, most of them no part of any frame: each is reported and dropped, and
// the program stays the size it was. A whole frame after them is still read as one.
void TestVirtualGenerator::garbageTakesNoMemory() {
    if (!QFile::exists(QStringLiteral("/proc/self/status")))
        QSKIP("no /proc to read the program's memory from");
    QTemporaryDir dir;
    const QString outFile = dir.filePath("out.txt");
    QProcess p;
    p.setStandardOutputFile(outFile);
    p.start(QStringLiteral(GENERATOR_BIN));
    QVERIFY(p.waitForStarted());
    // The output's last few lines (it grows to tens of megabytes: one line a stray byte).
    auto tail = [&] {
        QFile f(outFile);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        f.seek(std::max<qint64>(0, f.size() - 4096));
        return f.read(4096);
    };
    // Waits on the test's own clock: each look costs time on a loaded machine.
    auto waitFor = [](auto done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QTest::qWait(20);
        return done();
    };
    QVERIFY(waitFor([&] { return tail().contains("Ctrl+C"); }, 5000));
    const QByteArray first = tail();
    const int at = first.indexOf("/dev/");
    const QByteArray path = first.mid(at, first.indexOf(char(0x0A), at) - at);
    QVERIFY2(at >= 0, first.constData());
    const qint64 before = statusKiB(p.processId(), "VmRSS");
    QVERIFY(before > 0);

    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY);
    QVERIFY2(fd >= 0, path.constData());
    QRandomGenerator rng(20261218);
    QByteArray garbage(512 * 1024, Qt::Uninitialized);
    for (char& c : garbage)
        c = char(rng.bounded(256));
    garbage.replace(garbage.size() - 16, 16, QByteArray(16, char(0x55))); // ends between frames
    qsizetype done = 0;
    while (done < garbage.size()) {
        const ssize_t n = ::write(fd, garbage.constData() + done, size_t(garbage.size() - done));
        QVERIFY(n > 0 || errno == EINTR);
        done += n > 0 ? n : 0;
    }
    // Done with the garbage once the output has stood still for a while.
    qint64 lastSize = -1;
    QElapsedTimer still;
    still.start();
    QVERIFY(waitFor(
        [&] {
            const qint64 size = QFileInfo(outFile).size();
            if (size != lastSize) {
                lastSize = size;
                still.restart();
            }
            return still.elapsed() > 500;
        },
        240000));
    const char lead = 0x00;
    QCOMPARE(::write(fd, &lead, 1), ssize_t(1));
    QTest::qWait(250);
    const QByteArray data = QByteArray::fromHex("0004E8030000");
    QCOMPARE(::write(fd, data.constData(), 6), ssize_t(6));
    ::close(fd);
    // The frame whole; its pause is not judged here, where the reader may well run late.
    QVERIFY2(
        waitFor([&] { return tail().contains("stopped, SQR, 1000 Hz  [00 | 00 04 E8 03"); }, 10000),
        tail().right(300).constData());

    const qint64 peak = statusKiB(p.processId(), "VmHWM");
    p.terminate();
    // A sanitizer build checks the whole heap for leaks on the way out, slowly on a busy machine.
    QVERIFY(p.waitForFinished(60000));
    QFile out(outFile);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QVERIFY(out.readAll().count("MALFORMED") > 100000); // each stray byte told
    // Kept bytes and reports would take well over 100 MiB; a few MiB is the printing's own.
    // AddressSanitizer holds freed memory back (its quarantine, 256 MiB), so there the figure is
    // its own, not the program's.
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("memory figures under AddressSanitizer are its own");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("memory figures under AddressSanitizer are its own");
#endif
#endif
    QVERIFY2(peak - before < 8 * 1024,
             qPrintable(QString("%1 KiB before, peak %2 KiB").arg(before).arg(peak)));
}

QTEST_GUILESS_MAIN(TestVirtualGenerator)
#include "tst_virtualgenerator.moc"
