// SPDX-License-Identifier: GPL-3.0-or-later
// The program run as a process: --export with a preset or an input file, its exit codes and what
// it prints, with no display at all.
#include "designer/TableFiles.h"
#include "tests/designer/TableFileCases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program where no window could be shown: no display and no platform named.
Run runTabulor(const QStringList& args, const QString& dir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(TABULOR_BIN), args);
    if (!p.waitForFinished(30000))
        return {};
    // Windows ends the lines of the standard streams with CR LF.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromLocal8Bit(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            text(p.readAllStandardOutput()), text(p.readAllStandardError())};
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void exportsAPreset_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("caption as shown") << "REV SAV"
                                          << "REV SAV";
        QTest::newRow("any case, no space") << "revsav"
                                            << "REV SAV";
        QTest::newRow("ECG") << "ecg"
                             << "ECG";
    }
    void exportsAPreset() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const Run r = runTabulor({QStringLiteral("--export"), QStringLiteral("out.txt"),
                                  QStringLiteral("--preset"), name},
                                 dir.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(
            tablecases::readAll(dir.filePath(QStringLiteral("out.txt"))),
            tablecases::joined(tabulor::tableLines(tablecases::presetValues(qPrintable(caption)))));
    }

    // The firmware rule: a drawing in, a header out, the drawing's table in it.
    void convertsADrawingToAHeader() {
        QTemporaryDir dir;
        QCOMPARE(runTabulor({QStringLiteral("--export"), QStringLiteral("wave.png"),
                             QStringLiteral("--preset"), QStringLiteral("SIN")},
                            dir.path())
                     .exitCode,
                 0);
        const Run r = runTabulor(
            {QStringLiteral("--export"), QStringLiteral("wave.h"), QStringLiteral("wave.png")},
            dir.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QString h =
            QString::fromUtf8(tablecases::readAll(dir.filePath(QStringLiteral("wave.h"))));
        QVERIFY(
            h.contains(QStringLiteral("/* wave.h: waveform table of 256 values from wave.png */")));
        QVERIFY(h.contains(QStringLiteral("const uint8_t wave[256] PROGMEM = {\n") +
                           tabulor::tableLines(tablecases::presetValues("SIN")).join(u'\n') +
                           QStringLiteral("\n};\n")));
    }

    // A bad input: its message on stderr, exit 1, and the old output left as it was.
    void badInputFails() {
        QTemporaryDir dir;
        QStringList lines = tablecases::sawLines();
        lines[6].replace(0, 3, QStringLiteral("312"));
        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("bad.txt")),
                                     tablecases::joined(lines)));
        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("out.h")), "keep me"));
        const Run r = runTabulor(
            {QStringLiteral("--export"), QStringLiteral("out.h"), QStringLiteral("bad.txt")},
            dir.path());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("bad.txt: line 7: 312 is more than 255\n"));
        QCOMPARE(tablecases::readAll(dir.filePath(QStringLiteral("out.h"))), QByteArray("keep me"));
    }

    void unwritableOutputFails() {
        QTemporaryDir dir;
        const Run r = runTabulor({QStringLiteral("--export"), QStringLiteral("no/folder/out.bin"),
                                  QStringLiteral("--preset"), QStringLiteral("SQR")},
                                 dir.path());
        QCOMPARE(r.exitCode, 1);
        // The system's own words for a missing folder.
        QSaveFile probe(dir.filePath(QStringLiteral("no/folder/out.bin")));
        QVERIFY(!probe.open(QIODevice::WriteOnly));
        QCOMPARE(r.err,
                 QStringLiteral("out.bin: cannot be written: %1\n").arg(probe.errorString()));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << "tabulor: Unknown option 'frobnicate'.";
        QTest::newRow("--export without its OUT")
            << QStringList{"--export"} << "tabulor: Missing value after '--export'.";
        QTest::newRow("--export with neither preset nor input")
            << QStringList{"--export", "a.h"}
            << "tabulor: --export needs either --preset NAME or one INPUT file";
        QTest::newRow("--export with both preset and input")
            << QStringList{"--export", "a.h", "--preset", "SIN", "in.txt"}
            << "tabulor: --export needs either --preset NAME or one INPUT file";
        QTest::newRow("--export with two inputs")
            << QStringList{"--export", "a.h", "in.txt", "in2.txt"}
            << "tabulor: --export needs either --preset NAME or one INPUT file";
        QTest::newRow("unknown preset")
            << QStringList{"--export", "a.h", "--preset", "NOISE"}
            << "tabulor: no preset \"NOISE\"; the presets are SIN, TRIANGLE, SAW, REV SAV, SQR, "
               "ECG";
        QTest::newRow("unknown output type") << QStringList{"--export", "a.doc", "--preset", "SIN"}
                                             << "tabulor: a.doc: unknown type of file for --export";
        QTest::newRow("--preset without --export")
            << QStringList{"--preset", "SIN"} << "tabulor: --preset needs --export OUT";
        QTest::newRow("two files to open")
            << QStringList{"a.txt", "b.txt"} << "tabulor: one FILE at most";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run r = runTabulor(args, dir.path());
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, message + QStringLiteral("\nTry 'tabulor --help'.\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void helpAndVersion() {
        QTemporaryDir dir;
        const Run help = runTabulor({QStringLiteral("--help")}, dir.path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("--export <OUT>")));
        QVERIFY(help.out.contains(QStringLiteral("--preset <NAME>")));
        const Run version = runTabulor({QStringLiteral("--version")}, dir.path());
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Tabulor " TABULOR_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
