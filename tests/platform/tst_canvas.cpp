// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Canvas.h"

#include <QSet>
#include <QTest>
#include <vector>

using platform::Canvas;
using platform::TColor;

Q_DECLARE_METATYPE(std::vector<platform::Canvas::RowSpan>)

namespace {

// Reads back through pixel(), so the set holds TColor values. A blended edge pixel would show up
// as an extra colour.
QSet<TColor> colours(const Canvas& c) {
    QSet<TColor> s;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            s.insert(c.pixel(x, y));
    return s;
}

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT
private slots:
    void pixelRoundTripKeepsTColorOrder() {
        Canvas c(QSize(4, 4));
        // The low byte 0x56 is red, 0x34 green and 0x12 blue, so the QRgb below reads 56 34 12
        // after its opaque alpha.
        c.setPixel(1, 2, 0x00123456);
        QCOMPARE(c.pixel(1, 2), TColor(0x00123456));
        // Stored as Qt's RGB: red is the low byte of a TColor.
        QCOMPARE(c.image().pixel(1, 2), QRgb(0xFF563412));
        // Reading outside the image gives all bits set, which cannot be mistaken for a plain
        // 0x00BBGGRR colour.
        QCOMPARE(c.pixel(-1, 0), TColor(0xFFFFFFFF));
        QCOMPARE(c.pixel(4, 0), TColor(0xFFFFFFFF));
        c.setPixel(9, 9, 0x00FFFFFF); // ignored, no crash
    }

