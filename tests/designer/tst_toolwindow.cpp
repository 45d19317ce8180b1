// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's tool window and typed tables driven as a user drives them: the keys and menus
// that open the window, tools, harmonic sliders and formulas as undo steps, the output box's
// text applied, and the designer's own behaviour afterwards. Also the plain functions they call.
#include "designer/CommandLine.h"
#include "designer/document/TableCommands.h"
#include "designer/document/TableDocument.h"
#include "designer/document/ToolSteps.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/RasterBits.h"
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/wave/WaveTools.h"
#include "designer/window/Controls.h"
#include "designer/window/ToolCommands.h"
#include "designer/window/ToolWindow.h"
#include "designer/window/uMain.h"
#include "platform/ErrorBox.h"
#include "tests/designer/TableFileCases.h"
#include "tests/designer/WindowDriver.h"

#include <QChartView>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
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
#include <cmath>

using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TForm1;
using tabulor::ToolWindow;
using tabulor::WaveTable;

using windowdriver::autoProcessBox;
using windowdriver::bitsOf;
using windowdriver::button;
using windowdriver::chart;
using windowdriver::clearButton;
using windowdriver::memo;
using windowdriver::press;
using windowdriver::raster;
using windowdriver::series;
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
    return form.document()->table().value_or(WaveTable{});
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

// A table written out by hand from the mix's formula, A·sin(2π·h·c/256 + P°), 128 ± 120 at most.
WaveTable tableByHand(const tabulor::HarmonicMix& mix) {
    std::array<double, 256> y{};
    double peak = 0;
    for (int c = 0; c < 256; ++c) {
        for (int h = 1; h <= tabulor::kHarmonicCount; ++h) {
            const tabulor::Harmonic& m = mix[size_t(h - 1)];
            y[size_t(c)] +=
                m.amplitude * std::sin(2 * M_PI * h * c / 256.0 + m.phaseDegrees * M_PI / 180.0);
        }
        peak = std::max(peak, std::abs(y[size_t(c)]));
    }
    WaveTable t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = std::uint8_t(std::lround(128 + 120 * y[size_t(c)] / peak));
    return t;
}

// The controls of the harmonics page as a mix.
tabulor::HarmonicMix shownMix(const ToolWindow& w) {
    tabulor::HarmonicMix m{};
    for (size_t i = 0; i < m.size(); ++i) {
        const ToolWindow::HarmonicRow& r = w.harmonics[i];
        // Slider and field agree, or the next nudge of one would bring back the other's value.
        if (r.amplitude->value() != qRound(r.amplitudeField->value() * 100) ||
            r.phase->value() != r.phaseField->value())
            qWarning("harmonic %d: slider and field disagree", int(i + 1));
        m[i] = {r.amplitudeField->value(), double(r.phaseField->value())};
    }
    return m;
}

bool sameMix(const tabulor::HarmonicMix& a, const tabulor::HarmonicMix& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].amplitude != b[i].amplitude || a[i].phaseDegrees != b[i].phaseDegrees)
            return false;
    return true;
}

// The mix as the window's controls can hold it: hundredths and whole degrees; a harmonic that
// rounds to nothing has no phase.
tabulor::HarmonicMix roundedMix(tabulor::HarmonicMix m) {
    for (tabulor::Harmonic& h : m) {
        h.amplitude = std::round(h.amplitude * 100) / 100;
        h.phaseDegrees = h.amplitude == 0 ? 0 : std::round(h.phaseDegrees);
    }
    return m;
}

} // namespace

class TestToolWindow : public QObject {
    Q_OBJECT

