// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's tool window and typed tables driven as a user drives them: the keys and menus
// that open the window, tools, harmonic sliders and formulas as undo steps, the output box's
// text applied, and the designer's own behaviour afterwards. Also the plain functions they call.
#include "designer/CommandLine.h"
#include "designer/window/Controls.h"
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/raster/RasterBits.h"
#include "designer/document/TableCommands.h"
#include "designer/document/TableDocument.h"
#include "designer/files/TableFiles.h"
#include "designer/window/ToolCommands.h"
#include "designer/document/ToolSteps.h"
#include "designer/window/ToolWindow.h"
#include "designer/wave/WaveTools.h"
#include "designer/window/uMain.h"
#include "platform/ErrorBox.h"
#include "tests/designer/TableFileCases.h"
#include "tests/designer/WindowDriver.h"

#include <QChartView>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TForm1;
using tabulor::ToolWindow;
using tabulor::WaveTable;

using windowdriver::bitsOf;
using windowdriver::button;
using windowdriver::press;
using windowdriver::shownForm;
using windowdriver::stroke;

namespace {

constexpr char kOrganization[] = "Orvane Electronics";

QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1/Tabulor.conf").arg(QLatin1String(kOrganization));
}

// The table the designer shows: the memo's sixteen lines.
QString memoOf(const WaveTable& table) {
    return tabulor::tableLines(table).join(u'\n');
}

WaveTable tableOf(const TForm1& form) {
    return form.Document->table().value_or(WaveTable{});
}

