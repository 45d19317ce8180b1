// SPDX-License-Identifier: GPL-3.0-or-later
// The program run as a process: --export with a preset or an input file, its exit codes and what
// it prints, with no display at all.
#include "designer/CommandLine.h"
#include "designer/files/BankHeader.h"
#include "designer/files/TableFiles.h"
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/wave/Playback.h"
#include "designer/wave/WaveTools.h"
#include "platform/CommandLineTool.h"
#include "tests/designer/FirmwareHeader.h"
#include "tests/designer/SpecialFiles.h"
#include "tests/designer/TableFileCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

// What one run of the program left behind. A value-initialised Run, with exit code -1 and empty
// texts, is also what a run that never finished returns, so a test that compares any of the fields
// with real expectations fails on it.
struct Run {
    // -1 means the program gave no exit code of its own, because it timed out or crashed. The
    // tests expect 0, 1 or 2, so neither case can pass for a result.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program where no window could be shown: no display and no platform named.
// `limit`: a shell command run first, such as a ulimit.
Run runTabulor(const QStringList& args, const QString& dir, const QString& limit = {}) {
    // QProcess takes its environment and working directory at the start, so both are set before
    // either start() below. The environment is the test's own less three variables.
    // QT_QPA_PLATFORM goes too, because with a value such as offscreen inherited from the test
    // run, a program that wrongly opened a window would still get through.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    // The program runs inside the test's folder, so arguments can be bare file names and the
    // messages expected below need no temporary path in them.
    p.setWorkingDirectory(dir);
    // After sh -c SCRIPT, the next argument becomes $0 and the rest $@. The script thus runs the
    // program with its arguments unchanged, spaces and control characters included. The limit set
    // before exec carries over to the program, and since exec replaces the shell, the exit status
    // and both streams are the program's own.
    if (limit.isEmpty())
        p.start(QStringLiteral(TABULOR_BIN), args);
    else
        p.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), limit + QStringLiteral("; exec \"$0\" \"$@\""),
                            QStringLiteral(TABULOR_BIN)} +
                    args);
    // False after 30 seconds, and also when the program could not be started. The empty Run
    // returned then has exit code -1, and the destructor of QProcess kills a program that is still
    // running.
    if (!p.waitForFinished(30000))
        return {};
    // Windows ends the lines of the standard streams with CR LF.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromLocal8Bit(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    // QProcess::exitCode() means something only after a normal exit, so a program ended by a
    // signal or a crash is reported as -1. Its output is still returned, to show how far it got.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            text(p.readAllStandardOutput()), text(p.readAllStandardError())};
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot named X_data fills a table first,
// and X then runs once for each row, fetching the columns by name. The tests that touch files each
// make a QTemporaryDir of their own, so no row sees what another one wrote.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // name is what the user types and caption is the preset it must find. In the second row revsav
    // has to reach REV SAV, so the lookup ignores both case and spaces.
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
        // stderr is compared before the exit code: QCOMPARE leaves the test at the first
        // difference, so a failing export shows its message in the log rather than a bare number.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        QCOMPARE(r.exitCode, 0);
        // The expected bytes come from the library, from the values of the preset under its
        // caption. The row therefore checks two things at once: which preset the typed name found,
        // and that a text export is exactly tableLines joined.
        QCOMPARE(
            tablecases::readAll(dir.filePath(QStringLiteral("out.txt"))),
            tablecases::joined(tabulor::tableLines(tablecases::presetValues(qPrintable(caption)))));
    }

    // The firmware rule: a drawing in, a header out, the drawing's table in it.
    void convertsADrawingToAHeader() {
        // Two runs in one folder. The first paints the SIN preset into wave.png, the second reads
        // that picture back and writes wave.h. Painting and reading must undo each other exactly,
        // since the header is compared with the preset's values and not with what the picture
        // gave.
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
        // Pins the whole declaration, from the type and the array's name to the closing brace. A
        // change to the declaration's layout, or one value read wrongly from the drawing, fails
        // here.
        QVERIFY(h.contains(QStringLiteral("const uint8_t wave[256] PROGMEM = {\n") +
                           tabulor::tableLines(tablecases::presetValues("SIN")).join(u'\n') +
                           QStringLiteral("\n};\n")));
    }

    // A bad input: its message on stderr, exit 1, and the old output left as it was.
    void badInputFails() {
        // The output file exists before the run with contents of its own. An output opened or
        // emptied before the input was fully read would lose them, and the last comparison would
        // show it.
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
        // make holds two words: the kind of file the body has to prepare, and its name. message is
        // what follows "tabulor: " on stderr, without the line end. The body also relies on
        // positions in args: args[1] must be the output, and args[2] tells the rows with a preset
        // from the others.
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
        // The size in the message is 2^31 bytes. The file is refused by its size against the 256
        // bytes a raw table needs.
        QTest::newRow("input a sparse 2 GB file")
            << QStringList{"--export", "o.txt", "in.bin"} << "sparse in.bin"
            << "in.bin: 2147483648 bytes, more than a raw bytes file can need (256 at most)";
        // The file's text comes back in the message with its control bytes spelled out as \x1b and
        // \x07. Printed raw, they would be obeyed by the user's terminal. The quoted part ends
        // before the comma, where the first value of the line ends.
        QTest::newRow("input with terminal escapes")
            << QStringList{"--export", "o.txt", "in.txt"} << "escapes in.txt"
            << "in.txt: line 1: \"\\x1b]0;owned\\x07\\x1b[2J\" is not a number";
        QTest::newRow("output a link to a fifo")
            << QStringList{"--export", "o.bin", "--preset", "SIN"} << "fifo-link o.bin"
            << "o.bin: a FIFO, not a regular file; nothing written";
        // On Unix a write past the limit raises SIGXFSZ, which by default ends the process. Such
        // an end would be reported as -1, so the row passes only if the program gets the EFBIG
        // error back from the write and reports it with exit code 1. qt_error_string supplies the
        // system's own wording.
        QTest::newRow("output past the file size limit")
            << QStringList{"--export", "o.txt", "--preset", "SIN"} << "limit o.txt"
            << "o.txt: cannot be written: " + qt_error_string(EFBIG);
        // A limit that lets the first kilobyte through: the cut write is seen, not committed.
        QTest::newRow("new bank past the file size limit")
            << QStringList{"--new-bank", "o.h", "--set", "USER1=preset:SIN"} << "limit1k o.h"
            << "o.h: cannot be written: " + qt_error_string(EFBIG);
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, make);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Splits make at its first space: "fifo in.txt" gives the kind fifo and the path of in.txt
        // in the temporary folder.
        const QString kind = make.section(u' ', 0, 0);
        const QString path = dir.filePath(make.section(u' ', 1));
        // The FIFO behind the link in the fifo-link row. It has a path of its own because there
        // the name the program is given, o.bin, must be the link and not the FIFO.
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // Stays true for the two limit kinds, which prepare no file and only fill limit with the
        // shell command that runTabulor puts before the program.
        bool made = true;
        QString limit;
