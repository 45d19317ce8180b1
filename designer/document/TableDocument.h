// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/Extraction.h"
#include "designer/raster/RasterBits.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/WaveTable.h"
#include "platform/Canvas.h"

#include <QObject>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <optional>
#include <vector>

namespace tabulor {

// Where the table came from. What a save must know about its file lives here: the file, the
// format that reads and writes it, how it was read, and so what Ctrl+S may do with it.
struct TableSource {
    QString path{};                      // absolute; empty until a file is opened or saved
    const TableFormat* format = nullptr; // chosen by the file's extension
    QString note{};                      // how the file was read when not as it stands
    SaveMode save = SaveMode::Rewrite;
    // A source file's tables as they were read, and the one edited here (-1: none).
    std::vector<TableInFile> tables{};
    int tableIndex = -1;

    // The edited table's name, empty when it has none or there is no such table.
    QString tableName() const {
        return tableIndex >= 0 && tableIndex < static_cast<int>(tables.size())
                   ? tables[size_t(tableIndex)].name
                   : QString();
    }
};

// Tabulor's document: the raster the user draws on, the table as `process` last made it from
// that raster, the file it came from, and the undo history of the drawing with its clean state.
//
// Every change of the drawing ends in one undo step: the window calls endStep() after a stroke or
// Clear, and whatever replaces the drawing with a table goes through applyTable(). A wave tool is
// therefore one function from table to table and one call:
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

    // The raster belongs to the view that shows it and outlives the document.
    TableDocument(platform::Canvas& raster, platform::TColor pen, platform::TColor brush,
                  QObject* parent = nullptr);
    ~TableDocument() override;

    platform::Canvas& raster() { return m_raster; }
    const platform::Canvas& raster() const { return m_raster; }
    platform::TColor penColor() const { return m_pen; }
    platform::TColor brushColor() const { return m_brush; }

    // Reads and thins the raster with the column scan and keeps what it emitted.
    void process();
    // What the last run of process() emitted, empty before the first.
    const std::vector<Entry>& entries() const { return m_entries; }
    // The table of the last run: nothing before the first, or when a third colour on the raster
    // gave other than one entry per column.
    std::optional<WaveTable> table() const { return tableOf(m_entries); }
    // The drawing as it is now.
    RasterBits drawing() const;

    // Whether a drawing that replaces the raster is processed at once (the window's Auto
    // Process); a table is processed always, as a preset is.
    void setAutoProcess(bool on) { m_autoProcess = on; }
    bool autoProcess() const { return m_autoProcess; }

    // After the raster was changed in place (a stroke, Clear): one undo step named `text`, if the
    // drawing differs from what the last step left.
    void endStep(const QString& text);
    // The drawing as it is now stands for the last step without a step of its own: Process thins
    // the drawing, which is no change of the user's.
    void keepAsLastStep();
    // The one entry point for anything that makes a new table (a preset, an opened file, a wave
    // tool): paints `table` as a preset is painted, processes it, and makes one undo step.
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

    QUndoStack* undoStack() { return &m_undo; }
    const QUndoStack* undoStack() const { return &m_undo; }

    const TableSource& source() const { return m_source; }
    // The drawing now is what `source` holds: the file becomes the document's and the current
    // state its clean state.
    void setSource(const TableSource& source);
    // True when there is a file and the drawing has changed since it was opened or saved.
    bool isModified() const;

    // Paints `drawing`, processes it and makes it the last step's; undo and redo go through it.
    void restoreDrawing(const RasterBits& drawing);
    // The drawing the last step left.
    const RasterBits& lastStep() const { return m_last; }

signals:
    // The document painted the raster: its view repaints.
    void rasterChanged();
    // process() ran: entries() and table() are new.
    void processed();
    void sourceChanged();
    void modifiedChanged(bool modified);

private:
    platform::Canvas& m_raster;
    const platform::TColor m_pen;
    const platform::TColor m_brush;
    bool m_autoProcess = true;
    std::vector<Entry> m_entries;
    RasterBits m_last;
    QUndoStack m_undo;
    TableSource m_source;
};

// One undo step of the drawing. It keeps one drawing only, the one to go to next, and swaps it
// with the document's at each undo and redo, so a step costs one packed raster (8 KB).
class DrawingStep : public QUndoCommand {
public:
    // `before` is the drawing before the change; the change itself is done already.
    DrawingStep(TableDocument* document, const RasterBits& before, const QString& text);
    void undo() override;
    void redo() override;

private:
    void swap();

    TableDocument* m_document;
    RasterBits m_other;
    bool m_done = true;
};

} // namespace tabulor
