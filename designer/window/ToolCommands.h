// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace tabulor {

class TForm1;
class ToolWindow;

// The designer's way to its tool window and to typed tables: the actions with their keys, on the
// window, on the chart's right-click menu and on the output box's. The tool window is made the
// first time it is asked for, never at start.
class ToolCommands : public QObject {
    Q_OBJECT
public:
    explicit ToolCommands(TForm1* form);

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
    TForm1* m_form;
    ToolWindow* m_window = nullptr;
    QAction* m_tools;
    QAction* m_harmonics;
    QAction* m_formula;
    QAction* m_playback;
    QAction* m_applyText;
};

} // namespace tabulor
