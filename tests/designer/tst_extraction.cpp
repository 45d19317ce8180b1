// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/raster/Extraction.h"
#include "tests/designer/ScanConsequences.h"

#include <QTest>
#include <functional>
#include <map>
#include <random>

using platform::Canvas;
using platform::clBlack;
using platform::clWhite;
using platform::clYellow;
using tabulor::Entry;

using Paint = std::function<void(Canvas&)>;
// Makes both types known to Qt's meta-type system, so they can serve as column types in the data
// tables of scan_data and followsTheRule_data.
Q_DECLARE_METATYPE(Paint)
Q_DECLARE_METATYPE(Canvas)

namespace {

// Side of the square rasters in pixels. A pixel in row r of such a raster stands for the value
// kSize - 1 - r, so values run from 255 in the top row to 0 in the bottom row.
constexpr int kSize = 256;

// Fills the whole raster with the colour that the tests hand to scanColumns as background, so that
// each test paints only the pixels that matter.
Canvas blankRaster() {
    Canvas c(QSize(kSize, kSize));
    c.setBrushColor(clBlack);
    c.fillRect(c.clipRect());
    return c;
}

// Values per column: every column not named yields the single value 0.
QList<int> valuesWith(const std::map<int, QList<int>>& columns) {
    QList<int> v;
    for (int x = 0; x < kSize; ++x) {
        const auto it = columns.find(x);
        // A named column may add several values, so the list can grow past kSize: with two values
        // each for columns 5 and 6 it holds 258.
        v += it == columns.end() ? QList<int>{0} : it->second;
    }
    return v;
}

// Each pixel takes one of `colours` at random, the first `weight` times as likely as the others.
Canvas randomRaster(QSize size, QList<platform::TColor> colours, int weight, unsigned seed) {
    Canvas c(size);
    // A fixed seed gives the same raster on each run. The plain remainder below keeps this true
    // across standard libraries, whose distribution classes may differ.
    std::mt19937 rng(seed);
    const int choices = weight + int(colours.size()) - 1;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Draws that fall below weight give k <= 0, which qMax turns into index 0. With weight
            // 20 and three colours there are 22 choices: 0 to 19 pick the first colour, 20 gives k
            // = 1 and 21 gives k = 2.
            const int k = int(rng() % unsigned(choices)) - weight + 1;
            c.setPixel(x, y, colours[qMax(k, 0)]);
        }
    return c;
}

} // namespace

