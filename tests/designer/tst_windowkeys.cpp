// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's keys, focus and window places as an X11 desktop has them (run on the xcb
// platform under Xvfb): the redo keys, the undo key after a value applied with Enter in the tool
// window, the designer's keys while the tool window has the focus, and where the tool window
// opens.
#include "designer/document/TableCommands.h"
#include "designer/document/TableDocument.h"
#include "designer/files/TableFiles.h"
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/window/Controls.h"
#include "designer/window/ToolCommands.h"
#include "designer/window/ToolWindow.h"
#include "designer/window/uMain.h"
#include "tests/designer/TableFileCases.h"
#include "tests/designer/WindowDriver.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using tabulor::TForm1;
using tabulor::ToolWindow;
using tabulor::WaveTable;

using windowdriver::button;
using windowdriver::memo;
using windowdriver::redoAction;
using windowdriver::shownForm;

namespace {

constexpr char kOrganization[] = "Orvane Electronics";

QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1/Tabulor.conf").arg(QLatin1String(kOrganization));
}

WaveTable tableOf(const TForm1& form) {
    return form.document()->table().value_or(WaveTable{});
}

void clickPreset(TForm1& form, const char* caption) {
    QPushButton* b = button(form, QString::fromLatin1(caption));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A key typed where the focus is in `window`, as the window system delivers it: to the focus
// widget of the active window, through the shortcut machinery.
void type(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, mods);
}

// The tool window opened with its key on the designer, shown and active.
ToolWindow* openTools(TForm1& form, Qt::Key key) {
    type(&form, key);
    ToolWindow* w = form.toolCommands()->window();
    if (w && !(QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w)))
        qWarning("tool window not shown");
    return w;
}

// Replaces a field's text by typing, as a user selects it and types over it.
void typeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

} // namespace

