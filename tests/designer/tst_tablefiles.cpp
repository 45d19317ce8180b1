// SPDX-License-Identifier: GPL-3.0-or-later
// Table files without a window: every format's round trip, damaged files and their messages,
// safe writes, the undo history, and a generated header built by the AVR compiler.
#include "designer/files/BankHeader.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/Extraction.h"
#include "designer/raster/Presets.h"
#include "designer/raster/RasterBits.h"
#include "tests/designer/FileSizeLimit.h"
#include "tests/designer/FirmwareHeader.h"
#include "tests/designer/SpecialFiles.h"
#include "tests/designer/TableFileCases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <map>
#include <random>

using platform::Canvas;
using platform::clBlack;
using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TableFileContent;
using tabulor::WaveTable;

// Both types travel through test columns as QVariant, which needs them declared as metatypes. The
// macro has to stand outside any namespace and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(WaveTable)
Q_DECLARE_METATYPE(tabulor::SaveMode)

using tablecases::firmwareHeader;
using tablecases::hexLines;
using tablecases::numbersMasked;

namespace {

// The seed is fixed, so each call returns the same table. roundTrip_data() relies on that: it
// calls this once for the values and once more for the memo text that has to match them.
WaveTable randomTable() {
    std::mt19937 rng(20261217);
    WaveTable t{};
    for (auto& v : t)
        v = static_cast<std::uint8_t>(rng() & 0xFF);
    return t;
}

// The memo text the window shows for a preset: its rows painted and scanned, nothing shared with
// the file code.
QStringList presetMemo(const tabulor::Preset& preset) {
    // The canvas is filled black first, so that the single yellow pixel of each column is the only
    // pen colour scanColumns() can find. The result is an independent expectation for roundTrip(),
    // which gets its own lines from a table read back from a file.
    Canvas c(QSize(256, 256));
    c.setBrushColor(clBlack);
    c.fillRect(c.clipRect());
    for (int x = 0; x < 256; ++x)
        c.setPixel(x, preset.rows[size_t(x)], clYellow);
    return tabulor::buildLines(tabulor::scanColumns(c, clYellow, clBlack));
}

// One random bit per pixel, drawn row by row from a fixed seed, so a seed names one drawing and a
// failure can be repeated. About half of the 65536 pixels come out as pen.
RasterBits randomBits(unsigned seed) {
    std::mt19937 rng(seed);
    RasterBits b;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            b.setPen(x, y, rng() & 1u);
    return b;
}

// The line numbers `diff` says changed from `before` to `after`, or -1 for anything else it
// says (lines added or deleted).
QList<int> changedLines(const QString& before, const QString& after) {
    QProcess diff;
    diff.start(QStringLiteral("diff"), {before, after});
    // Also false when diff could not be started, so that case ends in -1 as well. The caller then
    // fails, because -1 lies outside every range of lines.
    if (!diff.waitForFinished(30000))
        return {-1};
    QList<int> lines;
    // Matches only change hunks, such as "5c5" or "12,14c12,14". Hunks that add or delete lines,
    // such as "3a4", do not match and give -1.
    static const QRegularExpression hunk(QStringLiteral(R"(^(\d+)(?:,(\d+))?c(\d+)(?:,(\d+))?$)"));
    for (const QByteArray& l : diff.readAllStandardOutput().split('\n')) {
        // The quoted old and new lines and the separator between them carry no line numbers, so
        // only the hunk headers go on to the match.
        if (l.isEmpty() || l.startsWith("< ") || l.startsWith("> ") || l == "---")
            continue;
        const auto m = hunk.match(QString::fromLatin1(l));
        // Both sides must name the same range. "12,14c12,14" passes, while "5,6c5" fails because
        // the second capture is "6" on one side and empty on the other: the edit joined two lines.
        if (!m.hasMatch() || m.captured(1) != m.captured(3) || m.captured(2) != m.captured(4))
            return {-1};
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        for (int n = from; n <= to; ++n)
            lines << n;
    }
    return lines;
}

// Counts from 1 as diff does, so the results can be compared with changedLines(). Only the line
// feeds before `pos` are counted, which gives the same number for LF and CR LF files.
int lineAt(const QByteArray& bytes, qsizetype pos) {
    return int(bytes.left(pos).count('\n')) + 1;
}

// An assembler file of two labelled tables as .db lines, a table of their addresses that names
// them, and comments that do too; each line ending in `eol`.
// A table as .db lines of 16 decimal numbers.
QByteArray dbLines(const WaveTable& t, const QByteArray& eol) {
    QByteArray out;
    for (int line = 0; line < 16; ++line) {
        QByteArrayList values;
        for (int x = 0; x < 16; ++x)
            values << QByteArray::number(t[size_t(line * 16 + x)]);
        out += "    .db " + values.join(", ") + eol;
    }
    return out;
}

// USER1 and USER2 each appear three times: in the opening comment, as a label and in the .dw line.
// A rename may touch only the label, and the other two show whether it did. The label `waves`
// belongs to no table of values and serves as a name already taken.
QByteArray assemblerBank(const QByteArray& eol) {
    QByteArray out = "; USER1 and USER2: two waves" + eol + ".cseg" + eol;
    out += "USER1:" + eol + dbLines(tablecases::presetValues("SIN"), eol);
    out += "USER2:" + eol + dbLines(tablecases::presetValues("SAW"), eol);
    out += "waves: .dw USER1*2, USER2*2 ; both" + eol;
    return out;
}

} // namespace

// Each test works in a temporary folder of its own. The usual path is extractContent(), which
// turns a table or a drawing into something to write, then writeTableFile(), then readTableFile().
// Edits of an existing file go through writeTableInPlace() or writeTablesInPlace(), which take the
// source description that an earlier read returned. Functions report trouble as a text, so
// comparing with an empty QString means success. Functions ending in _data fill the rows for the
// test of the same name.
class TestTableFiles : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<WaveTable>("table");
        QTest::addColumn<QStringList>("memo");
        // Rows come from the program's own lists, every extension times every preset plus one
        // random table, so a new format or preset is covered without a change here.
        for (const tabulor::TableFormat& f : tabulor::tableFormats()) {
            for (const QString& ext : f.extensions) {
                for (const tabulor::Preset& p : tabulor::presets())
                    QTest::addRow("%s, preset %s", qPrintable(ext), p.caption)
                        << ext << tabulor::presetValues(p) << presetMemo(p);
                QTest::addRow("%s, random table", qPrintable(ext))
                    << ext << randomTable() << tabulor::tableLines(randomTable());
            }
        }
    }
    // Write, read back, paint and extract as the window does: the same 256 values and memo text.
    void roundTrip() {
        QFETCH(QString, extension);
        QFETCH(WaveTable, table);
        QFETCH(QStringList, memo);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wave.") + extension);
        TableFileContent in;
        in.table = table;
        // Extraction must leave a given table as it is, which the next comparison checks before
        // anything is written. It also supplies the drawing that is compared at the end.
        const tabulor::TableFileSource written = tabulor::extractContent(in, QStringLiteral("x"));
        QCOMPARE(written.table, table);
        QCOMPARE(tabulor::writeTableFile(path, written), QString());

        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        // The note reports a conversion done while reading, such as resampling. A file written
        // here needs none, so it must be empty.
        QCOMPARE(read.content.source.note, QString());
        const tabulor::TableFileSource back = tabulor::extractContent(read.content, {});
        // Three separate checks: the numbers, their text as the memo shows it, and the drawing.
        // For presets the memo text was made by painting and scanning, so it does not depend on
        // the table that was read.
        QCOMPARE(back.table, table);
        QCOMPARE(tabulor::tableLines(back.table), memo);
        QCOMPARE(back.drawing, written.drawing);
    }

    // The rows come from a shared helper and carry the file name, its bytes and the exact message
    // expected.
    void damagedFile_data() { tablecases::addDamagedFiles(); }
    void damagedFile() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
#ifdef Q_OS_WIN
        if (fileName.contains(u'\n'))
            QSKIP("Windows has no line breaks in file names");