// Checks the column scan in two ways. The scan slot compares entries, text lines and the repainted
// raster with results worked out by hand, while followsTheRule leaves the verdict on irregular
// rasters to scanFault. The other two slots pin the full text of a blank raster and the canvas
// state that a scan must preserve. The scan changes the raster it is given, so each test builds
// its own.
class TestExtraction : public QObject {
    Q_OBJECT
private slots:
    void scan_data() {
        QTest::addColumn<Paint>("paint");
        // The raster as it must look after the scan; painted onto a blank one.
        QTest::addColumn<Paint>("thinned");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("lastLine");

        const Paint nothing = [](Canvas&) {};
        // Columns 240 to 255 when they are all empty. The sixteenth zero has no comma because it
        // belongs to the last column.
        const QString zerosLastLine = QStringLiteral("0,").repeated(15) + u'0';

        QTest::newRow("blank raster: 256 zeros")
            << nothing << nothing << valuesWith({}) << zerosLastLine;

        // Column x has its pixel in row 255 - x, so its value is 255 - (255 - x) = x.
        const Paint diagonal = [](Canvas& c) {
            for (int x = 0; x < kSize; ++x)
                c.setPixel(x, kSize - 1 - x, clYellow);
        };
        QList<int> ramp;
        for (int x = 0; x < kSize; ++x)
            ramp << x;
        QTest::newRow("diagonal bottom left to top right: 0..255")
            << diagonal << diagonal << ramp
            << QStringLiteral("240,241,242,243,244,245,246,247,248,249,250,251,252,253,254,255");

        // Two pixels thick: rows 100 + x / 8 and the one below.
        const auto upperRow = [](int x) { return 100 + x / 8; };
        // The row sinks from 100 at column 0 to 131 at column 255, so the values fall from 155 to
        // 124. Columns 240 to 247 lie in row 130 and give 125, the last eight give 124.
        QList<int> thick;
        for (int x = 0; x < kSize; ++x)
            thick << kSize - 1 - upperRow(x);
        QTest::newRow("two-pixel stroke keeps the upper pixel")
            << Paint([=](Canvas& c) {
                   for (int x = 0; x < kSize; ++x) {
                       c.setPixel(x, upperRow(x), clYellow);
                       // This lower pixel is missing from the expected raster: the scan must paint
                       // it over with the background.
                       c.setPixel(x, upperRow(x) + 1, clYellow);
                   }
               })
            << Paint([=](Canvas& c) {
                   for (int x = 0; x < kSize; ++x)
                       c.setPixel(x, upperRow(x), clYellow);
               })
            << thick
            << QStringLiteral("125,125,125,125,125,125,125,125,124,124,124,124,124,124,124,124");

        // The value is 255 - 10 = 245. The 190 pen pixels in rows 11 to 200 must turn black.
        QTest::newRow("vertical segment rows 10..200 yields 245, keeps row 10")
            << Paint([](Canvas& c) {
                   c.setPenColor(clYellow);
                   c.moveTo(77, 10);
                   c.lineTo(77, 201); // a thin line leaves out its last point
               })
            << Paint([](Canvas& c) { c.setPixel(77, 10, clYellow); }) << valuesWith({{77, {245}}})
            << zerosLastLine;

        const Paint topRow = [](Canvas& c) { c.setPixel(3, 0, clYellow); };
        QTest::newRow("top row pixel yields 255")
            << topRow << topRow << valuesWith({{3, {255}}}) << zerosLastLine;

        const Paint lastColumnTop = [](Canvas& c) { c.setPixel(255, 0, clYellow); };
        QTest::newRow("last column's entry has no comma")
            << lastColumnTop << lastColumnTop << valuesWith({{255, {255}}})
            << QStringLiteral("0,").repeated(15) + QStringLiteral("255");

        const Paint bottomRow = [](Canvas& c) { c.setPixel(9, 255, clYellow); };
        // The pen pixel itself stays, so the table equals that of a blank raster and only the
        // raster comparison tells the two apart.
        QTest::newRow("bottom row pixel yields 0 like an empty column")
            << bottomRow << bottomRow << valuesWith({}) << zerosLastLine;

        // Column 5: third colour above two pen pixels; column 6: only a third colour, so the search
        // runs to the bottom row; column 7: a third colour below the pen pixel is thinned away.
        QTest::newRow("third colour adds entries and a short last line") << Paint([](Canvas& c) {
            // White is neither pen nor background: it adds 255 - 50 = 205 and the search goes on
            // to the pen pixel in row 100, which adds 155 and ends it. The pen pixel in row 120 is
            // then painted out.
            c.setPixel(5, 50, clWhite);
            c.setPixel(5, 100, clYellow);
            c.setPixel(5, 120, clYellow);
            // Gives 225 for the white pixel and then 0 for the bottom row, where the search ends
            // without a pen pixel.
            c.setPixel(6, 30, clWhite);
            c.setPixel(7, 40, clYellow);
            c.setPixel(7, 60, clWhite);
        }) << Paint([](Canvas& c) {
            c.setPixel(5, 50, clWhite);
            c.setPixel(5, 100, clYellow);
            c.setPixel(6, 30, clWhite);
            c.setPixel(7, 40, clYellow);
        }) << valuesWith({{5, {205, 155}}, {6, {225, 0}}, {7, {215}}}) << QStringLiteral("0,0");
    }

