// SPDX-License-Identifier: GPL-3.0-or-later
// The Bench window beside the panel: how it is opened, what a plain start does without it, and
// its bookmarks sent over a real pseudo-terminal.
#include "panel/Bench.h"
#include "tests/panel/PanelFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using kestrune::Bench;
using kestrune::BenchWindow;
using kestrune::Bookmark;
using kestrune::TForm1;

namespace {

QList<BenchWindow*> benchWindows() {
    QList<BenchWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<BenchWindow*>(w))
            found << b;
    return found;
}

void storeBookmarks(const QList<Bookmark>& list) {
    QSettings().clear();
    kestrune::BookmarkModel m;
    for (const Bookmark& b : list)
        m.add(b);
}

// The panel as main() makes it: the window and its Bench.
struct BenchFixture : PanelFixture {
    Bench* bench = new Bench(*form);
    // Without a window manager (Xvfb) nothing activates a window but the program.
    bool active() {
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }
};

QMenu* openMenu() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

} // namespace

class TestBench : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void plainStartMakesAndReadsNothing();
    void openedByKeyAndMenu_data();
    void openedByKeyAndMenu();
    void menuOverDisabledControls_data();
    void menuOverDisabledControls();
    void bookmarkSentAsOneFrame_data();
    void bookmarkSentAsOneFrame();
    void bookmarkWhileDisconnectedSendsNothing();
    void bookmarksEditedInTheWindowSurviveARestart();
    void importAndExportFromTheWindow();
    void logPageListsEveryFrameSent();

private:
    QTemporaryDir m_dir;
};

void TestBench::initTestCase() {
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             m_dir.filePath("config"));
    QCoreApplication::setOrganizationName("Orvane Electronics");
    QCoreApplication::setApplicationName("Kestrune");
}

void TestBench::init() {
    QSettings().clear();
}

void TestBench::cleanup() {
    if (QMenu* m = openMenu())
        m->close();
}

// A start and the panel's own work, with bookmarks in the store: no Bench window, the bookmarks
// unread (the window, opened later, shows what the store holds then), and no new key written.
void TestBench::plainStartMakesAndReadsNothing() {
    storeBookmarks({{"at start", true, 0, 100}});
    BenchFixture b;
    QVERIFY(benchWindows().isEmpty());
    b.connect();
    b.click(b.form->btnStart);
    QCOMPARE(b.frames().size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 0, 1000));
    QVERIFY(benchWindows().isEmpty());
    QVERIFY(b.bench->window() == nullptr);
    storeBookmarks({{"later", false, 4, 2000}});
    QSettings().setValue("lastPort", QString::fromStdString(b.line.path()));
    QSettings().sync();
    const QStringList keys = QSettings().allKeys();

    QVERIFY(b.active());
    QTest::keyClick(b.form.get(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(benchWindows().size(), 1);
    BenchWindow* w = b.bench->window();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->bookmarkList->model()->rowCount(), 1);
    QCOMPARE(w->bookmarkList->model()->data(w->bookmarkList->model()->index(0, 0), Qt::EditRole),
             QVariant("later"));
    QCOMPARE(QSettings().allKeys(), keys); // opening reads, it writes nothing
    // Twice: the same window, not a second one.
    QTest::keyClick(b.form.get(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(benchWindows().size(), 1);
}

void TestBench::openedByKeyAndMenu_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+B on the panel") << "key";
    QTest::newRow("right-click on the panel's background, Bench…") << "background";
    QTest::newRow("right-click on the waveform box, Bench…") << "waves";
    QTest::newRow("right-click on the knob: no menu, the knob's own") << "knob";
}

void TestBench::openedByKeyAndMenu() {
    QFETCH(QString, how);
    BenchFixture b;
    QVERIFY(b.active());
    if (how == "key") {
        QTest::keyClick(b.form.get(), Qt::Key_B, Qt::ControlModifier);
    } else {
        QWidget* target = how == "waves"  ? static_cast<QWidget*>(b.form->rgWave)
                          : how == "knob" ? static_cast<QWidget*>(b.form->ZelkKnob1)
                                          : b.form.get();
        // A spot on the panel that no control covers, else the middle of the control.
        const QPoint at = how == "background" ? QPoint(352, 340) : target->rect().center();
        QVERIFY(how != "background" || b.form->childAt(at) == nullptr);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
        QMenu* menu = openMenu();
        if (how == "knob") {
            QVERIFY(menu == nullptr);
            QVERIFY(benchWindows().isEmpty());
            return;
        }
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QString("Bench…"));
        QVERIFY(benchWindows().isEmpty()); // not before the item is chosen
        menu->actions()[0]->trigger();
    }
    QCOMPARE(benchWindows().size(), 1);
    QVERIFY(b.bench->window()->isVisible());
    QVERIFY(!b.bench->window()->isModal());
    QCOMPARE(b.bench->window()->windowTitle(), QString("Bench"));
    QCOMPARE(b.bench->window()->pages->tabText(0), QString("Bookmarks"));
    // The panel is as it was: still usable and in its own state.
    QCOMPARE(enabledMask(*b.form), QString("110000000"));
}

