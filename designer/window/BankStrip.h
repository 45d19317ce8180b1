// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QListWidget;

namespace tabulor {

class TableDocument;

// The tables of a bank side by side, each a small curve with its name (and `*` while it differs
// from its file), in a window of its own beside the designer, so that the designer's layout
// stays as it is. A click puts a table on the raster; dragging one moves its wave to another
// slot; its menu copies a table as the 256 numbers of the text and pastes such a text into a
// slot, so a copy from one file pastes into another. A table's name is edited in place (a
// double-click, F2, or Rename… in its menu); the document decides whether the name is taken.
class BankStrip : public QWidget {
    Q_OBJECT
public:
    // `shared` are the designer's actions that work here too (undo, redo, save, the table keys).
    BankStrip(TableDocument* document, QWidget* designer, const QList<QAction*>& shared,
              QAction* newBank);

    QListWidget* list() const { return m_list; }
    // The text of table `index`, or the table made from the clipboard's text into slot `index`.
    void copyTable(int index);
    void pasteTable(int index);
    // Asks the document to rename table `index`; a refusal is shown, and the old name stays.
    void renameTable(int index, const QString& name);

public slots:
    // Every entry anew from the document.
    void refresh();

private:
    void updateEntry(int index);
    void showMenu(const QPoint& pos);

    TableDocument* m_document;
    QWidget* m_designer;
    QListWidget* m_list;
    QAction* m_newBank;
    QAction* m_copy;
    QAction* m_paste;
    bool m_refreshing = false;
};

} // namespace tabulor
