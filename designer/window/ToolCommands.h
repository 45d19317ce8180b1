// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QChartView;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace tabulor {

class TableDocument;
class ToolWindow;

// The designer's way to its tool window and to typed tables: the actions with their keys, on the
// window, on the chart's right-click menu and on the output box's. The tool window is made the
// first time it is asked for, never at start.
class ToolCommands : public QObject {
    Q_OBJECT
public:
    // What the commands work with, passed in: the document, the designer `window` (parent of the
    // tool window and of error boxes, where the keys live), its `chart` and output box (`memo`),
    // the `history` actions the tool window shares (undo, redo), and `beforeChange`, run before
    // each change made to the document from here.
    ToolCommands(TableDocument* document, QWidget* window, QChartView* chart, QPlainTextEdit* memo,
                 const QList<QAction*>& history, std::function<void()> beforeChange);

    // Opens the tool window on one of its pages (ToolWindow::Page).
    QAction* toolsAction() const { return m_tools; }
    QAction* harmonicsAction() const { return m_harmonics; }
    QAction* formulaAction() const { return m_formula; }
    QAction* playbackAction() const { return m_playback; }
    // The output box's text as the table, one undo step; Ctrl+Enter in the box.
    QAction* applyTextAction() const { return m_applyText; }

    // The entries the output box's menu adds to its own.
    void addToMemoMenu(QMenu* menu) const;

    // The tool window, shown on `page`; made on the first call.
    ToolWindow* open(int page);
    // Null until the window is first opened.
    ToolWindow* window() const { return m_window; }

    // A malformed text gives the reader's message in the error box and changes nothing.
    void applyText();

private:
    TableDocument* m_document;
    QWidget* m_designer;
    QPlainTextEdit* m_memo;
    QList<QAction*> m_history;
    std::function<void()> m_beforeChange;
    ToolWindow* m_window = nullptr;
    QAction* m_tools;
    QAction* m_harmonics;
    QAction* m_formula;
    QAction* m_playback;
    QAction* m_applyText;
};

} // namespace tabulor
