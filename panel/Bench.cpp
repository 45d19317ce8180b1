// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Bench.h"

#include "knob/uZelkKnob.h"
#include "panel/SweepPage.h"
#include "panel/uMain.h"
#include "platform/ErrorBox.h"
#include "platform/Text.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// The knob's range for a frequency: the narrowest that reaches it, so the knob shows it as
// closely as its steps allow.
int rangeFor(quint32 freq) {
    // The first match wins, so the result is the narrowest range only while kRanges is ordered by
    // ascending reach (knobMax * scale). With reaches of, say, 100 and 1000, a frequency of 100
    // takes the first and 101 the second. Both sides are widened to 64 bits, so a large quint32
    // frequency compares by its real value.
    for (int r = 0; r < kRangeCount; ++r)
        if (qint64(kRanges[r].knobMax) * kRanges[r].scale >= qint64(freq))
            return r;
    // A frequency beyond every range gets the last one. Only the range is picked here; the caller
    // stores the frequency itself unchanged.
    return kRangeCount - 1;
}

QPushButton* button(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// The window keeps using panel and bookmarks after construction, so both must outlive it. It edits
// the bookmarks and shows the panel's log, but never sends one itself: a double-click only emits
// bookmarkChosen.
BenchWindow::BenchWindow(TForm1& panel, BookmarkModel& bookmarks, QWidget* parent)
    : QWidget(parent, Qt::Window), m_panel(panel), m_bookmarks(bookmarks) {
    setWindowTitle(QStringLiteral("Bench"));
    setObjectName(QStringLiteral("BenchWindow"));
    // Must exist before the pages are made, since each page takes it as its parent.
    pages = new QTabWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages);
    pages->addTab(makeBookmarkPage(), QStringLiteral("Bookmarks"));
    sweepPage = new SweepPage(m_panel, pages);
    sweepPage->setObjectName(QStringLiteral("sweepPage"));
    pages->addTab(sweepPage, QStringLiteral("Sweep"));
    pages->addTab(makeLogPage(), QStringLiteral("Log"));
    resize(520, 320);
}

QWidget* BenchWindow::makeBookmarkPage() {
    auto* bookmarkPage = new QWidget(pages);
    bookmarkList = new QListView(bookmarkPage);
    bookmarkList->setObjectName(QStringLiteral("bookmarkList"));
    // The view does not own the model. Bench reads the same one for Ctrl+1 to Ctrl+9, so
    // reordering rows here also changes which key sends which bookmark.
    bookmarkList->setModel(&m_bookmarks);
    // A double-click sends; renaming is F2 or the button.
    bookmarkList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    bookmarkList->setSelectionMode(QAbstractItemView::SingleSelection);
    btnAddBookmark = button(QStringLiteral("Add current"), bookmarkPage, "btnAddBookmark");
    btnRenameBookmark = button(QStringLiteral("Rename"), bookmarkPage, "btnRenameBookmark");
    btnDeleteBookmark = button(QStringLiteral("Delete"), bookmarkPage, "btnDeleteBookmark");
    btnBookmarkUp = button(QStringLiteral("Up"), bookmarkPage, "btnBookmarkUp");
    btnBookmarkDown = button(QStringLiteral("Down"), bookmarkPage, "btnBookmarkDown");
    btnExportBookmarks = button(QStringLiteral("Export…"), bookmarkPage, "btnExportBookmarks");
    btnImportBookmarks = button(QStringLiteral("Import…"), bookmarkPage, "btnImportBookmarks");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAddBookmark, btnRenameBookmark, btnDeleteBookmark, btnBookmarkUp,
                           btnBookmarkDown, btnExportBookmarks, btnImportBookmarks})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* row = new QHBoxLayout(bookmarkPage);
    row->addWidget(bookmarkList, 1);
    row->addLayout(buttons);

    connect(bookmarkList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit bookmarkChosen(i.row()); });
    connect(btnAddBookmark, &QPushButton::clicked, this, [this] { addCurrent(); });
    connect(btnRenameBookmark, &QPushButton::clicked, this, [this] {
        // Without a current row the index would be invalid, and edit() would only log a warning.
        if (currentRow() >= 0)
            bookmarkList->edit(m_bookmarks.index(currentRow()));
    });
    connect(btnDeleteBookmark, &QPushButton::clicked, this,
            [this] { m_bookmarks.remove(currentRow()); });
    connect(btnBookmarkUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(btnBookmarkDown, &QPushButton::clicked, this, [this] { moveCurrent(+1); });
    connect(btnExportBookmarks, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Export bookmarks"), QString(),
                                         QStringLiteral("Bookmarks (*.txt);;All files (*)"));
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty())
            exportBookmarks(path);
    });
    connect(btnImportBookmarks, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Import bookmarks"), QString(),
                                         QStringLiteral("Bookmarks (*.txt);;All files (*)"));
        if (!path.isEmpty())
            importBookmarks(path);
    });
    return bookmarkPage;
}

