// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/raster/Presets.h"
#include "designer/window/Controls.h"
#include "designer/window/ZelkLib.h"
#include "designer/window/uMain.h"
#include "tests/designer/MemoValues.h"
#include "tests/designer/PresetButtons.h"
#include "tests/designer/WindowDriver.h"

#include <QAbstractTextDocumentLayout>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QWindow>
#include <functional>

using platform::Canvas;
using platform::clBlack;
using platform::clYellow;
using tabulor::TForm1;
using windowdriver::autoProcessBox;
using windowdriver::chart;
using windowdriver::clearButton;
using windowdriver::control;
using windowdriver::memo;
using windowdriver::processButton;
using windowdriver::raster;
using windowdriver::series;

// Table columns travel through Qt's metatype system, so the button list of strokeButtons is
// declared to it before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<Qt::MouseButton>)
using Setup = std::function<void(TForm1&)>;
// The alias gives the macro a plain name to declare. A column of callables lets each row of
// chartShowsEveryPoint bring its own way of filling the window.
Q_DECLARE_METATYPE(Setup)

namespace {

// The macro must expand to a string literal, because QStringLiteral accepts nothing else. The
// window title, the caption of Button7 and the donation address are all checked against this one
// value.
const QString kHost = QStringLiteral(DDSGEN_MAKER_HOST);

// The exact memo text for 256 zeros: 15 lines of 16 values, then 15 more and a final 0, so 15 * 16
// + 15 + 1 = 256. There is no comma after the last value and no newline at the end.
QString zerosText() {
    QStringList lines(15, QStringLiteral("0,").repeated(16));
    lines << QStringLiteral("0,").repeated(15) + u'0';
    return lines.join(u'\n');
}

// Counts by adding the comparison's result, 1 for a match and 0 otherwise.
int pixelsOf(const Canvas& c, platform::TColor colour) {
    int n = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            n += c.pixel(x, y) == colour;
    return n;
}

// Comparing the whole set lets a test prove that no third colour, such as a blended edge, has
// reached the canvas.
QSet<platform::TColor> coloursOf(const Canvas& c) {
    QSet<platform::TColor> s;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            s.insert(c.pixel(x, y));
    return s;
}

// Presses the buttons in order at the path's first point, moves along the rest with them held
// (QTest sends the held buttons with each move) and releases them in reverse order.
void stroke(QWidget* w, const QList<Qt::MouseButton>& buttons, const QList<QPoint>& path) {
    // Every press lands on the same point, and the list order is kept because "right then left"
    // differs from left alone only in what is pressed first.
    for (Qt::MouseButton b : buttons)
        QTest::mousePress(w, b, {}, path.first());
    // A path of one point leaves mid(1) empty, so no move is sent. That is how the
    // click-without-move row works; an empty path is not allowed, since first() needs an element.
    for (const QPoint& p : path.mid(1))
        QTest::mouseMove(w, p);
    // The releases land on the last point of the path, even when that point lies outside the
    // widget.
    for (auto b = buttons.rbegin(); b != buttons.rend(); ++b)
        QTest::mouseRelease(w, *b, {}, path.last());
}

// A move with no button held, as the window system delivers it to a tracking widget.
void hover(QWidget* w, QPoint p) {
    // Both the button and the held-buttons arguments are NoButton, so the widget sees plain
    // pointer movement and not a stroke.
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    // sendEvent delivers synchronously, so callers can check the labels straight after the call.
    QApplication::sendEvent(w, &e);
}

// The double-click targets the user is told about: the memo, and Label4 below it.
void addDoubleClickTargets() {
    QTest::addColumn<QString>("target");
    QTest::newRow("on the memo") << "Memo1";
    QTest::newRow("on Label4") << "Label4";
}

// Where a double-click on `target` lands: inside the memo's first number, or anywhere on the
// label; the widget and the point in its coordinates.
std::pair<QWidget*, QPoint> doubleClickSpot(TForm1& form, const QString& target) {
    // The point (10, 7) lies well within the label, whose layout size is 129 by 15.
    if (target != u"Memo1")
        return {control<QLabel>(form, "Label4"), QPoint(10, 7)};
    // The memo must already hold text: in an empty document there is no position 1 to move to.
    // Callers load a preset first.
    QTextCursor inFirstNumber(memo(form)->document());
    inFirstNumber.setPosition(1);
    // cursorRect answers in viewport coordinates, so the viewport, not the memo itself, is
    // returned as the widget to click.
    return {memo(form)->viewport(), memo(form)->cursorRect(inFirstNumber).center()};
}

// Spells out the full sequence at widget level, with the ordinary first click ahead of the
// double-click event, so handlers for press and release run too.
void doubleClick(QWidget* w, QPoint p) {
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

// Widgets without a caption give an empty string, which is what the layout rows for Image1, Chart1
// and Memo1 expect. QAbstractButton covers both the push buttons and the check box.
QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

// The curve's pixels on the chart as the user sees it, inside the chart's frame: those that carry
// a clear share of the series' blue (the frame is grey, the background white).
struct ChartInk {
    int width = 0;
    int height = 0;
    // Row by row, width * height entries; the pixel (x, y) is at index y * width + x.
    std::vector<bool> ink;

    // Cutting the grab down to contentsRect makes (0, 0) the first pixel inside the frame, which
    // is the origin the expected positions in chartShowsEveryPoint count from.
    explicit ChartInk(QChartView* chart) {
        const QImage shot = chart->grab().toImage().copy(chart->contentsRect());
        width = shot.width();
        height = shot.height();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // White and grey have equal red and blue, so their difference is 0. A blended edge
                // of (200, 200, 255) gives 55 and counts as curve; a faint (230, 230, 255) gives
                // 25 and does not.
                ink.push_back(c.blue() - c.red() > 40);
            }
    }

    // Positions outside the picture count as no ink, so near() can probe past the edges without
    // checks of its own.
    bool at(int x, int y) const {
        return x >= 0 && x < width && y >= 0 && y < height && ink[size_t(y * width + x)];
    }
    // Within a pixel of (x, y): the line is 2 pixels wide and antialiased.
    bool near(int x, int y) const {
        // Looks at the 3 by 3 block around the point and stops at the first ink it meets.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy))
                    return true;
        return false;
    }
};

} // namespace

