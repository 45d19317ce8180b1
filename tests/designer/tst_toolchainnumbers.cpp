// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in source files read as the toolchain that builds the file reads them: C headers as
// avr-gcc, .db lines as avra, .byte lines as GNU as. Each fixture is built with its tool, and what
// the tool put into the output is compared with what Tabulor reads; after an in-place edit the
// file is built again and must hold the new values.
#include "designer/files/TableFiles.h"
#include "tests/designer/TableFileCases.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <random>

using tabulor::WaveTable;

namespace {

// Checks that Tabulor and the AVR tools agree on the numbers in a source file, both as read and
// after an in-place edit. A fixture is generated from known tables, each number's spelling chosen
// by its position; the tool builds it, and the bytes taken from the output are compared with those
// tables before Tabulor's own reading is. Tool picks the spellings, the file syntax and the build
// commands, so these three have to change together. Builds leave fixed file names such as t.o in
// the test's temporary folder, and later steps read them there. The last two tests run no tool and
// compare rewritten text byte for byte.
enum class Tool { Gcc, Avra, GnuAs };

// The seed alone decides the table: the output sequence of std::mt19937 is fixed by the C++
// standard, so a failing value comes back at the same place on the next run. The second loop then
// overwrites each fifth place with x % 11, a value from 0 to 10: place 5 holds 5, place 15 holds
// 4, place 30 holds 8.
WaveTable randomTable(unsigned seed) {
    std::mt19937 rng(seed);
    WaveTable t{};
    for (auto& v : t)
        v = static_cast<std::uint8_t>(rng() & 0xFF);
    // Zeros and small values, where leading zeros and octal matter most.
    for (size_t x = 0; x < t.size(); x += 5)
        t[x] = static_cast<std::uint8_t>(x % 11);
    return t;
}

// Pads to at least `digits` and never cuts: 5 with 8 digits gives 00000101, while with 1 digit it
// stays 101, which is how the avra spelling gets a binary number without leading zeros.
QByteArray binary(int v, int digits) {
    return QByteArray::number(v, 2).rightJustified(digits, '0');
}

// Value `v` at place `x` in one of the spellings the tool reads; `octal` in C and GNU as.
QByteArray spelled(Tool tool, int v, int x) {
    // The zero is put in front whatever the value is, so 10 becomes 012 and 0 becomes 00, both
    // still octal to the tools that use this form.
    const QByteArray octal = "0" + QByteArray::number(v, 8);
    switch (tool) {
    case Tool::Gcc: {
        // Nine forms picked by x % 9, so neighbouring numbers differ in base, letter case and
        // suffix. The value 10 at place 10 takes form 1 and is written 012.
        const QByteArray forms[] = {QByteArray::number(v),
                                    octal,
                                    "0x" + QByteArray::number(v, 16).toUpper(),
                                    "0b" + binary(v, 8),
                                    QByteArray::number(v) + "u",
                                    octal + "UL",
                                    "0x" + QByteArray::number(v, 16) + "llu",
                                    QByteArray::number(v) + "LL",
                                    v == 0 ? QByteArray("000") : "+" + QByteArray::number(v)};
        return forms[x % std::size(forms)];
    }
    case Tool::Avra: {
        // A leading zero does not mean octal here: the second form pads decimal to three digits.
        // Place 85 holds 85 % 11 = 8 and takes form 85 % 6 = 1, so it is written 008, which C
        // would reject as a bad octal number.
        const QByteArray forms[] = {QByteArray::number(v),
                                    QByteArray::number(v).rightJustified(3, '0'),
                                    "$" + QByteArray::number(v, 16),
                                    "0X" + QByteArray::number(v, 16).toUpper(),
                                    "0b" + binary(v, 1),
                                    v == 0 ? QByteArray("-0") : QByteArray::number(v)};
        return forms[x % std::size(forms)];
    }
    case Tool::GnuAs: {
        // Five forms by x % 5. The octal form carries the same meaning as in C, so 10 is written
        // 012; the hex form is padded to two digits, so 5 becomes 0x05.
        const QByteArray forms[] = {QByteArray::number(v), octal,
                                    "0x" + QByteArray::number(v, 16).rightJustified(2, '0'),
                                    "0B" + binary(v, 8), "+" + QByteArray::number(v)};
        return forms[x % std::size(forms)];
    }
    }
    return {};
}

// A source file of two tables (the second one edited) in the tool's own syntax.
QByteArray fixture(Tool tool, const WaveTable& first, const WaveTable& second) {
    // The order of the tables matters to the callers: `first` is written before `second`, which
    // gives them the indexes 0 and 1 and puts their bytes in that order in the output.
    QByteArray out;
    const auto table = [&](const char* name, const WaveTable& t) {
        // Carries over from the last number of one row to the first of the next, which is where it
        // decides between a new directive and a bare indent.
        bool continued = false;
        for (int x = 0; x < 256; ++x) {
            // A row is 16 numbers. In C it starts with an indent; after a backslash it also gets
            // just an indent, because a second .db inside the joined line would be a syntax error.
            // Otherwise it starts with the directive, preceded by the label on the table's first
            // row.
            if (x % 16 == 0 && tool == Tool::Gcc)
                out += "    ";
            else if (x % 16 == 0 && continued)
                out += "\t    ";
            else if (x % 16 == 0)
                out += (x == 0 ? QByteArray(name) + ":" : QByteArray()) +
                       (tool == Tool::Avra ? "\t.db " : "\t.byte ");
            out += spelled(tool, t[size_t(x)], x);
            // avra joins a line ending in a backslash with the next: every other line does.
            continued = tool == Tool::Avra && x % 32 == 15;
            // For avra, place 15 ends in a backslash and place 31 in a plain newline, so one .db
            // holds 32 values. Place 255 gives 255 % 32 = 31, so a table never ends in the middle
            // of a joined line. In C the comma after place 255 is left out.
            if (continued)
                out += ", \\\n";
            else if (x % 16 == 15)
                out += tool == Tool::Gcc && x != 255 ? ",\n" : "\n";
            else
                out += ", ";
        }
    };
    if (tool == Tool::Gcc) {
        // PROGMEM puts the arrays into the section .progmem.data, the one that built() has objcopy
        // extract.
        out += "#include <avr/pgmspace.h>\nconst uint8_t first[256] PROGMEM = {\n";
        table("first", first);
        out += "};\nconst uint8_t second[256] PROGMEM = {\n";
        table("second", second);
        out += "};\n";
    } else {
        // Both openings fit how the bytes are fetched later: .org 0 makes the avra tables start at
        // address 0, where hexData() starts, and .progmem is the section objcopy is asked for
        // after avr-as.
        out +=
            tool == Tool::Avra ? ".device ATmega8\n.cseg\n.org 0\n" : ".section .progmem,\"a\"\n";
        table("first", first);
        table("second", second);
    }
    return out;
}

// Returns an empty string on success and a message otherwise, so callers can chain steps on
// isEmpty(). The working directory is the test's folder, which lets arguments be bare file names.
QString run(const QString& folder, const QString& program, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    // The limit is 60 seconds. waitForFinished() also returns false when the program could not be
    // started, so that case gives the same message.
    if (!p.waitForFinished(60000))
        return program + QStringLiteral(" did not finish");
    // The exit code means something only after a normal exit, so a crash is tested for first. Both
    // output streams go into the message, since tools differ in where they print errors.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()) +
               QString::fromLocal8Bit(p.readAllStandardOutput());
    return {};
}

// The data bytes of an Intel HEX file, from address 0 on.
QByteArray hexData(const QByteArray& hex) {
    QByteArray out;
    for (const QByteArray& line : hex.split('\n')) {
        // Trimming drops a carriage return and mid(1) the leading colon. What is left is the
        // length, two address bytes, the type, the data and a checksum.
        const QByteArray record = QByteArray::fromHex(line.trimmed().mid(1));
        // Five bytes is the shortest record, one without data. Blank lines fall out here, and so
        // do records of a type other than 0, such as the end-of-file record.
        if (record.size() < 5 || record[3] != 0)
            continue;
        // The casts to quint8 keep bytes from 0x80 up from turning negative where char is signed.
        // For :0400100001020304E2 the address is 0x0010 and the length 4, so the data lands at 16
        // to 19; `out` grows to 20 bytes with any gap filled with zeros, and the checksum is left
        // out by the length given to mid().
        const int address = (quint8(record[1]) << 8) | quint8(record[2]);
        const QByteArray data = record.mid(4, quint8(record[0]));
        if (out.size() < address + data.size())
            out.resize(address + data.size(), '\0');
        out.replace(address, data.size(), data);
    }
    return out;
}

// What the tool builds from `folder`/`name`: the bytes of both tables, in file order.
QByteArray built(Tool tool, const QString& folder, const QString& name, QString& error) {
    const QString objcopy = QStringLiteral("avr-objcopy");
    switch (tool) {
    case Tool::Gcc: {
        // The header is compiled through a one-line source file, because gcc given a header by
        // itself makes a precompiled header and not an object file.
        tablecases::writeAll(folder + QStringLiteral("/t.c"),
                             "#include \"" + name.toUtf8() + "\"\n");
        // -Werror turns any warning about a rewritten number into a failed build. Binary constants
        // are a GCC extension in C99 mode and pass because -Wpedantic is not given.
        error = run(folder, QStringLiteral("avr-gcc"),
                    {QStringLiteral("-mmcu=atmega8"), QStringLiteral("-std=c99"),
                     QStringLiteral("-Wall"), QStringLiteral("-Wextra"), QStringLiteral("-Werror"),
                     QStringLiteral("-c"), QStringLiteral("t.c"), QStringLiteral("-o"),
                     QStringLiteral("t.o")});
        if (error.isEmpty())
            error = run(folder, objcopy,
                        {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("-j"),
                         QStringLiteral(".progmem.data"), QStringLiteral("t.o"),
                         QStringLiteral("t.bin")});
        return tablecases::readAll(folder + QStringLiteral("/t.bin"));
    }
    case Tool::Avra:
        // A test may build twice in one folder. With the old file gone, the bytes read below can
        // come only from this run.
        QFile::remove(folder + QStringLiteral("/t.hex"));
        error = run(folder, QStringLiteral("avra"),
                    {QStringLiteral("-o"), QStringLiteral("t.hex"), name});
        return hexData(tablecases::readAll(folder + QStringLiteral("/t.hex")));
    case Tool::GnuAs:
        error = run(
            folder, QStringLiteral("avr-as"),
            {QStringLiteral("-mmcu=atmega8"), QStringLiteral("-o"), QStringLiteral("t.o"), name});
        // objcopy runs only after a successful assembly; otherwise it would overwrite the error or
        // work on an older t.o.
        if (error.isEmpty())
            error =
                run(folder, objcopy,
                    {QStringLiteral("-O"), QStringLiteral("binary"), QStringLiteral("-j"),
                     QStringLiteral(".progmem"), QStringLiteral("t.o"), QStringLiteral("t.bin")});
        return tablecases::readAll(folder + QStringLiteral("/t.bin"));
    }
    return {};
}

// The length is given explicitly because the tables contain zeros, at which a plain C string would
// end. The result is 512 bytes, `a` before `b`.
QByteArray bytesOf(const WaveTable& a, const WaveTable& b) {
    return QByteArray(reinterpret_cast<const char*>(a.data()), 256) +
           QByteArray(reinterpret_cast<const char*>(b.data()), 256);
}

} // namespace

