// SPDX-License-Identifier: GPL-3.0-or-later
// Tabulor's document without a window: its steps, its undo history and clean state, and the entry
// point a table-making tool uses.
#include "designer/document/TableDocument.h"

#include <QSignalSpy>
#include <QTest>

using platform::Canvas;
using platform::clBlack;
using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TableDocument;
using tabulor::WaveTable;

namespace {

Canvas blankRaster() {
    Canvas c(QSize(256, 256));
    c.setBrushColor(clBlack);
    c.fillRect(c.clipRect());
    return c;
}

// One pen pixel per column, as a preset leaves it: the drawing stays as it is when processed.
RasterBits curve(int shift) {
    RasterBits b;
    for (int x = 0; x < 256; ++x)
        b.setPen(x, (x * 7 + shift) % 256, true);
    return b;
}

WaveTable ramp(int from) {
    WaveTable t{};
    for (size_t x = 0; x < t.size(); ++x)
        t[x] = static_cast<std::uint8_t>((from + int(x)) % 256);
    return t;
}

} // namespace

class TestDocument : public QObject {
    Q_OBJECT

private slots:
    // A step keeps exactly the pixels in the pen's colour, whatever else the raster holds and
    // whatever its size, as pixel() == pen tells them.
    void drawingKeepsExactlyThePenPixels_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<platform::TColor>("pen");
        QTest::newRow("full raster") << QSize(256, 256) << clYellow;
        QTest::newRow("narrower and lower than a drawing") << QSize(100, 37) << clYellow;
        QTest::newRow("larger than a drawing: the rest left out") << QSize(300, 260) << clYellow;
        QTest::newRow("a width not a multiple of 64")
            << QSize(250, 256) << platform::TColor(0x123456);
        QTest::newRow("a system colour, which no pixel is")
            << QSize(256, 256) << platform::clBtnFace;
    }
    void drawingKeepsExactlyThePenPixels() {
        QFETCH(QSize, size);
        QFETCH(platform::TColor, pen);
        Canvas c(size);
        // The pen's colour, black, white and colours one bit away from the pen's, mixed.
        const platform::TColor near = (pen & 0xFFFFFFu) ^ 0x000100u;
        const platform::TColor colours[] = {pen & 0xFFFFFFu, clBlack, platform::clWhite, near,
                                            pen & 0xFFFFFFu};
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                c.setPixel(x, y, colours[(x * 31 + y * 17 + x * y) % 5]);
        const RasterBits got = RasterBits::fromCanvas(c, pen);
        int expected = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const bool isPen = c.pixel(x, y) == pen;
                expected += isPen;
                QVERIFY2(got.pen(x, y) == isPen, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        QCOMPARE(got.penCount(), expected);
    }

    // Steps come back in order, a new change drops what could be redone, and each undo and redo
    // processes what it shows.
    void undoRedoOrder() {
        Canvas raster = blankRaster();
        TableDocument doc(raster, clYellow, clBlack);
        const RasterBits blank = doc.drawing();
        const RasterBits a = curve(1), b = curve(2), c = curve(3);
        doc.applyDrawing(a, QStringLiteral("a"));
        doc.applyDrawing(b, QStringLiteral("b"));
        doc.applyDrawing(c, QStringLiteral("c"));
        QCOMPARE(doc.undoStack()->count(), 3);
        QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("c"));

        QSignalSpy processed(&doc, &TableDocument::processed);
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing(), b);
        QCOMPARE(processed.count(), 1);
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing(), a);
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing(), blank);
        QVERIFY(!doc.undoStack()->canUndo());
        doc.undoStack()->redo();
        QCOMPARE(doc.drawing(), a);
        doc.undoStack()->redo();
        QCOMPARE(doc.drawing(), b);
        QCOMPARE(doc.table(), tabulor::tableOf(tabulor::scanColumns(raster, clYellow, clBlack)));

        // A new change after an undo: c cannot come back.
        doc.applyDrawing(curve(4), QStringLiteral("d"));
        QVERIFY(!doc.undoStack()->canRedo());
        QCOMPARE(doc.undoStack()->count(), 3);
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing(), b);
    }

    // A change in place is a step only when the drawing differs from what the last step left.
    void endStepOnlyOnAChange() {
        Canvas raster = blankRaster();
        TableDocument doc(raster, clYellow, clBlack);
        doc.endStep(QStringLiteral("click"));
        QCOMPARE(doc.undoStack()->count(), 0);
        raster.setPixel(5, 5, clYellow);
        raster.setPixel(5, 9, clYellow);
        doc.endStep(QStringLiteral("stroke"));
        QCOMPARE(doc.undoStack()->count(), 1);
        // Process thins the column; kept as the last step's, it makes no step of its own.
        doc.process();
        doc.keepAsLastStep();
        doc.endStep(QStringLiteral("click"));
        QCOMPARE(doc.undoStack()->count(), 1);
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing().penCount(), 0);
    }

    void keepsTheLast100Steps() {
        Canvas raster = blankRaster();
        TableDocument doc(raster, clYellow, clBlack);
        QCOMPARE(doc.undoStack()->undoLimit(), 100);
        for (int i = 0; i < 105; ++i)
            doc.applyTable(ramp(i), QString::number(i));
        QCOMPARE(doc.undoStack()->count(), 100);
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        // The oldest step kept is the sixth: undone, it shows the fifth table.
        QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(4)));
    }

    // The entry point of table tools: one step, the table shown as process makes it, undone in
    // one go.
    void applyTableIsOneStep() {
        Canvas raster = blankRaster();
        TableDocument doc(raster, clYellow, clBlack);
        doc.applyTable(ramp(0), QStringLiteral("ramp"));
        const auto reversed = [](const WaveTable& t) {
            WaveTable r{};
            for (size_t x = 0; x < t.size(); ++x)
                r[x] = t[t.size() - 1 - x];
            return r;
        };
        QSignalSpy processed(&doc, &TableDocument::processed);
        doc.applyTable(reversed(*doc.table()), QStringLiteral("Reverse"));
        QCOMPARE(processed.count(), 1);
        QCOMPARE(doc.table(), std::optional<WaveTable>(reversed(ramp(0))));
        QCOMPARE(doc.drawing().penCount(), 256);
        QCOMPARE(doc.undoStack()->count(), 2);
        QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("Reverse"));
        doc.undoStack()->undo();
        QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(0)));
    }

    // Modified means: a file, and the history away from where it was opened or saved.
    void modifiedFollowsTheCleanState() {
        Canvas raster = blankRaster();
        TableDocument doc(raster, clYellow, clBlack);
        QSignalSpy modified(&doc, &TableDocument::modifiedChanged);
        doc.applyTable(ramp(0), QStringLiteral("a"));
        QVERIFY(!doc.isModified()); // no file yet
        doc.setSource({.path = QStringLiteral("/tmp/x.txt")});
        QVERIFY(!doc.isModified());
        doc.applyTable(ramp(1), QStringLiteral("b"));
        QVERIFY(doc.isModified());
        QCOMPARE(modified.last().at(0).toBool(), true);
        doc.undoStack()->undo();
        QVERIFY(!doc.isModified());
        QCOMPARE(modified.last().at(0).toBool(), false);
        doc.undoStack()->redo();
        QVERIFY(doc.isModified());
        doc.setSource({.path = QStringLiteral("/tmp/y.txt")});
        QVERIFY(!doc.isModified());
        QCOMPARE(modified.last().at(0).toBool(), false);
        doc.undoStack()->undo();
        QVERIFY(doc.isModified());
    }

    // An opened file starts the history: nothing of the drawing before it can come back, and the
    // document is its file's, unchanged, whatever the file holds.
    void openStartsAFreshHistory_data() {
        QTest::addColumn<bool>("drawing");
        QTest::newRow("a table") << false;
        QTest::newRow("a drawing") << true;
    }
    void openStartsAFreshHistory() {
        QFETCH(bool, drawing);
        Canvas raster = blankRaster();
        TableDocument doc(raster, clYellow, clBlack);
        doc.setSource({.path = QStringLiteral("/tmp/before.txt")});
        doc.applyTable(ramp(0), QStringLiteral("a"));
        doc.applyTable(ramp(1), QStringLiteral("b"));
        QVERIFY(doc.isModified());
        tabulor::TableFileContent content;
        if (drawing)
            content.drawing = curve(5);
        else
            content.table = ramp(2);
        doc.open(content, {.path = QStringLiteral("/tmp/after.txt")});
        QCOMPARE(doc.undoStack()->count(), 0);
        QVERIFY(!doc.isModified());
        QCOMPARE(doc.source().path, QStringLiteral("/tmp/after.txt"));
        const RasterBits opened = doc.drawing();
        if (drawing)
            QCOMPARE(opened, curve(5));
        else
            QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(2)));
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing(), opened);
        // The first change after it is undone back to the file's drawing, which is unchanged.
        doc.applyTable(ramp(3), QStringLiteral("c"));
        QVERIFY(doc.isModified());
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing(), opened);
        QVERIFY(!doc.isModified());
    }
};

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