// Catches what OpenLink hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival. Tests compare the whole list, so a second opening of the same
    // address would fail as well.
    QList<QUrl> urls;
public slots:
    // setUrlHandler finds this slot through the string "open", so renaming it breaks the link at
    // run time and not at compile time.
    void open(const QUrl& url) { urls << url; }
};

// QTest runs each private slot as a test, and a slot ending in _data fills the table for the slot
// of the same name. Tests that need a window build their own TForm1, so no drawing or setting
// carries over from one to the next.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    // The names are object names and the captions are matched to the letter, so a change to either
    // in the window needs the same change here.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QRect(9, 9, 184, 15)
                                << "LMB - Draw Line;   RMB - Erise Line";
        QTest::newRow("Label2") << "Label2" << QRect(268, 9, 72, 15) << "Output Curve";
        QTest::newRow("Label3") << "Label3" << QRect(528, 9, 278, 15)
                                << "Output Data - Copy it into your code (256 byte array)";
        QTest::newRow("Image1") << "Image1" << QRect(8, 31, 256, 256) << "";
        QTest::newRow("Chart1") << "Chart1" << QRect(268, 31, 256, 256) << "";
        QTest::newRow("Memo1") << "Memo1" << QRect(528, 30, 398, 287) << "";
        QTest::newRow("lbX") << "lbX" << QRect(8, 296, 7, 15) << "X";
        QTest::newRow("lbY") << "lbY" << QRect(57, 296, 7, 15) << "Y";
        QTest::newRow("btnClear") << "btnClear" << QRect(192, 293, 72, 25) << "Clear";
        QTest::newRow("cbAuto") << "cbAuto" << QRect(304, 294, 121, 21) << "Auto Process";
        QTest::newRow("btnConvert") << "btnConvert" << QRect(448, 292, 75, 25) << "Process";
        QTest::newRow("Label4") << "Label4" << QRect(530, 319, 129, 15)
                                << "Double Click to select all";
        // The spaces around the title are part of the text compared.
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(9, 321, 400, 55) << " Presets ";
        // From here to btnECG the positions are relative to GroupBox1, the buttons' parent, and
        // not to the window.
        QTest::newRow("btnSIN") << "btnSIN" << QRect(10, 17, 55, 31) << "SIN";
        QTest::newRow("btnTRIANGLE") << "btnTRIANGLE" << QRect(73, 17, 72, 31) << "TRIANGLE";
        QTest::newRow("btnSAW") << "btnSAW" << QRect(153, 17, 40, 31) << "SAW";
        QTest::newRow("btnREVSAW") << "btnREVSAW" << QRect(201, 17, 56, 31) << "REV SAV";
        QTest::newRow("btnSQR") << "btnSQR" << QRect(265, 17, 56, 31) << "SQR";
        QTest::newRow("btnECG") << "btnECG" << QRect(329, 17, 56, 31) << "ECG";
        QTest::newRow("Button7") << "Button7" << QRect(530, 348, 390, 27) << kHost;
    }

    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        TForm1 form;
        // findChild searches the whole tree below the form, so the buttons inside GroupBox1 are
        // found by name alone.
        auto* w = form.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(textOf(w), text);
        if (qobject_cast<QLabel*>(w)) {
            // Labels size themselves to their text, from the layout's size up.
            QCOMPARE(w->pos(), rect.topLeft());
            // expandedTo takes the larger value in each direction: a hint of 190 by 14 against a
            // layout size of 184 by 15 gives 190 by 15.
            QCOMPARE(w->size(), rect.size().expandedTo(w->sizeHint()));
        } else {
            QCOMPARE(w->geometry(), rect);
        }
    }

    void window() {
        TForm1 form;
        QCOMPARE(form.size(), QSize(929, 380));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(),
                 QStringLiteral("Draw Free Wave Form for Atmega8 DDS Progect | ") + kHost);
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowSystemMenuHint);
        // An icon that failed to load would give a null pixmap here.
        QVERIFY(!form.windowIcon().pixmap(48).isNull());

        // The family must be shared even where the size differs: Button7 uses 17 pixels while the
        // form's own font uses 12.
        for (const QFont& f : {memo(form)->font(), control<QPushButton>(form, "Button7")->font()})
            QCOMPARE(f.family(), form.font().family());
        QCOMPARE(form.font().pixelSize(), 12);
        QCOMPARE(control<QPushButton>(form, "Button7")->font().pixelSize(), 17);

        QCOMPARE(raster(form)->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(raster(form)->testAttribute(Qt::WA_StaticContents));
        QCOMPARE(memo(form)->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // With the bar always shown, the width left for text does not change with the amount of
        // text.
        QCOMPARE(memo(form)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!memo(form)->isReadOnly());
        QVERIFY(autoProcessBox(form)->isChecked());

        // Start state: a black raster, and nothing processed yet.
        QCOMPARE(coloursOf(raster(form)->canvas()), QSet<platform::TColor>{clBlack});
        QVERIFY(memo(form)->toPlainText().isEmpty());
        // No points at all before the first processing; every processing checked in the tests
        // below leaves 256, even for an empty drawing.
        QCOMPARE(series(form)->count(), 0);
        QCOMPARE(series(form)->pen().width(), 2);
    }

    // In the layout's font or its stand-in, the captions keep their layout widths, the read-out
    // stays clear of lbY, and each line of the widest table (sixteen "255,") is one line of the
    // memo.
    void layoutFontKeepsWidthsAndLines() {
        // Text widths depend on the font's metrics, so without either family the figures below
        // mean nothing and the test is skipped, not failed.
        if (!QFontDatabase::hasFamily(QStringLiteral("Segoe UI")) &&
            !QFontDatabase::hasFamily(QStringLiteral("Carlito")))
            QSKIP("neither Segoe UI nor Carlito (Debian's fonts-crosextra-carlito) is installed");
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::pair<QLabel*, int> labels[] = {
            {control<QLabel>(form, "Label1"), 184},
            {control<QLabel>(form, "Label2"), 72},
            {control<QLabel>(form, "Label3"), 278},
            {control<QLabel>(form, "Label4"), 129},
        };
        // Stricter than layout(), which lets a label grow with its text: here the widths must come
        // out exactly as laid out.
        for (const auto& [label, width] : labels)
            QCOMPARE(label->width(), width);
        // Column 255 gives the longest X read-out, three digits, so shorter ones fit too.
        hover(raster(form), QPoint(255, 0));
        const QLabel* lbX = control<QLabel>(form, "lbX");
        QCOMPARE(lbX->text(), QStringLiteral("X= 255"));
        // right() is the last column inside the label, so this asks for no overlap. With lbX at 8
        // and lbY at 57, the read-out may be at most 49 pixels wide.
        QVERIFY(lbX->geometry().right() < control<QLabel>(form, "lbY")->x());

        // The top row in the pen's colour: every column reads 255.
        Canvas& c = raster(form)->canvas();
        c.setBrushColor(clYellow);
        // Row 0 stands for the value 255 - 0 = 255. The row is painted straight onto the canvas,
        // so no mouse release triggers processing and the test calls process() itself.
        c.fillRect(QRect(0, 0, 256, 1));
        form.process();
        const QTextDocument* doc = memo(form)->document();
        QCOMPARE(doc->blockCount(), 16);
        QCOMPARE(doc->firstBlock().text(), QStringLiteral("255,").repeated(16));
        // Wrapping does not add blocks, so the block count above cannot reveal it; only the line
        // count of each block's layout can.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            doc->documentLayout()->blockBoundingRect(b); // lays the block out
            QVERIFY2(b.layout()->lineCount() == 1, qPrintable(b.text()));
        }
    }

    // Which buttons are held decides the pen: left draws, left wins over right, a click without
    // a move draws nothing, the middle button draws nothing. A release always processes.
    void strokeButtons_data() {
        QTest::addColumn<QList<Qt::MouseButton>>("buttons");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<bool>("draws");
        // Climbs from row 200 to row 60 and then runs level, with no point near row 255, where a
        // drawn pixel would also read as 0.
        const QList<QPoint> path{{20, 200}, {120, 60}, {200, 60}};
        using B = QList<Qt::MouseButton>;
        QTest::newRow("left draws") << B{Qt::LeftButton} << path << true;
        QTest::newRow("right then left: left wins")
            << B{Qt::RightButton, Qt::LeftButton} << path << true;
        // With one point, stroke() sends a press and a release and no move.
        QTest::newRow("left click without move")
            << B{Qt::LeftButton} << QList<QPoint>{{50, 50}} << false;
        QTest::newRow("middle button") << B{Qt::MiddleButton} << path << false;
    }

    void strokeButtons() {
        QFETCH(QList<Qt::MouseButton>, buttons);
        QFETCH(QList<QPoint>, path);
        QFETCH(bool, draws);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        stroke(raster(form), buttons, path);

        // The memo starts out empty, so 256 values here prove that the release processed the
        // drawing, whether or not anything was drawn.
        const QList<int> values = memoValues(form);
        QCOMPARE(values.size(), 256);
        QCOMPARE(series(form)->count(), 256);
        const bool drawn = std::any_of(values.begin(), values.end(), [](int v) { return v > 0; });
        // The table and the canvas are checked separately, so a stroke that reaches one but not
        // the other is caught.
        QCOMPARE(drawn, draws);
        QCOMPARE(pixelsOf(raster(form)->canvas(), clYellow) > 0, draws);
        if (!draws)
            QCOMPARE(memo(form)->toPlainText(), zerosText());
    }

    void leftStrokeGivesItsTable() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        stroke(raster(form), {Qt::LeftButton}, {{20, 200}, {120, 60}, {200, 60}});

        const QList<int> values = memoValues(form);
        QCOMPARE(values.size(), 256);
        const Canvas& c = raster(form)->canvas();
        // Exactly two colours: the pen must leave no blended edge pixels, as the search for yellow
        // below matches the exact colour.
        QCOMPARE(coloursOf(c), (QSet<platform::TColor>{clBlack, clYellow}));
        for (int x = 0; x < 256; ++x) {
            // Thinned: a drawn column keeps one pen pixel, and its row is the value.
            int top = -1, count = 0;
            // Runs from the top down over the whole column: top keeps the first pen pixel, while
            // count goes on to show whether thinning left more than one.
            for (int y = 0; y < 256; ++y)
                if (c.pixel(x, y) == clYellow) {
                    top = top < 0 ? y : top;
                    ++count;
                }
            QVERIFY(count <= 1);
            // Rows count downwards and values upwards, so row 60 gives 195. A column without a pen
            // pixel gives 0.
            QCOMPARE(values[x], top < 0 ? 0 : 255 - top);
            // Chart points sit one above the table's value: 0 is plotted at 1 and 255 at 256.
            QCOMPARE(series(form)->at(x), QPointF(x, values[x] + 1));
        }
        // A 2-pixel pen around the path: the flat part sits at row 60 give or take the width.
        QVERIFY(values[18] == 0 && values[203] == 0);
        // Row 60 gives 195, with 1 either way for the pen's width. The range keeps 5 columns away
        // from the corner at 120 and the end at 200, where the line's shape is less regular.
        for (int x = 125; x < 195; ++x)
            QVERIFY2(values[x] >= 194 && values[x] <= 196, qPrintable(QString::number(values[x])));
        // The path starts at row 200, which is 55. The range 54 to 57 covers rows 201 to 198 and
        // reaches further upwards because the line climbs 1.4 rows per column from here.
        QVERIFY(values[20] >= 54 && values[20] <= 57);
    }

    void rightStrokeErasesA10PixelBand() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // This preset gives column x the value x, so apart from column 0 a zero in the table can
        // only come from the eraser.
        form.preset(presetCode("REV SAV"));
        // Down through the image and out at the bottom: the part outside is clipped.
        stroke(raster(form), {Qt::RightButton}, {{100, 5}, {100, 150}, {100, 400}});

        const QList<int> values = memoValues(form);
        QCOMPARE(values.size(), 256);
        QList<int> erased;
        for (int x = 0; x < 256; ++x) {
            // Column 0 is 0 before any erasing, so it must not be counted as erased.
            if (values[x] == 0 && x != 0)
                erased << x;
            else
                QCOMPARE(values[x], x);
        }
        QCOMPARE(erased.size(), 10);
        // Ten columns with 9 between the first and the last means one unbroken band.
        QCOMPARE(erased.last() - erased.first(), 9);
        // Only membership is checked: a band of even width has no middle column, so it cannot be
        // centred on 100 exactly.
        QVERIFY(erased.contains(100));
        QCOMPARE(coloursOf(raster(form)->canvas()), (QSet<platform::TColor>{clBlack, clYellow}));
    }

    void autoProcessOffWaitsForProcess() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Loaded while Auto Process is still checked, so that memo and chart hold a known table
        // before the box is switched off.
        form.preset(presetCode("SAW"));
        const QString saw = memo(form)->toPlainText();
        const QList<QPointF> sawPoints = series(form)->points();
        QTest::mouseClick(autoProcessBox(form), Qt::LeftButton);
        // Confirms that the simulated click really hit the box; otherwise the rest would run with
        // processing still on.
        QVERIFY(!autoProcessBox(form)->isChecked());

        stroke(raster(form), {Qt::LeftButton}, {{10, 10}, {250, 10}});
        // The release must leave the old table and curve in place, while the canvas check below
        // shows that the stroke itself was drawn.
        QCOMPARE(memo(form)->toPlainText(), saw);
        QCOMPARE(series(form)->points(), sawPoints);
        QCOMPARE(raster(form)->canvas().pixel(130, 10), clYellow);

        QTest::mouseClick(processButton(form), Qt::LeftButton);
        const QList<int> values = memoValues(form);
        QCOMPARE(values.size(), 256);
        // Row 10 gives 255 - 10 = 245, with 1 either way for the pen's width.
        QVERIFY(values[130] >= 244 && values[130] <= 246);
        QCOMPARE(series(form)->at(130).y(), values[130] + 1);
    }

    void clearGivesZeros() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Gives Clear something to remove, and a table to replace.
        form.preset(presetCode("ECG"));
        QTest::mouseClick(clearButton(form), Qt::LeftButton);
        // Clear also processes: the memo ends up with the full table of zeros and not empty.
        QCOMPARE(memo(form)->toPlainText(), zerosText());
        QCOMPARE(coloursOf(raster(form)->canvas()), QSet<platform::TColor>{clBlack});
        QCOMPARE(series(form)->count(), 256);
        // A value of 0 is plotted at 1, so a cleared chart is a flat line at 1.
        for (const QPointF& p : series(form)->points())
            QCOMPARE(p.y(), 1.0);
    }

    // The plot fills the inside of the chart's frame: column 0 at its left edge, column 255 at its
    // right, chart point 256 (value 255) at its top and point 0 at its bottom, so a value of 0
    // (point 1) lies just above the bottom edge. Every point of the table must show on screen.
    void chartShowsEveryPoint_data() {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("Clear: a flat line along the bottom edge")
            << Setup([](TForm1& f) { QTest::mouseClick(clearButton(f), Qt::LeftButton); });
        QTest::newRow("SQR: the high half at the top edge, the low half at the bottom")
            << Setup([](TForm1& f) { QTest::mouseClick(presetButton(f, "SQR"), Qt::LeftButton); });
        QTest::newRow("a single spike in column 255 at the right edge") << Setup([](TForm1& f) {
            // Row 0 is the value 255, and every other column stays 0. Setting the pixel directly
            // involves no mouse release, so Process is clicked to carry it to the table and chart.
            raster(f)->canvas().setPixel(255, 0, clYellow);
            QTest::mouseClick(processButton(f), Qt::LeftButton);
        });
        // The mirror case: a spike in the first column must not vanish into the left side of the
        // frame.
        QTest::newRow("a single spike in column 0 at the left edge") << Setup([](TForm1& f) {
            raster(f)->canvas().setPixel(0, 0, clYellow);
            QTest::mouseClick(processButton(f), Qt::LeftButton);
        });
        QTest::newRow("ECG") << Setup(
            [](TForm1& f) { QTest::mouseClick(presetButton(f, "ECG"), Qt::LeftButton); });
    }

    void chartShowsEveryPoint() {
        QFETCH(Setup, setup);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        setup(form);
        // The memo's table says where the curve ought to be; the picture of the chart is then
        // checked against it.
        const QList<int> values = memoValues(form);
        QCOMPARE(values.size(), 256);

        const ChartInk ink(chart(form));
        const int w = ink.width, h = ink.height;
        // Guards against a grab that came out empty or far too small, which would make the
        // positions below meaningless.
        QVERIFY(w > 200 && h > 200);
        for (int x = 0; x < 256; ++x) {
            // Column 0 falls on the left edge and column 255 on the right. With w = 254, column
            // 255 works out at 254, one past the last pixel, so it is held at 253.
            const int px = qMin(x * w / 255, w - 1);
            // The point is value + 1 on a scale of 256, so its distance from the top is 255 -
            // value. With h = 254, the value 255 gives row 0 and the value 0 gives 255 * 254 / 256
            // = 253, the last row.
            const int py = qMin((255 - values[x]) * h / 256, h - 1);
            QVERIFY2(ink.near(px, py), qPrintable(QStringLiteral("column %1, value %2 at (%3, %4)")
                                                      .arg(x)
                                                      .arg(values[x])
                                                      .arg(px)
                                                      .arg(py)));
        }
    }

    void readOutFollowsPointerAndResetsOnLeave() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QLabel* lbX = control<QLabel>(form, "lbX");
        const QLabel* lbY = control<QLabel>(form, "lbY");
        // The Y read-out uses the table's scale and not the row number: row 40 shows as 255 - 40 =
        // 215.
        hover(raster(form), QPoint(30, 40));
        QCOMPARE(lbX->text(), QStringLiteral("X= 30"));
        QCOMPARE(lbY->text(), QStringLiteral("Y= 215"));
        // The label has to grow with its text, or the longer read-out would be cut off.
        QVERIFY(lbX->width() >= lbX->sizeHint().width());
        hover(raster(form), QPoint(255, 255));
        QCOMPARE(lbX->text(), QStringLiteral("X= 255"));
        QCOMPARE(lbY->text(), QStringLiteral("Y= 0"));
        // Moving without a button must neither draw nor process, so the canvas stays black and the
        // memo stays empty.
        QCOMPARE(pixelsOf(raster(form)->canvas(), clYellow), 0);
        QVERIFY(memo(form)->toPlainText().isEmpty());

        // The event is sent by hand because hover() never moves the real pointer, so no leave
        // event would follow from it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(raster(form), &leave);
        QCOMPARE(lbX->text(), QStringLiteral("X"));
        QCOMPARE(lbY->text(), QStringLiteral("Y"));
    }

    void strokeFarOutsideIsClippedAndEnds() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Starts inside the image so that something is drawn, then goes far out on several sides,
        // and comes back to the left edge for the release.
        stroke(raster(form), {Qt::LeftButton},
               {{250, 250}, {-1000, 5000}, {3000, -3000}, {100000, 100000}, {0, 128}});
        QCOMPARE(memoValues(form).size(), 256);
        QCOMPARE(coloursOf(raster(form)->canvas()), (QSet<platform::TColor>{clBlack, clYellow}));
        // The release ended the stroke: moving on without a button draws nothing.
        QTest::mouseClick(clearButton(form), Qt::LeftButton);
        // The canvas has just been cleared, so any yellow pixel now could only come from a stroke
        // that had not ended.
        hover(raster(form), QPoint(200, 20));
        QCOMPARE(pixelsOf(raster(form)->canvas(), clYellow), 0);
    }

    void doubleClickSelectsAllAndCopies_data() { addDoubleClickTargets(); }

    void doubleClickSelectsAllAndCopies() {
        QFETCH(QString, target);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Fills the memo, which doubleClickSpot needs in order to find the first number.
        form.preset(presetCode("SIN"));
        const auto [w, at] = doubleClickSpot(form, target);
        doubleClick(w, at);

        const QString text = memo(form)->toPlainText();
        // QTextCursor separates lines in a selection with U+2029, while toPlainText uses newlines,
        // so the expected text is converted before comparing.
        QCOMPARE(memo(form)->textCursor().selectedText(),
                 QString(text).replace(u'\n', QChar::ParagraphSeparator));
        // Focus is set by hand so that the copy is tested in the same way for both targets,
        // including the label.
        memo(form)->setFocus();
        QTest::keyClick(memo(form), Qt::Key_C, Qt::ControlModifier);
        // Copying turns the separators back into plain newlines, so the clipboard must match the
        // memo's text exactly.
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // Double-clicks as the window system delivers them (press, release, press, release, the
    // second press made a double-click by Qt), twice in a row on the same spot: each one leaves
    // all of the text selected, whatever the one before left.
    void everyDoubleClickSelectsAll_data() { addDoubleClickTargets(); }
    void everyDoubleClickSelectsAll() {
        QFETCH(QString, target);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.preset(presetCode("SIN"));
        const auto [w, at] = doubleClickSpot(form, target);
        // Taken once, before the first round, so every later round is measured against the same
        // full text.
        const QString all = memo(form)->toPlainText().replace(u'\n', QChar::ParagraphSeparator);
        for (int round = 1; round <= 3; ++round) {
            // Sent to the window and not to the widget, so the point is mapped into the form's
            // coordinates and Qt itself picks the widget that receives it.
            QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, w->mapTo(&form, at));
            QVERIFY2(memo(form)->textCursor().selectedText() == all,
                     qPrintable(QStringLiteral("double-click %1").arg(round)));
        }
    }

    // After the documented copy (double-click, Ctrl+C) the window's undo acts on the drawing
    // again once the user draws, picks a preset or clears.
    void undoFollowsTheDrawingAfterACopy_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("stroke") << "stroke";
        QTest::newRow("preset") << "preset";
        QTest::newRow("Clear") << "Clear";
    }
    void undoFollowsTheDrawingAfterACopy() {
        QFETCH(QString, action);
        TForm1 form;
        form.show();
        // Keyboard focus needs an active window, not just a visible one; without it focusWidget()
        // could be null when key() uses it.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWindow* window = form.windowHandle();
        // All mouse input below goes through the window handle, so each widget's point is
        // converted to the form's coordinates first.
        const auto inWindow = [&](QWidget* w, QPoint p) { return w->mapTo(&form, p); };
        // Keys go to whichever widget has the focus at that moment, as a real keyboard's would.
        // This routing is what the test is about, so the target must not be named directly.
        const auto key = [](int k, Qt::KeyboardModifiers mods) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
        };
        const auto pixels = [&] { return pixelsOf(raster(form)->canvas(), clYellow); };
        // The second round starts with the memo focused and edited by the first, which shows that
        // the hand-over works repeatedly.
        for (int round = 0; round < 2; ++round) {
            // A stroke of its own each round.
            const int y = 40 + 60 * round;
            QTest::mousePress(window, Qt::LeftButton, {}, inWindow(raster(form), {10, y}));
            QTest::mouseMove(window, inWindow(raster(form), {200, y}));
            QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(raster(form), {200, y}));
            // The state that undo must bring back after the action below.
            const QString drawn = memo(form)->toPlainText();
            // The point (30, 8) lies near the start of the memo's first line.
            QTest::mouseDClick(window, Qt::LeftButton, {},
                               inWindow(memo(form)->viewport(), {30, 8}));
            QVERIFY(memo(form)->hasFocus());
            key(Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), memo(form)->toPlainText());

            if (action == u"stroke") {
                // Row 240 is well away from this round's first stroke, and reaching column 250
                // changes columns which that stroke, ending at 200, never touched.
                QTest::mousePress(window, Qt::LeftButton, {}, inWindow(raster(form), {10, 240}));
                QTest::mouseMove(window, inWindow(raster(form), {250, 240}));
                QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(raster(form), {250, 240}));
            } else {
                QPushButton* b =
                    action == u"preset" ? presetButton(form, "SAW") : clearButton(form);
                // As on platforms where a click gives a button no focus (macOS).
                b->setFocusPolicy(Qt::TabFocus);
                QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(b, b->rect().center()));
            }
            // The condition behind the undo below: if the memo kept the focus, Ctrl+Z would reach
            // the text's own undo and not the drawing's.
            QVERIFY(!memo(form)->hasFocus());
            // Makes sure the action changed the table; otherwise the undo check would pass without
            // any undo taking place.
            QVERIFY(memo(form)->toPlainText() != drawn);
            key(Qt::Key_Z, Qt::ControlModifier);
            // One undo takes back the whole action, and the table follows the restored drawing.
            QCOMPARE(memo(form)->toPlainText(), drawn);
            // The box's own editing still works once the user is in it.
            QTest::mouseClick(window, Qt::LeftButton, {},
                              inWindow(memo(form)->viewport(), {30, 8}));
            QVERIFY(memo(form)->hasFocus());
            // A plain letter typed into the memo makes an edit that only the text's own undo can
            // take back.
            key(Qt::Key_X, Qt::NoModifier);
            QVERIFY(memo(form)->toPlainText() != drawn);
            key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(memo(form)->toPlainText(), drawn);
            // The restored text alone could hide an undo that went to the drawing. In the first
            // round the canvas holds a single stroke, so undoing that one would leave no yellow
            // pixel.
            QVERIFY(pixels() > 0);
        }
    }

    // All sixteen lines of a 256-value table show whole in the box, with the layout's font or its
    // stand-in, and there is nothing to scroll. Seen in a grab of the window: sixteen bands of
    // text, the last one clear of the box's lower edge.
    void sixteenWholeRows() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.preset(presetCode("SQR")); // the widest lines: 255, sixteen times
        // The rows must fit in the box at its layout size, not in one that has been enlarged.
        QCOMPARE(memo(form)->geometry(), QRect(528, 30, 398, 287));
        QCOMPARE(memo(form)->verticalScrollBar()->maximum(), 0);

        QWidget* view = memo(form)->viewport();
        // Grabs the window and not the memo, so anything lying over the text would show too. The
        // viewport's area is mapped to the form's coordinates, which leaves out the frame and
        // scroll bar.
        const QImage shot = form.grab(QRect(view->mapTo(&form, QPoint(0, 0)), view->size()))
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        // The background is sampled near the lower right corner, where no text is expected.
        const QRgb paper = shot.pixel(shot.width() - 2, shot.height() - 2);
        QList<QPair<int, int>> bands; // first and last row of each band of ink
        for (int y = 0; y < shot.height(); ++y) {
            bool ink = false;
            // One dark pixel is enough to mark the row. It must be more than 96 grey levels darker
            // than the paper, below 159 on white, so faint smoothing does not join two lines.
            for (int x = 0; x < shot.width() && !ink; ++x)
                ink = qGray(shot.pixel(x, y)) < qGray(paper) - 96;
            if (!ink)
                continue;
            // A row directly below the last band extends it; any blank row between starts a new
            // one. Ink in rows 3, 4, 5 and 18 gives the bands 3..5 and 18..18.
            if (!bands.isEmpty() && bands.last().second == y - 1)
                bands.last().second = y;
            else
                bands.append({y, y});
        }
        QCOMPARE(bands.size(), 16);
        // Each row as tall as the first (a cut one is shorter), the last clear of the edge.
        for (const auto& [top, bottom] : bands)
            QVERIFY2(bottom - top == bands.first().second - bands.first().first,
                     qPrintable(QStringLiteral("row %1..%2").arg(top).arg(bottom)));
        // At least one blank row must remain under the last line, since text touching the edge
        // could be cut off.
        QVERIFY(bands.last().second < shot.height() - 1);
    }

    void openLinkPrefix_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        // The scheme is recognised in any mix of case, and an address that already has one must
        // come back exactly as typed, capitals included.
        QTest::newRow("http:// unchanged") << "http://a.example/x"
                                           << "http://a.example/x";
        QTest::newRow("HTTP:// unchanged") << "HTTP://a.example/x"
                                           << "HTTP://a.example/x";
        QTest::newRow("https:// unchanged") << "https://a.example/"
                                            << "https://a.example/";
        QTest::newRow("HtTpS:// unchanged") << "HtTpS://a.example/"
                                            << "HtTpS://a.example/";
        QTest::newRow("ftp:// unchanged") << "ftp://files.example/f"
                                          << "ftp://files.example/f";
        QTest::newRow("bare host gets http://") << "www.a.example"
                                                << "http://www.a.example";
        // Only a scheme followed by two slashes counts as a prefix, so "http:" alone is treated
        // like the start of a bare host.
        QTest::newRow("scheme without slashes gets http://") << "http:a.example"
                                                             << "http://http:a.example";
    }

    void openLinkPrefix() {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QCOMPARE(tabulor::linkAddress(address), opened);

        UrlCatcher catcher;
        // The handlers catch the address before the desktop would open it. Lower-case names are
        // enough for the capitalised rows, because QUrl lower-cases the scheme.
        for (const char* scheme : {"http", "https", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        tabulor::OpenLink(address);
        // Handlers are global to the process while the catcher is local, so they are removed
        // before it goes away. The final comparison comes after this because a failing QCOMPARE
        // returns at once and would skip the removal.
        for (const char* scheme : {"http", "https", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(opened)});
    }

    void button7OpensDonationPage() {
        TForm1 form;
        UrlCatcher catcher;
        // Both schemes are caught, so an address with plain http would show up as a wrong URL in
        // the comparison and not open a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QTest::mouseClick(control<QPushButton>(form, "Button7"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // Checks the complete address, with https, the host from the build and the path, and that
        // it was opened once.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://") + kHost +
                                                QStringLiteral("/all/donate/"))});
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
