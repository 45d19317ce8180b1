// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/raster/Presets.h"
#include "designer/window/Controls.h"
#include "designer/window/uMain.h"
#include "tests/designer/MemoValues.h"
#include "tests/designer/PresetButtons.h"
#include "tests/designer/WindowDriver.h"

#include <QGroupBox>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string_view>

using tabulor::TForm1;
using windowdriver::control;
using windowdriver::memo;
using windowdriver::raster;
using windowdriver::series;

namespace {

// With "255" this gives "255," sixteen times, the last entry keeping its comma. That is how the
// first fifteen memo lines end; the sixteenth has no closing comma, so the tables below build it
// separately as fifteen repeats and a bare entry.
QString repeatedLine(const QString& entry) {
    return (entry + u',').repeated(16);
}

} // namespace

// Each test builds its own TForm1, applies a preset by a button click or by form.preset() with its
// code, and compares what the form then shows. One number ties the views together: row r of a
// preset is the pen's y on the raster, 255 - r in the memo and 256 - r in the chart. SIN starts at
// row 128, so its memo starts with 127.
class TestPresets : public QObject {
    Q_OBJECT
private slots:
    // One row per preset of the table: a preset without its expected text here fails.
    void preset_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("lastLine");
        // (column, emitted value) pairs worth pinning down.
        QTest::addColumn<QList<QPoint>>("spots");

