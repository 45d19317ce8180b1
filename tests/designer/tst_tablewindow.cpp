// SPDX-License-Identifier: GPL-3.0-or-later
// The window's file and history commands driven as a user drives them: shortcuts, dialogs, the
// memo's menu, dropped files, undo and redo, the caption and the question on closing.
#include "designer/Controls.h"
#include "designer/Maker.h"
#include "designer/RasterBits.h"
#include "designer/TableCommands.h"
#include "designer/TableDocument.h"
#include "designer/TableFiles.h"
#include "designer/uMain.h"
#include "platform/ErrorBox.h"
#include "tests/designer/TableFileCases.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using platform::clYellow;
using tabulor::RasterBits;
using tabulor::TForm1;

namespace {

const QString kBaseTitle =
    QStringLiteral("Draw Free Wave Form for Atmega8 DDS Progect | ") + tabulor::makerWebAddress();

void stroke(QWidget* w, Qt::MouseButton button, const QList<QPoint>& path) {
    QTest::mousePress(w, button, {}, path.first());
    for (const QPoint& p : path.mid(1))
        QTest::mouseMove(w, p);
    QTest::mouseRelease(w, button, {}, path.last());
}

RasterBits bitsOf(const TForm1& form) {
    return RasterBits::fromCanvas(form.Image1->canvas(), clYellow);
}

QList<QPointF> chartOf(const TForm1& form) {
    return form.Series1->points();
}

// The caption as the window system shows it, with the unsaved mark resolved.
QString shownTitle(const TForm1& form) {
    return form.windowHandle()->title();
}

// A key pressed in the window; after a dialog the offscreen platform does not hand the activation
// back by itself, as a window system would.
void press(TForm1& form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    if (QApplication::activeWindow() != &form) {
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QTest::keyClick(target, key, mods);
}

QPushButton* button(const TForm1& form, const QString& caption) {
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Answers each modal window (a file dialog, a message box) that opens while it lives, from inside
// the window's own event loop; counts them.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != m_last) {
                m_last = modal;
                ++seen;
                m_answer(modal);
            }
        });
        m_timer.start();
    }
    int seen = 0;

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    QWidget* m_last = nullptr;
};

std::function<void(QWidget*)> chooseFile(const QString& path) {
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    };
}