// Lets Tool be a column type for QTest::addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Tool)

class TestToolchainNumbers : public QObject {
    Q_OBJECT
private slots:
    // `program` is what the tests look for on the PATH before they run a row. These rows also
    // serve renamedTablesBuild(), so a tool added here is tested there too.
    void asTheToolReads_data() {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("program");
        QTest::newRow("C header, avr-gcc: octal, hex, binary, suffixes") << Tool::Gcc << "waves.h"
                                                                         << "avr-gcc";
        QTest::newRow(".db lines, avra: zero-led decimal, $ and 0X hex, binary, backslash joins")
            << Tool::Avra << "waves.asm"
            << "avra";
        QTest::newRow(".byte lines, GNU as: octal, hex, binary, plus signs")
            << Tool::GnuAs << "waves.s.inc"
            << "avr-as";
    }
    // The tool judges the fixture before Tabulor does: if a spelling in spelled() is wrong for the
    // tool, the test stops at the first build instead of blaming the reader.
    void asTheToolReads() {
        QFETCH(Tool, tool);
        QFETCH(QString, fileName);
        QFETCH(QString, program);
        if (QStandardPaths::findExecutable(program).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("avr-objcopy")).isEmpty())
            QSKIP("the AVR toolchain is not installed (./run installs it)");
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        const WaveTable first = randomTable(1);
        const WaveTable second = randomTable(2);
        QVERIFY(tablecases::writeAll(path, fixture(tool, first, second)));