void TestBench::menuOverDisabledControls_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("reconnected");
    QTest::newRow("a waveform's item, at start") << "wave item" << false;
    QTest::newRow("the waveform group's frame, at start") << "wave frame" << false;
    QTest::newRow("a range's item, at start") << "range item" << false;
    QTest::newRow("a range's item, after Connect and Disconnect") << "range item" << true;
    QTest::newRow("the START button, at start") << "start" << false;
    QTest::newRow("the disabled knob: no menu, the knob's own") << "knob" << false;
}

// While disconnected the waveform and range items and the buttons are disabled, and a disabled
// button keeps a right-click to itself. A right-click on them, as the window system delivers it,
// opens the panel's menu all the same, where the pointer is, twice in a row; its item opens the
// Bench window and the panel stays as it was.
void TestBench::menuOverDisabledControls() {
    QFETCH(QString, where);
    QFETCH(bool, reconnected);
    BenchFixture b;
    TForm1& f = *b.form;
    QVERIFY(b.active());
    if (reconnected) {
        b.connect();
        b.click(f.btnDisconnect);
    }
    QCOMPARE(enabledMask(f), QString("110000000"));
    QWidget* target = where == "knob"         ? static_cast<QWidget*>(f.ZelkKnob1)
                      : where == "wave item"  ? static_cast<QWidget*>(f.rgWave->button(4))
                      : where == "range item" ? static_cast<QWidget*>(f.rgRange->button(0))
                      : where == "start"      ? static_cast<QWidget*>(f.btnStart)
                                              : f.rgWave;
    // A frame's spot: inside the group's border, below its last row of items.
    const QPoint at = where == "wave frame" ? QPoint(f.rgWave->width() / 2, f.rgWave->height() - 4)
                                            : target->rect().center();
    const QPoint inPanel = target->mapTo(&f, at);
    QCOMPARE(f.childAt(inPanel), target);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(f.windowHandle(), Qt::RightButton, {}, inPanel);
        QMenu* menu = openMenu();
        if (where == "knob") {
            QVERIFY(menu == nullptr);
            continue;
        }
        QVERIFY2(menu, qPrintable(QStringLiteral("no menu at right-click %1").arg(i + 1)));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QString("Bench…"));
        QCOMPARE(menu->pos(), f.mapToGlobal(inPanel)); // where the pointer is
        if (i == 0)
            menu->close();
        else
            menu->actions()[0]->trigger();
    }
    QCOMPARE(benchWindows().size(), where == "knob" ? 0 : 1);
    QCOMPARE(enabledMask(f), QString("110000000"));
}

void TestBench::bookmarkSentAsOneFrame_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+2 on the panel, the Bench window never opened") << "panel key";
    QTest::newRow("Ctrl+2 on the Bench window") << "bench key";
    QTest::newRow("double-click on the second bookmark") << "double-click";
}

