// SPDX-License-Identifier: GPL-3.0-or-later
// Tabulor's document without a window: its steps, its undo history and clean state, and the entry
// point a table-making tool uses.
#include "designer/document/TableDocument.h"
#include "designer/files/BankHeader.h"
#include "tests/designer/FirmwareHeader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using platform::Canvas;
using platform::clBlack;
using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TableDocument;
using tabulor::WaveTable;

namespace {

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

// A new bank of the generator's five tables, each a ramp of its own.
void openNewBank(TableDocument& doc) {
    std::vector<TableDocument::NamedTable> tables;
    for (const QString& name : tabulor::bankTableNames())
        tables.push_back({name, ramp(int(tables.size()) * 40)});
    doc.openBank(tables, {}, 0);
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
        TableDocument doc(clYellow, clBlack);
        Canvas& raster = doc.raster();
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
        TableDocument doc(clYellow, clBlack);
        Canvas& raster = doc.raster();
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
        TableDocument doc(clYellow, clBlack);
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
        TableDocument doc(clYellow, clBlack);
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
        TableDocument doc(clYellow, clBlack);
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
        TableDocument doc(clYellow, clBlack);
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

    // Strokes are the document's: drawn with the pen or the eraser, one step each, processed at
    // the end with Auto Process on; a move or an end without a stroke begun draws nothing.
    void strokesAreDocumentSteps_data() {
        QTest::addColumn<bool>("autoProcess");
        QTest::newRow("Auto Process on") << true;
        QTest::newRow("Auto Process off") << false;
    }
    void strokesAreDocumentSteps() {
        QFETCH(bool, autoProcess);
        TableDocument doc(clYellow, clBlack);
        doc.setAutoProcess(autoProcess);
        QSignalSpy processed(&doc, &TableDocument::processed);
        doc.strokeTo(QPoint(200, 200));
        QCOMPARE(doc.drawing().penCount(), 0);
        doc.beginStroke(QPoint(0, 100), TableDocument::Stroke::Draw);
        doc.strokeTo(QPoint(255, 100));
        QVERIFY(doc.tableIsBehind());
        doc.endStroke();
        QCOMPARE(doc.undoStack()->count(), 1);
        QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("Stroke"));
        QCOMPARE(processed.count(), autoProcess ? 1 : 0);
        QCOMPARE(doc.tableIsBehind(), !autoProcess);
        // The pen is 2 pixels wide; processing thins each column to one.
        QCOMPARE(doc.drawing().penCount(), autoProcess ? 256 : 512);
        doc.catchUp();
        QVERIFY(!doc.tableIsBehind());
        WaveTable flat{};
        flat.fill(155);
        QCOMPARE(doc.table(), std::optional<WaveTable>(flat));
        QCOMPARE(doc.drawing().penCount(), 256);
        QCOMPARE(doc.undoStack()->count(), 1);

        // The eraser: 10 pixels wide in the brush's colour.
        doc.beginStroke(QPoint(100, 0), TableDocument::Stroke::Erase);
        doc.strokeTo(QPoint(100, 255));
        doc.endStroke();
        QCOMPARE(doc.drawing().penCount(), 246);
        QCOMPARE(doc.undoStack()->count(), 2);
        // A release after the stroke ended adds nothing.
        doc.strokeTo(QPoint(50, 50));
        doc.endStroke();
        QCOMPARE(doc.undoStack()->count(), 2);
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing().penCount(), 256);
    }

    // One rule for whether the table lags behind the drawing, whatever made the change.
    void tableBehindTheDrawing_data() {
        QTest::addColumn<bool>("autoProcess");
        QTest::addColumn<std::function<void(TableDocument&)>>("change");
        QTest::addColumn<bool>("behind");
        using Change = std::function<void(TableDocument&)>;
        const Change stroke = [](TableDocument& d) {
            d.beginStroke(QPoint(0, 10), TableDocument::Stroke::Draw);
            d.strokeTo(QPoint(255, 10));
            d.endStroke();
        };
        const Change drawing = [](TableDocument& d) { d.applyDrawing(curve(3), {}); };
        const Change table = [](TableDocument& d) { d.applyTable(ramp(9), {}); };
        const Change clear = [](TableDocument& d) { d.clear(); };
        const Change undo = [&](TableDocument& d) {
            d.applyDrawing(curve(3), {});
            d.applyDrawing(curve(4), {});
            d.undoStack()->undo();
        };
        QTest::newRow("nothing yet: never processed")
            << true << Change([](TableDocument&) {}) << true;
        QTest::newRow("stroke, Auto Process on") << true << stroke << false;
        QTest::newRow("stroke, Auto Process off") << false << stroke << true;
        QTest::newRow("drawing, Auto Process on") << true << drawing << false;
        QTest::newRow("drawing, Auto Process off") << false << drawing << true;
        QTest::newRow("table, Auto Process off: a table is processed always")
            << false << table << false;
        QTest::newRow("Clear, Auto Process off: processed always") << false << clear << false;
        QTest::newRow("undo to a drawing left unprocessed, Auto Process off")
            << false << undo << true;
        QTest::newRow("undo, Auto Process on") << true << undo << false;
    }
    void tableBehindTheDrawing() {
        QFETCH(bool, autoProcess);
        QFETCH(std::function<void(TableDocument&)>, change);
        QFETCH(bool, behind);
        TableDocument doc(clYellow, clBlack);
        doc.setAutoProcess(autoProcess);
        change(doc);
        QCOMPARE(doc.tableIsBehind(), behind);
        const std::vector<tabulor::Entry> shown = doc.entries();
        QSignalSpy processed(&doc, &TableDocument::processed);
        doc.catchUp();
        QCOMPARE(processed.count(), behind ? 1 : 0);
        QVERIFY(!doc.tableIsBehind());
        QCOMPARE(doc.table(),
                 tabulor::tableOf(tabulor::scanColumns(doc.raster(), clYellow, clBlack)));
        if (!behind)
            QCOMPARE(doc.entries().size(), shown.size());
    }

    // A table shown during a gesture repaints the raster once; each step makes its change in its
    // redo(), so a step pushed from elsewhere shows its drawing.
    void showTableRepaintsOnceAndRedoMakesTheChange() {
        TableDocument doc(clYellow, clBlack);
        QSignalSpy repainted(&doc, &TableDocument::rasterChanged);
        doc.showTable(ramp(3));
        QCOMPARE(repainted.count(), 1);
        QCOMPARE(doc.undoStack()->count(), 0);

        doc.undoStack()->push(
            new tabulor::DrawingStep(&doc, 0, curve(8), true, QStringLiteral("pushed")));
        QCOMPARE(doc.drawing(), curve(8));
        QVERIFY(!doc.tableIsBehind());
        // Back to before the shown table: a shown table is no step.
        doc.undoStack()->undo();
        QCOMPARE(doc.drawing().penCount(), 0);
        doc.undoStack()->redo();
        QCOMPARE(doc.drawing(), curve(8));
    }

    // A bank: each table keeps its drawing and history while another is on the raster; a move
    // takes a wave to another slot, the names staying with their slots, one step in each history
    // that changed.
    void bankTablesKeepTheirOwnHistories() {
        TableDocument doc(clYellow, clBlack);
        doc.openBank({{"A", ramp(0)}, {"B", ramp(50)}, {"C", ramp(100)}},
                     {.path = QStringLiteral("/tmp/bank.h")}, 0);
        QCOMPARE(doc.tableCount(), 3);
        QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(0)));
        doc.applyTable(ramp(7), QStringLiteral("a"));
        doc.setCurrentTable(2);
        QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(100)));
        QCOMPARE(doc.undoStack()->count(), 0);
        QVERIFY(!doc.undoGroup()->canUndo());
        doc.applyDrawing(curve(2), QStringLiteral("c"));
        QVERIFY(doc.isTableModified(0) && !doc.isTableModified(1) && doc.isTableModified(2));
        doc.undoGroup()->undo();
        QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(100)));
        QVERIFY(!doc.isTableModified(2));
        QCOMPARE(doc.tableAt(0), std::optional<WaveTable>(ramp(7)));
        doc.setCurrentTable(0);
        doc.undoGroup()->undo();
        QCOMPARE(doc.table(), std::optional<WaveTable>(ramp(0)));
        QVERIFY(!doc.isModified());

        doc.moveTable(0, 2);
        QCOMPARE(doc.currentTable(), 2);
        QCOMPARE(doc.tableAt(0), std::optional<WaveTable>(ramp(50)));
        QCOMPARE(doc.tableAt(1), std::optional<WaveTable>(ramp(100)));
        QCOMPARE(doc.tableAt(2), std::optional<WaveTable>(ramp(0)));
        QCOMPARE(doc.tableName(2), QStringLiteral("C"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(doc.undoStackAt(i)->count(), 1);
        doc.undoGroup()->undo();
        QCOMPARE(doc.tableAt(2), std::optional<WaveTable>(ramp(100)));
        QCOMPARE(doc.tableAt(0), std::optional<WaveTable>(ramp(50)));
    }

    // A rename is a step in its table's own history, with the table put on the raster: undone it
    // leaves the table unchanged again, mixed with drawing steps each undoes its own change.
    void renameIsAStepOfItsTable() {
        TableDocument doc(clYellow, clBlack);
        openNewBank(doc);
        QSignalSpy changed(&doc, &TableDocument::tableChanged);
        QCOMPARE(doc.renameTable(2, QStringLiteral("bass")), QString());
        QCOMPARE(doc.currentTable(), 2);
        QCOMPARE(doc.tableName(2), QStringLiteral("bass"));
        QVERIFY(changed.contains({2}));
        QVERIFY(doc.isTableModified(2) && !doc.isTableModified(0));
        QCOMPARE(doc.renamedTables(), (std::map<int, QString>{{2, "bass"}}));
        // Twice in a row, then a drawing: three steps of table 2 only.
        QCOMPARE(doc.renameTable(2, QStringLiteral("lead")), QString());
        doc.applyTable(ramp(9), QStringLiteral("Smooth"));
        QCOMPARE(doc.undoStackAt(2)->count(), 3);
        QCOMPARE(doc.undoStackAt(0)->count(), 0);
        doc.setCurrentTable(0);
        doc.undoStackAt(2)->undo();
        QCOMPARE(doc.tableAt(2), std::optional<WaveTable>(ramp(80)));
        QCOMPARE(doc.tableName(2), QStringLiteral("lead"));
        doc.undoGroup()->undo();
        QCOMPARE(doc.tableName(2), QStringLiteral("bass"));
        doc.undoGroup()->undo();
        QCOMPARE(doc.tableName(2), QStringLiteral("USER3"));
        QVERIFY(!doc.isTableModified(2));
        QVERIFY(doc.renamedTables().empty());
        doc.undoGroup()->redo();
        QCOMPARE(doc.tableName(2), QStringLiteral("bass"));
        QCOMPARE(doc.tableAt(2), std::optional<WaveTable>(ramp(80)));
        // Saved: the new name is the file's, and undoing the rename now changes the table.
        doc.setSource(doc.source());
        QVERIFY(!doc.isTableModified(2));
        QVERIFY(doc.renamedTables().empty());
        doc.undoGroup()->undo();
        QCOMPARE(doc.renamedTables(), (std::map<int, QString>{{2, "USER3"}}));
        QVERIFY(doc.isTableModified(2));
        // The same name again is no step.
        QCOMPARE(doc.renameTable(2, QStringLiteral("USER3")), QString());
        QCOMPARE(doc.undoStackAt(2)->index(), 0);
    }

    // A refused name changes nothing; the names are checked against the file as it will be
    // written: a new bank's header, or the file with the renames not yet saved.
    void renameChecksTheFile_data() {
        QTest::addColumn<bool>("inFile");
        QTest::addColumn<QStringList>("before"); // "index=name", renamed first
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("new bank: the name of another table")
            << false << QStringList{} << 0 << "USER2"
            << "\"USER2\" is the name of another table";
        QTest::newRow("new bank: a word of the header it is written as")
            << false << QStringList{} << 0 << "PROGMEM"
            << "\"PROGMEM\" is already used in the file";
        QTest::newRow("new bank: a name renamed away is free")
            << false << QStringList{"1=bass"} << 0 << "USER2" << QString();
        QTest::newRow("new bank: a C keyword") << false << QStringList{} << 4 << "int"
                                               << "\"int\" is a C keyword";
        QTest::newRow("file: a macro of the file") << true << QStringList{} << 2 << "WAVE_COUNT"
                                                   << "\"WAVE_COUNT\" is already used in the file";
        QTest::newRow("file: the name of a rename not yet saved")
            << true << QStringList{"0=bass"} << 1 << "bass"
            << "\"bass\" is the name of another table";
        QTest::newRow("file: a name renamed away and not yet saved is free")
            << true << QStringList{"0=bass"} << 1 << "sine" << QString();
    }
    void renameChecksTheFile() {
        QFETCH(bool, inFile);
        QFETCH(QStringList, before);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, problem);
        TableDocument doc(clYellow, clBlack);
        QTemporaryDir dir;
        if (inFile) {
            const QString path = dir.filePath(QStringLiteral("waves.h"));
            QVERIFY(tablecases::writeAll(path, tablecases::firmwareHeader("\n")));
            const tabulor::TableReadResult read = tabulor::readTableFile(path);
            QCOMPARE(read.error, QString());
            std::vector<TableDocument::NamedTable> tables;
            for (const tabulor::TableInFile& t : read.content.source.tables)
                tables.push_back({t.name, ramp(0)});
            doc.openBank(tables, read.content.source, 0);
        } else {
            openNewBank(doc);
        }
        for (const QString& rename : before)
            QCOMPARE(doc.renameTable(rename.section(u'=', 0, 0).toInt(), rename.section(u'=', 1)),
                     QString());
        const QString old = doc.tableName(index);
        const int steps = doc.undoStackAt(index)->count();
        QCOMPARE(doc.renameTable(index, name), problem);
        QCOMPARE(doc.tableName(index), problem.isEmpty() ? name : old);
        QCOMPARE(doc.undoStackAt(index)->count(), steps + (problem.isEmpty() ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