std::function<void(QWidget*)> answerBox(QMessageBox::StandardButton which, QString* text) {
    return [which, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        *text = box->text();
        box->button(which)->click();
    };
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

class TestTableWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> shownForm() {
        auto form = std::make_unique<TForm1>();
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window not active");
        form->btnClear->setFocus();
        return form;
    }

private slots:
    // Five steps of each kind, taken back one by one and then forward again, with the shortcuts.
    void undoRedoAcrossStrokesPresetsClearAndOpen() {
        QTemporaryDir dir;
        const QString sin = dir.filePath(QStringLiteral("sin.txt"));
        QVERIFY(tablecases::writeAll(
            sin, tablecases::joined(tabulor::tableLines(tablecases::presetValues("SIN")))));
        auto form = shownForm();
        QList<RasterBits> rasters{bitsOf(*form)};
        QStringList memos{QString()};
        const auto step = [&] {
            rasters << bitsOf(*form);
            memos << form->Memo1->toPlainText();
            QVERIFY(rasters.last() != rasters[rasters.size() - 2]);
        };
        stroke(form->Image1, Qt::LeftButton, {{10, 200}, {120, 40}, {250, 90}});
        step();
        stroke(form->Image1, Qt::RightButton, {{60, 0}, {60, 255}});
        step();
        QTest::mouseClick(button(*form, QStringLiteral("SAW")), Qt::LeftButton);
        step();
        QTest::mouseClick(form->btnClear, Qt::LeftButton);
        step();
        {
            ModalAnswer answer(chooseFile(sin));
            press(*form, Qt::Key_O);
            QCOMPARE(answer.seen, 1);
        }
        step();
        QCOMPARE(form->Document->undoStack()->index(), 5);

        for (int i = 4; i >= 0; --i) {
            press(*form, Qt::Key_Z);
            QVERIFY2(bitsOf(*form) == rasters[i], qPrintable(QString::number(i)));
            // Undo runs process, so the memo follows the raster (the start had none yet).
            if (i > 0)
                QCOMPARE(form->Memo1->toPlainText(), memos[i]);
        }
        QCOMPARE(form->Memo1->toPlainText(), memos[4].isEmpty() ? QString() : memos[4]);
        press(*form, Qt::Key_Z);
        QCOMPARE(bitsOf(*form), rasters[0]);

        press(*form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bitsOf(*form), rasters[1]);
        QCOMPARE(form->Memo1->toPlainText(), memos[1]);
        press(*form, Qt::Key_Y);
        QCOMPARE(bitsOf(*form), rasters[2]);
        for (int i = 3; i <= 5; ++i) {
            press(*form, Qt::Key_Y);
            QCOMPARE(bitsOf(*form), rasters[i]);
            QCOMPARE(form->Memo1->toPlainText(), memos[i]);
        }
        press(*form, Qt::Key_Y);
        QCOMPARE(bitsOf(*form), rasters[5]);

        // A new stroke after an undo: what was undone cannot come back.
        press(*form, Qt::Key_Z);
        stroke(form->Image1, Qt::LeftButton, {{0, 10}, {255, 10}});
        const RasterBits drawn = bitsOf(*form);
        press(*form, Qt::Key_Y);
        QCOMPARE(bitsOf(*form), drawn);
    }

    // While the memo has the focus its own undo works and the drawing's history stays put.
    void memoKeepsItsOwnUndo() {
        auto form = shownForm();
        stroke(form->Image1, Qt::LeftButton, {{10, 100}, {200, 100}});
        const RasterBits drawn = bitsOf(*form);
        const QString extracted = form->Memo1->toPlainText();
        press(*form, Qt::Key_Z);
        const RasterBits blank = bitsOf(*form);
        QVERIFY(blank != drawn);
        press(*form, Qt::Key_Y);
        QCOMPARE(bitsOf(*form), drawn);

        form->Memo1->setFocus();
        QTRY_VERIFY(form->Memo1->hasFocus());
        form->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form->Memo1, QStringLiteral("xy"));
        QCOMPARE(form->Memo1->toPlainText(), extracted + QStringLiteral("xy"));
        press(*form, Qt::Key_Z);
        QCOMPARE(form->Memo1->toPlainText(), extracted);
        QCOMPARE(bitsOf(*form), drawn);
        press(*form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bitsOf(*form), drawn);
        press(*form, Qt::Key_Y);
        QCOMPARE(bitsOf(*form), drawn);

        form->btnClear->setFocus();
        press(*form, Qt::Key_Z);
        QCOMPARE(bitsOf(*form), blank);
    }

    void failedOpenChangesNothing_data() { tablecases::addDamagedFiles(); }
    void failedOpenChangesNothing() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        if (!bytes.isNull())
            QVERIFY(tablecases::writeAll(path, bytes));
        auto form = shownForm();
        stroke(form->Image1, Qt::LeftButton, {{10, 100}, {200, 30}});
        const RasterBits raster = bitsOf(*form);
        const QString memo = form->Memo1->toPlainText();
        const QList<QPointF> chart = chartOf(*form);

        ErrorCatcher errors;
        QVERIFY(!form->Files->open(path));
        QCOMPARE(errors.messages, QStringList{message});
        QCOMPARE(bitsOf(*form), raster);
        QCOMPARE(form->Memo1->toPlainText(), memo);
        QCOMPARE(chartOf(*form), chart);
        QCOMPARE(form->Document->undoStack()->index(), 1);
        QCOMPARE(shownTitle(*form), kBaseTitle);
        // The one step is the stroke's.
        press(*form, Qt::Key_Z);
        QCOMPARE(RasterBits::fromCanvas(form->Image1->canvas(), clYellow).penCount(), 0);
    }

    // A damaged file dropped on a fresh window: one message, and nothing to undo afterwards.
    void undoAfterAFailedOpenHasNothingToUndo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.bin"));
        QVERIFY(tablecases::writeAll(path, QByteArray(10, '\x7F')));
        auto form = shownForm();
        const RasterBits blank = bitsOf(*form);
        ErrorCatcher errors;
        drop(form.get(), path);
        QCOMPARE(errors.messages, QStringList{QStringLiteral("short.bin: 10 bytes, 256 needed")});
        press(*form, Qt::Key_Z);
        QCOMPARE(bitsOf(*form), blank);
        QVERIFY(form->Memo1->toPlainText().isEmpty());
        QCOMPARE(form->Series1->count(), 0);
    }

    // An opened table is painted as a preset is: the same raster, chart and memo as the button.
    void openedTableLooksLikeItsPreset() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ecg.bin"));
        const tabulor::WaveTable ecg = tablecases::presetValues("ECG");
        QVERIFY(
            tablecases::writeAll(path, QByteArray(reinterpret_cast<const char*>(ecg.data()), 256)));
        TForm1 byButton;
        QTest::mouseClick(button(byButton, QStringLiteral("ECG")), Qt::LeftButton);
        auto form = shownForm();
        drop(form->Memo1->viewport(), path);
        QCOMPARE(form->Memo1->toPlainText(), byButton.Memo1->toPlainText());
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
        for (int x = 0; x < 256; ++x)
            for (int y = 100; y < 110; ++y)
                image.setPixel(x, y, qRgb(255, 255, 0));
        const QString png = dir.filePath(QStringLiteral("band.png"));
        QVERIFY(tablecases::writeAll(png, tablecases::png(image)));
        auto form = shownForm();
        QTest::mouseClick(form->cbAuto, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(!form->cbAuto->isChecked());
        drop(form.get(), png);
        QCOMPARE(bitsOf(*form).penCount(), 2560);
        QVERIFY(form->Memo1->toPlainText().isEmpty());

        const QString txt = dir.filePath(QStringLiteral("band.txt"));
        {
            ModalAnswer answer(chooseFile(txt));
            press(*form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.seen, 1);
        }
        const QString expected = (QStringLiteral("155,").repeated(16) + u'\n').repeated(15) +
                                 QStringLiteral("155,").repeated(15) + QStringLiteral("155");
        QCOMPARE(form->Memo1->toPlainText(), expected);
        QCOMPARE(tablecases::readAll(txt), expected.toUtf8() + '\n');
        QCOMPARE(bitsOf(*form).penCount(), 256);
    }

    void captionFollowsTheFile() {
        QTemporaryDir dir;
        QByteArray ramp;
        for (int i = 0; i < 128; ++i)
            ramp += char(2 * i);
        const QString wav = dir.filePath(QStringLiteral("ramp.wav"));
        QVERIFY(tablecases::writeAll(wav, tablecases::wav(1, 1, 8, ramp)));
        auto form = shownForm();
        QCOMPARE(shownTitle(*form), kBaseTitle);
        QVERIFY(form->Files->open(wav));
        const QString named = kBaseTitle + QStringLiteral(" — ramp.wav");
        const QString note = QStringLiteral(" (128 samples resampled to 256)");
        QCOMPARE(shownTitle(*form), named + note);
        stroke(form->Image1, Qt::LeftButton, {{0, 5}, {255, 5}});
        QCOMPARE(shownTitle(*form), named + u'*' + note);
        press(*form, Qt::Key_Z);
        QCOMPARE(shownTitle(*form), named + note);
        press(*form, Qt::Key_Y);
        QCOMPARE(shownTitle(*form), named + u'*' + note);
        // Saved under its own name: 256 samples now, and nothing left unsaved.
        ModalAnswer noDialog([](QWidget*) { QFAIL("Ctrl+S asked for a name again"); });
        press(*form, Qt::Key_S);
        QCOMPARE(noDialog.seen, 0);
        QCOMPARE(shownTitle(*form), named);
        QCOMPARE(tablecases::readAll(wav).size(), 44 + 256);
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
                dialog->selectNameFilter(QStringLiteral("Raw bytes (*.bin)"));
                dialog->selectFile(dir.filePath(QStringLiteral("saw")));
                static_cast<QDialog*>(dialog)->accept();
            });
            press(*form, Qt::Key_S);
            QCOMPARE(answer.seen, 1);
        }
        const QString bin = dir.filePath(QStringLiteral("saw.bin"));
        QCOMPARE(tablecases::readAll(bin).size(), 256);
        QCOMPARE(quint8(tablecases::readAll(bin).at(0)), quint8(255));
        QCOMPARE(shownTitle(*form), kBaseTitle + QStringLiteral(" — saw.bin"));

        QTest::mouseClick(button(*form, QStringLiteral("REV SAV")), Qt::LeftButton);
        ModalAnswer noDialog([](QWidget*) { QFAIL("Ctrl+S asked for a name again"); });
        press(*form, Qt::Key_S);
        QCOMPARE(noDialog.seen, 0);
        QCOMPARE(quint8(tablecases::readAll(bin).at(0)), quint8(0));
    }

    void closeAsksOnlyAboutAFile_data() {
        QTest::addColumn<bool>("openFile");
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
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
            QVERIFY(form->Files->open(path));
        if (change)
            stroke(form->Image1, Qt::LeftButton, {{0, 5}, {255, 5}});
        QString asked;
        ModalAnswer box(answerBox(QMessageBox::StandardButton(answer), &asked));
        QCOMPARE(form->close(), closes);
        QCOMPARE(box.seen, answer != 0 ? 1 : 0);
        if (answer != 0)
            QCOMPARE(asked,
                     QStringLiteral("The drawing has changed since wave.txt was saved. Save it?"));
        QCOMPARE(form->isVisible(), !closes);
        QCOMPARE(tablecases::readAll(path) != sin, saved);
    }

    // The memo's right-click menu: the two file entries, then its own standard ones.
    void memoMenuHasTheFileEntries() {
        auto form = shownForm();
        QTest::mouseClick(button(*form, QStringLiteral("SIN")), Qt::LeftButton);
        std::unique_ptr<QMenu> standard(form->Memo1->createStandardContextMenu());
        const QPoint at(40, 40);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                form->Memo1->viewport()->mapToGlobal(at));
        QApplication::sendEvent(form->Memo1->viewport(), &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        const QList<QAction*> actions = menu->actions();
        // Then the tool window's entries (tst_toolwindow).
        QCOMPARE(actions.size(), standard->actions().size() + 3 + 5);
        QCOMPARE(actions[0]->text(), QStringLiteral("Open table…"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Save table as…"));
        QVERIFY(actions[2]->isSeparator());
        for (int i = 0; i < standard->actions().size(); ++i)
            QCOMPARE(actions[i + 3]->text(), standard->actions()[i]->text());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sin.inc"));
        ModalAnswer answer(chooseFile(path));
        actions[1]->trigger();
        QCOMPARE(answer.seen, 1);
        menu->close();
        QVERIFY(QString::fromUtf8(tablecases::readAll(path))
                    .contains(QStringLiteral("sin:\n    .db 127,124,121,118,")));
    }
};

QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
