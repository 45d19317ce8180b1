// SPDX-License-Identifier: GPL-3.0-or-later
// The program run as a process: --export with a preset or an input file, its exit codes and what
// it prints, with no display at all.
#include "designer/CommandLine.h"
#include "designer/TableFiles.h"
#include "platform/CommandLineTool.h"
#include "tests/designer/SpecialFiles.h"
#include "tests/designer/TableFileCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program where no window could be shown: no display and no platform named.
// `limit`: a shell command run first, such as a ulimit.
Run runTabulor(const QStringList& args, const QString& dir, const QString& limit = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    if (limit.isEmpty())
        p.start(QStringLiteral(TABULOR_BIN), args);
    else
        p.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), limit + QStringLiteral("; exec \"$0\" \"$@\""),
                            QStringLiteral(TABULOR_BIN)} +
                    args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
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
        QCOMPARE(r.err, QStringLiteral("tabulor: bad.txt: line 7: 312 is more than 255\n"));
        QCOMPARE(tablecases::readAll(dir.filePath(QStringLiteral("out.h"))), QByteArray("keep me"));
    }

    // Whatever the input or output is, --export ends at once with one message naming the file
    // and exit 1, and leaves what is there alone.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("message");
        QTest::newRow("input a fifo") << QStringList{"--export", "o.txt", "in.txt"} << "fifo in.txt"
                                      << "in.txt: a FIFO, not a regular file";
        QTest::newRow("input a link to /dev/zero")
            << QStringList{"--export", "o.txt", "in.bin"} << "zero in.bin"
            << "in.bin: a character device, not a regular file";
        QTest::newRow("input a folder") << QStringList{"--export", "o.txt", "in.h"} << "folder in.h"
                                        << "in.h: a folder, not a regular file";
        QTest::newRow("input a sparse 2 GB file")
            << QStringList{"--export", "o.txt", "in.bin"} << "sparse in.bin"
            << "in.bin: 2147483648 bytes, more than a raw bytes file can need (256 at most)";
        QTest::newRow("input with terminal escapes")
            << QStringList{"--export", "o.txt", "in.txt"} << "escapes in.txt"
            << "in.txt: line 1: \"\\x1b]0;owned\\x07\\x1b[2J\" is not a number";
        QTest::newRow("output a link to a fifo")
            << QStringList{"--export", "o.bin", "--preset", "SIN"} << "fifo-link o.bin"
            << "o.bin: a FIFO, not a regular file; nothing written";
        QTest::newRow("output past the file size limit")
            << QStringList{"--export", "o.txt", "--preset", "SIN"} << "limit o.txt"
            << "o.txt: cannot be written: " + qt_error_string(EFBIG);
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, make);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString kind = make.section(u' ', 0, 0);
        const QString path = dir.filePath(make.section(u' ', 1));
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        bool made = true;
        QString limit;
        if (kind == QLatin1String("fifo"))
            made = tests::makeFifo(path);
        else if (kind == QLatin1String("zero"))
            made = QFile::link(QStringLiteral("/dev/zero"), path);
        else if (kind == QLatin1String("folder"))
            made = QDir(dir.path()).mkdir(make.section(u' ', 1));
        else if (kind == QLatin1String("sparse")) {
            QFile f(path);
            made = f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30);
        } else if (kind == QLatin1String("escapes"))
            made = tablecases::writeAll(path, "\x1b]0;owned\x07\x1b[2J, 1\n");
        else if (kind == QLatin1String("fifo-link"))
            made = tests::makeFifo(fifo) && QFile::link(fifo, path);
        else if (kind == QLatin1String("limit"))
            limit = QStringLiteral("ulimit -f 0");
        if (!made)
            QSKIP("this system cannot make that file here");

        Run r;
        QVERIFY2(tests::finishesWithin(
                     20, [&] { r = runTabulor(args, dir.path(), limit); },
                     [&] {
                         tests::releaseFifo(path);
                         tests::releaseFifo(fifo);
                     }),
                 "tabulor blocked");
        QCOMPARE(r.err, QStringLiteral("tabulor: ") + message + u'\n');
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        if (kind == QLatin1String("fifo-link"))
            QCOMPARE(tests::kindOf(fifo), QStringLiteral("fifo"));
        if (args[2] != QLatin1String("--preset"))
            QVERIFY(!QFile::exists(dir.filePath(args[1])));
    }

    void unwritableOutputFails() {
        QTemporaryDir dir;
        const Run r = runTabulor({QStringLiteral("--export"), QStringLiteral("no/folder/out.bin"),
                                  QStringLiteral("--preset"), QStringLiteral("SQR")},
                                 dir.path());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral(
                            "tabulor: out.bin: cannot be written: No such file or directory\n"));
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

    // The library decides before any application object exists whether the window is wanted.
    void windowOrWork_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("file");
        QTest::newRow("nothing: the window") << QStringList{} << true << "";
        QTest::newRow("one file: the window with it")
            << QStringList{"wave.png"} << true << "wave.png";
        QTest::newRow("two files: an error, no window")
            << QStringList{"a.txt", "b.txt"} << false << "";
        QTest::newRow("--export: no window")
            << QStringList{"--export", "a.h", "--preset", "SIN"} << false << "";
        QTest::newRow("--preset alone: no window") << QStringList{"--preset", "SIN"} << false << "";
        QTest::newRow("--version: no window") << QStringList{"--version"} << false << "";
        QTest::newRow("unknown option: no window") << QStringList{"--frobnicate"} << false << "";
    }
    void windowOrWork() {
        QFETCH(QStringList, args);
        QFETCH(bool, window);
        QFETCH(QString, file);
        const tabulor::CommandLine line(QStringList{QStringLiteral("tabulor")} + args);
        QCOMPARE(line.opensWindow(), window);
        QCOMPARE(line.fileToOpen(), file);
    }

    // Its work called in the program: the exit codes, and the file written.
    void runAsALibrary() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("sin.txt"));
        const auto run = [](const QStringList& args) {
            return tabulor::CommandLine(QStringList{QStringLiteral("tabulor")} + args).run();
        };
        QCOMPARE(run({QStringLiteral("--export"), out, QStringLiteral("--preset"),
                      QStringLiteral("sin")}),
                 platform::kExitDone);
        QVERIFY(QFileInfo(out).size() > 0);
        QCOMPARE(run({QStringLiteral("--export"), out, dir.filePath(QStringLiteral("none.txt"))}),
                 platform::kExitFailed);
        QCOMPARE(run({QStringLiteral("--export"), out, QStringLiteral("--preset"),
                      QStringLiteral("NOISE")}),
                 platform::kExitUsage);
        QCOMPARE(run({QStringLiteral("--frobnicate")}), platform::kExitUsage);
    }

    void helpAndVersion() {
        QTemporaryDir dir;
        const Run help = runTabulor({QStringLiteral("--help")}, dir.path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("--export <OUT>")));
        QVERIFY(help.out.contains(QStringLiteral("--preset <NAME>")));
        const Run version = runTabulor({QStringLiteral("--version")}, dir.path());
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Tabulor " DDSGEN_VERSION "\n"));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commandline.moc"