// The second bookmark, then the first: each is one whole frame with its setting, and the panel's
// field, knob, range, waveform and START/STOP follow it.
void TestBench::bookmarkSentAsOneFrame() {
    QFETCH(QString, how);
    storeBookmarks({{"low", false, 1, 440}, {"high", true, 4, 25000}});
    BenchFixture b;
    TForm1& f = *b.form;
    b.connect();
    QVERIFY(b.active());
    const auto send = [&](int row) {
        if (how == "panel key") {
            QTest::keyClick(&f, Qt::Key(Qt::Key_1 + row), Qt::ControlModifier);
            return;
        }
        b.bench->open();
        BenchWindow* w = b.bench->window();
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (how == "bench key") {
            QTest::keyClick(w, Qt::Key(Qt::Key_1 + row), Qt::ControlModifier);
        } else {
            const QRect r = w->bookmarkList->visualRect(w->bookmarkList->model()->index(row, 0));
            // A double-click begins with a press, as the window system delivers it.
            QTest::mousePress(w->bookmarkList->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseRelease(w->bookmarkList->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(w->bookmarkList->viewport(), Qt::LeftButton, {}, r.center());
        }
    };
    send(1);
    auto got = b.frames(1);
    QCOMPARE(got.size(), std::size_t(1));
    QVERIFY2(got[0].intact(), generator::describe(got[0]).c_str());
    QCOMPARE(asBytes(b.values()), frameBytes(1, 4, 25000));
    QCOMPARE(f.seFreq->Value(), 25000);
    QCOMPARE(f.rgWave->ItemIndex(), 4);
    QCOMPARE(f.rgRange->ItemIndex(), 3); // 10kHz reaches no further than 10000 Hz
    QCOMPARE(f.ZelkKnob1->Position() * f.Scale, 25000);
    QVERIFY(!f.btnStart->isEnabled());
    QVERIFY(f.btnStop->isEnabled());
    QCOMPARE(benchWindows().size(), how == "panel key" ? 0 : 1);

    send(0);
    got = b.frames(2);
    QCOMPARE(got.size(), std::size_t(2));
    QVERIFY(pausedAtWrites(b.writes, 2));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 4, 25000) + frameBytes(0, 1, 440));
    QCOMPARE(f.seFreq->Value(), 440);
    QCOMPARE(f.rgWave->ItemIndex(), 1);
    // The narrowest range that reaches it: the knob shows it exactly.
    QCOMPARE(f.rgRange->ItemIndex(), 1);
    QCOMPARE(f.ZelkKnob1->Position(), 44);
    QVERIFY(f.btnStart->isEnabled());
    QVERIFY(!f.btnStop->isEnabled());
    // A key with no bookmark sends nothing; the panel's own SET sends the bookmark's setting.
    QTest::keyClick(how == "panel key" ? static_cast<QWidget*>(&f) : b.bench->window(), Qt::Key_9,
                    Qt::ControlModifier);
    b.click(f.btnSend);
    got = b.frames(3);
    QCOMPARE(got.size(), std::size_t(3));
    QCOMPARE(asBytes(b.values()).right(7), frameBytes(0, 1, 440));
    QVERIFY(b.errors.isEmpty());
}

void TestBench::bookmarkWhileDisconnectedSendsNothing() {
    storeBookmarks({{"sqr", true, 4, 1000}});
    BenchFixture b;
    QVERIFY(b.active());
    QTest::keyClick(b.form.get(), Qt::Key_1, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(b.writes.empty());
    QVERIFY(b.errors.isEmpty());
    QCOMPARE(b.form->rgWave->ItemIndex(), 4);
    // Connected, START sends the bookmark's setting.
    b.connect();
    b.click(b.form->btnStart);
    QCOMPARE(b.frames().size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 4, 1000));
}