QWidget* BenchWindow::makeLogPage() {
    // The log belongs to the panel and this page is only a view of it, so it may already hold
    // frames when the page is built.
    FrameLog* log = m_panel.frameLog();
    auto* page = new QWidget(pages);
    logView = new QTableView(page);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setModel(log);
    logView->setSelectionBehavior(QAbstractItemView::SelectRows);
    logView->verticalHeader()->hide();
    // Fixed widths: fitting the columns to their contents would read every row at each frame.
    logView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    logView->horizontalHeader()->setStretchLastSection(true);
    lbLogCount = new QLabel(page);
    lbLogCount->setObjectName(QStringLiteral("lbLogCount"));
    btnSaveLog = button(QStringLiteral("Save CSV…"), page, "btnSaveLog");
    btnClearLog = button(QStringLiteral("Clear"), page, "btnClearLog");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbLogCount, 1);
    buttons->addWidget(btnClearLog);
    buttons->addWidget(btnSaveLog);
    auto* column = new QVBoxLayout(page);
    column->addWidget(logView, 1);
    column->addLayout(buttons);

    // The newest frame is at the bottom; the view follows it unless the user scrolled away.
    connect(log, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // This has to be sampled before the rows go in. A bar at 40 of 40 is at the bottom, but
        // once the maximum grows to 41 the same value would look like a user who scrolled away. A
        // list too short to scroll has value and maximum equal, so following starts by itself.
        QScrollBar* bar = logView->verticalScrollBar();
        m_followLog = bar->value() == bar->maximum();
    });
    // Slots run in the order they were connected. The view connected its own in setModel() above,
    // so it already knows the new rows when this one scrolls.
    connect(log, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_followLog)
            logView->scrollToBottom();
        showLogCount();
    });
    // Removals and resets change the count too; without these two connections the label would show
    // an old figure until the next insertion.
    connect(log, &QAbstractItemModel::rowsRemoved, this, [this] { showLogCount(); });
    connect(log, &QAbstractItemModel::modelReset, this, [this] { showLogCount(); });
    connect(btnClearLog, &QPushButton::clicked, log, &FrameLog::clear);
    connect(btnSaveLog, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save the frame log"), QString(),
                                         QStringLiteral("CSV (*.csv);;All files (*)"));
        if (!path.isEmpty())
            saveLog(path);
    });
    // No signal comes for frames logged before this page existed, so the count and the scroll
    // position are set once by hand.
    showLogCount();
    logView->scrollToBottom();
    return page;
}

void BenchWindow::showLogCount() {
    const FrameLog* log = m_panel.frameLog();
    lbLogCount->setText(QStringLiteral("%1 frames (the last %2 are kept)")
                            .arg(log->rowCount())
                            .arg(log->capacity()));
}

void BenchWindow::saveLog(const QString& path) {
    // The result is an error text, and an empty one means success. Export and import below follow
    // the same convention.
    const QString error = saveFrameCsv(path, *m_panel.frameLog());
    if (!error.isEmpty())
        platform::showError(this,
                            QStringLiteral("%1: %2").arg(platform::escaped(path, 200), error));
}

// Gives -1 when nothing is current. Rename tests for that, while delete and move pass it on to the
// model.
int BenchWindow::currentRow() const {
    const QModelIndex i = bookmarkList->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void BenchWindow::addCurrent() {
    const GeneratorSetting& s = m_panel.state()->value();
    // describe() takes a whole bookmark, so a temporary with an empty first field carries the
    // setting to it, and the text it returns fills that field in the real one.
    const Bookmark b{describe(Bookmark{{}, s.running(), s.wave, s.Freq}), s.running(), s.wave,
                     s.Freq};
    m_bookmarks.add(b);
    // Takes the last row to be the new one, so it relies on add() appending.
    const QModelIndex added = m_bookmarks.index(m_bookmarks.rowCount() - 1);
    bookmarkList->setCurrentIndex(added);
}

void BenchWindow::moveCurrent(int by) {
    const int row = currentRow();
    // The selection follows the moved bookmark, so pressing Up repeatedly carries the same one on:
    // from row 3 it goes to 2, then 1. When move() reports false the selection stays put.
    if (m_bookmarks.move(row, by))
        bookmarkList->setCurrentIndex(m_bookmarks.index(row + by));
}

void BenchWindow::exportBookmarks(const QString& path) {
    const QString error = m_bookmarks.exportTo(path);
    if (!error.isEmpty())
        platform::showError(this, error);
}

void BenchWindow::importBookmarks(const QString& path) {
    const QString error = m_bookmarks.importFrom(path);
    if (!error.isEmpty())
        platform::showError(this, error);
}

// As a child of the panel, this object is deleted with it. Construct it after the panel's buttons,
// because the event filter goes only onto those that exist at this moment.
Bench::Bench(TForm1& panel) : QObject(&panel), m_panel(panel) {
    auto* bench = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), &panel);
    connect(bench, &QShortcut::activated, this, &Bench::open);
    addKeys(&panel);
    // Only right-clicks that no control takes for itself reach the panel's menu.
    panel.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&panel, &QWidget::customContextMenuRequested, this, &Bench::showMenu);
    // A disabled button keeps a right-click from whatever lies behind it; see eventFilter().
    for (QAbstractButton* button : panel.findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

// Defined here, where BenchWindow and BookmarkModel are complete types, as deleting them through
// unique_ptr requires.
Bench::~Bench() = default;

// A QShortcut by default works only while its own window is active, so this is called once for the
// panel and again for the bench window. Each shortcut belongs to w and goes with it.
void Bench::addKeys(QWidget* w) {
    for (int i = 0; i < 9; ++i) {
        // Qt's digit key codes are consecutive: i = 4 gives Ctrl+5, which sends row 4, the fifth
        // bookmark.
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), w);
        connect(key, &QShortcut::activated, this, [this, i] { sendBookmark(i); });
    }
}