#ifdef Q_OS_WIN
        // Links are shortcuts there, /dev/zero is none, and no shell sets a file-size limit.
        if (kind == QLatin1String("zero") || kind.startsWith(QLatin1String("limit")))
            QSKIP("no such file or limit on this system");
#endif
        // One branch for each kind named in refusals_data. A new kind needs its branch here:
        // without one, made stays true, no file is prepared and the row tests something else.
        if (kind == QLatin1String("fifo"))
            made = tests::makeFifo(path);
        else if (kind == QLatin1String("zero"))
            made = QFile::link(QStringLiteral("/dev/zero"), path);
        else if (kind == QLatin1String("folder"))
            made = QDir(dir.path()).mkdir(make.section(u' ', 1));
        else if (kind == QLatin1String("sparse")) {
            QFile f(path);
            // resize() sets the length without writing the contents, so on a file system with
            // sparse files this takes hardly any room. The cast comes before the shift because 2
            // << 30 does not fit a 32-bit int.
            made = f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30);
        } else if (kind == QLatin1String("escapes"))
            made = tablecases::writeAll(path, "\x1b]0;owned\x07\x1b[2J, 1\n");
        else if (kind == QLatin1String("fifo-link"))
            made = tests::makeFifo(fifo) && QFile::link(fifo, path);
        else if (kind == QLatin1String("limit"))
            limit = QStringLiteral("ulimit -f 0");
        else if (kind == QLatin1String("limit1k"))
            limit = QStringLiteral("ulimit -f 1");
        // A file system or platform without FIFOs or links says nothing about the program, so the
        // row is skipped rather than failed.
        if (!made)
            QSKIP("this system cannot make that file here");

        Run r;
        // Opening a FIFO with nobody at its other end blocks, so a program that opened one instead
        // of looking at its kind first would hang. The run therefore goes under a time limit, with
        // a second function that releases both possible FIFOs, and a hang becomes the failure
        // "tabulor blocked". The limit is below the 30 seconds runTabulor itself waits.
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
        // Writing through the link, or replacing what it points to, could leave a regular file in
        // the FIFO's place, so the target's kind is checked and not only the message.
        if (kind == QLatin1String("fifo-link"))
            QCOMPARE(tests::kindOf(fifo), QStringLiteral("fifo"));
        // After a refused input or a cut-off new bank there must be no output file, not even a
        // partial one. Rows with --preset as third argument are left out, because in the fifo-link
        // row the output name exists from the start as the link made above.
        if (args[2] != QLatin1String("--preset"))
            QVERIFY(!QFile::exists(dir.filePath(args[1])));
    }

    // The folder in the output's path does not exist. The program must fail with exit code 1 and
    // not create it, and the message names only the last part of the path, out.bin.
    void unwritableOutputFails() {
        QTemporaryDir dir;
        const Run r = runTabulor({QStringLiteral("--export"), QStringLiteral("no/folder/out.bin"),
                                  QStringLiteral("--preset"), QStringLiteral("SQR")},
                                 dir.path());
        QCOMPARE(r.exitCode, 1);
        // The system's own words for a missing folder.
        QSaveFile probe(dir.filePath(QStringLiteral("no/folder/out.bin")));
        // The probe opens the same path the program tried, with the class Qt offers for safe
        // writing. It has to fail first, since errorString() describes the failed open. Taking the
        // text from there keeps the test independent of platform and language.
        QVERIFY(!probe.open(QIODevice::WriteOnly));
        QCOMPARE(
            r.err,
            QStringLiteral("tabulor: out.bin: cannot be written: %1\n").arg(probe.errorString()));
    }

    // --list: one line a table (index, name, first eight values), a table that does not read
    // with its reason, a file of another format as its one table; a file that cannot be read
    // fails.
    void listsTables_data() {
        // A table that cannot be read does not make the listing fail: the header row expects exit
        // code 0 although its second table is too short. Only a file that cannot be read at all
        // gives 1.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        const tabulor::WaveTable sin = tablecases::presetValues("SIN");
        const tabulor::WaveTable saw = tablecases::presetValues("SAW");
        // The third column of a listing line: the first eight values as decimal numbers with
        // commas and no spaces.
        const auto first8 = [](const tabulor::WaveTable& t) {
            QStringList v;
            for (size_t x = 0; x < 8; ++x)
                v << QString::number(t[x]);
            return v.join(u',');
        };
        // Three arrays in one header, the middle one with 3 numbers instead of 256. It keeps its
        // index and name and shows the reason where the values would be, and ramp after it is
        // still listed as number 3, so one bad table neither ends the listing nor shifts the
        // numbering.
        const QByteArray header = "const unsigned char sine[256] = {" +
                                  tablecases::joined(tabulor::tableLines(sin)) +
                                  "};\nconst unsigned char tiny[3] = {010, 2, 3};\n"
                                  "const unsigned char ramp[256] = {" +
                                  tablecases::joined(tabulor::tableLines(saw)) + "};\n";
        QTest::newRow("header of three, one of 3 numbers")
            << "waves.h" << header << 0
            << QStringLiteral("1\tsine\t%1\n2\ttiny\twaves.h: 3 values, 256 needed\n"
                              "3\tramp\t%2\n")
                   .arg(first8(sin), first8(saw));
        // Raw bytes carry no name, so the second column is empty and two tabs stand side by side.
        // A script that splits the lines on tabs still finds the values in the third column.
        QTest::newRow("raw bytes: one table without a name")
            << "saw.bin" << QByteArray(reinterpret_cast<const char*>(saw.data()), 256) << 0
            << QStringLiteral("1\t\t%1\n").arg(first8(saw));
        QTest::newRow("a file that is not there") << "gone.h" << QByteArray() << 1 << QString();
    }
    void listsTables() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QTemporaryDir dir;
        // Empty bytes mean that the file is not to exist, which is how the row for gone.h gets its
        // missing file.
        if (!bytes.isEmpty())
            QVERIFY(tablecases::writeAll(dir.filePath(fileName), bytes));
        const Run r = runTabulor({QStringLiteral("--list"), fileName}, dir.path());
        QCOMPARE(r.out, out);
        QCOMPARE(r.exitCode, exitCode);
        // Holds in both directions: a failure must say something on stderr, and a success must
        // not, even when one table of the file was listed with a reason instead of values.
        QCOMPARE(r.err.isEmpty(), exitCode == 0);
    }

    // Command lines that are wrong in themselves. They give exit code 2, where work that fails on
    // a file or a value gives 1. message is only the first line; the body adds the hint about
    // --help that follows each of them.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // A table has to come from exactly one source, so no source at all and two sources of
        // whatever kinds end in the same message.
        const QString kNeedsOneSource = QStringLiteral(
            "tabulor: --export needs one of --preset NAME, --formula EXPR, --harmonics LIST or "
            "one INPUT file");
        // The wording of this row and the next is QCommandLineParser's own, put after the
        // program's prefix. A Qt that words these errors differently would fail them without any
        // change in the program.
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << "tabulor: Unknown option 'frobnicate'.";
        QTest::newRow("--export without its OUT")
            << QStringList{"--export"} << "tabulor: Missing value after '--export'.";
        QTest::newRow("--export with neither preset nor input")
            << QStringList{"--export", "a.h"} << kNeedsOneSource;
        QTest::newRow("--export with both preset and input")
            << QStringList{"--export", "a.h", "--preset", "SIN", "in.txt"} << kNeedsOneSource;
        QTest::newRow("--export with two inputs")
            << QStringList{"--export", "a.h", "in.txt", "in2.txt"} << kNeedsOneSource;
        QTest::newRow("unknown preset")
            << QStringList{"--export", "a.h", "--preset", "NOISE"}
            << "tabulor: no preset \"NOISE\"; the presets are SIN, TRIANGLE, SAW, REV SAV, SQR, "
               "ECG";
        QTest::newRow("unknown output type") << QStringList{"--export", "a.doc", "--preset", "SIN"}
                                             << "tabulor: a.doc: unknown type of file for --export";
        QTest::newRow("--preset without --export")
            << QStringList{"--preset", "SIN"}
            << "tabulor: --preset needs --export OUT or --spectrum";
        QTest::newRow("two files to open")
            << QStringList{"a.txt", "b.txt"} << "tabulor: one FILE at most";
        // The tools, formulas and harmonics as users mistype them.
        QTest::newRow("--formula and --preset")
            << QStringList{"--export", "a.h", "--preset", "SIN", "--formula", "x"}
            << kNeedsOneSource;
        QTest::newRow("--harmonics and an input")
            << QStringList{"--export", "a.h", "--harmonics", "1", "in.txt"} << kNeedsOneSource;
        QTest::newRow("unknown tool")
            << QStringList{"--export", "a.h", "--preset", "SIN", "--tool", "blur"}
            << "tabulor: unknown tool \"blur\"; the tools are normalise, centre, invert, "
               "reverse, shift-left, shift-right, smooth, mirror, halve-period, double-period, "
               "scale, offset";
        QTest::newRow("tool argument out of range")
            << QStringList{"--export", "a.h", "--preset", "SIN", "--tool", "smooth=0"}
            << "tabulor: tool \"smooth\": 0 is not in 1 to 256";
        QTest::newRow("argument to a tool that takes none")
            << QStringList{"--export", "a.h", "--preset", "SIN", "--tool", "invert=2"}
            << "tabulor: tool \"invert\" takes no argument";
        // Two mistakes at once: a tool argument that is not a whole number and an input that does
        // not exist. The tool's message and exit code 2 must win, so the whole chain of tools is
        // checked before the input file is read. The good tool in front shows that checking does
        // not stop at the first one.
        QTest::newRow("a bad tool after a good one, with a file that is not there")
            << QStringList{"--export", "a.h",    "missing.txt", "--tool",
                           "invert",   "--tool", "offset=1.5"}
            << "tabulor: tool \"offset\": \"1.5\" is not a whole number";
        QTest::newRow("--tool without --export")
            << QStringList{"--tool", "invert"}
            << "tabulor: --tool needs --export OUT or --spectrum";
        // Positions count from 1. The formula sin(2*pi*x has ten characters, so the missing
        // bracket is reported at 11, just past the end.
        QTest::newRow("formula that does not parse")
            << QStringList{"--export", "a.h", "--formula", "sin(2*pi*x"}
            << "tabulor: --formula: at 11: \")\" expected";
        QTest::newRow("--clamp without --formula")
            << QStringList{"--export", "a.h", "--preset", "SIN", "--clamp"}
            << "tabulor: --clamp needs --formula EXPR";
        // The position counts through the whole list and not within one harmonic: in 1,0.5@x the
        // phase x is the seventh character.
        QTest::newRow("harmonics with a bad phase")
            << QStringList{"--export", "a.h", "--harmonics", "1,0.5@x"}
            << "tabulor: --harmonics: at 7: phase \"x\" is not a finite number";
        QTest::newRow("--spectrum without --freq") << QStringList{"--spectrum", "--preset", "SIN"}
                                                   << "tabulor: --spectrum needs --freq HZ";
        QTest::newRow("--spectrum with a unit on the frequency")
            << QStringList{"--spectrum", "--preset", "SIN", "--freq", "1kHz"}
            << "tabulor: --freq: \"1kHz\" is not a number";
        // Half of the generator's own rate, 1454545.455 Hz, is 727272.727 Hz. The message gives
        // that limit, so the user sees which frequencies are possible.
        QTest::newRow("frequency above half the rate")
            << QStringList{"--spectrum", "--preset", "SIN", "--freq", "900000"}
            << "tabulor: 900000.000 Hz is not below half the sample rate (727272.727 Hz)";
        QTest::newRow("--bits out of range")
            << QStringList{"--spectrum", "--preset", "SIN", "--freq", "1000", "--bits", "40"}
            << "tabulor: the accumulator must have 8 to 32 bits";
        QTest::newRow("--spectrum without a table")
            << QStringList{"--spectrum", "--freq", "1000"}
            << "tabulor: --spectrum needs one of --preset NAME, --formula EXPR, --harmonics LIST "
               "or one INPUT file";
        QTest::newRow("--freq without --spectrum")
            << QStringList{"--export", "a.h", "--preset", "SIN", "--freq", "1000"}
            << "tabulor: --freq needs --spectrum";
        QTest::newRow("--export and --spectrum")
            << QStringList{"--export", "a.h", "--spectrum", "--preset", "SIN", "--freq", "1000"}
            << "tabulor: --export and --spectrum are two works; give one";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run r = runTabulor(args, dir.path());
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        // The whole of stderr is compared, so a second message or a warning from Qt would fail the
        // row as well.
        QCOMPARE(r.err, message + QStringLiteral("\nTry 'tabulor --help'.\n"));
        // A command line that is refused must not have started its work: the folder was empty
        // before the run and has to be empty after it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    // The library decides before any application object exists whether the window is wanted.
    void windowOrWork_data() {
        // file is the name the window is to open, empty when there is none. Wrong command lines
        // answer false as well as real work does, so their errors can be printed in the terminal
        // instead of a window coming up.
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
        // The first entry stands for the program's name, as in argv, and is not taken for a file.
        // Without it the first real argument would be lost. Here the class is asked directly in
        // the test's process, with no child process.
        const tabulor::CommandLine line(QStringList{QStringLiteral("tabulor")} + args);
        QCOMPARE(line.opensWindow(), window);
        QCOMPARE(line.fileToOpen(), file);
    }

    // Its work called in the program: the exit codes, and the file written.
    void runAsALibrary() {
        // Calls CommandLine::run() in the test's own process, so the paths must be complete: there
        // is no working directory set as runTabulor sets one. The results are compared with the
        // platform's named constants, while the process tests pin the numbers 0, 1 and 2.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("sin.txt"));
        const auto run = [](const QStringList& args) {
            return tabulor::CommandLine(QStringList{QStringLiteral("tabulor")} + args).run();
        };
        QCOMPARE(run({QStringLiteral("--export"), out, QStringLiteral("--preset"),
                      QStringLiteral("sin")}),
                 platform::kExitDone);
        QVERIFY(QFileInfo(out).size() > 0);
        // The output exists by now from the run before. What fails is the missing input none.txt,
        // and the result must be the code for failed work, not the one for wrong usage.
        QCOMPARE(run({QStringLiteral("--export"), out, dir.filePath(QStringLiteral("none.txt"))}),
                 platform::kExitFailed);
        QCOMPARE(run({QStringLiteral("--export"), out, QStringLiteral("--preset"),
                      QStringLiteral("NOISE")}),
                 platform::kExitUsage);
        QCOMPARE(run({QStringLiteral("--frobnicate")}), platform::kExitUsage);
    }

    // Tables made from formulas and harmonics, then reshaped by tools in the order given: what
    // the library's functions give for the same steps, written as the output's format writes.
    void exportsMadeAndReshapedTables_data() {
        // args is the command line after --export out.txt, and table is what the file must then
        // hold, computed by calling the library's functions directly.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<tabulor::WaveTable>("table");
        using namespace tabulor;
        const WaveTable sin = tablecases::presetValues("SIN");
        // Applies one tool by name, as --tool does. The name has to be an existing tool, since the
        // result of the lookup is used at once. Rows for a tool written without an argument pass
        // 0, except offset, whose default is given in full.
        const auto tool = [](const char* name, double arg, const WaveTable& t) {
            return findWaveTool(QString::fromLatin1(name))->apply(t, arg);
        };
        // Nested calls work from the inside out: smooth runs first and halve-period on its result,
        // the order in which the options stand. The next row swaps both the options and the
        // nesting, so a program that applied tools in a fixed order could not pass the two unless
        // both orders gave the same table.
        QTest::newRow("preset, two tools in order")
            << QStringList{"--preset", "SIN", "--tool", "smooth=9", "--tool", "halve-period"}
            << tool("halve-period", 0, tool("smooth", 9, sin));
        QTest::newRow("the same tools the other way round")
            << QStringList{"--preset", "SIN", "--tool", "halve-period", "--tool", "smooth=9"}
            << tool("smooth", 9, tool("halve-period", 0, sin));
        // OFFSET without an argument must act as offset=16, and both the preset and the tool are
        // found whatever their case.
        QTest::newRow("a tool's default argument, names in any case")
            << QStringList{"--preset", "sin", "--tool", "OFFSET"} << tool("offset", 16, sin);
        // The library is given x^2 alone, so a leading "y =" on the command line must be accepted
        // and change nothing. Without --clamp the values are scaled by the Normalised rule.
        QTest::newRow("formula, normalised")
            << QStringList{"--formula", "y = x^2"}
            << formulaTable(u"x^2", FormulaScale::Normalised).table;
        // The formula leaves the range of a byte at both ends: it gives -20 at x = 0 and about
        // 278.8 at the last column, x = 255/256. Clamping therefore has work to do below 0 and
        // above 255.
        QTest::newRow("formula, clamped")
            << QStringList{"--formula", "300*x - 20", "--clamp"}
            << formulaTable(u"300*x - 20", FormulaScale::Clamped).table;
        // The empty braces set all the harmonics to zero, and the index is the harmonic's place in
        // the list less one. In "1, 0, 0.5@90" the first entry becomes mix[0] with phase 0, the
        // third becomes mix[2] with phase 90, and the 0 between them is the untouched mix[1].
        HarmonicMix mix{};
        mix[0] = {1, 0};
        mix[2] = {0.5, 90};
        QTest::newRow("harmonics, then invert")
            << QStringList{"--harmonics", "1, 0, 0.5@90", "--tool", "invert"}
            << tool("invert", 0, harmonicTable(mix));
    }
    void exportsMadeAndReshapedTables() {
        QFETCH(QStringList, args);
        QFETCH(tabulor::WaveTable, table);
        QTemporaryDir dir;
        const Run r = runTabulor(QStringList{"--export", "out.txt"} + args, dir.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(tablecases::readAll(dir.filePath(QStringLiteral("out.txt"))),
                 tablecases::joined(tabulor::tableLines(table)));
    }

    // A drawing in, tools applied: the output is the table the tools made, its drawing painted
    // like a preset; the header says where it came from.
    void toolsOnADrawing() {
        // The drawing is made by the program itself from SAW, then read back with a tool applied.
        // A file as input goes through the same tools as a preset or a formula.
        QTemporaryDir dir;
        QCOMPARE(runTabulor({"--export", "saw.png", "--preset", "SAW"}, dir.path()).exitCode, 0);
        const Run r =
            runTabulor({"--export", "wave.h", "saw.png", "--tool", "reverse"}, dir.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        const QString h =
            QString::fromUtf8(tablecases::readAll(dir.filePath(QStringLiteral("wave.h"))));
        QVERIFY(h.contains(QStringLiteral("from saw.png with reverse */")));
        // SAW reversed must be REV SAV value for value, so the preset serves as an expected result
        // that does not depend on the tool's own code.
        QVERIFY(h.contains(tabulor::tableLines(tablecases::presetValues("REV SAV")).join(u'\n')));
    }

    // A formula that parses but has no value at some column: the work failed, nothing written.
    void formulaWithoutAValueFails() {
        // x is the column divided by 256, so column 128 gives exactly 0.5 and the divisor becomes
        // 0. The position 2 in the message is the division sign. Since the formula parses, this is
        // failed work with exit code 1 and not a usage error with 2.
        QTemporaryDir dir;
        const Run r = runTabulor({"--export", "out.h", "--formula", "1/(x-0.5)"}, dir.path());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(
            r.err,
            QStringLiteral("tabulor: --formula: at 2: division by zero at column 128 (x = 0.5)\n"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.h"))));
    }

    // --spectrum prints Playback's report for the table the options make; a file that cannot
    // be read fails with its message.
    void spectrum() {
        QTemporaryDir dir;
        const Run r = runTabulor({"--spectrum", "--preset", "SQR", "--freq", "1000", "--rate",
                                  "1000000", "--bits", "16"},
                                 dir.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        // The same frequency, rate and bits as in the options above, so that the process and the
        // direct call work on equal input.
        tabulor::DdsSetup setup;
        setup.freq = 1000;
        setup.rate = 1e6;
        setup.bits = 16;
        // The program must print this report unchanged, one entry to a line with a line end after
        // the last. As both sides come from the same function, the checks further down look at the
        // report's own contents.
        const QStringList report = tabulor::spectrumReport(tablecases::presetValues("SQR"), setup);
        QCOMPARE(r.out, report.join(u'\n') + u'\n');
        // What the report says on its own: the word for 1 kHz at 1 MHz and 16 bits is 66.
        QVERIFY(report.first().startsWith(QStringLiteral("produced: ")));
        // The word is the frequency over the rate, times 2^16, rounded: 1000 / 1000000 * 65536 =
        // 65.536, which gives 66.
        QVERIFY(report.first().contains(QStringLiteral("M = 66 of 2^16")));
        QVERIFY(report.size() > 3);
        QVERIFY(report.last().startsWith(QStringLiteral("worst spur: ")));

        // The report must describe the table after the tools, as an export would write it.
        // DdsSetup{1000} sets only the frequency and leaves the rest at the struct's defaults, so
        // this also checks that omitted options mean those same defaults.
        const Run tooled = runTabulor(
            {"--spectrum", "--preset", "SQR", "--tool", "smooth=33", "--freq", "1000"}, dir.path());
        QCOMPARE(tooled.exitCode, 0);
        QCOMPARE(tooled.out, tabulor::spectrumReport(tabulor::findWaveTool(u"smooth")->apply(
                                                         tablecases::presetValues("SQR"), 33),
                                                     tabulor::DdsSetup{1000})
                                     .join(u'\n') +
                                 u'\n');

        // Without --rate, the generator's own rate and bits.
        const Run plain =
            runTabulor({"--spectrum", "--preset", "SIN", "--freq", "1000"}, dir.path());
        // 1000 / 1454545.455 * 2^24 is about 11534.3, so the word is 11534. That word gives back
        // 11534 * 1454545.455 / 2^24 = 999.971 Hz, slightly below the frequency asked for, and the
        // report has to show the one produced.
        QCOMPARE(plain.exitCode, 0);
        QVERIFY2(plain.out.startsWith(
                     QStringLiteral("produced: 999.971 Hz (M = 11534 of 2^24 at 1454545.455 Hz)")),
                 qPrintable(plain.out));
        // f · 2^32 overflows a double; f / Fs does not: a tenth of the rate is playable.
        const Run huge = runTabulor(
            {"--spectrum", "--preset", "SIN", "--freq", "1e299", "--rate", "1e300", "--bits", "32"},
            dir.path());
        // A tenth of 2^32 is 429496729.6, rounded to 429496730. Multiplying 1e299 by 2^32 first
        // would give about 4.3e308, beyond the largest double, so the division by the rate has to
        // come first.
        QCOMPARE(huge.err, QString());
        QCOMPARE(huge.exitCode, 0);
        QVERIFY2(huge.out.startsWith(QStringLiteral("produced: 1e+299 Hz (M = 429496730 of 2^32")),
                 qPrintable(huge.out));

        // A missing input is failed work, so the exit code is 1 and stdout stays empty: no part of
        // a report may be printed before the table has been read.
        const Run missing = runTabulor({"--spectrum", "none.wav", "--freq", "1000"}, dir.path());
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.out, QString());
        QVERIFY(missing.err.startsWith(QStringLiteral("tabulor: none.wav: ")));
    }

    // --export onto a source file that holds more than Tabulor writes for one table is refused
    // (exit 1, the file intact, the way to edit one table named) unless --force; a file exactly
    // as Tabulor writes it, whatever it was made from, and binary files are replaced as before.
    void exportRefusesToLoseTables_data() {
        // prepare says where the existing file comes from. Empty, it is bytes as given; "export"
        // means that the program writes it first, from SQR; a suffix after the plus names a change
        // then made to it. refused tells whether exporting SIN over it must fail.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("refused");
        const QByteArray sinLines =
            tablecases::joined(tabulor::tableLines(tablecases::presetValues("SIN")));
        QTest::newRow("a header of five tables")
            << "waves.h" << tablecases::firmwareHeader("\n") << QString() << false << true;
        // One table and nothing else, yet refused: what counts is whether the file is exactly what
        // Tabulor would write, not how many tables it has.
        QTest::newRow("a hand-written header of one table")
            << "one.h" << QByteArray("const unsigned char wave[256] = {" + sinLines + "};\n")
            << QString() << false << true;
        QTest::newRow("Tabulor's header with a line added")
            << "own.h" << QByteArray() << "export+line" << false << true;
        // The added declaration sits on the line of Tabulor's own comment, which still ends in a
        // comment's close. Looking only at how that line begins and ends would miss the code
        // between.
        QTest::newRow("Tabulor's header with code after its comment")
            << "own.h" << QByteArray() << "export+code" << false << true;
        QTest::newRow("Tabulor's header, made from another source")
            << "own.h" << QByteArray() << "export" << false << false;
        QTest::newRow("Tabulor's text file")
            << "own.txt" << QByteArray() << "export" << false << false;
        // Taking out the line breaks that follow a comma leaves all the numbers as they were and
        // changes only the layout. That is enough for a refusal, since the file is no longer as
        // Tabulor writes it.
        QTest::newRow("a text file of sixteen to a line")
            << "wide.txt" << QByteArray(sinLines).replace(",\n", ",") << QString() << false << true;
        QTest::newRow("Tabulor's assembler file with a label renamed")
            << "own.asm" << QByteArray() << "export+rename" << false << true;
        QTest::newRow("a binary file")
            << "any.bin" << QByteArray(256, '\x7f') << QString() << false << false;
        QTest::newRow("a header of five tables, --force")
            << "waves.h" << tablecases::firmwareHeader("\n") << QString() << true << false;
    }
    void exportRefusesToLoseTables() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, prepare);
        QFETCH(bool, force);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // The file is made by the program under test itself, so the rows follow its format when
        // that changes. SQR is used here and SIN below, so a replaced file can be told from one
        // left alone.
        if (prepare.startsWith(QLatin1String("export"))) {
            QCOMPARE(runTabulor({QStringLiteral("--export"), fileName, QStringLiteral("--preset"),
                                 QStringLiteral("SQR")},
                                dir.path())
                         .exitCode,
                     0);
            bytes = tablecases::readAll(path);
            if (prepare.endsWith(QLatin1String("+line")))
                bytes += "// mine\n";
            // Each edit touches text that the exported file is known to contain: the end of the
            // header's comment here, the label named after own.asm below. If the export stopped
            // writing that text, replace() would change nothing and the row would fail as not
            // refused.
            if (prepare.endsWith(QLatin1String("+code")))
                bytes.replace(" */\n", " */ int x; /* */\n");
            if (prepare.endsWith(QLatin1String("+rename")))
                bytes.replace("own:", "mine:");
        }
        // Writes the row's bytes, or the edited export back over itself. bytes is from here on the
        // exact state of the file before the second run, which the refused branch compares with.
        QVERIFY(tablecases::writeAll(path, bytes));
        QStringList args{QStringLiteral("--export"), fileName, QStringLiteral("--preset"),
                         QStringLiteral("SIN")};
        if (force)
            args << QStringLiteral("--force");
        const Run r = runTabulor(args, dir.path());
        QCOMPARE(r.out, QString());
        if (refused) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.startsWith(QStringLiteral("tabulor: ") + fileName + u' '),
                     qPrintable(r.err));
            // The refusal must give the command that would change one table in place, with this
            // file's name already in it, so that the user has a way on other than --force.
            QVERIFY2(
                r.err.contains(QStringLiteral("tabulor --bank %1 --set NAME=SOURCE").arg(fileName)),
                qPrintable(r.err));
            QCOMPARE(tablecases::readAll(path), bytes);
            // Hidden entries are listed too, so a temporary file left behind by a refused write
            // would show up beside the one file expected.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(fileName));
        } else {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.exitCode, 0);
            // Read back through the library instead of comparing bytes, so the same check serves
            // the header, text and binary rows. The table is an optional, hence the wrapped
            // expected value.
            QCOMPARE(tabulor::readTableFile(path).content.table,
                     std::optional(tablecases::presetValues("SIN")));
        }
    }

    // An INPUT of several tables: FILE:NAME or --table picks one, none is refused with the
    // names, a name not there fails naming it; a whole argument that is a file is that file.
    void inputOfSeveralTables_data() {
        // exported names the preset whose values the output must hold. When it is empty, there
        // must be no output file at all.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("exported");
        QTest::newRow("no name: the names listed")
            << QStringList{"waves.h"} << 1
            << "waves.h holds 5 tables; name one as FILE:NAME or with --table NAME: \"sine\", "
               "\"triangle\", \"saw\", \"sqr\", \"ecg\""
            << QString();
        QTest::newRow("FILE:NAME") << QStringList{"waves.h:saw"} << 0 << QString() << "SAW";
        QTest::newRow("--table NAME")
            << QStringList{"waves.h", "--table", "sqr"} << 0 << QString() << "SQR";
        QTest::newRow("the last of them") << QStringList{"waves.h:ecg"} << 0 << QString() << "ECG";
        QTest::newRow("a name not in the file")
            << QStringList{"waves.h:square"} << 1
            << "waves.h: no table \"square\"; its tables are \"sine\", \"triangle\", \"saw\", "
               "\"sqr\", \"ecg\""
            << QString();
        // A name typed by the user is also printed with its control bytes spelled out, as contents
        // of files are.
        QTest::newRow("a name with terminal escapes")
            << QStringList{"waves.h", "--table", "\x1b[2J"} << 1
            << "waves.h: no table \"\\x1b[2J\"; its tables are \"sine\", \"triangle\", \"saw\", "
               "\"sqr\", \"ecg\""
            << QString();
#ifndef Q_OS_WIN // Windows names no file with a colon
        // The argument has two colons. It must be split at the last one, into the file a:b.txt and
        // the table x. The file is there but has no named tables, so the message says that it
        // holds one.
        QTest::newRow("a name for a file of one table")
            << QStringList{"a:b.txt:x"} << 1 << "a:b.txt: no table \"x\" (it holds one table)"
            << QString();
        // Here the colon belongs to the file's name. The whole argument is an existing file and
        // must be taken as that, not as a table b.txt in a file a.
        QTest::newRow("a file named with a colon")
            << QStringList{"a:b.txt"} << 0 << QString() << "TRIANGLE";
#endif
        // The table is named in both ways at once. That is a mistake in the command line itself,
        // whatever the file holds, so the exit code is 2 and not 1.
        QTest::newRow("named twice") << QStringList{"waves.h:saw", "--table", "sqr"} << 2
                                     << "name the table once: FILE:NAME or --table" << QString();
    }
    void inputOfSeveralTables() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QString, exported);
        QTemporaryDir dir;
        // Both inputs are there in each row, the header of five tables and, where the system
        // allows the name, the file with a colon. A row picks one only through its arguments.
        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("waves.h")),
                                     tablecases::firmwareHeader("\n")));