        // The caption is the key that finds the preset, while `about` only names the test row. In
        // a spot, x is the column and y the value the memo must hold there.
        struct Expected {
            const char* caption;
            const char* about;
            QString firstLine;
            QString lastLine;
            QList<QPoint> spots;
        };
        const Expected expected[] = {
            {"SIN",
             "SIN, floored in double precision",
             QStringLiteral("127,124,121,118,115,112,109,106,103,99,96,93,90,87,84,81,"),
             QStringLiteral("176,174,171,168,165,162,159,156,152,149,146,143,140,137,134,131"),
             {{0, 127}, {64, 0}, {128, 127}, {192, 255}}},
            {"TRIANGLE",
             "TRIANGLE falls by 2 then rises",
             QStringLiteral("255,253,251,249,247,245,243,241,239,237,235,233,231,229,227,225,"),
             QStringLiteral("224,226,228,230,232,234,236,238,240,242,244,246,248,250,252,254"),
             {{127, 1}, {128, 0}, {255, 254}}},
            {"SAW",
             "SAW falls from 255 to 0",
             QStringLiteral("255,254,253,252,251,250,249,248,247,246,245,244,243,242,241,240,"),
             QStringLiteral("15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0"),
             {{100, 155}}},
            {"REV SAV",
             "REV SAV rises from 0 to 255",
             QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"),
             QStringLiteral("240,241,242,243,244,245,246,247,248,249,250,251,252,253,254,255"),
             {{100, 100}}},
            {"SQR",
             "SQR high then low",
             repeatedLine(QStringLiteral("255")),
             QStringLiteral("0,").repeated(15) + u'0',
             {{127, 255}, {128, 0}}},
            {"ECG",
             "ECG spike down at 50, up at 60",
             QStringLiteral("182,181,180,180,181,182,182,182,182,183,184,186,187,188,188,188,"),
             QStringLiteral("191,191,191,191,191,191,190,190,190,189,188,187,186,184,183,182"),
             {{50, 0}, {60, 255}, {49, 17}, {61, 254}, {122, 128}}},
        };
        // Walking the program's presets, not the expectations, is what makes a new preset show up
        // here as a row.
        for (const tabulor::Preset& p : tabulor::presets()) {
            const auto e =
                std::find_if(std::begin(expected), std::end(expected), [&](const Expected& e) {
                    // The string_view makes == compare characters; two const char pointers would
                    // compare addresses.
                    return e.caption == std::string_view(p.caption);
                });
            if (e == std::end(expected)) {
                // The empty button caption is the mark preset() checks before it builds a form.
                QTest::newRow(p.caption) << QString() << QString() << QString() << QList<QPoint>();
                continue;
            }
            QTest::newRow(e->about)
                << QString::fromLatin1(p.caption) << e->firstLine << e->lastLine << e->spots;
        }
    }

    void preset() {
        QFETCH(QString, button);
        QFETCH(QString, firstLine);
        QFETCH(QString, lastLine);
        QFETCH(QList<QPoint>, spots);
        QVERIFY2(!button.isEmpty(), "a preset without its expected text in this table");

        TForm1 form;
        QPushButton* b = presetButton(form, button);
        QVERIFY(b);
        // A real click also covers the button's connection, which a direct form.preset() call
        // would bypass.
        QTest::mouseClick(b, Qt::LeftButton);

        const QStringList lines = memo(form)->toPlainText().split(u'\n');
        // Exactly 16 also rules out a line break at the end of the memo, since split() would then
        // give a seventeenth, empty string.
        QCOMPARE(lines.size(), 16);
        QCOMPARE(lines.first(), firstLine);
        QCOMPARE(lines.last(), lastLine);
        for (const QString& line : lines.mid(0, 15))
            QVERIFY2(line.endsWith(u',') && line.count(u',') == 16, qPrintable(line));
        const QList<int> values = memoValues(form);
        // Must stay ahead of the lookups below, which index by column up to 255.
        QCOMPARE(values.size(), 256);
        for (const QPoint& s : spots)
            QCOMPARE(values[s.x()], s.y());

        // The chart shows the same table, one point per column at value + 1.
        const QList<QPointF> points = series(form)->points();
        QCOMPARE(points.size(), 256);
        for (int x = 0; x < 256; ++x)
            QCOMPARE(points[x], QPointF(x, values[x] + 1));
    }

    // SQR is high for 128 columns and low for 128: 8 lines of 255, 7 full lines of 0 and the last
    // line without its closing comma.
    void sqrLines() {
        TForm1 form;
        form.preset(presetCode("SQR"));
        QStringList expected(8, repeatedLine(QStringLiteral("255")));
        expected += QStringList(7, repeatedLine(QStringLiteral("0")));
        expected << QStringLiteral("0,").repeated(15) + u'0';
        QCOMPARE(memo(form)->toPlainText().split(u'\n'), expected);
    }

    // Entries are raster rows, used unmirrored: each column holds exactly one pen pixel.
    void presetPaintsOneRowPerColumn() {
        TForm1 form;
        form.preset(presetCode("ECG"));
        const platform::Canvas& c = raster(form)->canvas();
        // The ECG emits 0 at column 50 and 255 at column 60, so the pen sits on the bottom row 255
        // and the top row 0.
        QCOMPARE(c.pixel(50, 255), platform::clYellow);
        QCOMPARE(c.pixel(60, 0), platform::clYellow);
        const tabulor::PresetTable& ecg = tabulor::findPreset("ECG")->rows;
        // Comparing the two conditions checks both directions: the pen is on its row and on no
        // other of the column.
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y)
                QCOMPARE(c.pixel(x, y) == platform::clYellow, y == ecg[size_t(x)]);
    }

    // Each button of the table paints its own rows and nothing else, and emits 255 - row.
    void buttonsPaintTheirRows_data() {
        QTest::addColumn<int>("index");
        // The index is the distance from the start of the table, so the loop variable has to stay
        // a reference; a copy would have an unrelated address.
        for (const tabulor::Preset& p : tabulor::presets())
            QTest::newRow(p.name) << int(&p - tabulor::presets().data());
    }

    void buttonsPaintTheirRows() {
        QFETCH(int, index);
        const tabulor::Preset& p = tabulor::presets()[size_t(index)];
        // A preset's code has to equal its position in the table; the next lines compare codes
        // with the index.
        QCOMPARE(p.code, index);
        TForm1 form;
        // Another preset goes first, SIN when SQR itself is under test, so a button that does
        // nothing leaves the wrong rows and fails.
        form.preset(presetCode("SQR") == index ? presetCode("SIN") : presetCode("SQR"));
        auto* b = control<QGroupBox>(form, "GroupBox1")
                      ->findChild<QPushButton*>(QString::fromLatin1(p.name));
        QVERIFY(b);
        QCOMPARE(b->text(), QString::fromLatin1(p.caption));
        QTest::mouseClick(b, Qt::LeftButton);

        const platform::Canvas& c = raster(form)->canvas();
        const QList<int> values = memoValues(form);
        QCOMPARE(values.size(), 256);
        for (int x = 0; x < 256; ++x) {
            QCOMPARE(values[x], 255 - p.rows[size_t(x)]);
            for (int y = 0; y < 256; ++y)
                QCOMPARE(c.pixel(x, y) == platform::clYellow, y == p.rows[size_t(x)]);
        }
    }

    void presetDiscardsDrawingAndRepeats() {
        TForm1 form;
        form.preset(presetCode("SAW"));
        const QString saw = memo(form)->toPlainText();
        form.preset(presetCode("SIN"));
        platform::Canvas& c = raster(form)->canvas();
        // A stroke 10 pixels wide across the whole raster: any of it left over would change the
        // text that SAW gives.
        c.setPenColor(platform::clYellow);
        c.setPenWidth(10);
        c.moveTo(0, 10);
        c.lineTo(255, 10);
        form.preset(presetCode("SAW"));
        QCOMPARE(memo(form)->toPlainText(), saw);
        form.preset(presetCode("SAW"));
        QCOMPARE(memo(form)->toPlainText(), saw);
    }

    void sinTableRows() {
        const tabulor::PresetTable& sin = tabulor::findPreset("SIN")->rows;
        const QList<int> first(sin.begin(), sin.begin() + 10);
        // These are raster rows, not emitted values: 128 and 131 here are the 127 and 124 that
        // begin SIN's memo text.
        QCOMPARE(first, (QList<int>{128, 131, 134, 137, 140, 143, 146, 149, 152, 156}));
        QCOMPARE(int(sin[64]), 255); // 256 does not fit a byte row
        QCOMPARE(int(sin[192]), 0);
    }
};

// QTEST_MAIN creates the application object the form's widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
