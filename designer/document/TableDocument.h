// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/files/TableFiles.h"
#include "designer/raster/Extraction.h"
#include "designer/raster/RasterBits.h"
#include "designer/raster/WaveTable.h"
#include "platform/Canvas.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tabulor {

// Tabulor's document: the raster the user draws on, the table as `process` last made it from
// that raster, the file it came from, and the undo history of the drawing with its clean state.
// A file of several tables (a bank) holds them all: one is on the raster, each keeps its own
// drawing, table and history, and the history of the one on the raster is the group's active one.
//
// Every change of the drawing ends in one undo step, and each step makes its change in redo():
// strokes go through beginStroke()/strokeTo()/endStroke(), Clear through clear(), and whatever
// replaces the drawing with a table through applyTable(). A wave tool is therefore one function
// from table to table and one call:
//
//     document->applyTable(smooth(*document->table()), QStringLiteral("Smooth"));
//
// The window listens to rasterChanged() (repaint the raster), processed() (show the new table)
// and sourceChanged()/modifiedChanged() (the caption); nothing depends on the order in which
// anyone is connected.
class TableDocument : public QObject {
    Q_OBJECT
public:
    static constexpr int kUndoLimit = 100;
    static constexpr QSize kRasterSize{256, 256};

    // What a stroke does: the pen draws a thin line, the eraser a wide one in the brush's colour.
    enum class Stroke { Draw, Erase };

    // The raster starts filled with the brush's colour.
    TableDocument(platform::TColor pen, platform::TColor brush, QObject* parent = nullptr);
    ~TableDocument() override;

    // The view paints this; everything that changes it goes through the document.
    platform::Canvas& raster() { return m_raster; }
    const platform::Canvas& raster() const { return m_raster; }
    platform::TColor penColor() const { return m_pen; }
    platform::TColor brushColor() const { return m_brush; }

    // A stroke on the raster, ended by endStroke(), which processes it with Auto Process on and
    // makes it one undo step. A strokeTo() or endStroke() without a stroke begun draws nothing;
    // endStroke() then still processes with Auto Process on, as a release over the raster does.
    void beginStroke(QPoint at, Stroke kind);
    void strokeTo(QPoint to);
    void endStroke();
    // The whole raster in the brush's colour, processed, one undo step.
    void clear();

    // Reads and thins the raster with the column scan and keeps what it emitted.
    void process();
    // The Process button: process() without an undo step of its own.
    void processDrawing();
    // Whether the table lags behind the drawing: the drawing changed since the last process (Auto
    // Process off), or there was none yet.
    bool tableIsBehind() const { return m_behind; }
    // processDrawing() when the table is behind; what a save or a tool does first, so that it
    // works on what the drawing shows.
    void catchUp();
    // What the last run of process() emitted, empty before the first.
    const std::vector<Entry>& entries() const { return m_entries; }
    // The table of the last run: nothing before the first, or when a third colour on the raster
    // gave other than one entry per column.
    std::optional<WaveTable> table() const { return tableOf(m_entries); }
    // The drawing as it is now.
    RasterBits drawing() const;

    // Whether a stroke or a drawing that replaces the raster is processed at once (the window's
    // Auto Process); a table is processed always, as a preset is.
    void setAutoProcess(bool on) { m_autoProcess = on; }
    bool autoProcess() const { return m_autoProcess; }

    // After the raster was changed in place: one undo step named `text`, if the drawing differs
    // from what the last step left. Its redo processes when the table was up to date.
    void endStep(const QString& text);
    // The drawing as it is now stands for the last step without a step of its own: Process thins
    // the drawing, which is no change of the user's.
    void keepAsLastStep();
    // The one entry point for anything that makes a new table (a preset, a wave tool): paints
    // `table` as a preset is painted, processes it, and makes one undo step.
    void applyTable(const WaveTable& table, const QString& text);
    // Paints and processes `table` as applyTable() does, without an undo step: a gesture (a
    // harmonic slider held down) shows each table it passes, and the endStep() at its end makes
    // one step from the drawing before the gesture.
    void showTable(const WaveTable& table);
    // Replaces the raster with `drawing` (a drawing file), processes it with Auto Process on, and
    // makes one undo step.
    void applyDrawing(const RasterBits& drawing, const QString& text);
    // What an opened file holds becomes the document: its table or drawing shown as applyTable()
    // or applyDrawing() show them, `source` its file, with a history of its own that starts here.
    // An undo never reaches back into another file's drawing, so Ctrl+S cannot write one file's
    // drawing into another.
    void open(const TableFileContent& content, const TableSource& source);