void clickPreset(TForm1& form, const char* caption) {
    QPushButton* b = button(form, QString::fromLatin1(caption));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Collects the error boxes' messages instead of showing them.
struct ErrorCatcher {
    QStringList messages;
    platform::ErrorSink old;
    ErrorCatcher() {
        old = platform::setErrorSink(
            [this](QWidget*, const QString& message) { messages << message; });
    }
    ~ErrorCatcher() { platform::setErrorSink(old); }
};

// The right-click menu of `target` (a viewport for the memo), as it pops up.
QMenu* contextMenuOf(QWidget* target) {
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QMenu* menu = nullptr;
    [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
    return menu;
}

QStringList textsOf(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

WaveTable applied(const char* tool, double argument, const WaveTable& table) {
    return tabulor::findWaveTool(QString::fromLatin1(tool))->apply(table, argument);
}

} // namespace

class TestToolWindow : public QObject {
    Q_OBJECT

    // The tool window on `page`, opened with its key on the designer.
    ToolWindow* openTools(TForm1& form, Qt::Key key) {
        press(&form, key);
        ToolWindow* w = form.Tools->window();
        if (w)
            [&] { QVERIFY(QTest::qWaitForWindowExposed(w)); }();
        return w;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QLatin1String(kOrganization));
        QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
    }
    void init() { QFile::remove(settingsFile()); }

    // --- Without a window -------------------------------------------------------------------

    // The output box's text read as a .txt file is: the reader's own messages.
    void typedTables_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QStringList lines = tablecases::sawLines();
        QTest::newRow("the memo's sixteen lines") << lines.join(u'\n') << "";
        QTest::newRow("one line, spaces and a final comma")
            << lines.join(QStringLiteral(", ")).replace(u',', QStringLiteral(" ,")) + u',' << "";
        lines[6].replace(0, 3, QStringLiteral("312"));
        QTest::newRow("a value over 255") << lines.join(u'\n') << "line 7: 312 is more than 255";
        QTest::newRow("one value short")
            << tablecases::sawLines().join(u'\n').section(u',', 0, 254) << "255 values, 256 needed";
        QTest::newRow("empty") << ""
                               << "0 values, 256 needed";
        QTest::newRow("a word with a terminal escape")
            << "\x1b[2Jclear, 1"
            << "line 1: \"\\x1b[2Jclear\" is not a number";
        QTest::newRow("more than a text file can be")
            << QString((1 << 20) + 1, u' ')
            << "1048577 bytes, more than a text file can need "
               "(1048576 at most)";
    }
    void typedTables() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const tabulor::TypedTable typed = tabulor::readTypedTable(text);
        QCOMPARE(typed.error, error);
        QCOMPARE(bool(typed.table), error.isEmpty());
        if (typed.table)
            QCOMPARE(*typed.table, tablecases::presetValues("SAW"));
    }

    // Each step of the command line's chain is what the window's applyTable leaves.
    void toolsInOrder() {
        tabulor::TableFileContent sin;
        sin.table = tablecases::presetValues("SIN");
        const tabulor::ToolStep steps[] = {
            {tabulor::findWaveTool(u"smooth"), 9},
            {tabulor::findWaveTool(u"halve-period"), 0},
            {tabulor::findWaveTool(u"offset"), 40},
        };
        const tabulor::TableFileContent out = tabulor::withTools(sin, steps);
        QVERIFY(out.table && !out.drawing);
        QCOMPARE(*out.table, applied("offset", 40,
                                     applied("halve-period", 0, applied("smooth", 9, *sin.table))));
        // Order matters: offset first clamps, halving then repeats the clamped wave.
        const tabulor::ToolStep reversed[] = {steps[2], steps[1], steps[0]};
        QVERIFY(*tabulor::withTools(sin, reversed).table != *out.table);
        // Without a step a drawing stays a drawing.
        tabulor::TableFileContent drawing;
        drawing.drawing = RasterBits();
        QVERIFY(tabulor::withTools(drawing, {}).drawing);
    }

    // --- The window -------------------------------------------------------------------------

    // A plain start builds no tool window and touches no settings; the designer's own work
    // neither. Opening the window and closing it keeps its place, and only then.
    void plainStartThenThePlaceIsKept() {
        {
            auto form = shownForm();
            stroke(form->Image1, Qt::LeftButton, {{0, 100}, {255, 20}});
            clickPreset(*form, "SQR");
            press(form.get(), Qt::Key_Z);
            QVERIFY(!form->Tools->window());
            QVERIFY(form->findChildren<ToolWindow*>().isEmpty());
            QCOMPARE(form->size(), QSize(929, 380));
        }
        QVERIFY(!QFile::exists(settingsFile()));

        QPoint placed;
        {
            auto form = shownForm();
            ToolWindow* w = openTools(*form, Qt::Key_T);
            QVERIFY(w);
            QVERIFY(w->isWindow());
            QVERIFY(w->isVisible());
            // The designer's own window: closing the designer ends the program with it.
            QCOMPARE(w->windowHandle()->transientParent(), form->windowHandle());
            QVERIFY(!w->testAttribute(Qt::WA_QuitOnClose));
            QCOMPARE(w->pages->currentIndex(), int(ToolWindow::ToolsPage));
            // On the designer's right as far as the screen lets it (the test's screen is
            // narrower than the designer); the designer as it was.
            const QRect screen = form->screen()->availableGeometry();
            QVERIFY(screen.contains(w->frameGeometry().topLeft()));
            QVERIFY2(w->x() > form->x(), qPrintable(QStringLiteral("tool window %1 wide at x %2")
                                                        .arg(w->frameGeometry().width())
                                                        .arg(w->x())));
            QCOMPARE(form->size(), QSize(929, 380));
            w->move(w->pos() + QPoint(37, 23));
            placed = w->pos();
            w->close();
            QVERIFY(QFile::exists(settingsFile()));
            // Opened again in the same run: the same window, where it was, on the page asked.
            QCOMPARE(openTools(*form, Qt::Key_H), w);
            QCOMPARE(w->pos(), placed);
            QCOMPARE(w->pages->currentIndex(), int(ToolWindow::HarmonicsPage));
        }
        auto form = shownForm();
        ToolWindow* w = openTools(*form, Qt::Key_E);
        QVERIFY(w);
        QCOMPARE(w->pos(), placed);
        QCOMPARE(w->pages->currentIndex(), int(ToolWindow::FormulaPage));
    }

    // A tool is one step: Ctrl+Z gives the table before it back, in either window, and again
    // after the same tool once more.
    void toolThenUndo_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<double>("argument");
        QTest::newRow("invert") << "invert" << 0.0;
        QTest::newRow("smooth 7") << "smooth" << 7.0;
        QTest::newRow("shift right 10") << "shift-right" << 10.0;
        QTest::newRow("scale -0.75") << "scale" << -0.75;
    }
    void toolThenUndo() {
        QFETCH(QString, tool);
        QFETCH(double, argument);
        auto form = shownForm();
        clickPreset(*form, "ECG");
        const WaveTable ecg = tablecases::presetValues("ECG");
        const RasterBits ecgBits = bitsOf(*form);
        ToolWindow* w = openTools(*form, Qt::Key_T);
        QVERIFY(w);
        if (auto* whole = w->findChild<QSpinBox*>(QStringLiteral("argument-") + tool))
            whole->setValue(int(argument));
        if (auto* real = w->findChild<QDoubleSpinBox*>(QStringLiteral("argument-") + tool))
            real->setValue(argument);
        auto* apply = w->findChild<QPushButton*>(QStringLiteral("tool-") + tool);
        QVERIFY(apply);
        const WaveTable once = applied(qPrintable(tool), argument, ecg);
        const WaveTable twice = applied(qPrintable(tool), argument, once);

        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(tableOf(*form), once);
        QCOMPARE(form->Memo1->toPlainText(), memoOf(once));
        QCOMPARE(form->Series1->count(), 256);
        QCOMPARE(form->Series1->at(100).y(),
                 double(once[100]) + 1); // the point one above the value
        press(w, Qt::Key_Z);
        QCOMPARE(tableOf(*form), ecg);
        QCOMPARE(bitsOf(*form), ecgBits);
        press(w, Qt::Key_Y);
        QCOMPARE(tableOf(*form), once);

        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(tableOf(*form), twice);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), once);
        QCOMPARE(form->Memo1->toPlainText(), memoOf(once));
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), ecg);
        QCOMPARE(form->Document->undoStack()->index(), 1);
    }

    // With Auto Process off a stroke is not yet the table; a tool starts from the drawing.
    void toolStartsFromTheDrawing() {
        auto form = shownForm();
        QTest::mouseClick(form->btnClear, Qt::LeftButton);
        form->cbAuto->setChecked(false);
        stroke(form->Image1, Qt::LeftButton, {{0, 200}, {255, 200}});
        QCOMPARE(tableOf(*form), WaveTable{});
        ToolWindow* w = openTools(*form, Qt::Key_T);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("tool-invert")),
                          Qt::LeftButton);
        // Row 200 is the value 55; inverted, 200.
        WaveTable expected;
        expected.fill(200);
        QCOMPARE(tableOf(*form), expected);
        // The undo gives the stroke back, processed as the tool read it.
        press(form.get(), Qt::Key_Z);
        expected.fill(55);
        QCOMPARE(tableOf(*form), expected);
    }

    // A slider held and moved repaints as it goes and makes one step at its release; a number
    // typed is one step. Twice in a row, then undone back to the preset.
    void harmonicGestureIsOneStep() {
        auto form = shownForm();
        clickPreset(*form, "SAW");
        const WaveTable saw = tablecases::presetValues("SAW");
        ToolWindow* w = openTools(*form, Qt::Key_H);
        QVERIFY(w);
        QCOMPARE(w->pages->currentIndex(), int(ToolWindow::HarmonicsPage));
        QUndoStack* history = form->Document->undoStack();
        const int start = history->index();
        QSlider* second = w->harmonics[1].amplitude;
        QCOMPARE(second->value(), 0);
        QSignalSpy painted(form->Document, &tabulor::TableDocument::processed);

        WaveTable afterFirst{};
        for (int gesture = 1; gesture <= 2; ++gesture) {
            // The handle sits in the middle at 0, and wherever it was left after the first.
            const QPoint handle(second->width() / 2 + (gesture - 1) * 40, second->height() / 2);
            QTest::mousePress(second, Qt::LeftButton, {}, handle);
            QVERIFY(second->isSliderDown());
            painted.clear();
            QList<WaveTable> seen;
            for (int dx = 10; dx <= 40; dx += 10) {
                QTest::mouseMove(second, handle + QPoint(dx, 0));
                seen << tableOf(*form);
            }
            QVERIFY(painted.count() >= 3);
            QVERIFY(seen.first() != seen.last());
            QCOMPARE(history->index(), start + gesture - 1);
            QTest::mouseRelease(second, Qt::LeftButton, {}, handle + QPoint(40, 0));
            QCOMPARE(history->index(), start + gesture);
            tabulor::HarmonicMix mix{};
            mix[0].amplitude = 1;
            mix[1].amplitude = w->harmonics[1].amplitudeField->value();
            QVERIFY(mix[1].amplitude > 0);
            QCOMPARE(second->value(), qRound(mix[1].amplitude * 100));
            QCOMPARE(tableOf(*form), tabulor::harmonicTable(mix));
            QCOMPARE(form->Memo1->toPlainText(), memoOf(tabulor::harmonicTable(mix)));
            if (gesture == 1)
                afterFirst = tableOf(*form);
        }

        // A phase typed into its field, confirmed with Enter: one step, the slider follows.
        QSpinBox* phase = w->harmonics[1].phaseField;
        phase->setFocus();
        phase->selectAll();
        QTest::keyClicks(phase, QStringLiteral("90"));
        QCOMPARE(history->index(), start + 2);
        QTest::keyClick(phase, Qt::Key_Return);
        QCOMPARE(history->index(), start + 3);
        QCOMPARE(w->harmonics[1].phase->value(), 90);

        press(w, Qt::Key_Z); // the phase field has the focus: its own undo, not the drawing's
        press(form.get(), Qt::Key_Z);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), afterFirst);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), saw);
        QCOMPARE(history->index(), start);
    }

    // A formula that makes sense is one step; one that does not shows the parser's message and
    // changes nothing.
    void formula_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clamped");
        QTest::addColumn<QString>("error");
        QTest::newRow("normalised") << "y = x^2 - x" << false << "";
        QTest::newRow("clamped") << "300*x - 20" << true << "";
        QTest::newRow("unclosed parenthesis") << "(1 + x * 2" << false << "at 11: \")\" expected";
        QTest::newRow("misspelt function") << "y=sine(x)" << false << "at 3: unknown name \"sine\"";
        QTest::newRow("division by zero at a column")
            << "1/(x-0.5)" << false << "at 2: division by zero at column 128 (x = 0.5)";
    }
    void formula() {
        QFETCH(QString, text);
        QFETCH(bool, clamped);
        QFETCH(QString, error);
        auto form = shownForm();
        clickPreset(*form, "TRIANGLE");
        const RasterBits before = bitsOf(*form);
        const QString memo = form->Memo1->toPlainText();
        ToolWindow* w = openTools(*form, Qt::Key_E);
        QVERIFY(w);
        w->formula->setFocus();
        w->formula->selectAll();
        QTest::keyClicks(w->formula, text);
        (clamped ? w->clamp : w->normalise)->click();
        QTest::keyClick(w->formula, Qt::Key_Return);
        QCOMPARE(w->formulaError->text(), error);
        if (!error.isEmpty()) {
            QCOMPARE(bitsOf(*form), before);
            QCOMPARE(form->Memo1->toPlainText(), memo);
            QCOMPARE(form->Document->undoStack()->index(), 1);
            return;
        }
        const WaveTable made =
            tabulor::formulaTable(text, clamped ? tabulor::FormulaScale::Clamped
                                                : tabulor::FormulaScale::Normalised)
                .table;
        QCOMPARE(tableOf(*form), made);
        QCOMPARE(form->Document->undoStack()->index(), 2);
        // The same again with the button: nothing new to undo.
        QTest::mouseClick(w->applyFormula, Qt::LeftButton);
        QCOMPARE(form->Document->undoStack()->index(), 2);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(bitsOf(*form), before);
    }

    // The output box's text applied with Ctrl+Enter or its menu: one step painted like an opened
    // table; a malformed text shows the reader's message and changes nothing. Twice each.
    void applyText() {
        auto form = shownForm();
        clickPreset(*form, "SIN");
        const WaveTable sin = tablecases::presetValues("SIN");
        const WaveTable saw = tablecases::presetValues("SAW");
        QUndoStack* history = form->Document->undoStack();
        ErrorCatcher errors;

        for (int round = 0; round < 2; ++round) {
            const RasterBits sinBits = bitsOf(*form);
            // Pasted as one line of numbers, then applied.
            form->Memo1->setFocus();
            form->Memo1->selectAll();
            QTest::keyClicks(form->Memo1, tablecases::sawLines().join(QStringLiteral(", ")));
            if (round == 0) {
                QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ControlModifier);
            } else {
                QMenu* menu = contextMenuOf(form->Memo1->viewport());
                QVERIFY(menu);
                QAction* apply =
                    menu->actions()[textsOf(menu).indexOf(QStringLiteral("Apply text"))];
                apply->trigger();
                menu->close();
            }
            QCOMPARE(errors.messages, QStringList());
            QCOMPARE(tableOf(*form), saw);
            QCOMPARE(form->Memo1->toPlainText(), memoOf(saw));
            QCOMPARE(history->index(), 2);
            // The box gave up the focus: the undo key is the drawing's.
            QVERIFY(!form->Memo1->hasFocus());
            press(form.get(), Qt::Key_Z);
            QCOMPARE(tableOf(*form), sin);
            QCOMPARE(bitsOf(*form), sinBits);
            QCOMPARE(history->index(), 1);

            // A value too large on line 7 of the shown text.
            form->Memo1->setFocus();
            QStringList lines = tabulor::tableLines(sin);
            lines[6] = QStringLiteral("999") + lines[6].mid(lines[6].indexOf(u','));
            form->Memo1->setPlainText(lines.join(u'\n'));
            const QString typed = form->Memo1->toPlainText();
            QTest::keyClick(form->Memo1, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
            QCOMPARE(errors.messages, QStringList{QStringLiteral("line 7: 999 is more than 255")});
            errors.messages.clear();
            QCOMPARE(form->Memo1->toPlainText(), typed);
            QCOMPARE(tableOf(*form), sin);
            QCOMPARE(bitsOf(*form), sinBits);
            QCOMPARE(history->index(), 1);
            QVERIFY(form->Memo1->hasFocus());
            // The text back as the table shows it, for the next round.
            form->Memo1->setPlainText(memoOf(sin));
        }
        // Ctrl+Enter outside the box applies nothing.
        form->Memo1->setPlainText(tablecases::sawLines().join(u'\n'));
        form->btnClear->setFocus();
        press(form.get(), Qt::Key_Return);
        QCOMPARE(history->index(), 1);
    }

    // The menus: the chart's opens the tool window, the box's keeps its entries and adds its own.
    void menus() {
        auto form = shownForm();
        QMenu* chart = contextMenuOf(form->Chart1->viewport());
        QVERIFY(chart);
        QCOMPARE(textsOf(chart), (QStringList{"Wave tools…", "Harmonics…", "Formula…",
                                              "What the generator plays…"}));
        chart->actions()[2]->trigger();
        chart->close();
        QVERIFY(form->Tools->window());
        QCOMPARE(form->Tools->window()->pages->currentIndex(), int(ToolWindow::FormulaPage));
        form->Tools->window()->close();

        std::unique_ptr<QMenu> standard(form->Memo1->createStandardContextMenu());
        QApplication::setActiveWindow(form.get());
        QMenu* memo = contextMenuOf(form->Memo1->viewport());
        QVERIFY(memo);
        const QStringList texts = textsOf(memo);
        QCOMPARE(texts.mid(0, 3), (QStringList{"Open table…", "Save table as…", "-"}));
        QCOMPARE(texts.mid(3, standard->actions().size()), textsOf(standard.get()));
        QCOMPARE(texts.mid(3 + standard->actions().size()),
                 (QStringList{"-", "Apply text", "Wave tools…", "Harmonics…", "Formula…",
                              "What the generator plays…"}));
        memo->actions().last()->trigger();
        memo->close();
        QVERIFY(form->Tools->window()->isVisible());
    }

    // After the tool window has been used the designer works as before: strokes, presets,
    // Clear and the undo keys, twice over.
    void designerAfterTheToolWindow() {
        auto form = shownForm();
        ToolWindow* w = openTools(*form, Qt::Key_H);
        QVERIFY(w);
        for (int round = 0; round < 2; ++round) {
            w->harmonics[2].amplitudeField->setValue(0.5 - 0.25 * round);
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("tool-reverse")),
                              Qt::LeftButton);
            const WaveTable mixed = tableOf(*form);
            const int index = form->Document->undoStack()->index();

            QApplication::setActiveWindow(form.get());
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            stroke(form->Image1, Qt::LeftButton, {{0, 5}, {255, 5}});
            QCOMPARE(tableOf(*form)[128], std::uint8_t(250));
            clickPreset(*form, "SQR");
            QCOMPARE(tableOf(*form), tablecases::presetValues("SQR"));
            QCOMPARE(form->Document->undoStack()->index(), index + 2);
            press(form.get(), Qt::Key_Z);
            press(form.get(), Qt::Key_Z);
            QCOMPARE(tableOf(*form), mixed);
            QTest::mouseClick(form->btnClear, Qt::LeftButton);
            QCOMPARE(tableOf(*form), WaveTable{});
            press(form.get(), Qt::Key_Z);
            QCOMPARE(tableOf(*form), mixed);
        }
    }

    // What the window saves after tools is what the command line writes with the same tools.
    void windowAndCommandLineAgree() {
        QTemporaryDir dir;
        auto form = shownForm();
        clickPreset(*form, "ECG");
        ToolWindow* w = openTools(*form, Qt::Key_T);
        w->findChild<QSpinBox*>(QStringLiteral("argument-smooth"))->setValue(6);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("tool-smooth")),
                          Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("tool-double-period")),
                          Qt::LeftButton);
        const QString saved = dir.filePath(QStringLiteral("window.txt"));
        QVERIFY(form->Files->saveTo(saved));
        const QString exported = dir.filePath(QStringLiteral("line.txt"));
        QCOMPARE(tabulor::CommandLine({"tabulor", "--export", exported, "--preset", "ECG", "--tool",
                                       "smooth=6", "--tool", "double-period"})
                     .run(),
                 0);
        QCOMPARE(tablecases::readAll(exported), tablecases::readAll(saved));
    }

    // The slot for pages made elsewhere.
    void addsAPage() {
        auto form = shownForm();
        ToolWindow* w = openTools(*form, Qt::Key_T);
        auto* page = new QLabel(QStringLiteral("elsewhere"));
        const int index = w->addPage(page, QStringLiteral("Playback"));
        QCOMPARE(w->pages->widget(index), page);
        QCOMPARE(w->pages->tabText(index), QStringLiteral("Playback"));
    }
};

QTEST_MAIN(TestToolWindow)
#include "tst_toolwindow.moc"
