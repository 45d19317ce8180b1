// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/files/TableFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QWidget;

namespace tabulor {

class TableDocument;

// The entries a user chooses a table of a source file by, one per table in file order: its name
// (escaped, as it comes from the file), "table N" for one without, and a name that repeats with
// its position, so that each entry stands for one table.
QStringList tableChoices(const std::vector<TableInFile>& tables);

// Tabulor's file commands on the document: open and save tables, with their dialogs and error
// boxes, and the question on closing with unsaved changes. The window puts the actions where
// the user finds them (its shortcuts, the memo's menu) and hands dropped files to open().
class TableCommands : public QObject {
    Q_OBJECT
public:
    // `window` is the parent of the dialogs and boxes.
    TableCommands(TableDocument* document, QWidget* window);

    // Each returns whether it did its work; a failure has been shown in an error box.
    // A source file of several tables asks which one to edit; cancelling opens nothing. Unsaved
    // changes of the document's file are asked about first, as on closing.
    bool open(const QString& path);
    // Asks about unsaved changes and for a file, then opens it.
    bool chooseAndOpen();
    // Saves as the document's file allows: a source file in place (only its table's numbers), a
    // file read with loss never over itself (it asks as saveAs does), others rewritten.
    bool save();
    // Asks for a name, proposing the document's file, or one not yet taken when that file was
    // read with loss.
    bool saveAs();
    // Writes the whole file; the document's own source file is still saved in place.
    bool saveTo(const QString& path);
    // A new bank of the generator's five user waves (USER1…USER5), from the presets or blank as
    // the user answers, without a file until it is saved (a header in the firmware's form).
    bool newBank();
    // Whether the window may close: true without a file or changes, else the user's answer
    // (saving first when asked to).
    bool confirmClose();

    // With the standard keys of the platform; each enters through platform::guarded.
    QAction* openAction() const { return m_open; }
    QAction* saveAction() const { return m_save; }
    QAction* saveAsAction() const { return m_saveAs; }
    QAction* newBankAction() const { return m_newBank; }

    // A file of more tables than this opens one table, chosen by the user, as any file did
    // before banks: a bank is meant to be seen whole in its strip.
    static constexpr int kBankMost = 32;

private:
    bool saveInPlace();
    // A bank under a new name: a header of all its tables in the firmware's form.
    bool saveBankTo(const QString& path);
    // Where the dialogs start: the file's folder, else the one last used (kept in the settings
    // from one run to the next), else the user's documents folder.
    QString proposedFolder();
    void rememberFolder(const QString& path);
    // open() once the question about unsaved changes is answered.
    bool openAnswered(const QString& path);
    // Every table of a source file as a bank, with `values` as readEveryTable read them.
    void openBank(const TableSource& source, const std::vector<TableValues>& values);
    // Save, Discard or Cancel for unsaved changes of the document's file; true when the drawing
    // may go (saved, discarded, or nothing to lose).
    bool mayReplaceDrawing();

    TableDocument* m_document;
    QWidget* m_window;
    QAction* m_open;
    QAction* m_save;
    QAction* m_saveAs;
    QAction* m_newBank;
    QString m_lastFolder;
    bool m_folderRead = false;
};

} // namespace tabulor