    // One table of a bank as it is opened: its name and its numbers.
    struct NamedTable {
        QString name;
        WaveTable table{};
    };
    // Every table of a file (or of a new bank, `source` without a path) becomes the document's,
    // each with a fresh history; table `current` is on the raster.
    void openBank(const std::vector<NamedTable>& tables, const TableSource& source, int current);
    // How many tables the document holds (one but for a bank), and which is on the raster.
    int tableCount() const { return static_cast<int>(m_slots.size()); }
    int currentTable() const { return m_current; }
    bool isBank() const { return m_slots.size() > 1; }
    // Puts table `index` on the raster, with its own drawing, table and history.
    void setCurrentTable(int index);
    QString tableName(int index) const;
    // The table `index` as its drawing was last processed; the one on the raster is table().
    std::optional<WaveTable> tableAt(int index) const;
    // catchUp() for every table, each on the raster in turn; the one there stays.
    void catchUpAll();
    // Whether table `index` differs from what its file holds (its history away from clean).
    bool isTableModified(int index) const;
    // The drawing of table `index`, as it is now.
    RasterBits drawingAt(int index) const;
    // Table `index` becomes `table`, one undo step in its own history (a paste into a slot).
    void applyTableAt(int index, const WaveTable& table, const QString& text);
    // Table `index` takes the name `name`: one undo step in its own history, the table put on the
    // raster. A name the file's toolchain refuses, or that the file (or the new bank's header)
    // already uses, changes nothing; the reason is returned, else an empty text.
    QString renameTable(int index, const QString& name);
    // Why renameTable(index, name) would refuse, or an empty text.
    QString renameProblem(int index, const QString& name) const;
    // The tables whose names differ from what the file holds (index → new name).
    std::map<int, QString> renamedTables() const;
    // The drawing of table `from` goes to slot `to`, those between shift by one; names stay with
    // their slots, as the firmware reads the tables by name. One step in each history that changed.
    void moveTable(int from, int to);

    // The history of the table on the raster; all of them in the group.
    QUndoStack* undoStack();
    const QUndoStack* undoStack() const;
    QUndoGroup* undoGroup() { return &m_group; }
    QUndoStack* undoStackAt(int index);

    const TableSource& source() const { return m_source; }
    // The drawing now is what `source` holds: the file becomes the document's and the current
    // state of every table its clean state.
    void setSource(const TableSource& source);
    // True when there is a file and a table has changed since it was opened or saved.
    bool isModified() const;

    // Paints `drawing`, processes it when `processed` says the step left it processed or Auto
    // Process is on, and makes it the last step's; undo and redo go through it.
    void restoreDrawing(const RasterBits& drawing, bool processed);
    // The drawing the last step left, and whether it was processed.
    const RasterBits& lastStep() const { return m_last; }
    bool lastStepProcessed() const { return m_lastProcessed; }

signals:
    // The document painted the raster: its view repaints.
    void rasterChanged();
    // process() ran: entries() and table() are new.
    void processed();
    void sourceChanged();
    void modifiedChanged(bool modified);
    // Another table is on the raster, or a table's drawing, name or mark changed.
    void currentTableChanged(int index);
    void tableChanged(int index);

private:
    struct Slot;
    // One undo step after the raster was changed in place; `process`: its redo processes.
    void pushStep(const QString& text, bool process);
    void paintOver(const RasterBits& drawing);
    void saveCurrent();
    void loadCurrent();
    void resetSlots(int count);
    void setTableName(int index, const QString& name);

    platform::Canvas m_raster;
    const platform::TColor m_pen;
    const platform::TColor m_brush;
    bool m_autoProcess = true;
    bool m_stroking = false;
    bool m_behind = true;
    std::vector<Entry> m_entries;
    RasterBits m_last;
    bool m_lastProcessed = false;
    QUndoGroup m_group;
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_current = 0;
    TableSource m_source;
    friend class DrawingStep;
    friend class RenameStep;
};

// One undo step of a table's drawing. It keeps one drawing only, the one to go to next, and
// swaps it with the document's at each undo and redo, so a step costs one packed raster (8 KB).
// Its table is put on the raster first, should it not be there.
class DrawingStep : public QUndoCommand {
public:
    // `after` is the drawing the step leads to; the document's last step is the one before.
    DrawingStep(TableDocument* document, int table, const RasterBits& after, bool processAfter,
                const QString& text);
    void undo() override;
    void redo() override;

private:
    void swap();

    TableDocument* m_document;
    int m_table;
    RasterBits m_other;
    bool m_otherProcessed;
};

// The renaming of one table; like a drawing step, it puts its table on the raster first.
class RenameStep : public QUndoCommand {
public:
    RenameStep(TableDocument* document, int table, const QString& from, const QString& to);
    void undo() override;
    void redo() override;

private:
    TableDocument* m_document;
    int m_table;
    QString m_from;
    QString m_to;
};

} // namespace tabulor