// Qt lets a disabled button swallow mouse and context-menu events so that nothing clicks
// through it, which leaves the waveform and range items, disabled while disconnected, without
// the panel's menu. Such a right-click goes on to the button's parent as an enabled button that
// has no menu of its own would let it, and so on up to the panel.
bool Bench::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu)
        return false;
    auto* button = static_cast<QWidget*>(watched);
    QWidget* parent = button->parentWidget();
    if (button->isEnabled() || !parent)
        return false;
    const auto* e = static_cast<QContextMenuEvent*>(event);
    // The position must be relative to the receiver. A click at (5, 6) in a button placed at (30,
    // 40) becomes (35, 46) in the parent, while the global position stays the same.
    QContextMenuEvent up(e->reason(), button->mapToParent(e->pos()), e->globalPos(),
                         e->modifiers());
    // sendEvent() delivers before it returns, so an event on the stack is enough. Qt itself passes
    // an unaccepted context-menu event on to further parents.
    QCoreApplication::sendEvent(parent, &up);
    return true;
}

// childAt() returns the deepest widget under the point, so the walk up through the parents also
// catches a child inside the knob. On the bare panel it returns null and the menu opens at once.
void Bench::showMenu(const QPoint& at) {
    // The knob's right button turns it and sends on release, as it always has.
    for (QWidget* w = m_panel.childAt(at); w; w = w->parentWidget())
        if (w == m_panel.ZelkKnob1)
            return;
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing.
    auto* menu = new QMenu(&m_panel);
    menu->setObjectName(QStringLiteral("panelMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QString::fromUtf8(kMenuText), QKeySequence(Qt::CTRL | Qt::Key_B), this,
                    &Bench::open);
    menu->popup(m_panel.mapToGlobal(at));
}

// The model is created on first use and then kept, so the reference held by the window stays
// valid. load() runs on every call, hence before each send and not just at creation.
BookmarkModel& Bench::bookmarks() {
    if (!m_bookmarks)
        m_bookmarks = std::make_unique<BookmarkModel>();
    m_bookmarks->load();
    return *m_bookmarks;
}

void Bench::open() {
    // Built once and reused: closing merely hides the window, so later calls skip the setup and
    // leave its position alone.
    if (!m_window) {
        m_window = std::make_unique<BenchWindow>(m_panel, bookmarks());
        // Otherwise a bench left open would keep the application running after the panel is
        // closed.
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        connect(m_window.get(), &BenchWindow::bookmarkChosen, this, &Bench::sendBookmark);
        addKeys(m_window.get());
        // Beside the panel, where the screen has room for it.
        const QRect panel = m_panel.frameGeometry();
        if (const QScreen* screen = m_panel.screen()) {
            const QRect room = screen->availableGeometry();
            // With the panel's right edge at 799 the window would start at 807 and, 520 wide,
            // reach 1327. That fits a screen whose last column is 1365 but not one ending at 1279,
            // where the placement is left to the window system.
            const QPoint right = panel.topRight() + QPoint(8, 0);
            if (right.x() + m_window->width() <= room.right())
                m_window->move(right);
        }
    }
    m_window->show();
    // show() does nothing for a window already visible, so these two calls bring it forward from
    // behind others.
    m_window->raise();
    m_window->activateWindow();
}

// Returns true once the bookmark has been put into the panel's state, whether or not a frame went
// out, and false when the row holds none.
bool Bench::sendBookmark(int row) {
    const std::optional<Bookmark> b = bookmarks().at(row);
    if (!b)
        return false;
    // Works on a copy, so fields a bookmark does not carry keep their values and set() publishes
    // the whole change in one go.
    GeneratorSetting s = m_panel.state()->value();
    s.FStart = b->run ? kRunning : kStopped;
    s.wave = b->wave;
    s.Freq = b->freq;
    s.range = rangeFor(b->freq);
    // Must come before SendData(), which is given no setting of its own.
    m_panel.state()->set(s);
    // Disconnected, the panel shows the setting and sends it with its next frame.
    if (m_panel.link() == TForm1::Link::Connected)
        platform::guarded(&m_panel, [this] { m_panel.SendData(); });
    return true;
}

} // namespace kestrune
