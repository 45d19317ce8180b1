// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/document/TableDocument.h"

namespace tabulor {

TableDocument::TableDocument(platform::Canvas& raster, platform::TColor pen, platform::TColor brush,
                             QObject* parent)
    : QObject(parent), m_raster(raster), m_pen(pen), m_brush(brush), m_last(drawing()) {
    m_undo.setUndoLimit(kUndoLimit);
    connect(&m_undo, &QUndoStack::cleanChanged, this,
            [this] { emit modifiedChanged(isModified()); });
}

TableDocument::~TableDocument() {
    // The stack announces its clearing as it goes; by then the window that listens may be half
    // destroyed, and the raster gone.
    m_undo.blockSignals(true);
}

void TableDocument::process() {
    m_entries = scanColumns(m_raster, m_pen, m_brush);
    emit rasterChanged();
    emit processed();
}

RasterBits TableDocument::drawing() const {
    return RasterBits::fromCanvas(m_raster, m_pen);
}

void TableDocument::endStep(const QString& text) {
    const RasterBits now = drawing();
    if (now == m_last)
        return;
    const RasterBits before = m_last;
    m_last = now;
    m_undo.push(new DrawingStep(this, before, text));
}

void TableDocument::keepAsLastStep() {
    m_last = drawing();
}

void TableDocument::applyTable(const WaveTable& table, const QString& text) {
    showTable(table);
    endStep(text);
}

void TableDocument::showTable(const WaveTable& table) {
    paintTable(m_raster, table, m_pen, m_brush);
    emit rasterChanged();
    process();
}

void TableDocument::applyDrawing(const RasterBits& drawing, const QString& text) {
    drawing.paint(m_raster, m_pen, m_brush);
    emit rasterChanged();
    if (m_autoProcess)
        process();
    endStep(text);
}

void TableDocument::open(const TableFileContent& content, const TableSource& source) {
    if (content.drawing) {
        content.drawing->paint(m_raster, m_pen, m_brush);
        emit rasterChanged();
        if (m_autoProcess)
            process();
    } else {
        showTable(content.table.value_or(WaveTable{}));
    }
    m_undo.clear();
    keepAsLastStep();
    setSource(source);
}

void TableDocument::restoreDrawing(const RasterBits& drawing) {
    drawing.paint(m_raster, m_pen, m_brush);
    emit rasterChanged();
    process();
    m_last = this->drawing();
}

void TableDocument::setSource(const TableSource& source) {
    m_source = source;
    const bool wasClean = m_undo.isClean();
    m_undo.setClean();
    emit sourceChanged();
    // setClean() announces only a change of the stack's own state.
    if (wasClean)
        emit modifiedChanged(isModified());
}

bool TableDocument::isModified() const {
    return !m_source.path.isEmpty() && !m_undo.isClean();
}

DrawingStep::DrawingStep(TableDocument* document, const RasterBits& before, const QString& text)
    : QUndoCommand(text), m_document(document), m_other(before) {}

void DrawingStep::undo() {
    swap();
}

void DrawingStep::redo() {
    // push() calls redo() once; the change it stands for is on the raster already.
    if (m_done) {
        m_done = false;
        return;
    }
    swap();
}

void DrawingStep::swap() {
    const RasterBits now = m_document->lastStep();
    m_document->restoreDrawing(m_other);
    m_other = now;
}

} // namespace tabulor