    void strokesLeaveExactlyTwoColours_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("pen width 2") << 2;
        QTest::newRow("pen width 10") << 10;
        QTest::newRow("pen width 1") << 1;
    }
    void strokesLeaveExactlyTwoColours() {
        QFETCH(int, width);
        Canvas c(QSize(64, 64));
        c.setBrushColor(platform::clBlack);
        // Gives the whole image one known colour, so that any other colour found later comes from
        // the strokes.
        c.fillRect(c.clipRect());
        c.setPenColor(platform::clYellow);
        c.setPenWidth(width);
        c.moveTo(3, 60);
        c.lineTo(40, 7);
        c.lineTo(63, 50);
        c.lineTo(-20, 90); // leaves the image: clipped
        QCOMPARE(colours(c), (QSet<TColor>{platform::clBlack, platform::clYellow}));
        // Only the drawing is clipped. The pen keeps the point it was given, so a following line
        // starts with the right slope.
        QCOMPARE(c.penPos(), QPoint(-20, 90));
    }

    void thinLineLeavesOutItsLastPoint() {
        Canvas c(QSize(10, 10));
        c.setBrushColor(platform::clBlack);
        c.fillRect(c.clipRect());
        c.setPenColor(platform::clWhite);
        c.moveTo(1, 1);
        c.lineTo(6, 1);
        for (int x = 1; x <= 5; ++x)
            QCOMPARE(c.pixel(x, 1), platform::clWhite);
        // The end point is left for the next lineTo() to draw as its own first pixel.
        QCOMPARE(c.pixel(6, 1), platform::clBlack);
        QCOMPARE(c.pixel(0, 1), platform::clBlack);
    }

    void wideRoundPenCoversItsEnds() {
        Canvas c(QSize(40, 40));
        c.setBrushColor(platform::clBlack);
        c.fillRect(c.clipRect());
        c.setPenColor(platform::clYellow);
        c.setPenWidth(10);
        c.moveTo(20, 20);
        c.lineTo(20, 20); // a click: the round end still marks a disc
        // A width of 10 reaches about 5 pixels from the centre: x = 24 lies inside the disc and x
        // = 27 outside.
        QCOMPARE(c.pixel(20, 20), platform::clYellow);
        QCOMPARE(c.pixel(24, 20), platform::clYellow);
        QCOMPARE(c.pixel(27, 20), platform::clBlack);
    }

    void systemColoursResolveFromThePalette() {
        Canvas c(QSize(4, 4));
        QPalette pal;
        pal.setColor(QPalette::Button, QColor(10, 20, 30));
        c.setPalette(pal);
        // A system colour names a palette role, here Button, instead of holding RGB itself. Red
        // 10, green 20 and blue 30 become 0x1E140A, with red in the low byte.
        c.setBrushColor(platform::clBtnFace);
        c.fillRect(c.clipRect());
        QCOMPARE(c.pixel(0, 0), TColor(0x001E140A));
    }

    void clearBrushFillsNothingAndDirtyTracksTouches() {
        Canvas c(QSize(20, 20));
        // Returns the dirty area and resets it, so nothing marked earlier counts in the checks
        // below.
        c.takeDirty();
        c.setBrushStyle(platform::BrushStyle::Clear);
        c.fillRect(c.clipRect());
        QVERIFY(c.dirtyRect().isEmpty());
        c.setPixel(3, 4, 0);
        QCOMPARE(c.takeDirty(), QRect(3, 4, 1, 1));
        QVERIFY(c.dirtyRect().isEmpty());
    }

    // Against the same spans drawn one fillRect per column on a raster of mixed pixels: the
    // pixels, and the dirty area, must agree, clipping included.
    void columnSpansFillAsOneRectEach_data() {
        using Spans = std::vector<Canvas::RowSpan>;
        QTest::addColumn<Spans>("spans");
        // The index is the column, and both rows of a span belong to it: {3, 3} fills one pixel
        // and {0, 9} the full height.
        QTest::newRow("a span in every column, each its own height")
            << Spans{{1, 5}, {0, 9}, {3, 3}, {6, 8}, {2, 4}, {9, 9}, {0, 0}, {4, 7}};
        // A last row above the first means nothing to fill. Columns 0 and 7 are empty here, so
        // they must not widen the dirty area.
        QTest::newRow("empty spans between, none in the first and last column")
            << Spans{{1, 0}, {2, 5}, {5, 4}, {7, 8}, {3, -1}, {1, 2}, {8, 8}, {4, 2}};
        // In an image ten rows high, {-5, 2} fills rows 0 to 2 and {10, 12} nothing. The ninth
        // span has no column and must be ignored.
        QTest::newRow("reaching outside the image, more spans than columns")
            << Spans{{-5, 2}, {8, 40}, {-3, -1}, {10, 12}, {2, 3}, {0, 9}, {1, 1}, {3, 99}, {0, 9}};
        QTest::newRow("fewer spans than columns") << Spans{{4, 6}, {0, 1}};
        // The last span does have two rows, but both lie above the image, so it too leaves pixels
        // and dirty area alone.
        QTest::newRow("every span empty") << Spans{{5, 4}, {1, 0}, {-2, -1}};
    }
    void columnSpansFillAsOneRectEach() {
        QFETCH(std::vector<Canvas::RowSpan>, spans);
        Canvas expected(QSize(8, 10));
        // A mixed background shows a wrongly touched neighbour as well as a missed pixel.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8; ++x)
                expected.setPixel(x, y,
                                  (x * 7 + y * 3) % 4 ? platform::clYellow : platform::clWhite);
        // Has to come before the copy, so that both canvases start with the same pixels and an
        // empty dirty area.
        expected.takeDirty();
        Canvas got = expected;
        expected.setBrushColor(TColor(0x00800000));
        got.setBrushColor(TColor(0x00800000));
        // The height is last - first + 1, held at 0 for empty spans: {3, -1} would otherwise give
        // -3.
        for (size_t x = 0; x < spans.size(); ++x)
            expected.fillRect(
                QRect(int(x), spans[x].first, 1, std::max(spans[x].last - spans[x].first + 1, 0)));
        got.fillColumnSpans(spans);
        QCOMPARE(got.image(), expected.image());
        QCOMPARE(got.dirtyRect(), expected.dirtyRect());
    }

    void ellipseAndArcStayInsideTheirBox() {
        Canvas c(QSize(21, 21));
        c.setBrushColor(platform::clWhite);
        c.fillRect(c.clipRect());
        c.setPenColor(platform::clBlack);
        c.setBrushStyle(platform::BrushStyle::Clear);
        // The right and bottom edges are exclusive, so the outline's last column and row are 20.
        c.ellipse(0, 0, 21, 21);
        // Outline touches each side of the box at its middle, interior untouched.
        QCOMPARE(c.pixel(0, 10), platform::clBlack);
        QCOMPARE(c.pixel(20, 10), platform::clBlack);
        QCOMPARE(c.pixel(10, 0), platform::clBlack);
        QCOMPARE(c.pixel(10, 20), platform::clBlack);
        QCOMPARE(c.pixel(10, 10), platform::clWhite);
        QCOMPARE(c.pixel(0, 0), platform::clWhite);

        // Upper-left half only: counter-clockwise from the top-right ray to the bottom-left one.
        c.setBrushStyle(platform::BrushStyle::Solid);
        // Wipes the ellipse before the arc is drawn, which needs the Solid style set again because
        // a Clear brush fills nothing.
        c.fillRect(c.clipRect());
        // The first four numbers are the box, the next two a point on the starting ray and the
        // last two one on the ending ray, both seen from the centre. Going counter-clockwise
        // passes the top and the left, so the right and bottom middles stay white.
        c.arc(0, 0, 21, 21, 21, 0, 0, 21);
        QCOMPARE(c.pixel(0, 10), platform::clBlack);
        QCOMPARE(c.pixel(10, 0), platform::clBlack);
        QCOMPARE(c.pixel(20, 10), platform::clWhite);
        QCOMPARE(c.pixel(10, 20), platform::clWhite);
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
