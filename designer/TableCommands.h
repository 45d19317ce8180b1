// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace tabulor {

class TableDocument;

// Tabulor's file commands on the document: open and save tables, with their dialogs and error
// boxes, and the question on closing with unsaved changes. The window puts the actions where
// the user finds them (its shortcuts, the memo's menu) and hands dropped files to open().
class TableCommands : public QObject {
    Q_OBJECT
public:
    // `window` is the parent of the dialogs and boxes.
    TableCommands(TableDocument* document, QWidget* window);

    // Each returns whether it did its work; a failure has been shown in an error box.
    bool open(const QString& path);
    // Asks for a file, then opens it.
    bool chooseAndOpen();
    bool save();
    bool saveAs();
    bool saveTo(const QString& path);
    // Whether the window may close: true without a file or changes, else the user's answer
    // (saving first when asked to).
    bool confirmClose();

    // With the standard keys of the platform; each enters through platform::guarded.
    QAction* openAction() const { return m_open; }
    QAction* saveAction() const { return m_save; }
    QAction* saveAsAction() const { return m_saveAs; }

private:
    TableDocument* m_document;
    QWidget* m_window;
    QAction* m_open;
    QAction* m_save;
    QAction* m_saveAs;
};

} // namespace tabulor
