// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/RasterBits.h"
#include "designer/TableFiles.h"
#include "designer/UndoHistory.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tabulor {

class TForm1;

// The designer window's file and history commands: open and save tables (shortcuts, the memo's
// right-click menu, a dropped file), undo and redo of the drawing, the file's name and unsaved
// mark in the caption, and the question on closing with unsaved changes. It watches the window's
// own actions and adds nothing the user sees until a file or a shortcut is used.
class TableCommands : public QObject {
    Q_OBJECT
public:
    explicit TableCommands(TForm1* form);

    // Each returns whether it did its work; a failure has been shown in an error box.
    bool open(const QString& path);
    bool save();
    bool saveAs();
    bool saveTo(const QString& path);
    void undo();
    void redo();

    // The file last opened or saved, empty before any.
    QString filePath() const { return m_path; }
    // True when a file was opened or saved and the drawing changed since.
    bool isModified() const;
    const UndoHistory& history() const { return m_history; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RasterBits currentBits() const;
    void showBits(const RasterBits& bits);
    // After a stroke, a preset, Clear or an open: one undo step if the drawing changed.
    void endStep();
    void updateCaption();
    void showMemoMenu(const QPoint& pos);
    bool confirmClose();

    TForm1* m_form;
    const QString m_baseTitle;
    UndoHistory m_history;
    // The drawing as the last step left it; the state an undo step goes back to.
    RasterBits m_last;
    QString m_path;
    QString m_note;
    std::optional<RasterBits> m_saved;
};

} // namespace tabulor