    // The tool window on `page`, opened with its key on the designer.
    ToolWindow* openTools(TForm1& form, Qt::Key key) {
        press(&form, key);
        ToolWindow* w = form.toolCommands()->window();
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

    // A table made from harmonics gives them back: amplitudes relative to the strongest, phases
    // in the mix's own convention, to the rounding of the table's 256 values.
    void harmonicsOfATable_data() {
        QTest::addColumn<QList<double>>("amplitudes");
        QTest::addColumn<QList<double>>("phases");
        QTest::newRow("the fundamental alone, rising from the mid line")
            << QList<double>{1} << QList<double>{0};
        QTest::newRow("the fundamental a quarter turn on: a cosine")
            << QList<double>{1} << QList<double>{90};
        QTest::newRow("half a turn is 180, never -180") << QList<double>{1} << QList<double>{180};
        QTest::newRow("third harmonic strongest, others against it")
            << QList<double>{0.3, 0, 1, 0, 0.5} << QList<double>{-45, 0, 40, 0, 120};
        QTest::newRow("the sixteenth, weak, with a phase")
            << QList<double>{1, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2}
            << QList<double>{10, -170, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 75};
    }
    void harmonicsOfATable() {
        QFETCH(QList<double>, amplitudes);
        QFETCH(QList<double>, phases);
        tabulor::HarmonicMix mix{};
        for (qsizetype i = 0; i < amplitudes.size(); ++i)
            mix[size_t(i)] = {amplitudes[i], phases[i]};
        // Written out by hand, and made by the mix's own function.
        for (const WaveTable& table : {tableByHand(mix), tabulor::harmonicTable(mix)}) {
            const tabulor::HarmonicMix back = tabulor::harmonicsOfTable(table);
            for (int h = 1; h <= tabulor::kHarmonicCount; ++h) {
                const tabulor::Harmonic& want = mix[size_t(h - 1)];
                const tabulor::Harmonic& got = back[size_t(h - 1)];
                const QString where = QStringLiteral("harmonic %1: %2@%3, expected %4@%5")
                                          .arg(h)
                                          .arg(got.amplitude)
                                          .arg(got.phaseDegrees)
                                          .arg(want.amplitude)
                                          .arg(want.phaseDegrees);
                QVERIFY2(std::abs(got.amplitude - want.amplitude) < 0.005, qPrintable(where));
                QVERIFY2(got.phaseDegrees > -180 && got.phaseDegrees <= 180, qPrintable(where));
                if (want.amplitude != 0)
                    QVERIFY2(std::abs(got.phaseDegrees - want.phaseDegrees) < 0.5 ||
                                 std::abs(std::abs(got.phaseDegrees - want.phaseDegrees) - 360) <
                                     0.5,
                             qPrintable(where));
            }
        }
    }

    // Nothing to take from a flat line; a square wave has only odd harmonics, 1/h of the first.
    void harmonicsOfPlainTables() {
        WaveTable flat;
        flat.fill(200);
        QVERIFY(sameMix(tabulor::harmonicsOfTable(flat), tabulor::HarmonicMix{}));
        WaveTable square{};
        for (size_t c = 0; c < 256; ++c)
            square[c] = c < 128 ? 255 : 0;
        const tabulor::HarmonicMix m = tabulor::harmonicsOfTable(square);
        for (int h = 1; h <= tabulor::kHarmonicCount; ++h) {
            const double want = h % 2 ? 1.0 / h : 0.0;
            QVERIFY2(std::abs(m[size_t(h - 1)].amplitude - want) < 0.02,
                     qPrintable(QString::number(h)));
        }
    }

    // Beside the designer where the screen has room: right, then left, then below, then above;
    // pushed onto the screen when nowhere has room.
    void placeBeside_data() {
        QTest::addColumn<QRect>("designer");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("keepClear");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1050);
        QTest::newRow("room on the right")
            << QRect(0, 0, 931, 410) << QSize(500, 700) << screen << QRect() << QPoint(939, 0);
        QTest::newRow("centred, too wide for the right: on the left")
            << QRect(600, 300, 931, 410) << QSize(560, 700) << screen << QRect() << QPoint(32, 300);
        QTest::newRow("no room beside: below")
            << QRect(500, 0, 931, 410) << QSize(600, 500) << screen << QRect() << QPoint(500, 418);
        QTest::newRow("no room beside or below: above")
            << QRect(500, 600, 931, 410) << QSize(600, 500) << screen << QRect() << QPoint(500, 92);
        QTest::newRow("no room anywhere: the side that hides least of the designer")
            << QRect(400, 300, 931, 410) << QSize(700, 900) << screen << QRect()
            << QPoint(1220, 150);
        // At twice the scale on a 3840 × 2160 screen, the designer centred: the right side would
        // hide the output box, the left side hides only part of the raster.
        QTest::newRow("no room anywhere: clear of the output box")
            << QRect(477, 325, 929, 380) << QSize(606, 667) << QRect(0, 0, 1920, 1080)
            << QRect(1005, 355, 398, 287) << QPoint(0, 325);
        QTest::newRow("a second screen on the left, a taskbar on top, no room on the right")
            << QRect(-1000, 40, 931, 410) << QSize(500, 700) << QRect(-1600, 30, 1600, 1170)
            << QRect() << QPoint(-1508, 40);
    }
    void placeBeside() {
        QFETCH(QRect, designer);
        QFETCH(QSize, frame);
        QFETCH(QRect, room);
        QFETCH(QRect, keepClear);
        QFETCH(QPoint, expected);
        QCOMPARE(tabulor::placeBeside(designer, frame, room, keepClear), expected);
    }