    // Paints the start and the expected result onto separate blank rasters, then scans only the
    // first.
    void scan() {
        QFETCH(Paint, paint);
        QFETCH(Paint, thinned);
        QFETCH(QList<int>, values);
        QFETCH(QString, lastLine);

        Canvas raster = blankRaster();
        paint(raster);
        Canvas expected = blankRaster();
        thinned(expected);

        const std::vector<Entry> entries = tabulor::scanColumns(raster, clYellow, clBlack);
        QList<int> got;
        for (const Entry& e : entries) {
            got << e.value;
            // The chart coordinate lies one above the value, so value 245 goes with 246.
            QCOMPARE(e.chartY, e.value + 1);
        }
        QCOMPARE(got, values);
        QCOMPARE(raster.image(), expected.image());

        // Only the last column's entries go without a comma.
        qsizetype lastColumnEntries = 0;
        // Counts back from the end. The size test must come first, or the index would wrap around
        // once all entries are used up.
        while (lastColumnEntries < qsizetype(entries.size()) &&
               !entries[entries.size() - 1 - size_t(lastColumnEntries)].comma)
            ++lastColumnEntries;
        QCOMPARE(lastColumnEntries, 1);
        // One entry without a comma in the whole table, together with the run of one at the end,
        // proves that it is the last entry.
        QCOMPARE(
            std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.comma; }),
            1);

        const QStringList lines = tabulor::buildLines(entries);
        // Sixteen entries to a line, rounded up: 256 values give 16 lines, 258 give 17.
        QCOMPARE(lines.size(), (values.size() + 15) / 16);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QCOMPARE(lines[i].count(u','), 16);
        QCOMPARE(lines.last(), lastLine);

        // A second run finds a thinned raster: same table, nothing more to repaint.
        const std::vector<Entry> again = tabulor::scanColumns(raster, clYellow, clBlack);
        // This holds for the third colour too, since white pixels above the pen pixel stay and
        // yield the same entries again.
        QVERIFY(again == entries);
        QCOMPARE(raster.image(), expected.image());
    }

    // Rasters no hand would draw: the entries and the thinned raster must be what the scan's rule
    // implies for each column.
    void followsTheRule_data() {
        QTest::addColumn<Canvas>("raster");
        QTest::newRow("random, half pen") << randomRaster({256, 256}, {clYellow, clBlack}, 1, 1);
        QTest::newRow("random, sparse pen") << randomRaster({256, 256}, {clBlack, clYellow}, 60, 2);
        QTest::newRow("random, three colours")
            << randomRaster({256, 256}, {clBlack, clYellow, clWhite}, 20, 3);
        // The one raster here whose width and height differ, so a mix-up of the two can show.
        QTest::newRow("odd size, not a multiple of the block")
            << randomRaster({37, 50}, {clBlack, clYellow, clWhite}, 8, 4);
        QTest::newRow("all pen") << randomRaster({256, 256}, {clYellow}, 1, 5);
        // Even columns carry a pen pixel in each third row from x / 2 down, odd ones stay empty.
        // Column 10 starts at row 5, and rows 8, 11 and so on must be thinned away.
        Canvas comb = blankRaster();
        for (int x = 0; x < kSize; x += 2)
            for (int y = x / 2; y < kSize; y += 3)
                comb.setPixel(x, y, clYellow);
        QTest::newRow("comb of dotted columns") << comb;
    }

    void followsTheRule() {
        QFETCH(Canvas, raster);
        // Keeps the picture from before the scan, because scanFault needs both states to judge
        // what was repainted.
        const Canvas before = raster;
        const std::vector<Entry> entries = tabulor::scanColumns(raster, clYellow, clBlack);
        const QString fault = scanFault(before, raster, entries, clYellow, clBlack);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void blankRasterText() {
        Canvas raster = blankRaster();
        const QStringList lines =
            tabulor::buildLines(tabulor::scanColumns(raster, clYellow, clBlack));
        // A full line keeps the comma after its sixteenth entry, so the lines can be joined as
        // they stand; only the very last entry goes without.
        QStringList expected(15, QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
        expected << QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
        QCOMPARE(lines, expected);
    }

    void scanLeavesCanvasBrushAlone() {
        Canvas raster = blankRaster();
        raster.setPixel(4, 4, clYellow);
        raster.setPixel(4, 9, clYellow);
        // Set after the pixels and just before the scan, to values that differ from the background
        // brush a repaint would want.
        raster.setBrushColor(clWhite);
        raster.setBrushStyle(platform::BrushStyle::Clear);
        tabulor::scanColumns(raster, clYellow, clBlack);
        // Proves that the scan did repaint a pixel, without which the two brush checks would say
        // nothing.
        QCOMPARE(raster.pixel(4, 9), clBlack);
        QCOMPARE(raster.brushColor(), clWhite);
        QCOMPARE(raster.brushStyle(), platform::BrushStyle::Clear);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
