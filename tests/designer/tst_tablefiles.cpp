// SPDX-License-Identifier: GPL-3.0-or-later
// Table files without a window: every format's round trip, damaged files and their messages,
// safe writes, the undo history, and a generated header built by the AVR compiler.
#include "designer/Extraction.h"
#include "designer/Presets.h"
#include "designer/RasterBits.h"
#include "designer/TableFiles.h"
#include "designer/UndoHistory.h"
#include "tests/designer/FileSizeLimit.h"
#include "tests/designer/TableFileCases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <random>

using platform::Canvas;
using platform::clBlack;
using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TableFileContent;
using tabulor::WaveTable;

Q_DECLARE_METATYPE(WaveTable)

namespace {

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
    Canvas c(QSize(256, 256));
    c.setBrushColor(clBlack);
    c.fillRect(c.clipRect());
    for (int x = 0; x < 256; ++x)
        c.setPixel(x, preset.rows[size_t(x)], clYellow);
    return tabulor::buildLines(tabulor::scanColumns(c, clYellow, clBlack));
}

RasterBits randomBits(unsigned seed) {
    std::mt19937 rng(seed);
    RasterBits b;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            b.setPen(x, y, rng() & 1u);
    return b;
}

} // namespace

class TestTableFiles : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<WaveTable>("table");
        QTest::addColumn<QStringList>("memo");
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
        const tabulor::TableFileSource written = tabulor::extractContent(in, QStringLiteral("x"));
        QCOMPARE(written.table, table);
        QCOMPARE(tabulor::writeTableFile(path, written), QString());

        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.content.note, QString());
        const tabulor::TableFileSource back = tabulor::extractContent(read.content, {});
        QCOMPARE(back.table, table);
        QCOMPARE(tabulor::tableLines(back.table), memo);
        QCOMPARE(back.drawing, written.drawing);
    }

    void damagedFile_data() { tablecases::addDamagedFiles(); }
    void damagedFile() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        if (!bytes.isNull())
            QVERIFY(tablecases::writeAll(path, bytes));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, message);
        QVERIFY(!read.content.table && !read.content.drawing);
    }

    void sourceFormatsAsWritten() {
        QTemporaryDir dir;
        TableFileContent in;
        in.table = tablecases::presetValues("SAW");
        const auto source = tabulor::extractContent(in, QStringLiteral("saw.png"));
        const QString h = dir.filePath(QStringLiteral("my wave-2.h"));
        QCOMPARE(tabulor::writeTableFile(h, source), QString());
        QStringList expected = {
            QStringLiteral("#include <avr/pgmspace.h>"),
            QString(),
            QStringLiteral("/* my wave-2.h: waveform table of 256 values from saw.png */"),
            QStringLiteral("const uint8_t my_wave_2[256] PROGMEM = {"),
        };
        expected << tablecases::sawLines() << QStringLiteral("};") << QString();
        QCOMPARE(QString::fromUtf8(tablecases::readAll(h)).split(u'\n'), expected);

        const QString inc = dir.filePath(QStringLiteral("saw.inc"));
        QCOMPARE(tabulor::writeTableFile(inc, source), QString());
        const QStringList asmLines = QString::fromUtf8(tablecases::readAll(inc)).split(u'\n');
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
        QByteArray samples(256, '\0');
        for (int x = 0; x < 256; ++x)
            samples[x] = char(255 - x);
        QCOMPARE(wav, tablecases::wav(1, 1, 8, samples));

        const QString png = dir.filePath(QStringLiteral("saw.png"));
        QCOMPARE(tabulor::writeTableFile(png, source), QString());
        QImage image;
        QVERIFY(image.load(png, "PNG"));
        QCOMPARE(image.size(), QSize(256, 256));
        image = image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.pixel(10, 10), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(10, 11), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(11, 10), qRgb(0, 0, 0));
    }

    // Other tools write tables with other spellings; what they mean must read the same.
    void foreignSpellings_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray hex;
        for (int x = 0; x < 256; ++x)
            hex += "0x" + QByteArray::number(255 - x, 16).toUpper() + (x % 8 == 7 ? ",\n" : ", ");
        QTest::newRow("header in hex with comments and no trailing line")
            << "saw.h"
            << "// { not this }\nstatic const unsigned char saw[] = { /* 255 */\n" + hex + "}";
        QByteArray db = "; made elsewhere\n";
        for (int line = 0; line < 32; ++line) {
            db += line == 0 ? "SAW: .DB " : "\t.db\t";
            for (int k = 0; k < 8; ++k)
                db += (k ? ", $" : "$") + QByteArray::number(255 - line * 8 - k, 16);
            db += " ; eight\r\n";
        }
        QTest::newRow("assembler in $ hex, upper case, CR LF") << "saw.asm" << db;
        QByteArray spaced = "\xEF\xBB\xBF";
        for (int x = 0; x < 256; ++x)
            spaced += QByteArray::number(255 - x) + (x % 5 == 4 ? "\r\n" : "\t ");
        QTest::newRow("text with a BOM, tabs and CR LF") << "saw.csv" << spaced;
        QTest::newRow("wav 8-bit stereo, first channel") << "saw.wav" << [] {
            QByteArray s;
            for (int x = 0; x < 256; ++x)
                s += char(255 - x) + QByteArray(1, char(x * 7));
            return tablecases::wav(1, 2, 8, s);
        }();
        QTest::newRow("wav 16-bit, upper byte") << "saw.wav" << [] {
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
        QVERIFY(read.content.table);
        QCOMPARE(*read.content.table, tablecases::presetValues("SAW"));
    }

    // A cycle of another length is resampled, wrapping from its last sample back to its first.
    void wavOfAnotherLength() {
        QByteArray ramp;
        for (int i = 0; i < 128; ++i)
            ramp += char(2 * i);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ramp.wav"));
        QVERIFY(tablecases::writeAll(path, tablecases::wav(1, 1, 8, ramp)));
        const tabulor::TableReadResult read = tabulor::readTableFile(path);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.content.note, QStringLiteral("128 samples resampled to 256"));
        WaveTable expected{};
        for (int x = 0; x < 256; ++x)
            expected[size_t(x)] = std::uint8_t(x);
        // Half-way from the last sample, 254, back round to the first, 0.
        expected[255] = 127;
        QCOMPARE(*read.content.table, expected);
    }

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
        QVERIFY(read.content.drawing && !read.content.table);
        QCOMPARE(tabulor::extractContent(read.content, {}).table, expected);
    }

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
        tabulor::TableFileSource source;
        QCOMPARE(tabulor::writeTableFile(path, source),
                 QStringLiteral("wave.h: cannot be written: ") +
                     tablecases::missingFolderWriteText());
        QVERIFY(!QFile::exists(path));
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
        if (!tests::withFileSizeLimit(100, [&] { error = tabulor::writeTableFile(path, source); }))
            QSKIP("no file size limit on this system");

        QVERIFY2(error.startsWith(QStringLiteral("wave.txt: cannot be written: ")),
                 qPrintable(error + QString::number(QFileInfo(path).size())));
        QCOMPARE(tablecases::readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("wave.txt")});
    }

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
        QVERIFY(yellow > 30000 && yellow < 35000);
    }

    void undoRedoOrder() {
        tabulor::UndoHistory h;
        const RasterBits a = randomBits(1), b = randomBits(2), c = randomBits(3);
        QVERIFY(!h.undo(a));
        h.record(a); // a -> b
        h.record(b); // b -> c
        QCOMPARE(h.undo(c), b);
        QCOMPARE(h.undo(b), a);
        QVERIFY(!h.undo(a));
        QCOMPARE(h.redo(a), b);
        QCOMPARE(h.redo(b), c);
        QVERIFY(!h.redo(c));
        // A new change after an undo drops what could be redone.
        QCOMPARE(h.undo(c), b);
        h.record(b);
        QCOMPARE(h.redoCount(), 0);
        QCOMPARE(h.undoCount(), 2);
    }

    void undoKeepsTheLast100Steps() {
        tabulor::UndoHistory h;
        QVERIFY(h.capacity() >= 100);
        const int steps = h.capacity() + 5;
        for (int i = 0; i < steps; ++i) {
            RasterBits b;
            b.setPen(i % 256, i / 256, true);
            h.record(b);
        }
        QCOMPARE(h.undoCount(), h.capacity());
        RasterBits current;
        for (int i = 0; i < h.capacity(); ++i)
            current = *h.undo(current);
        QVERIFY(!h.undo(current));
        // The oldest kept step is the sixth recorded.
        QVERIFY(current.pen(5, 0));
        QCOMPARE(current.penCount(), 1);
    }

    // The header a user includes in firmware builds with the AVR compiler, table in flash.
    void headerBuildsForTheAvr() {
        const QString gcc = QStandardPaths::findExecutable(QStringLiteral("avr-gcc"));
        if (gcc.isEmpty())
            QSKIP("avr-gcc is not installed (Debian: gcc-avr avr-libc)");
        QTemporaryDir dir;
        TableFileContent in;
        in.table = tablecases::presetValues("ECG");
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
        QProcess cc;
        cc.setWorkingDirectory(dir.path());
        cc.start(gcc, {QStringLiteral("-mmcu=atmega8"), QStringLiteral("-Os"),
                       QStringLiteral("-std=c99"), QStringLiteral("-Wall"),
                       QStringLiteral("-Wextra"), QStringLiteral("-Werror"),
                       QStringLiteral("main.c"), QStringLiteral("-o"), QStringLiteral("a.elf")});
        QVERIFY(cc.waitForFinished(60000));
        QVERIFY2(cc.exitCode() == 0, cc.readAllStandardError().constData());

        const QString nm = QStandardPaths::findExecutable(QStringLiteral("avr-nm"));
        if (nm.isEmpty())
            return;
        QProcess sym;
        sym.start(nm, {QStringLiteral("-S"), dir.filePath(QStringLiteral("a.elf"))});
        QVERIFY(sym.waitForFinished(30000));
        // 256 bytes in the text section (flash), not in RAM.
        QVERIFY2(QString::fromLatin1(sym.readAllStandardOutput())
                     .contains(QRegularExpression(QStringLiteral("00000100 [Tt] ecg_wave\\b"))),
                 "ecg_wave is not a 256-byte table in flash");
    }
};

QTEST_GUILESS_MAIN(TestTableFiles)
#include "tst_tablefiles.moc"
