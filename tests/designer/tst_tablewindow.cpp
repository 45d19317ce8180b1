// SPDX-License-Identifier: GPL-3.0-or-later
// The window's file and history commands driven as a user drives them: shortcuts, dialogs, the
// memo's menu, dropped files, undo and redo, the caption and the question on closing.
#include "designer/document/FileDialogs.h"
#include "designer/document/TableCommands.h"
#include "designer/document/TableDocument.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/RasterBits.h"
#include "designer/window/BankStrip.h"
#include "designer/window/Controls.h"
#include "designer/window/Maker.h"
#include "designer/window/uMain.h"
#include "platform/ErrorBox.h"
#include "tests/designer/FirmwareHeader.h"
#include "tests/designer/TableFileCases.h"
#include "tests/designer/WindowDriver.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <functional>

using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TForm1;

using windowdriver::autoProcessBox;
using windowdriver::bankStrip;
using windowdriver::bitsOf;
using windowdriver::button;
using windowdriver::clearButton;
using windowdriver::memo;
using windowdriver::press;
using windowdriver::raster;
using windowdriver::series;
using windowdriver::shownForm;
using windowdriver::stroke;

namespace {

// Expected captions are put together from this text, then " — " and a file name, then "*" for an
// unsaved change, then a note in brackets. As a namespace-scope constant it is initialised before
// QTEST_MAIN creates the application object, so makerWebAddress must work without one.
const QString kBaseTitle =
    QStringLiteral("Draw Free Wave Form for Atmega8 DDS Progect | ") + tabulor::makerWebAddress();

// Returns the points by value, so a curve kept before an action can be compared with the chart
// after it.
QList<QPointF> chartOf(const TForm1& form) {
    return series(form)->points();
}

// The caption as the window system shows it, with the unsaved mark resolved.
QString shownTitle(const TForm1& form) {
    // windowHandle() is null until the widget has a native window, so the form has to be shown
    // first. QWidget::windowTitle() would still hold the "[*]" placeholder; the QWindow holds the
    // text after Qt has replaced it.
    return form.windowHandle()->title();
}

// Answers each modal window (a file dialog, a message box) that opens while it lives, from inside
// the window's own event loop; counts them.
class ModalAnswer : public QObject {
public:
    // A shortcut that opens a modal dialog does not return until the dialog closes, so the answer
    // cannot come from the next line of the test. The timer keeps firing inside the dialog's
    // nested event loop and calls the answer from there. Create the object before the key press,
    // and end its scope before another one is needed: two alive at once would both act on the same
    // dialog.
    explicit ModalAnswer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // One window gets one answer, however many ticks it stays open. If an answer makes a
            // second modal window appear, that one differs from m_last and is answered on its own.
            if (modal && modal != m_last) {
                // Set before the answer runs, because the answer may spin an event loop in which
                // this timer fires again; the same window would then be answered twice.
                m_last = modal;
                ++seen;
                m_answer(modal);
            }
        });
        m_timer.start();
    }
    // Counts windows and not timer ticks, and rises before the answer is called, so a window whose
    // answer fails a check is counted too. Tests compare it with 0 to show that a step asked
    // nothing.
    int seen = 0;

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    // Guarded: the next dialog may be made where the last one was.
    QPointer<QWidget> m_last;
};

// The path is captured by value, so the returned function may outlive the argument. A QVERIFY that
// fails in it leaves only this function; the test is marked as failed but its own code goes on.
std::function<void(QWidget*)> chooseFile(const QString& path) {
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        // Without this option, accepting the name of an existing file in a save dialog would open
        // a further question inside accept(). Several tests save onto a file that is already
        // there.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(path);
        // QFileDialog redeclares accept() as protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own handling of the chosen name still runs.
        static_cast<QDialog*>(dialog)->accept();
    };
}

// The box must have the button `which`, since its pointer is used unchecked. `text` has to outlive
// the ModalAnswer that holds this function; it is filled before the click, because the click ends
// the box.
std::function<void(QWidget*)> answerBox(QMessageBox::StandardButton which, QString* text) {
    return [which, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        *text = box->text();
        box->button(which)->click();
    };
}

// Answers the question which table to edit with `item` (a null text: Cancel), after noting the
// entries offered and the one proposed.
std::function<void(QWidget*)> chooseTable(const QString& item, QStringList* offered = nullptr,
                                          QString* proposed = nullptr) {
    // The captures are copies, but `offered` and `proposed` are copied as pointers, so the lists
    // and strings they point to must live as long as the returned function. Both are read before
    // the dialog is answered, as setTextValue would replace the proposal.
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        QVERIFY(dialog);
        if (offered)
            *offered = dialog->comboBoxItems();
        if (proposed)
            *proposed = dialog->textValue();
        // A null QString stands for Cancel, which is why the test is isNull() and not isEmpty():
        // an empty but non-null text would be entered and accepted.
        if (item.isNull()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(item);
        dialog->accept();
    };
}

// Closes any dialog unanswered, for a step that must show none (counted by ModalAnswer::seen).
void rejectAny(QWidget* w) {
    // File dialogs, message boxes and input dialogs all derive from QDialog, so one cast covers
    // them. Rejecting ends the dialog's event loop, so a step that opens one unexpectedly fails on
    // the count afterwards and does not hang.
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
}

// Collects the error boxes' messages instead of showing them.
struct ErrorCatcher {
    QStringList messages;
    platform::ErrorSink old;
    // The sink is one setting for the whole program, so the previous one is kept and put back in
    // the destructor, which also runs when a failed check leaves the test early. The installed
    // function holds `this`, so a catcher must stay where it was made and not be copied.
    ErrorCatcher() {
        old = platform::setErrorSink(
            [this](QWidget*, const QString& message) { messages << message; });
    }
    ~ErrorCatcher() { platform::setErrorSink(old); }
};