    void clampedInto_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QPoint>("expected");
        const QRect room(0, 0, 1280, 760); // 1280 × 800 with a 40-pixel taskbar below
        QTest::newRow("inside stays") << QRect(100, 100, 500, 600) << room << QPoint(100, 100);
        QTest::newRow("28 pixels below the bottom")
            << QRect(300, 188, 500, 600) << room << QPoint(300, 160);
        QTest::newRow("far off to the right and below")
            << QRect(5000, 4000, 500, 600) << room << QPoint(780, 160);
        QTest::newRow("above and left of the screen")
            << QRect(-300, -50, 500, 600) << room << QPoint(0, 0);
        QTest::newRow("taller than the room: the title bar stays on screen")
            << QRect(10, 300, 500, 900) << room << QPoint(10, 0);
    }
    void clampedInto() {
        QFETCH(QRect, frame);
        QFETCH(QRect, room);
        QFETCH(QPoint, expected);
        QCOMPARE(tabulor::clampedInto(frame, room), expected);
    }

    // --- The window -------------------------------------------------------------------------

    // A plain start builds no tool window and touches no settings; the designer's own work
    // neither. Opening the window and closing it keeps its place, and only then.
    void plainStartThenThePlaceIsKept() {
        {
            auto form = shownForm();
            stroke(raster(*form), Qt::LeftButton, {{0, 100}, {255, 20}});
            clickPreset(*form, "SQR");
            press(form.get(), Qt::Key_Z);
            QVERIFY(!form->toolCommands()->window());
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
            // The test's screen is narrower than the designer, so there is no room beside it:
            // on the screen, on the side away from the output box; the designer as it was.
            const QRect screen = form->screen()->availableGeometry();
            QVERIFY(screen.contains(w->frameGeometry().topLeft()));
            QVERIFY2(w->x() == screen.left(),
                     qPrintable(QStringLiteral("tool window %1 wide at x %2")
                                    .arg(w->frameGeometry().width())
                                    .arg(w->x())));
            QCOMPARE(form->size(), QSize(929, 380));
            // Moved within the screen (a place off it would be brought back at the next show).
            w->move(w->pos() + QPoint(37, -23));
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
        QCOMPARE(memo(*form)->toPlainText(), memoOf(once));
        QCOMPARE(series(*form)->count(), 256);
        QCOMPARE(series(*form)->at(100).y(),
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
        QCOMPARE(memo(*form)->toPlainText(), memoOf(once));
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), ecg);
        QCOMPARE(form->document()->undoStack()->index(), 1);
    }

    // With Auto Process off a stroke is not yet the table; a tool starts from the drawing.
    void toolStartsFromTheDrawing() {
        auto form = shownForm();
        QTest::mouseClick(clearButton(*form), Qt::LeftButton);
        autoProcessBox(*form)->setChecked(false);
        stroke(raster(*form), Qt::LeftButton, {{0, 200}, {255, 200}});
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
        QUndoStack* history = form->document()->undoStack();
        const int start = history->index();
        QSlider* second = w->harmonics[1].amplitude;
        QCOMPARE(second->value(), 0);
        QSignalSpy painted(form->document(), &tabulor::TableDocument::processed);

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
            QCOMPARE(memo(*form)->toPlainText(), memoOf(tabulor::harmonicTable(mix)));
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

        // The phase field keeps the focus, but the value is applied: the undo is the drawing's.
        press(w, Qt::Key_Z);
        QCOMPARE(history->index(), start + 2);
        QCOMPARE(w->harmonics[1].phase->value(), 0);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), afterFirst);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(tableOf(*form), saw);
        QCOMPARE(history->index(), start);
    }

    // Undo and redo take the harmonic controls with the drawing, so the next nudge starts from
    // what is shown. Each way of changing a harmonic: a typed number, a slider's key, a drag.
    void harmonicControlsFollowUndo() {
        auto form = shownForm();
        clickPreset(*form, "SAW");
        ToolWindow* w = openTools(*form, Qt::Key_H);
        QVERIFY(w);
        QUndoStack* history = form->document()->undoStack();
        const int start = history->index();
        const tabulor::HarmonicMix initial = shownMix(*w);
        const ToolWindow::HarmonicRow& third = w->harmonics[2];

        third.amplitudeField->setFocus();
        third.amplitudeField->selectAll();
        QTest::keyClicks(third.amplitudeField, QStringLiteral("0.5"));
        QTest::keyClick(third.amplitudeField, Qt::Key_Return);
        const tabulor::HarmonicMix typed = shownMix(*w);
        third.phase->setFocus();
        QTest::keyClick(third.phase, Qt::Key_PageUp); // a page of the slider: 10°
        QCOMPARE(third.phaseField->value(), 10);
        const tabulor::HarmonicMix nudged = shownMix(*w);
        const WaveTable nudgedTable = tableOf(*form);
        const QPoint handle(third.amplitude->width() * 3 / 4, third.amplitude->height() / 2);
        QTest::mousePress(third.amplitude, Qt::LeftButton, {}, handle);
        QTest::mouseMove(third.amplitude, handle + QPoint(20, 0));
        QTest::mouseRelease(third.amplitude, Qt::LeftButton, {}, handle + QPoint(20, 0));
        const tabulor::HarmonicMix dragged = shownMix(*w);
        QVERIFY(!sameMix(dragged, nudged));
        QCOMPARE(history->index(), start + 3);

        for (int round = 0; round < 2; ++round) {
            const QList<tabulor::HarmonicMix> states{initial, typed, nudged, dragged};
            for (int back = 2; back >= 0; --back) {
                history->undo();
                QVERIFY2(sameMix(shownMix(*w), states[back]), qPrintable(QString::number(back)));
                QCOMPARE(tableOf(*form), back == 0 ? tablecases::presetValues("SAW")
                                                   : tabulor::harmonicTable(states[back]));
            }
            for (int on = 1; on <= 3; ++on) {
                history->redo();
                QVERIFY2(sameMix(shownMix(*w), states[on]), qPrintable(QString::number(on)));
            }
        }
        // Undone to the nudge, the next nudge goes on from it, not from the drag.
        history->undo();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(third.phase, &key);
        QCOMPARE(third.phaseField->value(), 20);
        QCOMPARE(third.amplitudeField->value(), 0.5);
        tabulor::HarmonicMix next = nudged;
        next[2].phaseDegrees = 20;
        QCOMPARE(tableOf(*form), tabulor::harmonicTable(next));
        QVERIFY(tableOf(*form) != nudgedTable);
    }

    // "From drawing" takes the table's first sixteen harmonics into the controls and makes the
    // drawing their mix, as one step that undo and redo take back with the controls. Twice, and
    // after a harmonic changed by hand.
    void fromDrawing_data() {
        QTest::addColumn<QString>("preset");
        QTest::newRow("ECG, rich in harmonics") << "ECG";
        QTest::newRow("SQR, odd harmonics only") << "SQR";
        QTest::newRow("SIN, the fundamental alone") << "SIN";
    }
    void fromDrawing() {
        QFETCH(QString, preset);
        auto form = shownForm();
        clickPreset(*form, qPrintable(preset));
        const WaveTable drawn = tablecases::presetValues(qPrintable(preset));
        ToolWindow* w = openTools(*form, Qt::Key_H);
        QVERIFY(w);
        QCOMPARE(w->fromDrawing->text(), QStringLiteral("From drawing"));
        QUndoStack* history = form->document()->undoStack();
        const int start = history->index();
        const tabulor::HarmonicMix initial = shownMix(*w);
        const tabulor::HarmonicMix taken = roundedMix(tabulor::harmonicsOfTable(drawn));

        QTest::mouseClick(w->fromDrawing, Qt::LeftButton);
        QVERIFY(sameMix(shownMix(*w), taken));
        const WaveTable approximation = tabulor::harmonicTable(taken);
        QCOMPARE(tableOf(*form), approximation);
        QCOMPARE(history->index(), start + 1);
        // The drawing's sixteen-harmonic sum, normalised as every mix is, to the controls'
        // resolution; and still the drawing's shape.
        const WaveTable exact = tabulor::harmonicTable(tabulor::harmonicsOfTable(drawn));
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (size_t c = 0; c < 256; ++c) {
            QVERIFY2(std::abs(int(approximation[c]) - int(exact[c])) <= 3,
                     qPrintable(QStringLiteral("column %1").arg(c)));
            const double x = approximation[c], y = drawn[c];
            sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        }
        const double correlation =
            (256 * sxy - sx * sy) / std::sqrt((256 * sxx - sx * sx) * (256 * syy - sy * sy));
        QVERIFY2(correlation > 0.95, qPrintable(QString::number(correlation)));

        // Taken again from the approximation: the same controls, no new step.
        QTest::mouseClick(w->fromDrawing, Qt::LeftButton);
        QVERIFY(sameMix(shownMix(*w), taken));
        QCOMPARE(history->index(), start + 1);

        // A harmonic removed by hand, then both undone and redone.
        w->harmonics[0].amplitudeField->setValue(0);
        QCOMPARE(history->index(), start + 2);
        press(w, Qt::Key_Z);
        QVERIFY(sameMix(shownMix(*w), taken));
        press(w, Qt::Key_Z);
        QVERIFY(sameMix(shownMix(*w), initial));
        QCOMPARE(tableOf(*form), drawn);
        press(w, Qt::Key_Y);
        QVERIFY(sameMix(shownMix(*w), taken));
        QCOMPARE(tableOf(*form), approximation);
    }

    // The window cannot be made smaller than its pages need; at that size no two controls of a
    // page lie over each other.
    void toolWindowMinimumSize() {
        auto form = shownForm();
        ToolWindow* w = openTools(*form, Qt::Key_G);
        QVERIFY(w);
        for (int page = 0; page < w->pages->count(); ++page) {
            w->pages->setCurrentIndex(page);
            w->resize(40, 40);
            QApplication::processEvents();
            QVERIFY2(w->width() >= w->layout()->minimumSize().width() &&
                         w->height() >= w->layout()->minimumSize().height(),
                     qPrintable(QStringLiteral("%1 × %2").arg(w->width()).arg(w->height())));
            QWidget* shown = w->pages->widget(page);
            QList<QWidget*> parts;
            for (QWidget* child : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() && !child->isWindow())
                    parts << child;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                QVERIFY2(shown->rect().contains(parts[i]->geometry()),
                         qPrintable(w->pages->tabText(page) + u' ' + parts[i]->objectName()));
                for (qsizetype j = i + 1; j < parts.size(); ++j)
                    QVERIFY2(!parts[i]->geometry().intersects(parts[j]->geometry()),
                             qPrintable(
                                 QStringLiteral("%1: %2 %3 over %4 %5")
                                     .arg(w->pages->tabText(page))
                                     .arg(QString::fromLatin1(parts[i]->metaObject()->className()))
                                     .arg(parts[i]->objectName())
                                     .arg(QString::fromLatin1(parts[j]->metaObject()->className()))
                                     .arg(parts[j]->objectName())));
            }
        }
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
        const QString memoText = memo(*form)->toPlainText();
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
            QCOMPARE(memo(*form)->toPlainText(), memoText);
            QCOMPARE(form->document()->undoStack()->index(), 1);
            return;
        }
        const WaveTable made =
            tabulor::formulaTable(text, clamped ? tabulor::FormulaScale::Clamped
                                                : tabulor::FormulaScale::Normalised)
                .table;
        QCOMPARE(tableOf(*form), made);
        QCOMPARE(form->document()->undoStack()->index(), 2);
        // The same again with the button: nothing new to undo.
        QTest::mouseClick(w->applyFormula, Qt::LeftButton);
        QCOMPARE(form->document()->undoStack()->index(), 2);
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
        QUndoStack* history = form->document()->undoStack();
        ErrorCatcher errors;

        for (int round = 0; round < 2; ++round) {
            const RasterBits sinBits = bitsOf(*form);
            // Pasted as one line of numbers, then applied.
            memo(*form)->setFocus();
            memo(*form)->selectAll();
            QTest::keyClicks(memo(*form), tablecases::sawLines().join(QStringLiteral(", ")));
            if (round == 0) {
                QTest::keyClick(memo(*form), Qt::Key_Return, Qt::ControlModifier);
            } else {
                QMenu* menu = contextMenuOf(memo(*form)->viewport());
                QVERIFY(menu);
                QAction* apply =
                    menu->actions()[textsOf(menu).indexOf(QStringLiteral("Apply text"))];
                apply->trigger();
                menu->close();
            }
            QCOMPARE(errors.messages, QStringList());
            QCOMPARE(tableOf(*form), saw);
            QCOMPARE(memo(*form)->toPlainText(), memoOf(saw));
            QCOMPARE(history->index(), 2);
            // The box gave up the focus: the undo key is the drawing's.
            QVERIFY(!memo(*form)->hasFocus());
            press(form.get(), Qt::Key_Z);
            QCOMPARE(tableOf(*form), sin);
            QCOMPARE(bitsOf(*form), sinBits);
            QCOMPARE(history->index(), 1);

            // A value too large on line 7 of the shown text.
            memo(*form)->setFocus();
            QStringList lines = tabulor::tableLines(sin);
            lines[6] = QStringLiteral("999") + lines[6].mid(lines[6].indexOf(u','));
            memo(*form)->setPlainText(lines.join(u'\n'));
            const QString typed = memo(*form)->toPlainText();
            QTest::keyClick(memo(*form), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
            QCOMPARE(errors.messages, QStringList{QStringLiteral("line 7: 999 is more than 255")});
            errors.messages.clear();
            QCOMPARE(memo(*form)->toPlainText(), typed);
            QCOMPARE(tableOf(*form), sin);
            QCOMPARE(bitsOf(*form), sinBits);
            QCOMPARE(history->index(), 1);
            QVERIFY(memo(*form)->hasFocus());
            // The text back as the table shows it, for the next round.
            memo(*form)->setPlainText(memoOf(sin));
        }
        // Ctrl+Enter outside the box applies nothing.
        memo(*form)->setPlainText(tablecases::sawLines().join(u'\n'));
        clearButton(*form)->setFocus();
        press(form.get(), Qt::Key_Return);
        QCOMPARE(history->index(), 1);
    }

    // The menus: the chart's opens the tool window, the box's keeps its entries and adds its own.
    void menus() {
        auto form = shownForm();
        QMenu* chartMenu = contextMenuOf(chart(*form)->viewport());
        QVERIFY(chartMenu);
        QCOMPARE(textsOf(chartMenu), (QStringList{"Wave tools…", "Harmonics…", "Formula…",
                                                  "What the generator plays…"}));
        chartMenu->actions()[2]->trigger();
        chartMenu->close();
        QVERIFY(form->toolCommands()->window());
        QCOMPARE(form->toolCommands()->window()->pages->currentIndex(),
                 int(ToolWindow::FormulaPage));
        form->toolCommands()->window()->close();

        std::unique_ptr<QMenu> standard(memo(*form)->createStandardContextMenu());
        QApplication::setActiveWindow(form.get());
        QMenu* memoMenu = contextMenuOf(memo(*form)->viewport());
        QVERIFY(memoMenu);
        const QStringList texts = textsOf(memoMenu);
        QCOMPARE(texts.mid(0, 3), (QStringList{"Open table…", "Save table as…", "-"}));
        QCOMPARE(texts.mid(3, standard->actions().size()), textsOf(standard.get()));
        QCOMPARE(texts.mid(3 + standard->actions().size()),
                 (QStringList{"-", "Apply text", "Wave tools…", "Harmonics…", "Formula…",
                              "What the generator plays…"}));
        memoMenu->actions().last()->trigger();
        memoMenu->close();
        QVERIFY(form->toolCommands()->window()->isVisible());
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
            const int index = form->document()->undoStack()->index();

            QApplication::setActiveWindow(form.get());
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            stroke(raster(*form), Qt::LeftButton, {{0, 5}, {255, 5}});
            QCOMPARE(tableOf(*form)[128], std::uint8_t(250));
            clickPreset(*form, "SQR");
            QCOMPARE(tableOf(*form), tablecases::presetValues("SQR"));
            QCOMPARE(form->document()->undoStack()->index(), index + 2);
            press(form.get(), Qt::Key_Z);
            press(form.get(), Qt::Key_Z);
            QCOMPARE(tableOf(*form), mixed);
            QTest::mouseClick(clearButton(*form), Qt::LeftButton);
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
        QVERIFY(form->fileCommands()->saveTo(saved));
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
