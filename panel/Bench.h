// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Bookmarks.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <memory>

namespace kestrune {

class TForm1;
class SweepPage;

// The Bench window beside the panel, not modal: the bookmarks, a sweep, and the log of the frames
// sent.
class BenchWindow : public QWidget {
    Q_OBJECT
public:
    BenchWindow(TForm1& panel, BookmarkModel& bookmarks, QWidget* parent = nullptr);

    QTabWidget* pages;
    QListView* bookmarkList;
    QPushButton* btnAddBookmark;
    QPushButton* btnRenameBookmark;
    QPushButton* btnDeleteBookmark;
    QPushButton* btnBookmarkUp;
    QPushButton* btnBookmarkDown;
    QPushButton* btnExportBookmarks;
    QPushButton* btnImportBookmarks;

    SweepPage* sweepPage;

    QTableView* logView;
    QLabel* lbLogCount;
    QPushButton* btnSaveLog;
    QPushButton* btnClearLog;

    // What the buttons do once their file dialog has a name; a failure is shown in the error box.
    void exportBookmarks(const QString& path);
    void importBookmarks(const QString& path);
    void saveLog(const QString& path);

signals:
    // A double-click on a bookmark.
    void bookmarkChosen(int row);

private:
    QWidget* makeBookmarkPage();
    QWidget* makeLogPage();
    void showLogCount();
    int currentRow() const;
    void addCurrent();
    void moveCurrent(int by);

    TForm1& m_panel;
    BookmarkModel& m_bookmarks;
    bool m_followLog = true;
};

// What the panel gains beside its own controls: Ctrl+B and the "Bench…" item of its right-click
// menu open the Bench window; Ctrl+1 … Ctrl+9, in either window, send a bookmark. Nothing is made
// and no setting is read until one of them is used, so a plain start stays as it was.
class Bench : public QObject {
    Q_OBJECT
public:
    explicit Bench(TForm1& panel);
    ~Bench() override;

    // Shows the window (made on first use) and brings it to the front.
    void open();
    // Null until the window was first opened.
    BenchWindow* window() const { return m_window.get(); }
    // The bookmark list, read from the settings on first use.
    BookmarkModel& bookmarks();
    // Moves the panel to the bookmark's setting and, while connected, sends it as one frame.
    // False when there is no such bookmark.
    bool sendBookmark(int row);

    static constexpr char kMenuText[] = "Bench…";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addKeys(QWidget* w);
    void showMenu(const QPoint& at);

    TForm1& m_panel;
    std::unique_ptr<BookmarkModel> m_bookmarks;
    std::unique_ptr<BenchWindow> m_window;
};

} // namespace kestrune