// Sends the two events straight to `target`, with the position in that widget's own coordinates.
// In a real drag Qt delivers the drop only where the enter was accepted; here nothing enforces
// that, so the acceptance of each event is checked. `mime` belongs to this function and is alive
// for both calls.
void drop(QWidget* target, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    QVERIFY(dropped.isAccepted());
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data fills the rows for the
// test of the same name. The class has no fields, so tests share nothing through it, though
// application attributes and settings reach across them. A failed QVERIFY or QCOMPARE returns from
// the function or lambda it stands in, so a check inside a helper marks the test as failed without
// stopping it.
class TestTableWindow : public QObject {
    Q_OBJECT

private slots:
    // Four steps of each kind after an open, taken back one by one and then forward again, with
    // the shortcuts. The open starts the history: nothing before it comes back.
    void undoRedoAcrossStrokesPresetsAndClearAfterAnOpen() {
        QTemporaryDir dir;
        const QString sin = dir.filePath(QStringLiteral("sin.txt"));
        QVERIFY(tablecases::writeAll(
            sin, tablecases::joined(tabulor::tableLines(tablecases::presetValues("SIN")))));
        auto form = shownForm();
        // Something must be in the history before the open, otherwise the check for an empty undo
        // stack below would hold without the open having cleared anything.
        stroke(raster(*form), Qt::LeftButton, {{5, 5}, {250, 250}});
        {
            ModalAnswer answer(chooseFile(sin));
            press(form.get(), Qt::Key_O);
            // One window, the file dialog. The stroke above belongs to no file, so no question
            // about saving it comes first.
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(form->document()->undoStack()->count(), 0);
        // Index i of both lists is the state after i commands: 0 is the opened table, 4 the
        // cleared drawing. The undo and redo loops below rely on this numbering.
        QList<RasterBits> rasters{bitsOf(*form)};
        QStringList memos{memo(*form)->toPlainText()};
        const auto step = [&] {
            rasters << bitsOf(*form);
            memos << memo(*form)->toPlainText();
            // A step that left the raster as it was would let the undo checks pass without undo
            // doing anything, so each state must differ from the one before.
            QVERIFY(rasters.last() != rasters[rasters.size() - 2]);
        };
        stroke(raster(*form), Qt::LeftButton, {{10, 200}, {120, 40}, {250, 90}});
        step();
        // The stroke runs down the single column x = 60, which lies within the 10 to 250 covered
        // by the stroke before, so it meets the curve and changes the drawing.
        stroke(raster(*form), Qt::RightButton, {{60, 0}, {60, 255}});
        step();
        QTest::mouseClick(button(*form, QStringLiteral("SAW")), Qt::LeftButton);
        step();
        QTest::mouseClick(clearButton(*form), Qt::LeftButton);
        step();
        QCOMPARE(form->document()->undoStack()->index(), 4);

        // The first Ctrl+Z takes back the clearing and must give state 3, the second the preset
        // and state 2, down to state 0 as opened.
        for (int i = 3; i >= 0; --i) {
            press(form.get(), Qt::Key_Z);
            QVERIFY2(bitsOf(*form) == rasters[i], qPrintable(QString::number(i)));
            // Undo runs process, so the memo follows the raster.
            QCOMPARE(memo(*form)->toPlainText(), memos[i]);
        }
        // A fifth undo with four commands done has nothing to take. The caption without "*" shows
        // that the bottom of the history counts as the file's saved state.
        press(form.get(), Qt::Key_Z);
        QCOMPARE(bitsOf(*form), rasters[0]);
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — sin.txt"));

        // Both redo shortcuts are covered: Ctrl+Shift+Z brings back the first step and Ctrl+Y the
        // other three.
        press(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bitsOf(*form), rasters[1]);
        QCOMPARE(memo(*form)->toPlainText(), memos[1]);
        for (int i = 2; i <= 4; ++i) {
            press(form.get(), Qt::Key_Y);
            QCOMPARE(bitsOf(*form), rasters[i]);
            QCOMPARE(memo(*form)->toPlainText(), memos[i]);
        }
        // Redo at the top of the history must leave the last state alone, as undo does at the
        // bottom.
        press(form.get(), Qt::Key_Y);
        QCOMPARE(bitsOf(*form), rasters[4]);

        // A new stroke after an undo: what was undone cannot come back.
        press(form.get(), Qt::Key_Z);
        stroke(raster(*form), Qt::LeftButton, {{0, 10}, {255, 10}});
        const RasterBits drawn = bitsOf(*form);
        press(form.get(), Qt::Key_Y);
        QCOMPARE(bitsOf(*form), drawn);
    }

    // A changed file, then Ctrl+O of another file's table: the question comes first, and whatever
    // the answer, Ctrl+Z and Ctrl+S never put one file's drawing into the other. Twice in a row.
    void openAsksAboutUnsavedChanges_data() {
        // The button travels as an int, which a test table can hold as it is, and is cast back to
        // a StandardButton where the box is answered.
        QTest::addColumn<int>("answer");
        QTest::newRow("Save: the change goes to its own file, then the other opens")
            << int(QMessageBox::Save);
        QTest::newRow("Discard: the change is dropped, the other opens")
            << int(QMessageBox::Discard);
        QTest::newRow("Cancel: nothing opens, the change stays with its file")
            << int(QMessageBox::Cancel);
    }
    void openAsksAboutUnsavedChanges() {
        QFETCH(int, answer);
        QTemporaryDir dir;
        const QString user3 = dir.filePath(QStringLiteral("user3.h"));
        tabulor::TableFileSource sin;
        sin.table = tablecases::presetValues("SIN");
        QCOMPARE(tabulor::writeTableFile(user3, sin), QString());
        // These bytes serve twice: after Cancel, undo and save must reproduce them exactly, and
        // each round ends by writing them back.
        const QByteArray user3Before = tablecases::readAll(user3);
        const QString waves = dir.filePath(QStringLiteral("waves.h"));
        const QByteArray wavesBefore = tablecases::firmwareHeader("\n");
        QVERIFY(tablecases::writeAll(waves, wavesBefore));
        // Table indexes count from 0, so 2 is the third table, saw. It is read straight from the
        // file to have a value that does not come through the window.
        const tabulor::WaveTable saw = *tabulor::readTableFile(waves, 2).content.table;

        auto form = shownForm();
        // Both rounds use the same window, so the second meets whatever the first left behind in
        // history, strip and paths. The stroke starts at y = 20 in the first round and at y = 60
        // in the second, so the two changes differ.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(form->fileCommands()->open(user3));
            const RasterBits opened = bitsOf(*form);
            stroke(raster(*form), Qt::LeftButton, {{0, 20 + 40 * round}, {255, 200}});
            const RasterBits changed = bitsOf(*form);
            const std::optional<tabulor::WaveTable> changedTable = form->document()->table();
            QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — user3.h*"));

            QString asked;
            {
                // One handler serves both windows, told apart by type, because Save and Discard
                // lead from the question on to the file dialog while Cancel ends at the question.
                ModalAnswer answers([&](QWidget* w) {
                    if (qobject_cast<QFileDialog*>(w))
                        chooseFile(waves)(w);
                    else if (qobject_cast<QMessageBox*>(w))
                        answerBox(QMessageBox::StandardButton(answer), &asked)(w);
                });
                press(form.get(), Qt::Key_O);
                // The question before the file dialog; Cancel ends it there.
                QCOMPARE(answers.seen, answer == QMessageBox::Cancel ? 1 : 2);
            }
            // A bank: its third table on the raster.
            press(form.get(), Qt::Key_3);
            QCOMPARE(asked,
                     QStringLiteral("The drawing has changed since user3.h was saved. Save it?"));

            ModalAnswer noDialog(rejectAny);
            // After Save or Discard the document is waves.h with a fresh history, so this undo has
            // nothing to take back. After Cancel it takes back the stroke in user3.h. Either way
            // Ctrl+S then has a file to write and must not ask.
            press(form.get(), Qt::Key_Z);
            press(form.get(), Qt::Key_S);
            QCOMPARE(noDialog.seen, 0);
            // Ctrl+3 had no effect in this case, since user3.h holds one table and the table keys
            // work on a bank.
            if (answer == QMessageBox::Cancel) {
                // Still user3.h: the undo took its change back, and Ctrl+S wrote it so.
                QCOMPARE(bitsOf(*form), opened);
                QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — user3.h"));
                QCOMPARE(tablecases::readAll(user3), user3Before);
            } else {
                // waves.h's saw, which the undo cannot take back; Ctrl+S rewrote it as it was.
                QVERIFY(bitsOf(*form) != changed);
                QCOMPARE(form->document()->table(), std::optional<tabulor::WaveTable>(saw));
                QCOMPARE(shownTitle(*form),
                         kBaseTitle + QStringLiteral(" — waves.h (saw, table 3 of 5)"));
                // Save must have put the changed table into user3.h before the other file opened;
                // Discard must have left the sine there. Neither may hold the saw that Ctrl+S
                // wrote afterwards.
                QCOMPARE(*tabulor::readTableFile(user3).content.table,
                         answer == QMessageBox::Save ? *changedTable
                                                     : tablecases::presetValues("SIN"));
            }
            // Holds for each answer: after Cancel waves.h was not opened, and after the others it
            // was saved with its own unchanged numbers, which must give the same bytes.
            QCOMPARE(tablecases::readAll(waves), wavesBefore);
            // The next round starts from user3.h as it was.
            QVERIFY(tablecases::writeAll(user3, user3Before));
        }
    }

    // While the memo has the focus its own undo works and the drawing's history stays put.
    void memoKeepsItsOwnUndo() {
        auto form = shownForm();
        stroke(raster(*form), Qt::LeftButton, {{10, 100}, {200, 100}});
        const RasterBits drawn = bitsOf(*form);
        const QString extracted = memo(*form)->toPlainText();
        // Undo and redo are first shown to work on the drawing. Without that, the later checks
        // that the drawing stays put would prove little.
        press(form.get(), Qt::Key_Z);
        const RasterBits blank = bitsOf(*form);
        QVERIFY(blank != drawn);
        press(form.get(), Qt::Key_Y);
        QCOMPARE(bitsOf(*form), drawn);

        memo(*form)->setFocus();
        // Focus can arrive after setFocus() returns, so the check is retried. The shortcuts below
        // go by which widget has the focus.
        QTRY_VERIFY(memo(*form)->hasFocus());
        memo(*form)->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo(*form), QStringLiteral("xy"));
        QCOMPARE(memo(*form)->toPlainText(), extracted + QStringLiteral("xy"));
        // One undo removes both letters, because the text editor joins characters typed in a row
        // into one step.
        press(form.get(), Qt::Key_Z);
        QCOMPARE(memo(*form)->toPlainText(), extracted);
        QCOMPARE(bitsOf(*form), drawn);
        // After the redo keys just the drawing is compared. What the memo's own redo does with its
        // text is left open here.
        press(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bitsOf(*form), drawn);
        press(form.get(), Qt::Key_Y);
        QCOMPARE(bitsOf(*form), drawn);

        // The button only takes the focus and is not pressed. With the focus out of the memo, the
        // same Ctrl+Z reaches the drawing's history again.
        clearButton(*form)->setFocus();
        press(form.get(), Qt::Key_Z);
        QCOMPARE(bitsOf(*form), blank);
    }

    // The rows come from a shared list of damaged files, with the columns fileName, bytes and
    // message that the test fetches.
    void failedOpenChangesNothing_data() { tablecases::addDamagedFiles(); }
    void failedOpenChangesNothing() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // Null bytes mean that no file is written, so the path names a file that does not exist.
        // Empty but non-null bytes would write a file of length zero, which is a different case.
        if (!bytes.isNull())
            QVERIFY(tablecases::writeAll(path, bytes));
        auto form = shownForm();
        stroke(raster(*form), Qt::LeftButton, {{10, 100}, {200, 30}});
        const RasterBits drawn = bitsOf(*form);
        const QString text = memo(*form)->toPlainText();
        // Raster, memo and chart are kept separately, because an open that fails halfway could
        // have changed one of them and not the others.
        const QList<QPointF> curve = chartOf(*form);

        ErrorCatcher errors;
        QVERIFY(!form->fileCommands()->open(path));
        QCOMPARE(errors.messages, QStringList{message});
        QCOMPARE(bitsOf(*form), drawn);
        QCOMPARE(memo(*form)->toPlainText(), text);
        QCOMPARE(chartOf(*form), curve);
        // The failed open must neither clear the history nor add to it: index 1 is the stroke
        // alone.
        QCOMPARE(form->document()->undoStack()->index(), 1);
        QCOMPARE(shownTitle(*form), kBaseTitle);
        // The one step is the stroke's.
        press(form.get(), Qt::Key_Z);
        // The canvas is read back by its pen colour, and a count of 0 means that the undo reached
        // the blank drawing.
        QCOMPARE(RasterBits::fromCanvas(raster(*form)->canvas(), clYellow).penCount(), 0);
    }

    // A damaged file dropped on a fresh window: one message, and nothing to undo afterwards.
    void undoAfterAFailedOpenHasNothingToUndo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.bin"));
        QVERIFY(tablecases::writeAll(path, QByteArray(10, '\x7F')));
        auto form = shownForm();
        const RasterBits blank = bitsOf(*form);
        ErrorCatcher errors;
        // The drop takes the way a user would use, in place of calling open() directly, so the
        // message has to appear on that way too, and once.
        drop(form.get(), path);
        QCOMPARE(errors.messages, QStringList{QStringLiteral("short.bin: 10 bytes, 256 needed")});
        press(form.get(), Qt::Key_Z);
        QCOMPARE(bitsOf(*form), blank);
        QVERIFY(memo(*form)->toPlainText().isEmpty());
        QCOMPARE(series(*form)->count(), 0);
    }

    // An opened table is painted as a preset is: the same raster, chart and memo as the button.
    void openedTableLooksLikeItsPreset() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ecg.bin"));
        const tabulor::WaveTable ecg = tablecases::presetValues("ECG");
        // A .bin file is the table itself, 256 bytes with no header, so the array's memory can be
        // written as it stands.
        QVERIFY(
            tablecases::writeAll(path, QByteArray(reinterpret_cast<const char*>(ecg.data()), 256)));
        // This window is never shown; it serves as the reference for what the button produces. Its
        // caption is not compared, since a form without a native window has no windowHandle().
        TForm1 byButton;
        QTest::mouseClick(button(byButton, QStringLiteral("ECG")), Qt::LeftButton);
        auto form = shownForm();
        // The memo is a text editor with drop handling of its own, and its viewport is what
        // receives drag events. Dropping there shows that the file is opened as a table and that
        // its address is not inserted as text.
        drop(memo(*form)->viewport(), path);
        QCOMPARE(memo(*form)->toPlainText(), memo(byButton)->toPlainText());
        QCOMPARE(chartOf(*form), chartOf(byButton));
        QCOMPARE(bitsOf(*form), bitsOf(byButton));
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — ecg.bin"));
    }

    // A drawing replaces the raster as drawn; with Auto Process off the memo waits, and saving
    // brings it up to date so that it matches the file.
    void drawingWithAutoProcessOff() {
        QTemporaryDir dir;
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(Qt::black);
        // Yellow is the raster's pen colour. The band fills rows 100 to 109 in all 256 columns, so
        // each column holds ten pen pixels and does not yet stand for a single value.
        for (int x = 0; x < 256; ++x)
            for (int y = 100; y < 110; ++y)
                image.setPixel(x, y, qRgb(255, 255, 0));
        const QString png = dir.filePath(QStringLiteral("band.png"));
        QVERIFY(tablecases::writeAll(png, tablecases::png(image)));
        auto form = shownForm();
        // A check box reacts to clicks on its indicator and label and not on its whole area, so
        // the click is aimed near the left edge. The next line confirms that it took effect.
        QTest::mouseClick(autoProcessBox(*form), Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!autoProcessBox(*form)->isChecked());
        drop(form.get(), png);
        // 256 columns of 10 pixels make 2560: the picture is on the raster as drawn, not yet
        // reduced to one pixel per column.
        QCOMPARE(bitsOf(*form).penCount(), 2560);
        QVERIFY(memo(*form)->toPlainText().isEmpty());

        const QString txt = dir.filePath(QStringLiteral("band.txt"));
        {
            ModalAnswer answer(chooseFile(txt));
            press(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.seen, 1);
        }
        // The top row of the band gives the value: 255 - 100 = 155, where the bottom row would
        // give 255 - 109 = 146. The text is 15 lines of 16 values, each with a comma, and a last
        // line of 15 with commas and one without, which makes 256.
        const QString expected = (QStringLiteral("155,").repeated(16) + u'\n').repeated(15) +
                                 QStringLiteral("155,").repeated(15) + QStringLiteral("155");
        QCOMPARE(memo(*form)->toPlainText(), expected);
        // The file has a line end after the last value and the memo has none; otherwise the two
        // are the same text.
        QCOMPARE(tablecases::readAll(txt), expected.toUtf8() + '\n');
        // Saving processed the drawing, so each column is down from ten pixels to one, 256 in all.
        QCOMPARE(bitsOf(*form).penCount(), 256);
    }

    void captionFollowsTheFile() {
        QTemporaryDir dir;
        QByteArray ramp;
        // The samples are 0, 2, 4 up to 254, one byte each. Being 128 where a table needs 256,
        // they have to be resampled, which is what brings the note into the caption.
        for (int i = 0; i < 128; ++i)
            ramp += char(2 * i);
        const QString wav = dir.filePath(QStringLiteral("ramp.wav"));
        QVERIFY(tablecases::writeAll(wav, tablecases::wav(1, 1, 8, ramp)));
        auto form = shownForm();
        QCOMPARE(shownTitle(*form), kBaseTitle);
        QVERIFY(form->fileCommands()->open(wav));
        const QString named = kBaseTitle + QStringLiteral(" — ramp.wav");
        const QString note = QStringLiteral(" (128 samples resampled to 256)");
        QCOMPARE(shownTitle(*form), named + note);
        stroke(raster(*form), Qt::LeftButton, {{0, 5}, {255, 5}});
        // The mark stands directly after the file name and before the note, so the expected text
        // is put together from three parts.
        QCOMPARE(shownTitle(*form), named + u'*' + note);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(shownTitle(*form), named + note);
        press(form.get(), Qt::Key_Y);
        QCOMPARE(shownTitle(*form), named + u'*' + note);
        // Read with loss, so saved under a new name: that file is the document's now, whole.
        {
            // The document has a path, yet Ctrl+S opens a dialog, because a file read with loss is
            // not written over. The note goes from the caption once the new file is the
            // document's.
            ModalAnswer answer(chooseFile(dir.filePath(QStringLiteral("ramp-2.wav"))));
            press(form.get(), Qt::Key_S);
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — ramp-2.wav"));
        stroke(raster(*form), Qt::RightButton, {{128, 0}, {128, 255}});
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — ramp-2.wav*"));
        // The saved state is now the one after the first stroke, so undoing the second is enough
        // to lose the mark. The history goes on across a save; only the point that counts as
        // unchanged moves.
        press(form.get(), Qt::Key_Z);
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — ramp-2.wav"));
    }

    // A header of five tables opens as a bank: all five in the strip, each with its own history;
    // two edited and Ctrl+S changes exactly their numbers, twice in a row, and the firmware still
    // builds.
    void bankOfFiveEditedInPlace() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        // With CRLF line ends, the byte comparisons below also show that an in-place save does not
        // turn them into plain line feeds.
        const QByteArray original = tablecases::firmwareHeader("\r\n");
        QVERIFY(tablecases::writeAll(path, original));
        // Each table is read directly from the file before the window touches it, so the expected
        // values do not depend on the document.
        std::vector<tabulor::WaveTable> fileTables;
        for (int i = 0; i < 5; ++i)
            fileTables.push_back(*tabulor::readTableFile(path, i).content.table);

        auto form = shownForm();
        {
            ModalAnswer answer(chooseFile(path));
            press(form.get(), Qt::Key_O);
            QCOMPARE(answer.seen, 1);
        }
        QVERIFY(bankStrip(*form) && bankStrip(*form)->isVisible());
        QListWidget* strip = bankStrip(*form)->list();
        // Reads the entries anew on each call, with the "*" that marks a changed table, so one
        // comparison covers the names, their order and the marks.
        const auto entries = [&] {
            QStringList texts;
            for (int i = 0; i < strip->count(); ++i)
                texts << strip->item(i)->text();
            return texts;
        };
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "saw", "sqr", "ecg"}));
        const QString named = kBaseTitle + QStringLiteral(" — waves.h");
        QCOMPARE(shownTitle(*form), named + QStringLiteral(" (sine, table 1 of 5)"));
        QCOMPARE(form->document()->table(), std::optional(fileTables[0]));

        // Lives from here to the end of the test. Switching tables, undo and saving a bank in
        // place must all go without a question.
        ModalAnswer noDialog(rejectAny);
        press(form.get(), Qt::Key_3);
        QCOMPARE(form->document()->table(), std::optional(fileTables[2]));
        QCOMPARE(strip->currentRow(), 2);
        stroke(raster(*form), Qt::LeftButton, {{0, 30}, {128, 220}, {255, 40}});
        const RasterBits sawDrawn = bitsOf(*form);
        const std::optional<tabulor::WaveTable> sawTable = form->document()->table();
        QCOMPARE(shownTitle(*form), named + QStringLiteral("* (saw, table 3 of 5)"));
        press(form.get(), Qt::Key_PageDown);
        // The mark in the caption speaks for the whole file and the marks in the strip for single
        // tables. Sqr is unchanged here, but saw is not, so the caption keeps its "*".
        QCOMPARE(shownTitle(*form), named + QStringLiteral("* (sqr, table 4 of 5)"));
        QCOMPARE(form->document()->table(), std::optional(fileTables[3]));
        // A change undone is no change: the table and the caption lose their mark.
        stroke(raster(*form), Qt::RightButton, {{10, 0}, {10, 255}});
        QCOMPARE(entries()[3], QStringLiteral("sqr*"));
        press(form.get(), Qt::Key_Z);
        QCOMPARE(entries()[3], QStringLiteral("sqr"));
        stroke(raster(*form), Qt::RightButton, {{200, 0}, {200, 255}});
        const std::optional<tabulor::WaveTable> sqrTable = form->document()->table();
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "saw*", "sqr*", "ecg"}));

        // Each table's undo is its own: back on saw, Ctrl+Z takes back the saw's stroke only.
        press(form.get(), Qt::Key_PageUp);
        QCOMPARE(bitsOf(*form), sawDrawn);
        press(form.get(), Qt::Key_Z);
        QCOMPARE(form->document()->table(), std::optional(fileTables[2]));
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "saw", "sqr*", "ecg"}));
        // Saw is as in the file again, but sqr still holds a change, so the caption stays marked
        // although the table it names is not.
        QCOMPARE(shownTitle(*form), named + QStringLiteral("* (saw, table 3 of 5)"));
        // A further undo on saw finds its history at the start. It must not fall through to sqr's
        // stroke, which is the newer change in the file.
        press(form.get(), Qt::Key_Z);
        QCOMPARE(form->document()->table(), std::optional(fileTables[2]));
        press(form.get(), Qt::Key_Y);
        QCOMPARE(bitsOf(*form), sawDrawn);
        press(form.get(), Qt::Key_4);
        QCOMPARE(form->document()->table(), sqrTable);

        // Sqr is the table on the raster, but one Ctrl+S saves the changes of both tables and
        // clears all marks.
        press(form.get(), Qt::Key_S);
        QCOMPARE(noDialog.seen, 0);
        QCOMPARE(shownTitle(*form), named + QStringLiteral(" (sqr, table 4 of 5)"));
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "saw", "sqr", "ecg"}));
        const QByteArray once = tablecases::readAll(path);
        // New numbers may have more or fewer digits than the old ones, so the tables can sit at
        // other offsets than before. The ranges are therefore taken from the saved file and from
        // the original, each for itself.
        const tabulor::TableReadResult nowRead = tabulor::readTableFile(path);
        const std::vector<tabulor::TableInFile> now = nowRead.content.source.tables;
        QCOMPARE(now.size(), size_t(5));
        // The original bytes are read from a copy in a folder of their own, since `path` now holds
        // the saved version. The folder is gone when the lambda returns, but the names and
        // positions in the result do not need it.
        const std::vector<tabulor::TableInFile> before = [&] {
            QTemporaryDir other;
            const QString copy = other.filePath(QStringLiteral("waves.h"));
            tablecases::writeAll(copy, original);
            return tabulor::readTableFile(copy).content.source.tables;
        }();
        // Every byte outside the two tables' numbers as it was.
        QCOMPARE(once.left(now[2].begin()), original.left(before[2].begin()));
        QCOMPARE(once.mid(now[2].end(), now[3].begin() - now[2].end()),
                 original.mid(before[2].end(), before[3].begin() - before[2].end()));
        QCOMPARE(once.mid(now[3].end()), original.mid(before[3].end()));
        QCOMPARE(tablecases::numbersMasked(once), tablecases::numbersMasked(original));
        const std::optional<tabulor::WaveTable> expected[5] = {fileTables[0], fileTables[1],
                                                               sawTable, sqrTable, fileTables[4]};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tabulor::readTableFile(path, i).content.table, expected[i]);
        // A second save with nothing changed must give the same bytes, so repeated saving does not
        // let the file drift.
        press(form.get(), Qt::Key_S);
        QCOMPARE(tablecases::readAll(path), once);

        QVERIFY(tablecases::writeAll(dir.filePath(QStringLiteral("main.c")),
                                     tablecases::firmwareMain()));
        // The result has three meanings: null when there is no compiler, empty when the build
        // succeeded, and otherwise the error text. The null check must come first, because a null
        // QString is empty too. It stands at the end so that a machine without the compiler still
        // runs the checks above.
        const QString built = tablecases::avrBuildError(dir.path());
        if (built.isNull())
            QSKIP("avr-gcc is not installed (Debian: gcc-avr avr-libc)");
        QVERIFY2(built.isEmpty(), qPrintable(built));
    }

    // Tables renamed in the strip as a user does it: a double-click on the name, F2, the menu's
    // Rename…; a refused name keeps the old one; each rename is a step of its table; Ctrl+S writes
    // only the names' bytes, Save As and a new bank write the names they have.
    void renameInTheStrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        const QByteArray original = tablecases::firmwareHeader("\r\n");
        QVERIFY(tablecases::writeAll(path, original));
        auto form = shownForm();
        {
            ModalAnswer answer(chooseFile(path));
            press(form.get(), Qt::Key_O);
            QCOMPARE(answer.seen, 1);
        }
        auto* strip = form->findChild<tabulor::BankStrip*>(QStringLiteral("bankStrip"));
        QVERIFY(strip && strip->isVisible());
        QListWidget* list = strip->list();
        const auto entries = [&] {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
            return texts;
        };
        // Searched for on each call and not kept, because the line edit exists only while a name
        // is being edited and a stored pointer could outlive it.
        const auto editor = [&] {
            return list->findChild<QLineEdit*>(QStringLiteral("bankTableName"));
        };
        // Types `name` into the open editor and presses Enter.
        const auto typeName = [&](const QString& name) {
            QLineEdit* edit = editor();
            QVERIFY(edit && edit->isVisible());
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_VERIFY(!editor() || !editor()->isVisible());
            QApplication::processEvents();
        };
        // Refused names are reported through the error sink. The messages add up over the whole
        // test, and the count is still 2 at its end, so no accepted rename reported anything.
        ErrorCatcher errors;

        // A double-click on saw's name, which is not yet on the raster: the editor holds the name
        // without its mark.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(2)).center());
        // The single click before has already made saw the current table, so the double-click
        // meets an entry that was just selected, as it does for a user.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(2)).center());
        QVERIFY(editor());
        QCOMPARE(editor()->text(), QStringLiteral("saw"));
        typeName(QStringLiteral("lead"));
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "lead*", "sqr", "ecg"}));
        const QString named = kBaseTitle + QStringLiteral(" — waves.h");
        QCOMPARE(shownTitle(*form), named + QStringLiteral("* (lead, table 3 of 5)"));

        // F2 on ecg, from the keyboard of the strip's own window: a keyword is refused.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(4)).center());
        // On an X11 desktop the strip's window takes the keyboard as a window of its own.
        list->setFocus();
        // On other platforms setting the focus is enough. On X11 the strip has to be the active
        // window before key presses reach its list, and activation arrives from the server later,
        // hence the waits.
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            QApplication::setActiveWindow(strip);
            QVERIFY(QTest::qWaitForWindowActive(strip));
            // The server may still hand the designer an activation asked for before.
            QTRY_VERIFY(QApplication::activeWindow() == strip);
            list->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), list);
        }
        QTest::keyClick(list, Qt::Key_F2);
        QVERIFY(editor());
        QCOMPARE(editor()->text(), QStringLiteral("ecg"));
        typeName(QStringLiteral("int"));
        QCOMPARE(errors.messages, QStringList{"ecg is not renamed: \"int\" is a C keyword."});
        // A refused name leaves no trace: ecg keeps its name and gets no mark, and the earlier
        // rename of saw is untouched.
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "lead*", "sqr", "ecg"}));

        // The menu's Rename… on sqr, a name the file uses elsewhere, then one it does not.
        emit list->customContextMenuRequested(list->visualItemRect(list->item(3)).center());
        auto* menu = strip->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* rename = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Rename…"))
                rename = a;
        QVERIFY(rename);
        // Triggering an action from code does not close its menu, so the menu is closed by hand;
        // an open popup would otherwise catch the keys meant for the name editor.
        rename->trigger();
        menu->close();
        typeName(QStringLiteral("WAVE_COUNT"));
        QCOMPARE(errors.messages.size(), 2);
        QCOMPARE(errors.messages.last(),
                 QStringLiteral("sqr is not renamed: \"WAVE_COUNT\" is already used in the file."));
        // The refusal ended the editing, so the editor is opened again, this time through the view
        // and without the menu.
        list->editItem(list->item(3));
        typeName(QStringLiteral("bass"));
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "lead*", "bass*", "ecg"}));

        // A rename is a step of its table: undone, the table is unchanged again.
        // The designer's keys, with the designer's window active again after the menu.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Sqr is the current table, so its rename is what is taken back. Lead stays renamed and
        // marked, because it belongs to another table's history.
        press(form.get(), Qt::Key_Z);
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "lead*", "sqr", "ecg"}));
        press(form.get(), Qt::Key_Y);
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "lead*", "bass*", "ecg"}));
        QCOMPARE(shownTitle(*form), named + QStringLiteral("* (bass, table 4 of 5)"));

        // Ctrl+S: the two names' bytes and nothing else; the string that names the tables stays.
        press(form.get(), Qt::Key_S);
        QCOMPARE(entries(), (QStringList{"sine", "triangle", "lead", "bass", "ecg"}));
        QCOMPARE(shownTitle(*form), named + QStringLiteral(" (bass, table 4 of 5)"));
        // replace() changes the array it is called on, so the expected text is built on a copy of
        // the original. Each pattern includes part of the declaration, so other places where saw
        // or sqr occur are left alone.
        QCOMPARE(tablecases::readAll(path), QByteArray(original)
                                                .replace("uint8_t saw[256]", "uint8_t lead[256]")
                                                .replace("PROGMEM sqr[]", "PROGMEM bass[]"));

        // Renamed again and saved as another header: that one has every name as the bank has.
        list->editItem(list->item(1));
        typeName(QStringLiteral("tri"));
        const QString other = dir.filePath(QStringLiteral("other.h"));
        {
            ModalAnswer answer(chooseFile(other));
            press(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.seen, 1);
        }
        // Reads the names back from the file, so the two comparisons tell apart what each header
        // holds: other.h has "tri", while waves.h keeps "triangle", as that rename came after its
        // last save.
        const auto namesIn = [](const QString& file) {
            QStringList names;
            for (const tabulor::TableInFile& t : tabulor::readTableFile(file).content.source.tables)
                names << t.name;
            return names;
        };
        QCOMPARE(namesIn(other), (QStringList{"sine", "tri", "lead", "bass", "ecg"}));
        QCOMPARE(namesIn(path), (QStringList{"sine", "triangle", "lead", "bass", "ecg"}));

        // A new bank writes its names into the header it becomes.
        {
            // The box offers buttons of its own and not standard ones, so the choice is made by
            // the button's text.
            ModalAnswer answer([](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QStringLiteral("Blank"))
                        b->click();
            });
            press(form.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            // A count of 1 means that only the question about the bank's content came. The
            // document was saved just before, so nothing had to be asked about changes.
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(entries(), (QStringList{"USER1", "USER2", "USER3", "USER4", "USER5"}));
        list->editItem(list->item(4));
        typeName(QStringLiteral("noise"));
        const QString fresh = dir.filePath(QStringLiteral("user_waves.h"));
        {
            ModalAnswer answer(chooseFile(fresh));
            // A new bank has no file yet, so plain Ctrl+S has to ask for a name here.
            press(form.get(), Qt::Key_S);
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(namesIn(fresh), (QStringList{"USER1", "USER2", "USER3", "USER4", "noise"}));
        QCOMPARE(errors.messages.size(), 2);
    }

    // New bank: five tables USER1…USER5 from the presets or blank; saved as a header the firmware
    // builds with; a table copied from one slot as text pastes into another, one undo step there.
    void newBankSavedAsTheFirmwareReadsIt_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("from the presets") << QStringLiteral("Presets");
        QTest::newRow("blank") << QStringLiteral("Blank");
    }
    void newBankSavedAsTheFirmwareReadsIt() {
        QFETCH(QString, start);
        QTemporaryDir dir;
        auto form = shownForm();
        {
            ModalAnswer answer([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == start)
                        b->click();
            });
            press(form.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(form->document()->tableCount(), 5);
        QVERIFY(bankStrip(*form) && bankStrip(*form)->isVisible());
        QCOMPARE(shownTitle(*form),
                 kBaseTitle + QStringLiteral(" — new bank (USER1, table 1 of 5)"));
        const bool presets = start == QStringLiteral("Presets");
        // Preset names as their buttons spell them, in the order in which they fill USER1 to
        // USER5.
        const char* names[] = {"SIN", "TRIANGLE", "SAW", "REV SAV", "SQR"};
        // In the blank case each slot must equal a value-initialised table, 256 zeros. That is
        // still a table and not an empty optional.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(
                form->document()->tableAt(i),
                std::optional(presets ? tablecases::presetValues(names[i]) : tabulor::WaveTable{}));

        // USER2's table, ECG now, copied as text into USER5.
        press(form.get(), Qt::Key_2);
        QTest::mouseClick(button(*form, QStringLiteral("ECG")), Qt::LeftButton);
        // Slots count from 0 here, so 1 is USER2 and 4 is USER5. Pasting also makes the target the
        // current table, which the next check relies on when it calls table() without an index.
        bankStrip(*form)->copyTable(1);
        bankStrip(*form)->pasteTable(4);
        QCOMPARE(form->document()->currentTable(), 4);
        QCOMPARE(form->document()->table(), form->document()->tableAt(1));
        QCOMPARE(form->document()->undoStack()->undoText(), QStringLiteral("Paste"));
        // One step in USER2's history is the ECG preset; the paste must be recorded in USER5's
        // alone.
        QCOMPARE(form->document()->undoStackAt(1)->count(), 1);
        QCOMPARE(form->document()->tableAt(4), std::optional(tablecases::presetValues("ECG")));

        const QString path = dir.filePath(QStringLiteral("user_waves.h"));
        {
            ModalAnswer answer(chooseFile(path));
            press(form.get(), Qt::Key_S);
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(shownTitle(*form),
                 kBaseTitle + QStringLiteral(" — user_waves.h (USER5, table 5 of 5)"));
        const tabulor::TableReadResult back = tabulor::readTableFile(path);
        QCOMPARE(back.error, QString());
        QStringList read;
        for (const tabulor::TableInFile& t : back.content.source.tables)
            read << t.name;
        QCOMPARE(read, (QStringList{"USER1", "USER2", "USER3", "USER4", "USER5"}));
        // Compares each table in the file with the same slot in the document, so a table written
        // under the wrong name or in the wrong order would show.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tabulor::readTableFile(path, i).content.table, form->document()->tableAt(i));
        // Saved, the bank is its file's: a change marks it, Ctrl+S edits it in place.
        QTest::mouseClick(button(*form, QStringLiteral("SAW")), Qt::LeftButton);
        QCOMPARE(shownTitle(*form),
                 kBaseTitle + QStringLiteral(" — user_waves.h* (USER5, table 5 of 5)"));
        {
            // The bank took its first save through a dialog. From then on it has a file, and the
            // same shortcut must write without a question.
            ModalAnswer none(rejectAny);
            press(form.get(), Qt::Key_S);
            QCOMPARE(none.seen, 0);
        }
        QCOMPARE(*tabulor::readTableFile(path, 4).content.table, tablecases::presetValues("SAW"));

        // The program names each of the five tables and reads it with pgm_read_byte, so it builds
        // only if the header declares them under these names. The volatile result keeps the
        // compiler from dropping the reads.
        QVERIFY(tablecases::writeAll(
            dir.filePath(QStringLiteral("main.c")),
            "#include \"user_waves.h\"\n"
            "volatile uint8_t out;\n"
            "int main(void) {\n"
            "    for (uint16_t i = 0; i < 256; ++i)\n"
            "        out = pgm_read_byte(&USER1[i]) + pgm_read_byte(&USER2[i]) +\n"
            "              pgm_read_byte(&USER3[i]) + pgm_read_byte(&USER4[i]) +\n"
            "              pgm_read_byte(&USER5[i]);\n"
            "    return 0;\n"
            "}\n"));
        const QString built = tablecases::avrBuildError(dir.path());
        if (built.isNull())
            QSKIP("avr-gcc is not installed (Debian: gcc-avr avr-libc)");
        QVERIFY2(built.isEmpty(), qPrintable(built));
    }

    // More tables than a strip is meant to show: the question which one to edit, as before banks;
    // Cancel opens nothing.
    void manyTablesAskWhichOne() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.h"));
        QByteArray many;
        // One more than the most a strip takes, so the file is just past the limit. The caption
        // below spells the count out as 33, so a change of kBankMost needs that text changed too.
        const int count = tabulor::TableCommands::kBankMost + 1;
        // Odd numbers get the saw and even ones the sine, so t7, the eighth array, must come up as
        // a saw. Opening a neighbour by mistake would show in the values.
        for (int i = 0; i < count; ++i)
            many +=
                "const uint8_t t" + QByteArray::number(i) + "[256] = {\n" +
                tablecases::decimalLines(tablecases::presetValues(i % 2 ? "SAW" : "SIN"), "\n") +
                "};\n";
        QVERIFY(tablecases::writeAll(path, many));
        auto form = shownForm();
        QStringList offered;
        // The first pass answers Cancel and open() must return false; the second picks t7. The
        // question must list all 33 both times.
        for (const QString& item : {QString(), QStringLiteral("t7")}) {
            ModalAnswer answer(chooseTable(item, &offered));
            QCOMPARE(form->fileCommands()->open(path), !item.isNull());
            QCOMPARE(answer.seen, 1);
            QCOMPARE(offered.size(), count);
        }
        // The pointer itself is null, because no bank was opened in this window and so no strip
        // was made.
        QVERIFY(!bankStrip(*form));
        QCOMPARE(form->document()->table(), std::optional(tablecases::presetValues("SAW")));
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — many.h (t7, table 8 of 33)"));
    }

    // Arrays that hold no table (a length table, a short array) are never offered: of three arrays
    // with one such, the two tables are; of two with one such, the table opens without a question.
    // The caption counts the file's arrays, as the file holds them.
    void onlyTablesAreOffered_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("caption");
        const QByteArray sine = "const uint8_t sine[256] = {\n" +
                                tablecases::decimalLines(tablecases::presetValues("SIN"), "\n") +
                                "};\n";
        const QByteArray saw = "const uint8_t saw[256] = {\n" +
                               tablecases::decimalLines(tablecases::presetValues("SAW"), "\n") +
                               "};\n";
        // Ten elements where a table needs 256, so this array must not be offered. It still takes
        // a place in the file's numbering, which is why saw is table 3 of 3 in the first row.
        const QByteArray lengths = "const uint8_t lengths[10] = {1,2,3,4,5,6,7,8,9,10};\n";
        QTest::newRow("two tables and a short array: the two offered")
            << sine + lengths + saw << QStringList{"sine", "saw"}
            << QStringLiteral(" — waves.h (saw, table 3 of 3)");
        // An empty list stands for no question at all; the test derives the expected number of
        // dialogs from it.
        QTest::newRow("one table and a short array: no question")
            << lengths + saw << QStringList{} << QStringLiteral(" — waves.h (saw, table 2 of 2)");
    }
    void onlyTablesAreOffered() {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, offered);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        QVERIFY(tablecases::writeAll(path, header));
        auto form = shownForm();
        // The second round opens the file over itself, so an answer remembered from the first
        // would show up as a skipped question.
        for (int round = 0; round < 2; ++round) {
            QStringList seen;
            ModalAnswer answer(chooseTable(QStringLiteral("saw"), &seen));
            QVERIFY(form->fileCommands()->open(path));
            QCOMPARE(answer.seen, offered.isEmpty() ? 0 : 1);
            QCOMPARE(seen, offered);
            // Two real tables alone do not bring up the strip here: the file also holds an array
            // that is no table, so it is opened by question and not as a bank.
            QVERIFY(!bankStrip(*form));
            QCOMPARE(form->document()->table(), std::optional(tablecases::presetValues("SAW")));
            QCOMPARE(shownTitle(*form), kBaseTitle + caption);
        }
    }

    // A file of one table opens at once and shows no strip; a bank's strip goes when a file of
    // one table replaces it. Save As onto the bank's own file keeps every other table.
    void stripOnlyForABank() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("waves.h"));
        const QByteArray original = tablecases::firmwareHeader("\n");
        QVERIFY(tablecases::writeAll(path, original));
        const QString one = dir.filePath(QStringLiteral("sin.inc"));
        QVERIFY(tablecases::writeAll(
            one, "; one table\nsin:\n" + tablecases::hexLines(tablecases::presetValues("SIN"), "$",
                                                              false, 16, "\n", "  .db ")));
        auto form = shownForm();
        // Held by pointer so that it can be ended before the end of the test. The Save As further
        // down needs its own answer, and this one would reject that dialog.
        auto none = std::make_unique<ModalAnswer>(rejectAny);
        QVERIFY(form->fileCommands()->open(one));
        QVERIFY(!bankStrip(*form));
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — sin.inc"));
        // One table in an assembler file is edited within its text, like a bank, and not by
        // writing the whole file anew.
        QCOMPARE(form->document()->source().save, tabulor::SaveMode::InPlace);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(form->fileCommands()->open(path));
            QVERIFY(bankStrip(*form) && bankStrip(*form)->isVisible());
            QCOMPARE(bankStrip(*form)->list()->count(), 5);
            QVERIFY(form->fileCommands()->open(one));
            // The strip is hidden here and not deleted, so the check is on visibility. At the
            // start of the test, before any bank, there was no strip at all.
            QVERIFY(!bankStrip(*form)->isVisible());
            QCOMPARE(form->document()->tableCount(), 1);
            // The table keys do nothing without a bank.
            press(form.get(), Qt::Key_2);
            QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — sin.inc"));
        }
        QCOMPARE(none->seen, 0);
        none.reset();

        QVERIFY(form->fileCommands()->open(path));
        press(form.get(), Qt::Key_4);
        QTest::mouseClick(button(*form, QStringLiteral("SAW")), Qt::LeftButton);
        {
            // The chosen name is the document's own file, so Save As must act as an edit in place:
            // sqr gets the saw, the other tables and the text around them stay.
            ModalAnswer answer(chooseFile(path));
            press(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(*tabulor::readTableFile(path, QStringLiteral("sqr")).content.table,
                 tablecases::presetValues("SAW"));
        QCOMPARE(tablecases::numbersMasked(tablecases::readAll(path)),
                 tablecases::numbersMasked(original));
        QCOMPARE(*tabulor::readTableFile(path, QStringLiteral("sine")).content.table,
                 tablecases::presetValues("SIN"));
    }

    // A file read with loss: Ctrl+S asks, proposing a name not yet taken in the same folder, and
    // leaves the file as it was; the new file is the document's, saved by later Ctrl+S at once.
    void lossyFileIsNeverOverwritten_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("note");
        QByteArray stereo;
        for (int i = 0; i < 1000; ++i) {
            // One sine period over 1000 samples with a peak of 12000, the same value in both
            // channels.
            const auto v = qint16(std::lround(12000 * std::sin(2 * M_PI * i / 1000.0)));
            for (int channel = 0; channel < 2; ++channel)
                stereo += QByteArray(reinterpret_cast<const char*>(&v), 2);
        }
        QByteArray wav48 = tablecases::wav(1, 2, 16, stereo);
        // In the standard WAV header the sample rate is at byte 24 and the byte rate at byte 28. A
        // frame is 2 channels of 2 bytes, so the byte rate is 48000 * 4 = 192000; both fields must
        // change together to agree.
        qToLittleEndian<quint32>(48000, wav48.data() + 24);
        qToLittleEndian<quint32>(48000 * 4, wav48.data() + 28);
        QTest::newRow("wav: 1000 samples, 16-bit stereo, 48 kHz")
            << "wave.wav" << wav48 << "1000 samples resampled to 256";
        // 512 bytes are 256 samples of 16 bits. The length already fits a table, so only depth is
        // lost, and the note speaks of loss without giving sample counts.
        QTest::newRow("wav: 256 samples of 16 bits")
            << "wave.wav" << tablecases::wav(1, 1, 16, QByteArray(512, '\x10')) << "read with loss";
        QImage other(256, 256, QImage::Format_RGB32);
        other.fill(Qt::white);
        for (int x = 0; x < 256; ++x)
            other.setPixel(x, 255 - x, qRgb(0, 0, 255));
        QTest::newRow("png: blue on white")
            << "wave.png" << tablecases::png(other) << "read with loss";
    }
    void lossyFileIsNeverOverwritten() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, note);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QVERIFY(tablecases::writeAll(path, bytes));
        // A name already taken is not proposed.
        const QString taken = tabulor::unusedFileName(path);
        // Occupies the name that would have been proposed first, so that the second call has to
        // come up with another. The content is checked later to show that it was not overwritten.
        QVERIFY(tablecases::writeAll(taken, "mine"));
        const QString fresh = tabulor::unusedFileName(path);
        QCOMPARE(QFileInfo(fresh).absolutePath(), QFileInfo(path).absolutePath());

        auto form = shownForm();
        drop(form.get(), path);
        const QString named = kBaseTitle + QStringLiteral(" — ") + fileName;
        QCOMPARE(shownTitle(*form), named + QStringLiteral(" (") + note + u')');
        stroke(raster(*form), Qt::LeftButton, {{0, 30}, {255, 220}});

        // Cancelled: nothing written, still unsaved.
        for (int i = 0; i < 2; ++i) {
            ModalAnswer cancel(rejectAny);
            press(form.get(), Qt::Key_S);
            QCOMPARE(cancel.seen, 1);
            QVERIFY(form->document()->isModified());
        }
        QStringList proposals;
        {
            ModalAnswer answer([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                QVERIFY(dialog);
                // The proposal is noted before the dialog is accepted, and no other name is
                // entered, so the file written is exactly the one proposed.
                proposals << dialog->selectedFiles();
                // Taken as proposed; a question about overwriting could not be answered from
                // here, and the checks below see an overwrite anyway.
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                static_cast<QDialog*>(dialog)->accept();
            });
            press(form.get(), Qt::Key_S);
            QCOMPARE(answer.seen, 1);
        }
        QCOMPARE(proposals, QStringList{fresh});
        QCOMPARE(tablecases::readAll(path), bytes);
        QCOMPARE(tablecases::readAll(taken), QByteArray("mine"));
        const tabulor::TableReadResult saved = tabulor::readTableFile(fresh);
        QCOMPARE(saved.error, QString());
        // The new file is one the program wrote in full, so reading it back loses nothing and
        // later saves may replace it as a whole.
        QCOMPARE(saved.content.source.save, tabulor::SaveMode::Rewrite);
        QCOMPARE(form->document()->source().path, QFileInfo(fresh).absoluteFilePath());
        QCOMPARE(shownTitle(*form),
                 kBaseTitle + QStringLiteral(" — ") + QFileInfo(fresh).fileName());

        // From now on Ctrl+S saves the new file without asking, twice in a row.
        ModalAnswer noDialog(rejectAny);
        for (int i = 0; i < 2; ++i) {
            // The columns are 100 and then 120. Both lie under the stroke that spans the full
            // width, so each round makes a real change for Ctrl+S to save.
            stroke(raster(*form), Qt::RightButton, {{100 + 20 * i, 0}, {100 + 20 * i, 255}});
            QVERIFY(form->document()->isModified());
            press(form.get(), Qt::Key_S);
            QVERIFY(!form->document()->isModified());
            const tabulor::TableFileContent back = tabulor::readTableFile(fresh).content;
            // A PNG comes back as a drawing and a WAV as a table, so each row is compared in the
            // form its format keeps.
            if (back.drawing)
                QCOMPARE(*back.drawing, bitsOf(*form));
            else
                QCOMPARE(back.table, form->document()->table());
        }
        QCOMPARE(noDialog.seen, 0);
        QCOMPARE(tablecases::readAll(path), bytes);
    }

    // A name used once stands as it is. A repeated name gets its place in the file, counted from
    // 1: the second and fourth are both "saw" and become "saw (table 2)" and "saw (table 4)". One
    // without a name is called by its place, and a control character is spelled out as \x1b, so it
    // cannot affect how the list is shown.
    void tableChoicesNameEachTable() {
        std::vector<tabulor::TableInFile> tables(5);
        tables[0].name = QStringLiteral("sine");
        tables[1].name = QStringLiteral("saw");
        tables[3].name = QStringLiteral("saw");
        tables[4].name = QStringLiteral("a\x1b[2Jb");
        QCOMPARE(tabulor::tableChoices(tables),
                 (QStringList{"sine", "saw (table 2)", "table 3", "saw (table 4)", "a\\x1b[2Jb"}));
    }

    // The first Ctrl+S asks for a name, later ones save under it; a name without an extension
    // takes the chosen format's.
    void saveAsksForANameOnce() {
        QTemporaryDir dir;
        auto form = shownForm();
        QTest::mouseClick(button(*form, QStringLiteral("SAW")), Qt::LeftButton);
        {
            ModalAnswer answer([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                QVERIFY(dialog);
                // The filter decides the extension, because "saw" is typed without one: the file
                // becomes saw.bin, 256 raw bytes.
                dialog->selectNameFilter(QStringLiteral("Raw bytes (*.bin)"));
                dialog->selectFile(dir.filePath(QStringLiteral("saw")));
                static_cast<QDialog*>(dialog)->accept();
            });
            press(form.get(), Qt::Key_S);
            QCOMPARE(answer.seen, 1);
        }
        const QString bin = dir.filePath(QStringLiteral("saw.bin"));
        QCOMPARE(tablecases::readAll(bin).size(), 256);
        // The first value tells the two presets apart: SAW starts at 255 and REV SAV at 0, so the
        // later check proves that the second save reached the file.
        QCOMPARE(quint8(tablecases::readAll(bin).at(0)), quint8(255));
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — saw.bin"));

        QTest::mouseClick(button(*form, QStringLiteral("REV SAV")), Qt::LeftButton);
        ModalAnswer noDialog([](QWidget*) { QFAIL("Ctrl+S asked for a name again"); });
        press(form.get(), Qt::Key_S);
        QCOMPARE(noDialog.seen, 0);
        QCOMPARE(quint8(tablecases::readAll(bin).at(0)), quint8(0));
    }

    // Save As proposes the format of the document's own file; a name typed without an extension
    // takes the chosen filter's, one with an extension Tabulor knows is written in that format
    // whatever the filter (the dialog adds no suffix of its own). Twice in a row.
    void saveAsFormat_data() {
        // An empty `opened` means that no file is opened first, and an empty `filter` keeps the
        // one the dialog proposes. `typed` is the name entered and `written` the file that must
        // result.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("an .inc offers the assembler, a bare name becomes .inc")
            << "waves.inc"
            << "AVR assembler (*.inc *.asm)"
            << ""
            << "copy"
            << "copy.inc";
        QTest::newRow("a .csv offers text, a bare name takes the first text extension")
            << "waves.csv"
            << "Text (*.txt *.csv)"
            << ""
            << "copy"
            << "copy.txt";
        QTest::newRow("nothing open offers the first, a C header") << ""
                                                                   << "C header (*.h)"
                                                                   << ""
                                                                   << "copy"
                                                                   << "copy.h";
        QTest::newRow("mywave.wav with C header chosen is a WAV") << ""
                                                                  << "C header (*.h)"
                                                                  << "C header (*.h)"
                                                                  << "mywave.wav"
                                                                  << "mywave.wav";
        QTest::newRow("a .h typed with raw bytes chosen is a header") << "waves.bin"
                                                                      << "Raw bytes (*.bin)"
                                                                      << "Raw bytes (*.bin)"
                                                                      << "table.h"
                                                                      << "table.h";
        QTest::newRow("a bare name with the drawing chosen is a PNG")
            << "waves.inc"
            << "AVR assembler (*.inc *.asm)"
            << "Drawing (*.png)"
            << "shape"
            << "shape.png";
    }
    void saveAsFormat() {
        QFETCH(QString, opened);
        QFETCH(QString, offered);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // The dialog Tabulor itself draws, whatever the desktop offers.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QTemporaryDir dir;
        auto form = shownForm();
        // Gives the rows without a file a table to save. In the other rows the opened file
        // replaces it.
        QTest::mouseClick(button(*form, QStringLiteral("ECG")), Qt::LeftButton);
        if (!opened.isEmpty()) {
            tabulor::TableFileSource ecg;
            ecg.table = tablecases::presetValues("ECG");
            QCOMPARE(tabulor::writeTableFile(dir.filePath(opened), ecg), QString());
            QVERIFY(form->fileCommands()->open(dir.filePath(opened)));
        }
        for (int round = 0; round < 2; ++round) {
            // SQR in the first round and SAW in the second, so the second save writes other values
            // than the first and a stale file would be noticed.
            QTest::mouseClick(button(*form, round ? QStringLiteral("SAW") : QStringLiteral("SQR")),
                              Qt::LeftButton);
            QString proposed;
            {
                ModalAnswer answer([&](QWidget* w) {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    QVERIFY(dialog);
                    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                    // Read before the filter is changed, since this is the dialog's own proposal.
                    proposed = dialog->selectedNameFilter();
                    if (!filter.isEmpty())
                        dialog->selectNameFilter(filter);
                    // In the second round the file from the first is already there, so the
                    // question about replacing it is switched off.
                    dialog->setOption(QFileDialog::DontConfirmOverwrite);
                    dialog->selectFile(dir.filePath(typed));
                    static_cast<QDialog*>(dialog)->accept();
                });
                press(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                QCOMPARE(answer.seen, 1);
            }
            // The second Save As proposes the format of the file the first wrote.
            QCOMPARE(proposed,
                     round ? tabulor::saveFilterFor(tabulor::formatForFile(written)) : offered);
            const QString path = dir.filePath(written);
            QCOMPARE(form->document()->source().path, QFileInfo(path).absoluteFilePath());
            const tabulor::TableReadResult back = tabulor::readTableFile(path);
            QCOMPARE(back.error, QString());
            QCOMPARE(form->document()->source().format, tabulor::formatForFile(written));
            if (back.content.drawing)
                QCOMPARE(*back.content.drawing, form->document()->drawing());
            else
                QCOMPARE(back.content.table, form->document()->table());
            // Looks for names that contain the expected one followed by a further dot, such as
            // copy.inc.h, which would mean that a second extension had been added.
            QCOMPARE(QDir(dir.path())
                         .entryList(QDir::Files)
                         .filter(QFileInfo(written).fileName() + u'.'),
                     QStringList());
        }
    }

    // The dialogs start in the file's folder; with no file in the user's documents folder (the
    // home folder on Linux), and once a file was opened or saved in the folder last used, in
    // the next run too.
    void dialogFolders() {
        // The three calls show the order of choice: the folder of the document's file, then the
        // folder last used, then the default folder. Each one counts only when those before it are
        // empty.
        QCOMPARE(tabulor::dialogFolder(QStringLiteral("/a/b/wave.h"), QStringLiteral("/c"),
                                       QStringLiteral("/d")),
                 QStringLiteral("/a/b"));
        QCOMPARE(tabulor::dialogFolder(QString(), QStringLiteral("/c"), QStringLiteral("/d")),
                 QStringLiteral("/c"));
        QCOMPARE(tabulor::dialogFolder(QString(), QString(), QStringLiteral("/d")),
                 QStringLiteral("/d"));
#ifdef Q_OS_LINUX
        QCOMPARE(tabulor::documentsFolder(), QDir::homePath());
#else
        QCOMPARE(tabulor::documentsFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#endif
        // The attribute holds for the whole application and is not reset, so it also applies to
        // tests that run later. The checks read the folder from Qt's own dialog.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Settings kept as the program keeps them, in a folder of the test's own.
        QTemporaryDir config;
        // A null value means that the variable was not set. The clean-up tells this apart from an
        // empty one, to unset it or to put the old value back.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // A QSettings made without arguments takes its location from these two names, so they must
        // be set before a window reads or stores a folder.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane Electronics"));
        QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
        // Runs on every way out of the test, including a failed check, so later tests do not get
        // these names or the temporary settings folder.
        const auto cleanUp = qScopeGuard([oldConfig] {
            QCoreApplication::setOrganizationName(QString());
            QCoreApplication::setApplicationName(QString());
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tables")));
        // The temporary folder may be reached through a symbolic link, so this path and the one
        // read from the dialog are both made canonical before they are compared.
        const QString folder =
            QFileInfo(dir.filePath(QStringLiteral("tables"))).canonicalFilePath();
        // Presses the keys, notes the folder the dialog shows and returns it. With an empty
        // `chosen` the dialog is cancelled, otherwise that file is accepted. `shown` is filled
        // before the key press returns, since the dialog runs within it.
        const auto startsIn = [](TForm1& form, Qt::KeyboardModifiers keys, Qt::Key key,
                                 const QString& chosen) {
            QString shown;
            ModalAnswer answer([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                QVERIFY(dialog);
                shown = dialog->directory().canonicalPath();
                if (chosen.isEmpty()) {
                    static_cast<QDialog*>(dialog)->reject();
                    return;
                }
                dialog->selectFile(chosen);
                static_cast<QDialog*>(dialog)->accept();
            });
            press(&form, key, keys);
            return shown;
        };
        const QString home = QFileInfo(tabulor::documentsFolder()).canonicalFilePath();
        {
            auto form = shownForm();
            QCOMPARE(startsIn(*form, Qt::ControlModifier, Qt::Key_O, QString()), home);
            // The open dialog before was cancelled, so no folder has been remembered and this one
            // must still start in the default folder. Accepting it makes "tables" the folder last
            // used.
            QCOMPARE(startsIn(*form, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S,
                              folder + QStringLiteral("/saw.txt")),
                     home);
            QCOMPARE(startsIn(*form, Qt::ControlModifier, Qt::Key_O, QString()), folder);
        }
        // The next run, nothing open: the folder last used, for either dialog.
        for (const auto& [keys, key] :
             {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), Qt::Key_O},
              std::pair{Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
                        Qt::Key_S}}) {
            // A new window has no file, so the folder can only come from the stored settings. The
            // dialogs are cancelled, so one pass does not change what the next one finds.
            auto form = shownForm();
            QCOMPARE(startsIn(*form, keys, key, QString()), folder);
        }
    }

    void closeAsksOnlyAboutAFile_data() {
        QTest::addColumn<bool>("openFile");
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        // An answer of 0 means that no box is expected. This row does change the drawing, which
        // shows that a change without a file raises no question.
        QTest::newRow("no file ever: closes as always") << false << true << 0 << true << false;
        QTest::newRow("file unchanged: closes") << true << false << 0 << true << false;
        QTest::newRow("changed, Cancel: stays open")
            << true << true << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("changed, Discard: closes unsaved")
            << true << true << int(QMessageBox::Discard) << true << false;
        QTest::newRow("changed, Save: saves and closes")
            << true << true << int(QMessageBox::Save) << true << true;
    }
    void closeAsksOnlyAboutAFile() {
        QFETCH(bool, openFile);
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wave.txt"));
        const QByteArray sin =
            tablecases::joined(tabulor::tableLines(tablecases::presetValues("SIN")));
        QVERIFY(tablecases::writeAll(path, sin));
        auto form = shownForm();
        if (openFile)
            QVERIFY(form->fileCommands()->open(path));
        if (change)
            stroke(raster(*form), Qt::LeftButton, {{0, 5}, {255, 5}});
        QString asked;
        // Made before close(), which returns only after the question is answered. The count then
        // shows whether there was a question at all.
        ModalAnswer box(answerBox(QMessageBox::StandardButton(answer), &asked));
        QCOMPARE(form->close(), closes);
        QCOMPARE(box.seen, answer != 0 ? 1 : 0);
        if (answer != 0)
            QCOMPARE(asked,
                     QStringLiteral("The drawing has changed since wave.txt was saved. Save it?"));
        QCOMPARE(form->isVisible(), !closes);
        // The file may differ from its first content in the Save row only; after Discard and
        // Cancel the stroke must not have reached it.
        QCOMPARE(tablecases::readAll(path) != sin, saved);
    }

    // The memo's right-click menu: the two file entries, then its own standard ones.
    void memoMenuHasTheFileEntries() {
        auto form = shownForm();
        QTest::mouseClick(button(*form, QStringLiteral("SIN")), Qt::LeftButton);
        // A second menu made by the memo itself serves as the reference for the standard entries.
        // The caller owns it, hence the unique_ptr.
        std::unique_ptr<QMenu> standard(memo(*form)->createStandardContextMenu());
        const QPoint at(40, 40);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                memo(*form)->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo(*form)->viewport(), &event);
        QMenu* menu = nullptr;
        // The menu is waited for, as it may open after the event has been handled. The assignment
        // inside the condition is intended: each try stores the popup it finds.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        const QList<QAction*> actions = menu->actions();
        // Then the tool window's entries (tst_toolwindow).
        QCOMPARE(actions.size(), standard->actions().size() + 3 + 6);
        QCOMPARE(actions[0]->text(), QStringLiteral("Open table…"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Save table as…"));
        QVERIFY(actions[2]->isSeparator());
        for (int i = 0; i < standard->actions().size(); ++i)
            QCOMPARE(actions[i + 3]->text(), standard->actions()[i]->text());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sin.inc"));
        ModalAnswer answer(chooseFile(path));
        // The trigger returns only after the file dialog has closed, so the ModalAnswer has to
        // exist before it.
        actions[1]->trigger();
        QCOMPARE(answer.seen, 1);
        menu->close();
        // The text saved from the menu has a label and the first values of the SIN preset, so the
        // entry saved the current table in the format that the .inc name asks for.
        QVERIFY(QString::fromUtf8(tablecases::readAll(path))
                    .contains(QStringLiteral("sin:\n    .db 127,124,121,118,")));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class is declared in a
// .cpp file, so the moc output is included below it.
QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