#ifndef Q_OS_WIN
        QVERIFY(tablecases::writeAll(
            dir.filePath(QStringLiteral("a:b.txt")),
            tablecases::joined(tabulor::tableLines(tablecases::presetValues("TRIANGLE")))));
#endif
        const Run r = runTabulor(
            QStringList{QStringLiteral("--export"), QStringLiteral("o.txt")} + args, dir.path());
        QCOMPARE(r.exitCode, exitCode);
        if (err.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.startsWith(QStringLiteral("tabulor: ") + err + u'\n'),
                     qPrintable(r.err));
        const QString out = dir.filePath(QStringLiteral("o.txt"));
        if (exported.isEmpty())
            QVERIFY(!QFile::exists(out));
        else
            QCOMPARE(tablecases::readAll(out),
                     tablecases::joined(
                         tabulor::tableLines(tablecases::presetValues(qPrintable(exported)))));
    }

    // --bank FILE --set NAME=SOURCE…: the named tables rewritten in one write, every other byte
    // kept, each --tool on the --set before it; when any --set fails the file stays byte for byte
    // and the folder holds nothing new.
    void bankSet_data() {
        // sets follows --bank waves.h on the command line. The expected tables stand in the file's
        // order: sine, triangle, saw, sqr, ecg. The body splits each entry at its first space into
        // preset and tool, so a preset whose caption has a space in it, such as REV SAV, cannot be
        // written here with that space.
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // The five tables after the call, each "PRESET [TOOL]"; empty: the call changes nothing.
        QTest::addColumn<QStringList>("tables");
        // The sets are not in the file's order, and one takes its source from the bank being
        // changed. invert belongs to saw and reverse to ecg, each following its own --set, so sine
        // gets no tool. triangle and sqr are not named and must keep their values.
        QTest::newRow("a preset, a table file and a table of a file, tools after their --set")
            << QStringList{"--set",        "saw=preset:ECG", "--tool",          "invert", "--set",
                           "sine=tri.txt", "--set",          "ecg=waves.h:sqr", "--tool", "reverse"}
            << 0 << QString()
            << QStringList{"TRIANGLE", "TRIANGLE", "ECG invert", "SQR", "SQR reverse"};
        // Two equals signs with different jobs: the first ends the option's name, the second parts
        // the table's name from its source.
        QTest::newRow("--set=, one table") << QStringList{"--set=sqr=preset:SIN"} << 0 << QString()
                                           << QStringList{"SIN", "TRIANGLE", "SAW", "SIN", "ECG"};
        // The first --set is good and the second fails. The bank must still be unchanged, so all
        // the sources have to be read before anything is written.
        QTest::newRow("the second source missing")
            << QStringList{"--set", "saw=preset:ECG", "--set", "sine=gone.txt"} << 1
            << "gone.txt: cannot be read: " + tablecases::missingFileText() << QStringList();
        QTest::newRow("a name not in the bank")
            << QStringList{"--set", "saw=preset:ECG", "--set", "USER6=tri.txt"} << 1
            << "waves.h: no table \"USER6\"; nothing written" << QStringList();
        QTest::newRow("a name not in a FILE:NAME source")
            << QStringList{"--set", "saw=preset:ECG", "--set", "sine=waves.h:cosine"} << 1
            << "waves.h: no table \"cosine\"; its tables are \"sine\", \"triangle\", \"saw\", "
               "\"sqr\", \"ecg\""
            << QStringList();
        QTest::newRow("a --set without =") << QStringList{"--set", "saw"} << 2
                                           << "--set: \"saw\" is not NAME=SOURCE" << QStringList();
        QTest::newRow("a --set without a source")
            << QStringList{"--set", "saw=preset:ECG", "--set", "sine="} << 2
            << "--set: \"sine=\" is not NAME=SOURCE" << QStringList();
        QTest::newRow("a --tool before any --set")
            << QStringList{"--tool", "invert", "--set", "saw=preset:ECG"} << 2
            << "--tool applies to the --set before it; give a --set first" << QStringList();
        // No message is given here, so the body checks only the exit code and that nothing has
        // changed.
        QTest::newRow("an unknown tool")
            << QStringList{"--set", "saw=preset:ECG", "--tool", "twist"} << 2 << QString()
            << QStringList();
    }
    void bankSet() {
        QFETCH(QStringList, sets);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QStringList, tables);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        // The bank has CR LF line ends, so a rewrite that turned them into LF would fail the
        // comparison of the masked texts below.
        const QByteArray before = tablecases::firmwareHeader("\r\n");
        QVERIFY(tablecases::writeAll(path, before));
        QVERIFY(tablecases::writeAll(
            dir.filePath(QStringLiteral("tri.txt")),
            tablecases::joined(tabulor::tableLines(tablecases::presetValues("TRIANGLE")))));
        // Listed before the run, hidden entries included, so that any leftover temporary file
        // shows afterwards, in the failing rows as well as in the good ones.
        const QStringList folder = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        const Run r = runTabulor(
            QStringList{QStringLiteral("--bank"), QStringLiteral("waves.h")} + sets, dir.path());
        QCOMPARE(r.out, QString());
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode != 0) {
            if (!err.isEmpty())
                QVERIFY2(r.err.startsWith(QStringLiteral("tabulor: ") + err + u'\n'),
                         qPrintable(r.err));
            QCOMPARE(tablecases::readAll(path), before);
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), folder);
            return;
        }
        QCOMPARE(r.err, QString());
        const QByteArray after = tablecases::readAll(path);
        // With the numbers masked, both texts must be equal: names, comments, spacing and line
        // ends have to survive. The values themselves are checked in the loop below.
        QCOMPARE(tablecases::numbersMasked(after), tablecases::numbersMasked(before));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), folder);
        // Each table is compared with what a separate --export gives, read back by index from the
        // bank. The folder is compared before this loop because the loop adds expected.txt to it.
        // That file is replaced on each turn without --force, being exactly as Tabulor writes it.
        for (int i = 0; i < 5; ++i) {
            // What the same preset and tool give through --export.
            QStringList args{QStringLiteral("--export"), QStringLiteral("expected.txt"),
                             QStringLiteral("--preset"), tables[i].section(u' ', 0, 0)};
            if (!tables[i].section(u' ', 1).isEmpty())
                args << QStringLiteral("--tool") << tables[i].section(u' ', 1);
            QCOMPARE(runTabulor(args, dir.path()).exitCode, 0);
            QCOMPARE(
                tabulor::readTableFile(path, i).content.table,
                tabulor::readTableFile(dir.filePath(QStringLiteral("expected.txt"))).content.table);
        }
    }

    // --new-bank: the five user waves as the firmware reads them, blank but for each --set;
    // no USER6, no existing file replaced without --force.
    void newBank_data() {
        // exists tells whether a user_waves.h is there before the run. tables has five entries for
        // a run that succeeds, and is empty for one that fails, where the body returns before
        // using it.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // The presets of USER1…USER5 in the header written, "" for blank.
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("blank") << QStringList{} << false << 0 << QString()
                               << QStringList{"", "", "", "", ""};
        QTest::newRow("two set") << QStringList{"--set", "USER5=preset:ECG", "--set",
                                                "USER2=tri.txt"}
                                 << false << 0 << QString()
                                 << QStringList{"", "TRIANGLE", "", "", "ECG"};
        // The names in a new bank are fixed, so an unknown one is refused with the list of those
        // allowed. It counts as failed work, with exit code 1, as an unknown name does with
        // --bank.
        QTest::newRow("USER6") << QStringList{"--set", "USER6=preset:SIN"} << false << 1
                               << "user_waves.h: a bank has no table \"USER6\", only USER1, "
                                  "USER2, USER3, USER4, USER5; nothing written"
                               << QStringList();
        QTest::newRow("an existing file") << QStringList{} << true << 1
                                          << "user_waves.h exists; --force replaces it; nothing "
                                             "written"
                                          << QStringList();
        QTest::newRow("an existing file, --force")
            << QStringList{"--force", "--set", "USER1=preset:SIN"} << true << 0 << QString()
            << QStringList{"SIN", "", "", "", ""};
    }
    void newBank() {
        QFETCH(QStringList, args);
        QFETCH(bool, exists);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QStringList, tables);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("user_waves.h"));
        QVERIFY(tablecases::writeAll(
            dir.filePath(QStringLiteral("tri.txt")),
            tablecases::joined(tabulor::tableLines(tablecases::presetValues("TRIANGLE")))));
        if (exists)
            QVERIFY(tablecases::writeAll(path, "keep me"));
        const Run r = runTabulor(
            QStringList{QStringLiteral("--new-bank"), QStringLiteral("user_waves.h")} + args,
            dir.path());
        QCOMPARE(r.out, QString());
        QCOMPARE(r.exitCode, exitCode);
        // A refused run either leaves the old file byte for byte or, where none existed, creates
        // none. The rest of the test needs a written bank, hence the return.
        if (exitCode != 0) {
            QCOMPARE(r.err, QStringLiteral("tabulor: ") + err + u'\n');
            if (exists)
                QCOMPARE(tablecases::readAll(path), QByteArray("keep me"));
            else
                QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(r.err, QString());
        // The expected bank is put together from the library's own table names in their order. An
        // empty entry becomes a value-initialised table, all zeros, which is what blank means
        // here.
        std::vector<tabulor::BankEntry> expected;
        for (int i = 0; i < 5; ++i)
            expected.push_back({tabulor::bankTableNames()[i],
                                tables[i].isEmpty()
                                    ? tabulor::WaveTable{}
                                    : tablecases::presetValues(qPrintable(tables[i]))});
        // Compared byte for byte with the library's header, so names, order and values are checked
        // together.
        QCOMPARE(tablecases::readAll(path), tabulor::bankHeader(expected));

        // A small program that reads from each of the five tables. It includes only the bank, yet
        // uses uint8_t, uint16_t and pgm_read_byte, so the header has to bring in what those need.
        // Writing to a volatile variable keeps the compiler from dropping the reads.
        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("main.c")),
                                     "#include \"user_waves.h\"\n"
                                     "volatile uint8_t out;\n"
                                     "int main(void) {\n"
                                     "    for (uint16_t i = 0; i < 256; ++i)\n"
                                     "        out = pgm_read_byte(&USER1[i]) + "
                                     "pgm_read_byte(&USER2[i]) +\n"
                                     "              pgm_read_byte(&USER3[i]) + "
                                     "pgm_read_byte(&USER4[i]) +\n"
                                     "              pgm_read_byte(&USER5[i]);\n"
                                     "    return 0;\n"
                                     "}\n"));
        // A null string means there was no compiler to try, and an empty one that the build went
        // through without complaint. QCOMPARE takes null and empty QStrings as equal, so the null
        // case must be sorted out first or a missing compiler would count as a pass.
        const QString built = tablecases::avrBuildError(dir.path());
        if (built.isNull())
            QSKIP("no avr-gcc here");
        QCOMPARE(built, QStringLiteral(""));
    }

    // Both options must work without a display and end with exit code 0. The help is searched for
    // each option together with the name of its value, so renaming either one fails here.
    void helpAndVersion() {
        QTemporaryDir dir;
        const Run help = runTabulor({QStringLiteral("--help")}, dir.path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("--export <OUT>")));
        QVERIFY(help.out.contains(QStringLiteral("--preset <NAME>")));
        for (const char* option : {"--tool <NAME[=ARG]>", "--formula <EXPR>", "--harmonics <LIST>",
                                   "--spectrum", "--freq <HZ>", "--rate <HZ>", "--bits <N>"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        const Run version = runTabulor({QStringLiteral("--version")}, dir.path());
        QCOMPARE(version.exitCode, 0);
        // The version comes from the macro given to the build, so this line needs no change at a
        // release. The whole output is compared, with its single line end.
        QCOMPARE(version.out, QStringLiteral("Tabulor " DDSGEN_VERSION "\n"));
    }
};

// A main of its own, with a QCoreApplication, so that the tests need no display either. The
// application object has to exist before the tests run and outlive them. qExec returns the number
// of failed tests, which becomes the exit code, 0 when all pass.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commandline.moc"