        QString error;
        QCOMPARE(built(tool, dir.path(), fileName, error), bytesOf(first, second));
        QCOMPARE(error, QString());
        for (int i = 0; i < 2; ++i) {
            // The second argument is the table's index in the file, 0 for `first` and 1 for
            // `second`.
            const tabulor::TableReadResult read = tabulor::readTableFile(path, i);
            QCOMPARE(read.error, QString());
            QCOMPARE(*read.content.table, i == 0 ? first : second);
        }

        // Every value of the second table changes, in every spelling: the tool builds the edited
        // file without a warning and finds the new values, and so does Tabulor.
        WaveTable edited{};
        for (size_t x = 0; x < edited.size(); ++x)
            edited[x] = static_cast<std::uint8_t>(second[x] == 9 ? 8 : 9 + (second[x] % 2) * 246);
        // The source from this read tells the writer which table in which file to change. The
        // comparison after the rebuild covers `first` as well, so an edit that spilled into the
        // other table would show.
        const tabulor::TableReadResult read = tabulor::readTableFile(path, 1);
        QCOMPARE(tabulor::writeTableInPlace(read.content.source, edited), QString());
        QCOMPARE(built(tool, dir.path(), fileName, error), bytesOf(first, edited));
        QCOMPARE(error, QString());
        QCOMPARE(*tabulor::readTableFile(path, 1).content.table, edited);
    }

    // Renamed in place, in the write that changes numbers too, the file still builds, and the
    // tool knows the tables by their new names only: "first" becomes "second" while "second"
    // becomes "lead".
    void renamedTablesBuild_data() { asTheToolReads_data(); }
    // The new name of table 0 is the old name of table 1. Renames carried out one after the other
    // by name could hit the wrong table or leave two with one name, so they are passed by index
    // together with the new values of table 1.
    void renamedTablesBuild() {
        QFETCH(Tool, tool);
        QFETCH(QString, fileName);
        QFETCH(QString, program);
        if (QStandardPaths::findExecutable(program).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("avr-objcopy")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("avr-nm")).isEmpty())
            QSKIP("the AVR toolchain is not installed (./run installs it)");
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        const WaveTable first = randomTable(3);
        const WaveTable second = randomTable(4);
        QVERIFY(tablecases::writeAll(path, fixture(tool, first, second)));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        const WaveTable edited = randomTable(5);
        QCOMPARE(tabulor::writeTablesInPlace(
                     read.content.source, {{1, edited}},
                     {{0, QStringLiteral("second")}, {1, QStringLiteral("lead")}}),
                 QString());
        QString error;
        QCOMPARE(built(tool, dir.path(), fileName, error), bytesOf(first, edited));
        QCOMPARE(error, QString());
        // The symbols the tool made: from the object file, or from avra's map.
        QString symbols;
        // avr-nm needs the t.o that built() has just left in the folder, so it has to come after
        // the build. avra leaves no object file and is run once more to write a map.
        if (tool == Tool::Avra) {
            QCOMPARE(run(dir.path(), program,
                         {QStringLiteral("-m"), QStringLiteral("t.map"), QStringLiteral("-o"),
                          QStringLiteral("t.hex"), fileName}),
                     QString());
            symbols =
                QString::fromLatin1(tablecases::readAll(dir.filePath(QStringLiteral("t.map"))));
        } else {
            QProcess nm;
            nm.setWorkingDirectory(dir.path());
            nm.start(QStringLiteral("avr-nm"), {QStringLiteral("t.o")});
            QVERIFY(nm.waitForFinished(30000));
            symbols = QString::fromLatin1(nm.readAllStandardOutput());
        }
        // The word boundaries keep longer identifiers that merely contain one of the names from
        // matching. Repeats are not removed from the list, so each new name has to appear exactly
        // once and "first" not at all; sorting makes the order of the listing irrelevant.
        const QRegularExpression name(QStringLiteral(R"(\b(first|second|lead)\b)"));
        QStringList names;
        for (auto m = name.globalMatch(symbols); m.hasNext();)
            names << m.next().captured(1);
        names.sort();
        QCOMPARE(names, (QStringList{"lead", "second"}));
    }

    // How single numbers are written back: only what the same tool reads as the new value.
    void respelling_data() {
        // `file` is the extension that selects the format, `old` the spelling of the table's first
        // number and `expected` its spelling once it holds `value`. The same old text can need
        // different results: 010 is eight in C and ten for avra.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("C: 000 becomes 9, not the octal 009")
            << QByteArray("h") << QByteArray("000") << 9 << QByteArray("9");
        QTest::newRow("C: octal 010 becomes decimal 12")
            << QByteArray("h") << QByteArray("010") << 12 << QByteArray("12");
        QTest::newRow("C: octal keeps its suffix")
            << QByteArray("h") << QByteArray("07UL") << 200 << QByteArray("200UL");
        QTest::newRow("C: binary keeps its width")
            << QByteArray("h") << QByteArray("0b0011") << 5 << QByteArray("0b0101");
        QTest::newRow("avra: zero-led decimal keeps its zeros")
            << QByteArray("asm") << QByteArray("010") << 9 << QByteArray("009");
        QTest::newRow("avra: a minus zero loses its sign")
            << QByteArray("asm") << QByteArray("-0") << 7 << QByteArray("7");
        QTest::newRow("text: zero-led decimal keeps its zeros")
            << QByteArray("txt") << QByteArray("000") << 9 << QByteArray("009");
    }
    void respelling() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, old);
        QFETCH(int, value);
        QFETCH(QByteArray, expected);
        // The other 255 numbers are 1 in the text and in the table handed over, so the whole-file
        // comparison also proves that unchanged numbers keep their bytes.
        const QByteArray rest = QByteArrayList(255, "1").join(", ");
        QByteArray bytes;
        if (file == "h")
            bytes = "const unsigned char t[256] = {" + old + ", " + rest + "};\n";
        else if (file == "asm")
            bytes = "t:\t.db " + old + ", " + rest + "\n";
        else
            bytes = old + ", " + rest + "\n";
        const tabulor::TableFormat& format = *tabulor::formatForFile(QStringLiteral("x.") + file);
        WaveTable t;
        t.fill(1);
        t[0] = static_cast<std::uint8_t>(value);
        QByteArray want = bytes;
        // Replaces the first match in the file, so the `old` of a new row must not occur in the
        // text before the table; 256, for instance, would match the array size.
        want.replace(want.indexOf(old), old.size(), expected);
        QCOMPARE(tabulor::rewriteTable(format, bytes, 0, t), want);
    }

    // A header laid out in columns keeps them where the new numbers fit.
    void columnsKept() {
        // Eight numbers to a line, right-aligned to width 7 at the start of a line and 5
        // elsewhere. The same function lays out input and expected result, so the two differ just
        // where the numbers do.
        const auto layout = [](const WaveTable& t) {
            QByteArray bytes = "const uint8_t t[256] = {\n";
            for (int x = 0; x < 256; ++x)
                bytes += QByteArray::number(t[size_t(x)]).rightJustified(x % 8 ? 5 : 7, ' ') +
                         (x == 255     ? "\n"
                          : x % 8 == 7 ? ",\n"
                                       : ",");
            return bytes + "};\n";
        };
        WaveTable t{};
        for (size_t x = 0; x < t.size(); ++x)
            t[x] = static_cast<std::uint8_t>((x * 37) % 256);
        // The edits cover each change of width. Place 8 goes from 40 to 255 and has to give up one
        // space of padding, place 9 does the same inside a line, and place 17 goes from 117 to 1
        // and gains two. Places 0 and 255 keep their width at the two ends of the table.
        WaveTable edited = t;
        edited[0] = 7;
        edited[8] = 255;
        edited[9] = 255;
        edited[17] = 1;
        edited[255] = 100;
        const tabulor::TableFormat& format = *tabulor::formatForFile(QStringLiteral("x.h"));
        QCOMPARE(tabulor::rewriteTable(format, layout(t), 0, edited), layout(edited));
    }
};

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestToolchainNumbers)
#include "tst_toolchainnumbers.moc"