// Added from the panel's state, renamed, reordered and deleted in the window; after a restart
// (a new panel and Bench over the same store) the list is the same and Ctrl+1 sends its first.
void TestBench::bookmarksEditedInTheWindowSurviveARestart() {
    {
        BenchFixture b;
        TForm1& f = *b.form;
        b.connect();
        b.choose(f.rgWave, 2);
        QCOMPARE(b.frames(1).size(), std::size_t(1));
        b.bench->open();
        BenchWindow* w = b.bench->window();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->btnAddBookmark->click(); // SAW 1000 Hz stopped
        b.click(f.btnStart);
        QCOMPARE(b.frames(2).size(), std::size_t(2));
        w->btnAddBookmark->click(); // SAW 1000 Hz running
        w->btnAddBookmark->click();
        QCOMPARE(w->bookmarkList->currentIndex().row(), 2);
        w->btnDeleteBookmark->click();
        QCOMPARE(w->bookmarkList->model()->rowCount(), 2);
        w->bookmarkList->setCurrentIndex(w->bookmarkList->model()->index(1, 0));
        w->btnBookmarkUp->click();
        QCOMPARE(w->bookmarkList->currentIndex().row(), 0);
        w->btnRenameBookmark->click();
        auto* editor = w->bookmarkList->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->text(), QString("SAW, 1000 Hz, running"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "Saw, running");
        QCOMPARE(editor->text(), QString("Saw, running"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The item view takes the edit from a queued call.
        QTRY_COMPARE(
            w->bookmarkList->model()->data(w->bookmarkList->model()->index(0, 0), Qt::EditRole),
            QVariant("Saw, running"));
    }
    BenchFixture b;
    QVERIFY(benchWindows().isEmpty());
    b.connect();
    QVERIFY(b.active());
    QTest::keyClick(b.form.get(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(b.frames(1).size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(1, 2, 1000));
    b.bench->open();
    const auto* model = b.bench->window()->bookmarkList->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->data(model->index(0, 0), Qt::EditRole), QVariant("Saw, running"));
    QCOMPARE(model->data(model->index(1, 0), Qt::EditRole), QVariant("SAW, 1000 Hz, stopped"));
    QCOMPARE(model->data(model->index(0, 0), Qt::DisplayRole),
             QVariant("Ctrl+1   Saw, running   (SAW, 1000 Hz, running)"));
}

void TestBench::importAndExportFromTheWindow() {
    storeBookmarks({{"mine", false, 0, 100}});
    BenchFixture b;
    b.bench->open();
    BenchWindow* w = b.bench->window();
    const QString damaged = m_dir.filePath("damaged.txt");
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kestrune-bookmarks 1\nok\tSIN\t100\t1\nbad\tSIN\t100\t7\n");
    }
    w->importBookmarks(damaged);
    QCOMPARE(b.errors, QStringList{damaged + ": line 3: run flag \"7\" is not 0 or 1"});
    QCOMPARE(w->bookmarkList->model()->rowCount(), 1);
    const QString out = m_dir.filePath("out.txt");
    w->exportBookmarks(out);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("kestrune-bookmarks 1\nmine\tSIN\t100\t0\n"));
    w->importBookmarks(out);
    QCOMPARE(w->bookmarkList->model()->rowCount(), 2);
    w->exportBookmarks(m_dir.path());
    QCOMPARE(b.errors.size(), 2);
    QCOMPARE(b.errors[1], m_dir.path() + ": a folder, not a regular file");
}

// Frames from the panel and from a bookmark, before and after the window opens, newest at the
// bottom; the oldest dropped beyond the cap; saved as CSV with what the line carried.
void TestBench::logPageListsEveryFrameSent() {
    storeBookmarks({{"tri", true, 1, 440}});
    BenchFixture b;
    TForm1& f = *b.form;
    b.connect();
    QVERIFY(b.active());
    b.click(f.btnStart); // before the window is open
    QCOMPARE(b.frames(1).size(), std::size_t(1));
    b.bench->open();
    BenchWindow* w = b.bench->window();
    w->pages->setCurrentIndex(2);
    QCOMPARE(w->pages->tabText(2), QString("Log"));
    QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(b.frames(2).size(), std::size_t(2));
    b.choose(f.rgWave, 4);
    QCOMPARE(b.frames(3).size(), std::size_t(3));
    QAbstractItemModel* log = w->logView->model();
    QCOMPARE(log->rowCount(), 3);
    const auto cell = [&](int row, int column) {
        return log->data(log->index(row, column)).toString();
    };
    // Run flag, waveform, frequency, bytes: what reached the line, in the order sent.
    const QStringList expected[] = {
        {"1", "SIN", "1000", "00 01 00 E8 03 00 00"},
        {"1", "TRI", "440", "00 01 01 B8 01 00 00"},
        {"1", "SQR", "440", "00 01 04 B8 01 00 00"},
    };
    for (int r = 0; r < 3; ++r)
        QCOMPARE((QStringList{cell(r, 2), cell(r, 3), cell(r, 4), cell(r, 5)}), expected[r]);
    QCOMPARE(w->lbLogCount->text(), QString("3 frames (the last 10000 are kept)"));

    const QString csv = m_dir.filePath("log.csv");
    w->saveLog(csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // header, three rows, the empty rest after the last line end
    QVERIFY(lines[3].endsWith(",1,SQR,440,00 01 04 B8 01 00 00"));
    w->saveLog(m_dir.path());
    QCOMPARE(b.errors, QStringList{m_dir.path() + ": a folder"});

    // Capped: the oldest go, the view and its count follow.
    f.frameLog()->setCapacity(2);
    QCOMPARE(log->rowCount(), 2);
    QCOMPARE(cell(0, 3), QString("TRI"));
    QCOMPARE(w->lbLogCount->text(), QString("2 frames (the last 2 are kept)"));
    b.click(f.btnStop);
    QCOMPARE(b.frames(4).size(), std::size_t(4));
    QCOMPARE(log->rowCount(), 2);
    QCOMPARE((QStringList{cell(0, 3), cell(1, 2), cell(1, 3)}), (QStringList{"SQR", "0", "SQR"}));
    w->btnClearLog->click();
    QCOMPARE(log->rowCount(), 0);
    QCOMPARE(w->lbLogCount->text(), QString("0 frames (the last 2 are kept)"));

    f.frameLog()->setCapacity(10000);
    // The newest row is in view while the view is at the bottom; scrolled up, it stays put.
    const auto newestInView = [&] {
        const QRect last = w->logView->visualRect(log->index(log->rowCount() - 1, 0));
        return w->logView->viewport()->rect().intersects(last);
    };
    kestrune::FrameRecord more;
    more.lead = kestrune::FrameRecord::Clock::now();
    more.data = kestrune::frameData(0, 0, 5);
    for (int i = 0; i < 100; ++i)
        f.frameLog()->append(more);
    QVERIFY(newestInView());
    w->logView->scrollToTop();
    f.frameLog()->append(more);
    QVERIFY(!newestInView());
    QCOMPARE(w->logView->verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestBench)
#include "tst_bench.moc"