#endif
        // A null array means that the file is not created at all, while an empty but non-null one
        // creates a file of 0 bytes. Testing isEmpty() instead would merge the two cases.
        if (!bytes.isNull())
            QVERIFY(tablecases::writeAll(path, bytes));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, message);
        // A failed read must hand over neither kind of content, so that a caller cannot load half
        // a file.
        QVERIFY(!read.content.table && !read.content.drawing);
    }

    // Pins the exact output of the formats, so a change of spacing, order or line ends in a writer
    // shows up here, even where the reader would accept both forms.
    void sourceFormatsAsWritten() {
        QTemporaryDir dir;
        TableFileContent in;
        in.table = tablecases::presetValues("SAW");
        const auto source = tabulor::extractContent(in, QStringLiteral("saw.png"));
        // The space and the dash cannot stand in a C name, so the array becomes my_wave_2, while
        // the comment in the header keeps the file name as it is.
        const QString h = dir.filePath(QStringLiteral("my wave-2.h"));
        QCOMPARE(tabulor::writeTableFile(h, source), QString());
        QStringList expected = {
            QStringLiteral("#include <avr/pgmspace.h>"),
            QString(),
            QStringLiteral("/* my wave-2.h: waveform table of 256 values from saw.png */"),
            QStringLiteral("const uint8_t my_wave_2[256] PROGMEM = {"),
        };
        // The empty string at the end stands for the closing line feed: split() returns one more,
        // empty piece after it.
        expected << tablecases::sawLines() << QStringLiteral("};") << QString();
        QCOMPARE(QString::fromUtf8(tablecases::readAll(h)).split(u'\n'), expected);

        const QString inc = dir.filePath(QStringLiteral("saw.inc"));
        QCOMPARE(tabulor::writeTableFile(inc, source), QString());
        const QStringList asmLines = QString::fromUtf8(tablecases::readAll(inc)).split(u'\n');
        // One comment, one label, 16 lines of values and the empty piece after the last line feed
        // make 19. The values therefore occupy indexes 2 to 17.
        QCOMPARE(asmLines.size(), 19);
        QCOMPARE(asmLines[0],
                 QStringLiteral("; saw.inc: waveform table of 256 values from saw.png"));
        QCOMPARE(asmLines[1], QStringLiteral("saw:"));
        QCOMPARE(asmLines[2],
                 QStringLiteral("    .db 255,254,253,252,251,250,249,248,247,246,245,244,243,242,"
                                "241,240"));
        QCOMPARE(asmLines[17], QStringLiteral("    .db 15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0"));

        const QString txt = dir.filePath(QStringLiteral("saw.txt"));
        QCOMPARE(tabulor::writeTableFile(txt, source), QString());
        QCOMPARE(tablecases::readAll(txt), tablecases::joined(tablecases::sawLines()));

        const QByteArray wav = [&] {
            const QString p = dir.filePath(QStringLiteral("saw.wav"));
            tabulor::writeTableFile(p, source);
            return tablecases::readAll(p);
        }();
        // SAW as raw bytes, one unsigned 8-bit sample per column: 255 at column 0 down to 0 at
        // column 255. The whole file is compared, header included.
        QByteArray samples(256, '\0');
        for (int x = 0; x < 256; ++x)
            samples[x] = char(255 - x);
        QCOMPARE(wav, tablecases::wav(1, 1, 8, samples));

        const QString png = dir.filePath(QStringLiteral("saw.png"));
        QCOMPARE(tabulor::writeTableFile(png, source), QString());
        QImage image;
        QVERIFY(image.load(png, "PNG"));
        QCOMPARE(image.size(), QSize(256, 256));
        // In RGB32 every pixel reads as opaque, as the colours made by qRgb() are, so the
        // comparisons below depend on the colour alone.
        image = image.convertToFormat(QImage::Format_RGB32);
        // SAW emits 255 - x, which puts the pen on row x: column 10 is yellow at row 10. The
        // pixels below it and to its right must be black, so the line is one pixel thick and is
        // not mirrored.
        QCOMPARE(image.pixel(10, 10), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(10, 11), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(11, 10), qRgb(0, 0, 0));
    }

    // Other tools write tables with other spellings; what they mean must read the same.
    void foreignSpellings_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray hex;
        // Eight numbers a line from 0xFF down to 0x0, without zero padding and with a comma after
        // the last one too.
        for (int x = 0; x < 256; ++x)
            hex += "0x" + QByteArray::number(255 - x, 16).toUpper() + (x % 8 == 7 ? ",\n" : ", ");
        // The braces and the 255 inside comments must not be taken for the table or one of its
        // values. The array has no length in its brackets, and the file ends at the closing brace
        // without a semicolon or a line break.
        QTest::newRow("header in hex with comments and no trailing line")
            << "saw.h"
            << "// { not this }\nstatic const unsigned char saw[] = { /* 255 */\n" + hex + "}";
        QByteArray db = "; made elsewhere\n";
        // 32 lines of 8 values. The first shares its line with the label and spells the directive
        // in capitals; the others start with a tab. Each ends in a comment and CR LF.
        for (int line = 0; line < 32; ++line) {
            db += line == 0 ? "SAW: .DB " : "\t.db\t";
            for (int k = 0; k < 8; ++k)
                db += (k ? ", $" : "$") + QByteArray::number(255 - line * 8 - k, 16);
            db += " ; eight\r\n";
        }
        QTest::newRow("assembler in $ hex, upper case, CR LF") << "saw.asm" << db;
        // The three bytes are the UTF-8 byte order mark. With five numbers a line, 256 leaves one
        // on the last line, followed by a tab and a space and no line break, so the end of the
        // text is covered as well.
        QByteArray spaced = "\xEF\xBB\xBF";
        for (int x = 0; x < 256; ++x)
            spaced += QByteArray::number(255 - x) + (x % 5 == 4 ? "\r\n" : "\t ");
        QTest::newRow("text with a BOM, tabs and CR LF") << "saw.csv" << spaced;
        // The second channel holds other numbers, x * 7 cut to a byte. A reader that mixed the
        // channels or took the samples in sequence would not get SAW.
        QTest::newRow("wav 8-bit stereo, first channel") << "saw.wav" << [] {
            QByteArray s;
            for (int x = 0; x < 256; ++x)
                s += char(255 - x) + QByteArray(1, char(x * 7));
            return tablecases::wav(1, 2, 8, s);
        }();
        QTest::newRow("wav 16-bit, upper byte") << "saw.wav" << [] {
            // The upper byte carries SAW and the lower byte is noise that must be dropped. Column
            // 1 is 254 * 256 - 32768 + 37 = 32293; moved back up by 32768 that is 65061, and 65061
            // / 256 is 254. Column 4 has the low byte 148, so rounding to the nearest would give
            // 252 where 251 is expected.
            QByteArray s(512, '\0');
            for (int x = 0; x < 256; ++x)
                qToLittleEndian<qint16>(qint16((255 - x) * 256 - 32768 + (x * 37) % 256),
                                        s.data() + 2 * x);
            return tablecases::wav(1, 1, 16, s);
        }();
    }
    void foreignSpellings() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(tablecases::writeAll(dir.filePath(fileName), bytes));
        const tabulor::TableReadResult read = tabulor::readTableFile(dir.filePath(fileName));
        QCOMPARE(read.error, QString());
        // Has to come before the comparison, which dereferences the optional table.
        QVERIFY(read.content.table);
        QCOMPARE(*read.content.table, tablecases::presetValues("SAW"));
    }

    // A cycle of another length is resampled, wrapping from its last sample back to its first.
    void wavOfAnotherLength() {
        QByteArray ramp;
        // 128 samples 0, 2, 4 and so on to 254, half as many as a table needs.
        for (int i = 0; i < 128; ++i)
            ramp += char(2 * i);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ramp.wav"));
        QVERIFY(tablecases::writeAll(path, tablecases::wav(1, 1, 8, ramp)));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        // Resampling changes the data, so the reader has to say so with both lengths.
        QCOMPARE(read.content.source.note, QStringLiteral("128 samples resampled to 256"));
        // Column x falls on sample position x / 2. Column 6 is sample 3, which is 6; column 7 lies
        // between the samples 6 and 8, which gives 7. The ramp therefore becomes x itself, except
        // in the last column.
        WaveTable expected{};
        for (int x = 0; x < 256; ++x)
            expected[size_t(x)] = std::uint8_t(x);
        // Half-way from the last sample, 254, back round to the first, 0.
        expected[255] = 127;
        QCOMPARE(*read.content.table, expected);
    }

    // The two pictures take different ways through the extraction: one contains the pen colour and
    // everything else in it is ignored, the other has none of it, so what counts as drawn is
    // decided by the background.
    void pngPixels_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<WaveTable>("expected");
        // The SAW curve in the pen colour over a grey background with red noise: only the pen's
        // pixels count.
        QImage pen(256, 256, QImage::Format_ARGB32);
        pen.fill(qRgb(90, 90, 90));
        for (int x = 0; x < 256; ++x) {
            pen.setPixel(x, x, qRgb(255, 255, 0));
            pen.setPixel(x, 255, qRgb(255, 0, 0));
        }
        QTest::newRow("pen colour only") << pen << tablecases::presetValues("SAW");
        // No pen colour at all: a blue line on white, drawn in another program.
        QImage other(256, 256, QImage::Format_RGB32);
        other.fill(Qt::white);
        // The blue pixel of column x is on row 255 - x, and a row gives the value 255 - row, so
        // column x reads x, which is REV SAV.
        for (int x = 0; x < 256; ++x)
            other.setPixel(x, 255 - x, qRgb(0, 0, 255));
        QTest::newRow("other colours: all that differs from the corner")
            << other << tablecases::presetValues("REV SAV");
    }
    void pngPixels() {
        QFETCH(QImage, image);
        QFETCH(WaveTable, expected);
        QTemporaryDir dir;
        QVERIFY(
            tablecases::writeAll(dir.filePath(QStringLiteral("x.png")), tablecases::png(image)));
        const auto read = tabulor::readTableFile(dir.filePath(QStringLiteral("x.png")));
        QCOMPARE(read.error, QString());
        // A picture is read as a drawing and not as a table. Its values exist only after
        // extractContent() has scanned it, which is what the next line compares.
        QVERIFY(read.content.drawing && !read.content.table);
        QCOMPARE(tabulor::extractContent(read.content, {}).table, expected);
    }

    // The rows show the order of the rules. Folder and last extension go first, then each
    // character that C does not take becomes an underscore. A result that is empty or starts with
    // a digit or underscore gets "table_" in front, and a keyword gets "_table" behind. The five
    // Cyrillic letters become five underscores, which with the prefix makes "table" and six of
    // them.
    void identifier_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("plain") << "wave.h"
                               << "wave";
        QTest::newRow("spaces and dashes") << "/x/my wave-2.h"
                                           << "my_wave_2";
        QTest::newRow("inner dots") << "wave.v2.inc"
                                    << "wave_v2";
        QTest::newRow("leading digit") << "2wave.h"
                                       << "table_2wave";
        QTest::newRow("leading underscore") << "_w.h"
                                            << "table__w";
        QTest::newRow("keyword") << "int.h"
                                 << "int_table";
        QTest::newRow("letters beyond ASCII") << "волна.h"
                                              << "table______";
        QTest::newRow("no base name") << ".h"
                                      << "table_";
    }
    void identifier() {
        QFETCH(QString, fileName);
        QFETCH(QString, identifier);
        QCOMPARE(tabulor::identifierFor(fileName), identifier);
    }

    void writeToMissingFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/wave.h"));
        // The default source is enough, as neither write may get as far as its contents.
        tabulor::TableFileSource source;
        QCOMPARE(tabulor::writeTableFile(path, source),
                 QStringLiteral("wave.h: cannot be written: ") +
                     tablecases::missingFolderWriteText());
        QVERIFY(!QFile::exists(path));
        // This folder exists, so the extension alone is what stops the write. The message lists
        // the known ones in a fixed order, and adding a format changes this text.
        QCOMPARE(tabulor::writeTableFile(dir.filePath(QStringLiteral("wave.doc")), source),
                 QStringLiteral("wave.doc: unknown type of file; known are .h, .inc, .asm, .txt, "
                                ".csv, .bin, .wav, .png"));
    }

    // A write that fails half-way (here: the file size limit, as a full disk would) leaves the
    // old file as it was and no temporary file behind.
    void failedWriteKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wave.txt"));
        const QByteArray old = tablecases::joined(tablecases::sawLines());
        QVERIFY(tablecases::writeAll(path, old));
        tabulor::TableFileSource source;
        source.table = randomTable();

        QString error;
        // 256 numbers with a separator between them take at least 511 bytes, so a limit of 100
        // stops the write part of the way through. The lambda runs under the limit; a false result
        // means that no limit could be set, and the test is skipped.
        if (!tests::withFileSizeLimit(100, [&] { error = tabulor::writeTableFile(path, source); }))
            QSKIP("no file size limit on this system");

        // The system's own reason, not Qt's "Unknown error" for a write cut short.
        QCOMPARE(error, QStringLiteral("wave.txt: cannot be written: ") + qt_error_string(EFBIG));
        QCOMPARE(tablecases::readAll(path), old);
        // The folder must list the one file it had before. A temporary file left by the failed
        // write would appear as a second entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("wave.txt")});
    }

    // paint() and fromCanvas() have to be inverses for any drawing, not only for curves with one
    // pixel per column, hence the random bits.
    void rasterBitsKeepTheDrawing() {
        const RasterBits bits = randomBits(7);
        Canvas c(QSize(256, 256));
        bits.paint(c, clYellow, clBlack);
        QCOMPARE(RasterBits::fromCanvas(c, clYellow), bits);
        int yellow = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const auto p = c.pixel(x, y);
                QVERIFY(p == clYellow || p == clBlack);
                yellow += p == clYellow;
            }
        QCOMPARE(yellow, bits.penCount());
        // Half of 65536 is 32768, so a random drawing lands well inside these bounds. They keep
        // the comparisons above from passing on a drawing that is almost empty or almost full.
        QVERIFY(yellow > 30000 && yellow < 35000);
    }

    // A source file keeps every byte but the edited table's numbers: its comments, guards, other
    // tables and line endings. Checked on the bytes, with `diff`, and by reading every table back.
    void editInPlace_data() {
        using tablecases::presetValues;
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index");
        QTest::addColumn<WaveTable>("before");
        // The names in the order in which firmwareHeader() declares the tables; the index of a row
        // counts from 0 in this list, so 2 is saw.
        const QStringList five = {"sine", "triangle", "saw", "sqr", "ecg"};
        QTest::newRow("header of five tables, LF, the third")
            << "waves.h" << firmwareHeader("\n") << five << 2 << presetValues("SAW");
        QTest::newRow("header of five tables, CR LF, the third")
            << "waves.h" << firmwareHeader("\r\n") << five << 2 << presetValues("SAW");
        QTest::newRow("header of five tables, the last")
            << "waves.h" << firmwareHeader("\n") << five << 4 << presetValues("ECG");
        // The code before the first table holds numbers of its own, r16 and 0x10, which must not
        // be read as values. The two tables are spelled differently, one with $ and the other with
        // 0x and a comment on each row, and the edit has to follow the spelling of the table it
        // changes.
        QByteArray inc = "; waves.inc\r\n.cseg\r\nstart:\r\n    ldi r16, 0x10 ; code\r\n"
                         "    rjmp start\r\nsine: .db ";
        inc += hexLines(presetValues("SIN"), "$", false, 16, "\r\n    .db ", "").chopped(9);
        inc += "\r\nsaw:\r\n";
        inc += hexLines(presetValues("SAW"), "0x", true, 16, " ; row\r\n", "\t.DB ");
        inc += "\r\n.exit\r\n";
        QTest::newRow("assembler, CR LF, code and two labels, the second")
            << "waves.inc" << inc << QStringList{"sine", "saw"} << 1 << presetValues("SAW");
        // Signs kept: GNU as reads ".byte +37" (avra takes no plus on a .db line).
        QByteArray signedDb = "wave:\n";
        // Every number gets a plus, zero included, with 16 on a line: ".byte +" opens the line and
        // ",+" goes between. The plus signs must survive the edit, as they are not part of the
        // digits.
        const WaveTable tri = presetValues("TRIANGLE");
        for (int x = 0; x < 256; ++x)
            signedDb += QByteArray(x % 16 ? ",+" : "    .byte +") +
                        QByteArray::number(tri[size_t(x)]) + (x % 16 == 15 ? "\n" : "");
        QTest::newRow("assembler .byte lines with plus signs")
            << "signed.asm" << signedDb << QStringList{"wave"} << 0 << tri;
        QByteArray txt = "\xEF\xBB\xBF";
        // Zeros are written as 000, so both the padding and the tabs, line ends and byte order
        // mark have to stay. The one empty name in this row's list says that a table in a text
        // file has no name.
        const WaveTable sqr = presetValues("SQR");
        for (int x = 0; x < 256; ++x)
            txt += QByteArray::number(sqr[size_t(x)]).rightJustified(3, '0') +
                   (x % 4 == 3 ? "\r\n" : "\t");
        QTest::newRow("text with a BOM, tabs, CR LF and zero padding")
            << "sqr.txt" << txt << QStringList{QString()} << 0 << sqr;
    }
    void editInPlace() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QFETCH(WaveTable, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // An untouched copy for the comparison. It keeps the extension because readTableFile() has
        // to treat it as the same format when the other tables are read from it at the end.
        const QString old = dir.filePath(QStringLiteral("old.") + QFileInfo(fileName).suffix());
        QVERIFY(tablecases::writeAll(path, bytes) && tablecases::writeAll(old, bytes));

        const tabulor::TableReadResult first = tabulor::readTableFile(path);
        QCOMPARE(first.error, QString());
        QCOMPARE(first.content.source.save, tabulor::SaveMode::InPlace);
        QStringList listed;
        for (const tabulor::TableInFile& t : first.content.source.tables)
            listed << t.name;
        QCOMPARE(listed, names);
        // Read without a choice, each of these files opens at its first table.
        QCOMPARE(first.content.source.tableIndex, 0);

        const tabulor::TableReadResult chosen = tabulor::readTableFile(path, index);
        QCOMPARE(chosen.error, QString());
        QCOMPARE(*chosen.content.table, before);
        // Choosing by name must lead to the same table as choosing by index. For the text file the
        // name is empty and the index is 0.
        QCOMPARE(tabulor::readTableFile(path, names[index]).content.source.tableIndex, index);

        // REV SAV differs from the starting values of each row, so there is always something to
        // rewrite.
        const WaveTable edited = tablecases::presetValues("REV SAV");
        QCOMPARE(tabulor::writeTableInPlace(chosen.content.source, edited), QString());
        const QByteArray after = tablecases::readAll(path);
        // The positions come from the read before the edit and so refer to the old bytes. What
        // lies before begin() is compared from the left. What lies after end() is compared from
        // the right, because numbers with more or fewer digits change the length: a 0 that becomes
        // 100 adds two bytes.
        const tabulor::TableInFile& where = chosen.content.source.tables[size_t(index)];
        QCOMPARE(after.left(where.begin()), bytes.left(where.begin()));
        QCOMPARE(after.right(bytes.size() - where.end()), bytes.right(bytes.size() - where.end()));
        QCOMPARE(numbersMasked(after), numbersMasked(bytes));
        // What `diff` says, where there is one (not on Windows); the byte checks above hold
        // everywhere.
        if (!QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty()) {
            // The allowed lines are those the table covered before the edit. They hold for the new
            // file too, because changedLines() accepts only hunks that keep their line numbers.
            const int firstLine = lineAt(bytes, where.begin());
            const int lastLine = lineAt(bytes, where.end());
            const QList<int> changed = changedLines(old, path);
            // An empty list would let the loop below pass without checking anything.
            QVERIFY(!changed.isEmpty());
            for (int line : changed)
                QVERIFY2(line >= firstLine && line <= lastLine,
                         qPrintable(QStringLiteral("line %1 changed").arg(line)));
        }

        // Reads back every table of the file: the edited one must have the new values and each
        // other one the values of the untouched copy.
        for (int i = 0; i < names.size(); ++i) {
            const tabulor::TableReadResult now = tabulor::readTableFile(path, i);
            QCOMPARE(now.error, QString());
            QCOMPARE(*now.content.table,
                     i == index ? edited : *tabulor::readTableFile(old, i).content.table);
        }
    }

    // A zero may be written "-0"; edited to another value its sign becomes a plus, so that the
    // number stays a number and keeps its place ("db-0" must not become "db255").
    void minusZeroTurnsPlus() {
        // 256 times "-0" with commas between. The ramp then gives column 0 the value it already
        // has and each other column a new one, so both cases of the rule meet in one file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zeros.txt"));
        QByteArrayList zeros(256, "-0");
        QVERIFY(tablecases::writeAll(path, zeros.join(',') + '\n'));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        WaveTable ramp{};
        for (size_t x = 0; x < ramp.size(); ++x)
            ramp[x] = static_cast<std::uint8_t>(x);
        QCOMPARE(tabulor::writeTableInPlace(read.content.source, ramp), QString());
        // Column 0 stays 0 and keeps its "-0" untouched. Columns 1 to 255 become "+1" to "+255",
        // with the sign in the place where the minus stood.
        QByteArrayList expected{"-0"};
        for (int x = 1; x < 256; ++x)
            expected << "+" + QByteArray::number(x);
        QCOMPARE(tablecases::readAll(path), expected.join(',') + '\n');
        QCOMPARE(*tabulor::readTableFile(path).content.table, ramp);
    }

    // After an edit of its third table the five-table header still builds for the generator, and
    // the firmware reads the new values from flash.
    void editedHeaderBuildsForTheAvr() {
        // Needs the cross compiler, so the test is skipped where it is not found on the path.
        const QString gcc = QStandardPaths::findExecutable(QStringLiteral("avr-gcc"));
        if (gcc.isEmpty())
            QSKIP("avr-gcc is not installed (Debian: gcc-avr avr-libc)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        QVERIFY(tablecases::writeAll(path, firmwareHeader("\r\n")));
        const tabulor::TableReadResult saw = tabulor::readTableFile(path, QStringLiteral("saw"));
        QCOMPARE(saw.error, QString());
        // The table called saw gets the values of the ECG. firmwareHeader() can build that same
        // state directly, which gives the exact bytes to compare with after the build.
        QCOMPARE(tabulor::writeTableInPlace(saw.content.source, tablecases::presetValues("ECG")),
                 QString());
        // The program reads from each of the five tables, so a declaration broken by the edit
        // stops the build. `out` is volatile, which keeps the compiler from dropping the reads.
        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("main.c")),
                                     "#include \"waves.h\"\n"
                                     "volatile uint8_t out;\n"
                                     "int main(void) {\n"
                                     "    for (uint16_t i = 0; i < 256; ++i)\n"
                                     "        out = pgm_read_byte(&sine[i]) + pgm_read_byte("
                                     "&triangle[i]) + pgm_read_byte(&saw[i]) + pgm_read_byte("
                                     "&sqr[i]) + pgm_read_byte(&ecg[i]) + pgm_read_byte("
                                     "&names[i % 8]) + WAVE_COUNT;\n"
                                     "    return 0;\n"
                                     "}\n"));
        // The helper returns an empty text for a build that succeeded and otherwise the reason,
        // which becomes the failure message.
        const QString built = tablecases::avrBuildError(dir.path());
        QVERIFY2(built.isEmpty(), qPrintable(built));
        // Spelled as the table was: upper-case hex of two digits, eight a line, its comment kept.
        QCOMPARE(tablecases::readAll(path), firmwareHeader("\r\n", "ECG"));
    }

    void tableChoiceErrors() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        QVERIFY(tablecases::writeAll(path, firmwareHeader("\n")));
        // Indexes count from 0 and the message counts from 1, so index 5 of a file with five
        // tables is reported as table 6.
        QCOMPARE(tabulor::readTableFile(path, 5).error,
                 QStringLiteral("waves.h: no table 6; the file holds 5"));
        // The control character comes back as the four visible characters \x1b, so the message
        // cannot send an escape sequence to a terminal.
        QCOMPARE(tabulor::readTableFile(path, QStringLiteral("noise\x1b")).error,
                 QStringLiteral("waves.h: no table \"noise\\x1b\""));
        // The table went away since it was opened: nothing is written.
        const tabulor::TableReadResult saw = tabulor::readTableFile(path, 2);
        // The third table still exists under another name. Writing by position would overwrite
        // ramp, so the write has to compare the name it remembered from the read.
        QByteArray renamed = firmwareHeader("\n");
        renamed.replace("saw[256]", "ramp[256]");
        QVERIFY(tablecases::writeAll(path, renamed));
        QCOMPARE(tabulor::writeTableInPlace(saw.content.source, WaveTable{}),
                 QStringLiteral("waves.h: the table \"saw\" is no longer in the file"));
        QCOMPARE(tablecases::readAll(path), renamed);
        // A table that moved is found by its name.
        QByteArray moved = firmwareHeader("\n");
        // The extra array in front moves saw from index 2 to index 3, while the source read
        // earlier still says 2. A write by that index would hit triangle.
        moved.replace("const uint8_t sine[256]",
                      "const uint8_t early[2] = {1, 2};\nconst uint8_t sine[256]");
        QVERIFY(tablecases::writeAll(path, moved));
        QCOMPARE(tabulor::writeTableInPlace(saw.content.source, WaveTable{}), QString());
        // The zeros arrived in saw, and sine next to the inserted array kept its values.
        QCOMPARE(*tabulor::readTableFile(path, QStringLiteral("saw")).content.table, WaveTable{});
        QCOMPARE(*tabulor::readTableFile(path, QStringLiteral("sine")).content.table,
                 tablecases::presetValues("SIN"));
    }

    // A file listing more tables than a file of its size cap can need is refused, not listed
    // on and on; at the limit it still reads.
    void tooManyTables_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        const QString tooMany = QStringLiteral("more than 65536 tables");
        // At the limit the count is accepted, and the read goes on to fail for another reason,
        // that the array holds 1 value. That other message proves that the limit itself did not
        // stop it; one table more does.
        QTest::newRow("header, 65536 one-number arrays")
            << "a.h" << QByteArray("a={1};\n") << 65536 << QStringLiteral("1 values, 256 needed");
        QTest::newRow("header, 65537 one-number arrays")
            << "a.h" << QByteArray("a={1};\n") << 65537 << tooMany;
        QTest::newRow("assembler, 65537 labelled .db lines")
            << "a.asm" << QByteArray("a: .db 1\n") << 65537 << tooMany;
    }
    void tooManyTables() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, unit);
        QFETCH(int, count);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // One line is repeated, so all tables have the same name and a single number. Only how
        // many there are differs between the rows.
        QVERIFY(tablecases::writeAll(path, unit.repeated(count)));
        QCOMPARE(tabulor::readTableFile(path).error, fileName + QStringLiteral(": ") + error);
    }

    // Several tables of one file saved at once: each changes as a save of it alone would change
    // it, everything else stays, and a file with one table that cannot be written is left as it
    // was, with no temporary file beside it.
    void severalTablesInOneWrite_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QString>("error");
        const QByteArray header = firmwareHeader("\r\n");
        QTest::newRow("first, third and last of five")
            << header << QStringList{"sine", "saw", "ecg"} << QString();
        QTest::newRow("a table with no change, and one with")
            << header << QStringList{"triangle", "sqr"} << QString();
        // Puts a table of 3 numbers in front of the others. The row names it between two tables
        // that could be written, so a write that went ahead one table at a time would leave sine
        // changed.
        QByteArray shortTable = header;
        shortTable.replace("const uint8_t sine[256]",
                           "const uint8_t early[3] = {1, 2, 3};\r\nconst uint8_t sine[256]");
        QTest::newRow("one of them holds 3 numbers")
            << shortTable << QStringList{"sine", "early", "saw"}
            << QStringLiteral("waves.h: table \"early\": 3 values, 256 needed");
    }
    void severalTablesInOneWrite() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, edited);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        QVERIFY(tablecases::writeAll(path, bytes));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        // Holds for the row with the short first table too: it does not keep the file from being
        // opened, and only writing to it is refused.
        QCOMPARE(read.error, QString());
        const tabulor::TableSource& source = read.content.source;
        const tabulor::TableFormat& format = *tabulor::formatForFile(path);
        std::map<int, WaveTable> changes;
        // The expected bytes, built by applying rewriteTable() once for each table, each time to
        // the result before. With an error expected nothing is applied and this stays the starting
        // content, so the one comparison below also proves that a refused write changed nothing.
        QByteArray oneByOne = bytes;
        for (const QString& name : edited) {
            // Finds the position of a name in the file as it was read. The search has no end of
            // its own, so each name in a row's list has to exist in its bytes.
            int index = 0;
            while (source.tables[size_t(index)].name != name)
                ++index;
            // "triangle" keeps its values: nothing of it may change.
            const WaveTable values = name == QStringLiteral("triangle")
                                         ? tablecases::presetValues("TRIANGLE")
                                         : tablecases::presetValues(index % 2 ? "ECG" : "REV SAV");
            // Keyed by index, so the order of the names in the row does not matter to the write.
            changes[index] = values;
            if (error.isEmpty())
                oneByOne = tabulor::rewriteTable(format, oneByOne, index, values);
        }
        QCOMPARE(tabulor::writeTablesInPlace(source, changes), error);
        QCOMPARE(tablecases::readAll(path), oneByOne);
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"waves.h"});
        // Checks the values through the reader as well, now that the bytes are known to match.
        if (error.isEmpty())
            for (const auto& [index, values] : changes)
                QCOMPARE(*tabulor::readTableFile(path, index).content.table, values);
    }

    // Renames in place: only a name's bytes in its declaration or label change, in the one write
    // that changes numbers too; the file's other uses of the old name stay. A name the toolchain
    // would not take writes nothing.
    void renameInPlace_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        // "old=new" for each rename; the table named `numbersOf` also takes the ECG's numbers.
        QTest::addColumn<QStringList>("renames");
        QTest::addColumn<QString>("numbersOf");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("error");
        const QByteArray crlf = "\r\n";
        QByteArray header = firmwareHeader(crlf);
        // Adds a macro that uses saw by name. Renaming the table leaves this use alone, so the old
        // name must still be in the expected bytes.
        header.replace("#define WAVE_COUNT 5",
                       "#define WAVE_COUNT 5\r\n#define SAW_SIZE sizeof saw");
        // The same header with the ECG's numbers under saw. It is the expected result of changing
        // the numbers, to which a row then adds the new name.
        QByteArray ecgSaw = firmwareHeader(crlf, "ECG");
        ecgSaw.replace("#define WAVE_COUNT 5",
                       "#define WAVE_COUNT 5\r\n#define SAW_SIZE sizeof saw");
        // QByteArray::replace() changes the array it is called on, so the expected bytes are made
        // from a temporary copy and the input of the row stays as it is.
        QTest::newRow("header, CRLF: a name and its numbers in one write, its other uses kept")
            << "waves.h" << header << QStringList{"saw=lead"} << "saw"
            << QByteArray(ecgSaw).replace("uint8_t saw[256]", "uint8_t lead[256]") << QString();
        // Each new name is in use when the write starts, and both are free once it is done, so
        // names have to be judged by the state after all renames. The @ in the expected bytes
        // holds one place open: without it the second replacement would turn both arrays into
        // sine.
        QTest::newRow("header: two tables swap their names")
            << "waves.h" << header << QStringList{"sine=triangle", "triangle=sine"} << QString()
            << QByteArray(header)
                   .replace("uint8_t sine[256]", "uint8_t @[256]")
                   .replace("uint8_t triangle[256]", "uint8_t sine[256]")
                   .replace("uint8_t @[256]", "uint8_t triangle[256]")
            << QString();
        QTest::newRow("header: the name of another table")
            << "waves.h" << header << QStringList{"saw=sine"} << "saw" << header
            << "waves.h: \"sine\" is the name of another table";
        // Neither table is called bass yet. The clash exists only between the two renames of this
        // one write.
        QTest::newRow("header: one new name for two tables")
            << "waves.h" << header << QStringList{"saw=bass", "sqr=bass"} << QString() << header
            << "waves.h: \"bass\" is the name of another table";
        // This row also asks for new numbers in saw. The expected bytes are the unchanged header,
        // so a refused name has to hold back the numbers as well.
        QTest::newRow("header: a macro of the file")
            << "waves.h" << header << QStringList{"ecg=WAVE_COUNT"} << "saw" << header
            << "waves.h: \"WAVE_COUNT\" is already used in the file";
        QTest::newRow("header: a type the file uses")
            << "waves.h" << header << QStringList{"ecg=uint8_t"} << QString() << header
            << "waves.h: \"uint8_t\" is already used in the file";
        QTest::newRow("header: a C keyword")
            << "waves.h" << header << QStringList{"ecg=static"} << QString() << header
            << "waves.h: \"static\" is a C keyword";
        QTest::newRow("header: words of comments and strings are free")
            << "waves.h" << header << QStringList{"ecg=period"} << QString()
            << QByteArray(header).replace("uint8_t ecg[256]", "uint8_t period[256]") << QString();
        const QByteArray db = assemblerBank("\n");
        // Searching for the label together with its colon and line feed changes the declaration
        // only; the comment and the .dw line go on saying USER2. The numbers of USER1 change in
        // the same write.
        QTest::newRow("assembler: a label renamed, its table of addresses and comments kept")
            << "waves.asm" << db << QStringList{"USER2=lead"} << "USER1"
            << QByteArray(db)
                   .replace("USER2:\n", "lead:\n")
                   .replace(dbLines(tablecases::presetValues("SIN"), "\n"),
                            dbLines(tablecases::presetValues("ECG"), "\n"))
            << QString();
        const QByteArray dbCrlf = assemblerBank(crlf);
        QTest::newRow("assembler, CRLF: a label renamed")
            << "waves.asm" << dbCrlf << QStringList{"USER1=_wave1"} << QString()
            << QByteArray(dbCrlf).replace("USER1:\r\n", "_wave1:\r\n") << QString();
        // Assembler labels are compared without regard to case, so user2 clashes with USER2.
        // Headers differ here: bankHeaderNames_data() accepts wave next to Wave.
        QTest::newRow("assembler: another label in other letters is the same to avra")
            << "waves.asm" << db << QStringList{"USER1=user2"} << QString() << db
            << "waves.asm: \"user2\" is the name of another table";
        // `waves` labels the table of addresses and is not in the list of wave tables, so this is
        // the clash with a word used in the file and not the one with another table.
        QTest::newRow("assembler: a label of code")
            << "waves.asm" << db << QStringList{"USER1=Waves"} << QString() << db
            << "waves.asm: \"Waves\" is already used in the file";
    }
    void renameInPlace() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, renames);
        QFETCH(QString, numbersOf);
        QFETCH(QByteArray, expected);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QVERIFY(tablecases::writeAll(path, bytes));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        const tabulor::TableSource& source = read.content.source;
        // Turns a name from the row into its index in the file as read. All renames are looked up
        // in the old names, which is what lets two tables swap.
        const auto indexOf = [&](const QString& name) {
            for (size_t i = 0; i < source.tables.size(); ++i)
                if (source.tables[i].name == name)
                    return int(i);
            return -1;
        };
        // "saw=lead" becomes an entry from the index of saw to "lead". Numbers and names go into
        // separate maps with the same keys, so a table can be in one, the other or both.
        std::map<int, QString> names;
        for (const QString& rename : renames)
            names[indexOf(rename.section(u'=', 0, 0))] = rename.section(u'=', 1);
        std::map<int, WaveTable> tables;
        if (!numbersOf.isEmpty())
            tables[indexOf(numbersOf)] = tablecases::presetValues("ECG");
        QCOMPARE(tabulor::writeTablesInPlace(source, tables, names), error);
        // For a refused write the expected bytes of the row are its input, so this comparison
        // covers success and refusal alike.
        QCOMPARE(tablecases::readAll(path), expected);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        if (!error.isEmpty())
            return;
        // Read back under the new names, with their numbers.
        const tabulor::TableReadResult back = tabulor::readTableFile(path);
        // A rename does not move a table, so the old index must now show the new name, and a
        // lookup by the new name must find it. Values that were not changed are taken from the
        // bytes in memory, since the file on disk has been rewritten by now.
        for (const auto& [index, name] : names) {
            QCOMPARE(back.content.source.tables[size_t(index)].name, name);
            const tabulor::TableReadResult byName = tabulor::readTableFile(path, name);
            QCOMPARE(byName.error, QString());
            QCOMPARE(*byName.content.table,
                     tables.count(index)
                         ? tables[index]
                         : *tabulor::readTableAt(*source.format, bytes, index).table);
        }
    }

    // A bank saved as a header takes only names that make a header avr-gcc builds: a bank read
    // from an assembler file may have others.
    void bankHeaderNames_data() {
        // These names did not pass through a C header before: labels of an assembler file may be C
        // keywords, and a table without a label got a name with a space in it.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        QTest::newRow("the generator's five") << tabulor::bankTableNames() << QString();
        QTest::newRow("a label that is a C keyword")
            << QStringList{"USER1", "int"} << "bank.h: \"int\" is a C keyword; nothing written";
        QTest::newRow("a table that had no name")
            << QStringList{"table 1", "USER2"}
            << "bank.h: \"table 1\" is not a C name: a letter or _ first, then letters, digits "
               "and _; nothing written";
        // PROGMEM is a valid C name, but the written header uses the word itself, so an array of
        // that name would break the declarations around it.
        QTest::newRow("a word of the header")
            << QStringList{"USER1", "PROGMEM"}
            << "bank.h: \"PROGMEM\" is already used in the file; nothing written";
        QTest::newRow("two labels that differ in letter case only are two names in C")
            << QStringList{"wave", "Wave"} << QString();
        QTest::newRow("one name twice")
            << QStringList{"wave", "wave"}
            << "bank.h: \"wave\" is the name of another table; nothing written";
    }
    void bankHeaderNames() {
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bank.h"));
        std::vector<tabulor::BankEntry> tables;
        for (const QString& name : names)
            tables.push_back({name, tablecases::presetValues("SIN")});
        QCOMPARE(tabulor::writeBankHeader(path, tables), error);
        // A refusal leaves no file at all, as the message says, not even an empty one.
        QCOMPARE(QFileInfo::exists(path), error.isEmpty());
        if (!error.isEmpty())
            return;
        // Reading the names back checks that none was altered on the way and that the order of the
        // bank was kept.
        QStringList read;
        for (const tabulor::TableInFile& t : tabulor::readTableFile(path).content.source.tables)
            read << t.name;
        QCOMPARE(read, names);
    }

    // What each toolchain takes as a table's name; the typed text is quoted escaped.
    void nameRules_data() {
        // The extension decides which rules apply: the same word can be refused in a header and
        // allowed as an assembler label, as "int" is below.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("C: letters, digits and _") << "h"
                                                  << "_wave_2" << QString();
        QTest::newRow("C: GNU's typeof is a keyword") << "h"
                                                      << "typeof"
                                                      << "\"typeof\" is a C keyword";
        QTest::newRow("C: a digit first")
            << "h"
            << "2nd"
            << "\"2nd\" is not a C name: a letter or _ first, then letters, digits and _";
        // Follows the rule for letters and digits but still cannot be used, because C reserves
        // names that begin this way.
        QTest::newRow("C: the compiler's own words")
            << "h"
            << "__flash"
            << "\"__flash\" is reserved for the compiler (it starts with __ or with _ and a "
               "capital)";
        // The message quotes what was typed with the control character written out as \x1b, while
        // the characters after it are printable and stay.
        QTest::newRow("C: a control character shown escaped")
            << "h"
            << "a\x1b[2Jb"
            << "\"a\\x1b[2Jb\" is not a C name: a letter or _ first, then letters, digits and _";
        QTest::newRow("label: a C keyword is a label to both assemblers") << "asm"
                                                                          << "int" << QString();
        QTest::newRow("label: avra takes no dot")
            << "inc"
            << "wave.1"
            << "\"wave.1\" is not a label for avra and GNU as: a letter or _ first, then letters, "
               "digits and _";
        QTest::newRow("label: empty") << "asm"
                                      << ""
                                      << "a table needs a name";
        // 63 characters is the longest label allowed, so 64 is the first length refused. The
        // message shows 60 of them and an ellipsis, which keeps it short for a name of any length.
        QTest::newRow("label: 64 characters")
            << "asm" << QString(64, u'w')
            << "\"" + QString(60, u'w') + "…\" is longer than 63 characters";
        QTest::newRow("text: no names at all") << "txt"
                                               << "wave"
                                               << "the tables of a text file have no names";
    }
    void nameRules() {
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // Only the extension matters for finding the format; no file of that name has to exist.
        QCOMPARE(tabulor::tableNameProblem(*tabulor::formatForFile("x." + extension), name),
                 problem);
    }

    // Whether Ctrl+S may overwrite what was read: only when nothing of the file would be lost.
    void saveMode_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<tabulor::SaveMode>("mode");
        const WaveTable saw = tablecases::presetValues("SAW");
        // The 256 values as bytes, one for each column. The array copies them, so it does not
        // depend on `saw` afterwards.
        const QByteArray own(reinterpret_cast<const char*>(saw.data()), 256);
        QTest::newRow("wav as written here")
            << "w.wav" << tablecases::wav(1, 1, 8, own) << tabulor::SaveMode::Rewrite;
        // 4000 bytes at 2 channels of 2 bytes are 1000 samples. Saving 256 of them over the file
        // would lose the length, a channel and the lower bytes.
        QTest::newRow("wav of 1000 samples, 16-bit stereo")
            << "w.wav" << tablecases::wav(1, 2, 16, QByteArray(4000, '\x10'))
            << tabulor::SaveMode::SaveAs;
        // The length fits, as 512 bytes are 256 samples, but the lower byte of each would be lost.
        QTest::newRow("wav of 256 samples, 16-bit mono")
            << "w.wav" << tablecases::wav(1, 1, 16, QByteArray(512, '\x10'))
            << tabulor::SaveMode::SaveAs;
        QByteArray rate = tablecases::wav(1, 1, 8, own);
        // In a plain WAV header the sample rate is a 32-bit little-endian number at byte 24. Only
        // this field differs from the file in the first row, which shows that the rate alone
        // forbids overwriting.
        qToLittleEndian<quint32>(48000, rate.data() + 24);
        QTest::newRow("wav of 256 8-bit samples at 48 kHz")
            << "w.wav" << rate << tabulor::SaveMode::SaveAs;
        QTest::newRow("wav with a chunk of its own")
            << "w.wav" << tablecases::wav(1, 1, 8, own) + "LIST\4\0\0\0abcd"
            << tabulor::SaveMode::SaveAs;
        // A picture as the designer would save it: black, with a single yellow pixel in each
        // column. The rows below change one thing at a time in copies of it.
        QImage mine(256, 256, QImage::Format_RGB32);
        mine.fill(Qt::black);
        for (int x = 0; x < 256; ++x)
            mine.setPixel(x, x, qRgb(255, 255, 0));
        QTest::newRow("png in the designer's colours")
            << "w.png" << tablecases::png(mine) << tabulor::SaveMode::Rewrite;
        QImage grey = mine;
        grey.setPixel(3, 200, qRgb(90, 90, 90));
        QTest::newRow("png with one grey pixel")
            << "w.png" << tablecases::png(grey) << tabulor::SaveMode::SaveAs;
        // Opens without an error, but saving would replace white and blue by the designer's two
        // colours.
        QImage other(256, 256, QImage::Format_RGB32);
        other.fill(Qt::white);
        other.setPixel(7, 7, qRgb(0, 0, 255));
        QTest::newRow("png in other colours")
            << "w.png" << tablecases::png(other) << tabulor::SaveMode::SaveAs;
        // RGB32 has no alpha channel, so the picture is converted before one pixel is made
        // transparent. That pixel's colour is still black, and only its alpha sets it apart.
        QImage seeThrough = mine.convertToFormat(QImage::Format_ARGB32);
        seeThrough.setPixel(0, 255, qRgba(0, 0, 0, 0));
        QTest::newRow("png with a transparent pixel")
            << "w.png" << tablecases::png(seeThrough) << tabulor::SaveMode::SaveAs;
        QTest::newRow("bin") << "w.bin" << own << tabulor::SaveMode::Rewrite;
        // A text is edited number by number, so its layout survives and it is saved in place. The
        // raw bytes above have no layout to keep and can be written anew.
        QTest::newRow("txt") << "w.txt" << tablecases::joined(tablecases::sawLines())
                             << tabulor::SaveMode::InPlace;
    }
    void saveMode() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(tabulor::SaveMode, mode);
        QTemporaryDir dir;
        QVERIFY(tablecases::writeAll(dir.filePath(fileName), bytes));
        const tabulor::TableReadResult read = tabulor::readTableFile(dir.filePath(fileName));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.content.source.save, mode);
    }

    void unusedFileName_data() {
        // In the list of what is present, a name ending in / is made as a folder and one ending in
        // @ as a link to nothing; the others become plain files.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing there") << "wave.wav" << QStringList{"wave.wav"} << "wave-2.wav";
        QTest::newRow("the next taken")
            << "wave.wav" << QStringList{"wave.wav", "wave-2.wav"} << "wave-3.wav";
        // QFile::exists() is false for a link whose target does not exist, so a check with it
        // alone would offer wave-3.png and the write would go through the link.
        QTest::newRow("a folder and a dangling link count")
            << "wave.png" << QStringList{"wave.png", "wave-2.png/", "wave-3.png@"} << "wave-4.png";
        // Numbers start at 2 even though "my wave.v2.h" itself is not there. The number goes
        // before the last extension, and a .wav of that name does not block the .h.
        QTest::newRow("other extensions do not")
            << "my wave.v2.h" << QStringList{"my wave.v2-2.wav"} << "my wave.v2-2.h";
    }
    void unusedFileName() {
        QFETCH(QString, name);
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& p : present) {
            if (p.endsWith(u'/'))
                QVERIFY(QDir(dir.path()).mkdir(p.chopped(1)));
            else if (p.endsWith(u'@'))
                QVERIFY(
                    QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(p.chopped(1))));
            else
                QVERIFY(tablecases::writeAll(dir.filePath(p), "x"));
        }
        // Both sides are full paths: the suggestion stays in the folder of the name it was given.
        QCOMPARE(tabulor::unusedFileName(dir.filePath(name)), dir.filePath(expected));
    }

    // What is not a regular file, or more than a format can need, is refused at once with a
    // message naming it: nothing blocks, nothing large is read.
    void refusesWhatIsNoFile_data() {
        // `make` says what to create under the file name. The extension still picks the format, so
        // the refusals are tried across several readers and with the size limit of three of them.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("message");
        QTest::newRow("fifo") << "f.txt"
                              << "fifo"
                              << "f.txt: a FIFO, not a regular file";
        QTest::newRow("link to /dev/zero") << "zero.bin"
                                           << "zero"
                                           << "zero.bin: a character device, not a regular file";
        QTest::newRow("socket") << "s.h"
                                << "socket"
                                << "s.h: a socket, not a regular file";
        QTest::newRow("folder") << "d.png"
                                << "folder"
                                << "d.png: a folder, not a regular file";
        QTest::newRow("sparse 2 GB bin")
            << "big.bin"
            << "sparse"
            << "big.bin: 2147483648 bytes, more than a raw bytes file can need (256 at most)";
        QTest::newRow("sparse 2 GB wav")
            << "big.wav"
            << "sparse"
            << "big.wav: 2147483648 bytes, more than a single-cycle wav file can need (16777216 "
               "at most)";
        QTest::newRow("sparse 2 GB text")
            << "big.txt"
            << "sparse"
            << "big.txt: 2147483648 bytes, more than a text file can need (1048576 at most)";
    }
    void refusesWhatIsNoFile() {
        QFETCH(QString, fileName);
        QFETCH(QString, make);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // Stays false when the file could not be made, for instance on a system without FIFOs, and
        // the test is then skipped instead of failing.
        bool made = false;
        if (make == QLatin1String("fifo"))
            made = tests::makeFifo(path);
        else if (make == QLatin1String("socket"))
            made = tests::makeSocket(path);
        else if (make == QLatin1String("zero"))
            made = QFile::exists(QStringLiteral("/dev/zero")) &&
                   QFile::link(QStringLiteral("/dev/zero"), path);
        else if (make == QLatin1String("folder"))
            made = QDir(dir.path()).mkdir(fileName);
        else if (make == QLatin1String("sparse")) {
            // Growing an empty file with resize() sets its length to 2 << 30 = 2147483648 bytes
            // without writing data, which is the number in the messages.
            QFile f(path);
            made = f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30);
        }
        if (!made)
            QSKIP("this system cannot make that file here");
        tabulor::TableReadResult read;
        // Opening a FIFO for reading can wait for a writer that never comes, and /dev/zero has no
        // end, so the read runs under a limit of 10. The last argument releases the FIFO, and the
        // result is a failed test with a message.
        QVERIFY2(tests::finishesWithin(
                     10, [&] { read = tabulor::readTableFile(path); },
                     [&] { tests::releaseFifo(path); }),
                 "the read blocked");
        QCOMPARE(read.error, message);
        QVERIFY(!read.content.table && !read.content.drawing);
        // By index and by name alike.
        QCOMPARE(tabulor::readTableFile(path, 0).error, message);
    }

    // A write never replaces what is not a regular file, through a link or not; a link to a
    // regular file is written through and stays a link.
    void writeRefusesWhatIsNoFile_data() {
        // `kindAfter` is what the target must be after the write: the same kind as before when it
        // was refused, a regular file when it went through.
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kindAfter");
        QTest::newRow("link to a fifo") << "fifo"
                                        << "t.bin: a FIFO, not a regular file; nothing written"
                                        << "fifo";
        QTest::newRow("link to a device node")
            << "device"
            << "t.bin: a character device, not a regular file; nothing written"
            << "device";
        QTest::newRow("link to a socket") << "socket"
                                          << "t.bin: a socket, not a regular file; nothing written"
                                          << "socket";
        QTest::newRow("link to a folder") << "folder"
                                          << "t.bin: a folder, not a regular file; nothing written"
                                          << "folder";
        QTest::newRow("link to a regular file") << "file" << QString() << "file";
        // The link points to a name that does not exist yet. The write follows it and creates the
        // target, and the link stays a link.
        QTest::newRow("dangling link") << "none" << QString() << "file";
    }
    void writeRefusesWhatIsNoFile() {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut on Windows, not a link the system follows");
#endif
        QFETCH(QString, make);
        QFETCH(QString, message);
        QFETCH(QString, kindAfter);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        // Starts as true because the row "none" creates nothing on purpose; each other branch sets
        // it to its own result.
        bool made = true;
        if (make == QLatin1String("fifo"))
            made = tests::makeFifo(target);
        else if (make == QLatin1String("device"))
            made = tests::makeCharDevice(target);
        else if (make == QLatin1String("socket"))
            made = tests::makeSocket(target);
        else if (make == QLatin1String("folder"))
            made = QDir(dir.path()).mkdir(QStringLiteral("target"));
        else if (make == QLatin1String("file"))
            made = tablecases::writeAll(target, "old");
        if (!made)
            QSKIP("this system cannot make that file here");
        const QString link = dir.filePath(QStringLiteral("t.bin"));
        QVERIFY(QFile::link(target, link));
        tabulor::TableFileSource source;
        source.table = randomTable();
        QString error;
        // Guards against a write that waits on a FIFO for a reader, in the same way as the read
        // test above.
        QVERIFY2(tests::finishesWithin(
                     10, [&] { error = tabulor::writeTableFile(link, source); },
                     [&] { tests::releaseFifo(target); }),
                 "the write blocked");
        QCOMPARE(error, message);
        // The target and the link are checked separately. Replacing the link by a new file would
        // leave the target as it was and show only in the second check.
        QCOMPARE(tests::kindOf(target), kindAfter);
        QCOMPARE(tests::kindOf(link), QStringLiteral("link"));
        QStringList expected{QStringLiteral("t.bin"), QStringLiteral("target")};
        // QDir::System makes the list include FIFOs, sockets, devices and broken links, which are
        // otherwise left out. Exactly two entries means that the write put no further file beside
        // them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 expected);
        // A .bin file is the table itself, one byte for each column and nothing else, so the
        // target must hold these 256 bytes in place of "old".
        if (message.isEmpty())
            QCOMPARE(tablecases::readAll(target),
                     QByteArray(reinterpret_cast<const char*>(source.table.data()), 256));
    }

    // The header a user includes in firmware builds with the AVR compiler, table in flash.
    void headerBuildsForTheAvr() {
        const QString gcc = QStandardPaths::findExecutable(QStringLiteral("avr-gcc"));
        if (gcc.isEmpty())
            QSKIP("avr-gcc is not installed (Debian: gcc-avr avr-libc)");
        QTemporaryDir dir;
        TableFileContent in;
        in.table = tablecases::presetValues("ECG");
        // The space in the file name cannot be part of a C name, so the array is called ecg_wave,
        // which is what main.c and the symbol search below use.
        QCOMPARE(tabulor::writeTableFile(dir.filePath(QStringLiteral("ecg wave.h")),
                                         tabulor::extractContent(in, QStringLiteral("ecg.png"))),
                 QString());
        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("main.c")),
                                     "#include \"ecg wave.h\"\n"
                                     "volatile uint8_t out;\n"
                                     "int main(void) {\n"
                                     "    for (uint16_t i = 0; i < 256; ++i)\n"
                                     "        out = pgm_read_byte(&ecg_wave[i]);\n"
                                     "    return 0;\n"
                                     "}\n"));
        const QString built = tablecases::avrBuildError(dir.path());
        QVERIFY2(built.isEmpty(), qPrintable(built));

        const QString nm = QStandardPaths::findExecutable(QStringLiteral("avr-nm"));
        // Without avr-nm the test ends here as passed: the build has been checked, only the
        // placement in flash has not.
        if (nm.isEmpty())
            return;
        QProcess sym;
        // With -S the listing gives each symbol's size in hexadecimal before its type letter.
        // 00000100 is 256 bytes, and T or t marks a symbol in the text section, global or local.
        sym.start(nm, {QStringLiteral("-S"), dir.filePath(QStringLiteral("a.elf"))});
        QVERIFY(sym.waitForFinished(30000));
        // 256 bytes in the text section (flash), not in RAM.
        QVERIFY2(QString::fromLatin1(sym.readAllStandardOutput())
                     .contains(QRegularExpression(QStringLiteral("00000100 [Tt] ecg_wave\\b"))),
                 "ecg_wave is not a 256-byte table in flash");
    }
};

// These tests need no window, and the guiless main creates only a core application, so they run
// without a display. The moc include has to follow because the class with Q_OBJECT is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestTableFiles)
#include "tst_tablefiles.moc"