class TestWindowKeys : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        // Settings in a folder of the test's own, never the user's nor another test's.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QCoreApplication::setOrganizationName(QLatin1String(kOrganization));
        QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    void init() { QFile::remove(settingsFile()); }

    // Both redo keys redo, in the designer and from the tool window, twice in a row; the redo
    // action carries each key once.
    void redoKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Z")
            << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void redoKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = shownForm();
        const QList<QKeySequence> keys = redoAction(*form)->shortcuts();
        QCOMPARE(QSet<QKeySequence>(keys.begin(), keys.end()).size(), keys.size());
        for (const QKeySequence& platform : QKeySequence::keyBindings(QKeySequence::Redo))
            QVERIFY(keys.contains(platform));

        clickPreset(*form, "SAW");
        clickPreset(*form, "SQR");
        const WaveTable saw = tablecases::presetValues("SAW");
        const WaveTable sqr = tablecases::presetValues("SQR");
        for (int round = 0; round < 2; ++round) {
            type(form.get(), Qt::Key_Z);
            type(form.get(), Qt::Key_Z);
            QCOMPARE(tableOf(*form), WaveTable{});
            type(form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(tableOf(*form), saw);
            type(form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(tableOf(*form), sqr);
        }
        ToolWindow* w = openTools(*form, Qt::Key_T);
        QVERIFY(w);
        type(w, Qt::Key_Z);
        QCOMPARE(tableOf(*form), saw);
        type(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tableOf(*form), sqr);
    }

    // A value typed and applied with Enter keeps the focus in its field, and the undo key then
    // acts on the drawing: twice in a row, then both redo keys. While a value is being typed the
    // keys edit its text.
    void undoAfterEnter_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("a harmonic's amplitude") << "amplitude-3"
                                                << "0.5"
                                                << "-0.8";
        QTest::newRow("a harmonic's phase") << "phase-1"
                                            << "90"
                                            << "-45";
        QTest::newRow("a formula") << "formula"
                                   << "x*x"
                                   << "abs(sin(6*pi*x))";
    }
    void undoAfterEnter() {
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        auto form = shownForm();
        clickPreset(*form, "ECG");
        const WaveTable ecg = tablecases::presetValues("ECG");
        const bool formula = field == QStringLiteral("formula");
        ToolWindow* w = openTools(*form, formula ? Qt::Key_E : Qt::Key_H);
        QVERIFY(w);
        // The field typed into: the formula, or the number beside a harmonic's slider.
        QWidget* edit = nullptr;
        if (formula) {
            edit = w->formula;
        } else {
            const int h = field.section(u'-', 1).toInt();
            const ToolWindow::HarmonicRow& r = w->harmonics[size_t(h - 1)];
            edit = field.startsWith(u'a') ? static_cast<QWidget*>(r.amplitudeField)
                                          : static_cast<QWidget*>(r.phaseField);
        }
        const auto shown = [&] {
            if (formula)
                return w->formula->text();
            if (auto* real = qobject_cast<QDoubleSpinBox*>(edit))
                return QString::number(real->value());
            return QString::number(static_cast<QSpinBox*>(edit)->value());
        };
        const QString initial = shown();
        QUndoStack* history = form->document()->undoStack();
        const int start = history->index();

        QList<WaveTable> tables{ecg};
        for (const QString& value : {first, second}) {
            typeInto(edit, value);
            type(w, Qt::Key_Return, Qt::NoModifier);
            QCOMPARE(shown(), value);
            tables << tableOf(*form);
            QVERIFY(tables.last() != tables[tables.size() - 2]);
        }
        QCOMPARE(history->index(), start + 2);
        QCOMPARE(w->focusWidget(), edit);

        type(w, Qt::Key_Z);
        QCOMPARE(tableOf(*form), tables[1]);
        if (!formula)
            QCOMPARE(shown(), first);
        type(w, Qt::Key_Z);
        QCOMPARE(tableOf(*form), ecg);
        QCOMPARE(history->index(), start);
        if (!formula)
            QCOMPARE(shown(), initial);
        type(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tableOf(*form), tables[1]);
        type(w, Qt::Key_Y);
        QCOMPARE(tableOf(*form), tables[2]);
        if (!formula)
            QCOMPARE(shown(), second);

        // Typing, not yet applied: the undo key takes back the typing, the drawing stays.
        const auto text = [&] {
            return formula ? w->formula->text() : static_cast<QAbstractSpinBox*>(edit)->text();
        };
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        const QString typed = text();
        type(w, Qt::Key_Z);
        QVERIFY(text() != typed);
        QCOMPARE(tableOf(*form), tables[2]);
        QCOMPARE(history->index(), start + 2);
    }

    // The designer's keys work while the tool window has the focus, wherever it is in it: each
    // page's key shows its page, Ctrl+S saves the opened file.
    void designerKeysInTheToolWindow_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("in the formula") << "formula";
        QTest::newRow("in a harmonic's number") << "harmonic";
        QTest::newRow("on a slider") << "slider";
        QTest::newRow("on the tabs") << "tabs";
        QTest::newRow("in a tool's argument") << "argument";
    }
    void designerKeysInTheToolWindow() {
        QFETCH(QString, focus);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wave.txt"));
        QVERIFY(tablecases::writeAll(path, tablecases::sawLines().join(u'\n').toLatin1() + '\n'));
        auto form = shownForm();
        QVERIFY(form->fileCommands()->open(path));
        ToolWindow* w = openTools(*form, Qt::Key_H);
        QVERIFY(w);
        const auto focusThere = [&] {
            QWidget* target = nullptr;
            int page = ToolWindow::HarmonicsPage;
            if (focus == QStringLiteral("formula")) {
                target = w->formula;
                page = ToolWindow::FormulaPage;
            } else if (focus == QStringLiteral("harmonic")) {
                target = w->harmonics[1].amplitudeField;
            } else if (focus == QStringLiteral("slider")) {
                target = w->harmonics[4].phase;
            } else if (focus == QStringLiteral("tabs")) {
                target = w->pages->tabBar();
            } else {
                target = w->findChild<QSpinBox*>(QStringLiteral("argument-smooth"));
                page = ToolWindow::ToolsPage;
            }
            w->pages->setCurrentIndex(page);
            target->setFocus();
            return target;
        };

        const struct {
            Qt::Key key;
            int page;
        } openers[] = {{Qt::Key_T, ToolWindow::ToolsPage},
                       {Qt::Key_H, ToolWindow::HarmonicsPage},
                       {Qt::Key_E, ToolWindow::FormulaPage},
                       {Qt::Key_G, ToolWindow::PlaybackPage}};
        for (const auto& opener : openers) {
            // From a page other than the one the key opens.
            focusThere();
            if (w->pages->currentIndex() == opener.page) {
                w->pages->setCurrentIndex((opener.page + 1) % 4);
                w->pages->currentWidget()->setFocus();
            }
            type(w, opener.key);
            QCOMPARE(w->pages->currentIndex(), opener.page);
            QCOMPARE(form->toolCommands()->window(), w);
        }

        for (int round = 0; round < 2; ++round) {
            w->harmonics[1].amplitudeField->setValue(0.3 + 0.2 * round);
            QVERIFY(form->document()->isModified());
            QWidget* at = focusThere();
            type(w, Qt::Key_S);
            QVERIFY(!form->document()->isModified());
            const tabulor::TableReadResult back = tabulor::readTableFile(path);
            QCOMPARE(back.error, QString());
            QCOMPARE(back.content.table, form->document()->table());
            QCOMPARE(w->focusWidget(), at);
        }
    }

    // The tool window opens on the screen's free area, beside the designer where there is room,
    // whether its place is new or restored from a place now off the screen.
    void placement_data() {
        QTest::addColumn<QString>("designerAt");
        QTest::newRow("designer at the top left") << "top left";
        QTest::newRow("designer centred") << "centred";
        QTest::newRow("designer at the bottom right") << "bottom right";
    }
    void placement() {
        QFETCH(QString, designerAt);
        auto form = shownForm();
        const QRect room = form->screen()->availableGeometry();
        QRect frame = form->frameGeometry();
        if (designerAt == QStringLiteral("centred"))
            frame.moveCenter(room.center());
        else if (designerAt == QStringLiteral("bottom right"))
            frame.moveBottomRight(room.bottomRight());
        else
            frame.moveTopLeft(room.topLeft());
        form->move(frame.topLeft());
        QTRY_COMPARE(form->frameGeometry().topLeft(), frame.topLeft());

        const auto check = [&](ToolWindow* w) {
            QVERIFY(w);
            QTRY_VERIFY2(room.contains(w->frameGeometry()),
                         qPrintable(QStringLiteral("%1,%2 %3×%4 on %5×%6")
                                        .arg(w->frameGeometry().x())
                                        .arg(w->frameGeometry().y())
                                        .arg(w->frameGeometry().width())
                                        .arg(w->frameGeometry().height())
                                        .arg(room.width())
                                        .arg(room.height())));
            const QRect designer = form->frameGeometry();
            const int tool = w->frameGeometry().width();
            const bool roomBeside = room.right() - designer.right() - 8 >= tool ||
                                    designer.left() - room.left() - 8 >= tool;
            // Not over the designer where there is room beside it; never over its output box
            // when the screen leaves room for that on either side of the designer.
            if (roomBeside)
                QVERIFY(!w->frameGeometry().intersects(designer));
            const QRect memoBox(memo(*form)->mapToGlobal(QPoint()), memo(*form)->size());
            if (memoBox.left() - room.left() >= tool || room.right() - memoBox.right() >= tool)
                QVERIFY2(!w->frameGeometry().intersects(memoBox),
                         qPrintable(QStringLiteral("at %1,%2").arg(w->x()).arg(w->y())));
        };
        ToolWindow* w = openTools(*form, Qt::Key_H);
        check(w);

        // Left where the screen ends, then the screen is the same and the place restored.
        w->move(room.bottomRight() - QPoint(80, 60));
        QTRY_COMPARE(w->pos(), room.bottomRight() - QPoint(80, 60));
        w->close();
        QVERIFY(QFile::exists(settingsFile()));
        form.reset();
        form = shownForm();
        form->move(frame.topLeft());
        QTRY_COMPARE(form->frameGeometry().topLeft(), frame.topLeft());
        w = openTools(*form, Qt::Key_T);
        QVERIFY(w);
        QTRY_VERIFY(room.contains(w->frameGeometry()));
        // Shown again after a move off the screen in the same run: back on it.
        w->move(room.topLeft() - QPoint(300, 200));
        w->close();
        QVERIFY(openTools(*form, Qt::Key_G) == w);
        QTRY_VERIFY(room.contains(w->frameGeometry()));
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
