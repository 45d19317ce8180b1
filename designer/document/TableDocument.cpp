// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/document/TableDocument.h"

#include "designer/files/BankHeader.h"
#include "platform/FileAccess.h"

namespace tabulor {

// A table of the document. The one on the raster lives in the document's own fields; this
// keeps it while another is there.
struct TableDocument::Slot {
    QString name;
    // The name as the file holds it (as it was opened or last saved).
    QString savedName;
    // From here to the behind flag, the fields mirror the document's own. For the table on the
    // raster they are out of date until saveCurrent copies the live values back.
    RasterBits drawing;
    std::vector<Entry> entries;
    RasterBits last;
    bool lastProcessed = false;
    bool behind = true;
    QUndoStack undo;
};

TableDocument::TableDocument(platform::TColor pen, platform::TColor brush, QObject* parent)
    : QObject(parent), m_raster(kRasterSize), m_pen(pen), m_brush(brush) {
    m_raster.setBrushColor(m_brush);
    m_raster.setPenColor(m_pen);
    // The raster has to be filled before drawing() is taken, so that the first step is compared
    // with a blank drawing.
    m_raster.fillRect(m_raster.clipRect());
    m_last = drawing();
    resetSlots(1);
}

TableDocument::~TableDocument() {
    // The stacks announce their clearing as they go; by then the window that listens may be half
    // destroyed.
    m_group.blockSignals(true);
    for (const auto& slot : m_slots)
        slot->undo.blockSignals(true);
}

void TableDocument::resetSlots(int count) {
    // Destroying a stack can emit its signals, and the handlers below would then look at slots
    // that are half gone.
    for (const auto& slot : m_slots)
        slot->undo.blockSignals(true);
    m_slots.clear();
    for (int i = 0; i < count; ++i) {
        auto slot = std::make_unique<Slot>();
        // Qt accepts an undo limit only while the stack is empty, so it is set before any step is
        // pushed.
        slot->undo.setUndoLimit(kUndoLimit);
        m_group.addStack(&slot->undo);
        // The index is captured by value and stays right because slots are not reordered;
        // moveTable moves the values between them instead.
        connect(&slot->undo, &QUndoStack::cleanChanged, this, [this, i] {
            emit tableChanged(i);
            emit modifiedChanged(isModified());
        });
        m_slots.push_back(std::move(slot));
    }
    m_current = 0;
    m_group.setActiveStack(&m_slots.front()->undo);
}

void TableDocument::beginStroke(QPoint at, Stroke kind) {
    if (kind == Stroke::Draw) {
        m_raster.setPenColor(m_pen);
        m_raster.setPenWidth(2);
    } else {
        m_raster.setPenColor(m_brush);
        m_raster.setPenWidth(10);
    }
    // The pen is set before the flag and the starting point. Any kind but Draw paints in the
    // background colour with a width of 10 instead of 2, which rubs out.
    m_stroking = true;
    m_raster.moveTo(at.x(), at.y());
}

void TableDocument::strokeTo(QPoint to) {
    // Moves that arrive without a beginStroke, or after setCurrentTable has ended the stroke, draw
    // nothing.
    if (!m_stroking)
        return;
    m_raster.lineTo(to.x(), to.y());
    m_behind = true;
    emit rasterChanged();
}

void TableDocument::endStroke() {
    m_stroking = false;
    // The whole stroke becomes one undo step, however many strokeTo calls it took.
    pushStep(QStringLiteral("Stroke"), m_autoProcess);
}

void TableDocument::clear() {
    m_raster.setBrushColor(m_brush);
    m_raster.fillRect(m_raster.clipRect());
    m_behind = true;
    emit rasterChanged();
    // Processed whatever m_autoProcess says, unlike a stroke.
    pushStep(QStringLiteral("Clear"), true);
}

void TableDocument::process() {
    // Replaces the entries of the shown table from what is on the raster. Nothing goes on the undo
    // stack; callers that need the result as the base of the next step call keepAsLastStep as
    // well.
    m_entries = scanColumns(m_raster, m_pen, m_brush);
    m_behind = false;
    emit rasterChanged();
    emit processed();
}

void TableDocument::processDrawing() {
    process();
    keepAsLastStep();
}

void TableDocument::catchUp() {
    if (m_behind)
        processDrawing();
}

RasterBits TableDocument::drawing() const {
    return RasterBits::fromCanvas(m_raster, m_pen);
}

void TableDocument::pushStep(const QString& text, bool process) {
    const RasterBits now = drawing();
    // An unchanged drawing adds no undo step, but processing that was asked for is still done, and
    // its state kept with the last step.
    if (now == m_last) {
        if (process)
            processDrawing();
        return;
    }
    // QUndoStack::push runs the command's redo at once, and that does the processing and updates
    // m_last. The stack owns the command.
    m_slots[size_t(m_current)]->undo.push(new DrawingStep(this, m_current, now, process, text));
}

void TableDocument::endStep(const QString& text) {
    pushStep(text, !m_behind);
}

void TableDocument::keepAsLastStep() {
    // m_last is the drawing the next step will go back to, and m_lastProcessed tells whether its
    // entries were extracted. Both have to be renewed after each change that is not itself a step.
    m_last = drawing();
    m_lastProcessed = !m_behind;
}

void TableDocument::paintOver(const RasterBits& drawing) {
    drawing.paint(m_raster, m_pen, m_brush);
    m_behind = true;
}

void TableDocument::applyTable(const WaveTable& table, const QString& text) {
    paintTable(m_raster, table, m_pen, m_brush);
    m_behind = true;
    pushStep(text, true);
}

void TableDocument::showTable(const WaveTable& table) {
    paintTable(m_raster, table, m_pen, m_brush);
    process();
}

void TableDocument::applyDrawing(const RasterBits& drawing, const QString& text) {
    paintOver(drawing);
    pushStep(text, m_autoProcess);
}

void TableDocument::open(const TableFileContent& content, const TableSource& source) {
    // The old history goes first, as its steps hold drawings of the tables being replaced.
    resetSlots(1);
    if (content.drawing) {
        paintOver(*content.drawing);
        if (m_autoProcess)
            process();
        else
            emit rasterChanged();
    } else {
        showTable(content.table.value_or(WaveTable{}));
    }
    // Makes the opened drawing the base, so that undoing the first change returns to it.
    keepAsLastStep();
    emit currentTableChanged(m_current);
    setSource(source);
}

void TableDocument::openBank(const std::vector<NamedTable>& tables, const TableSource& source,
                             int current) {
    // At least one slot is made even for an empty list, which keeps m_current valid and the upper
    // bound of the clamp below at 0 or more.
    resetSlots(std::max<int>(1, static_cast<int>(tables.size())));
    for (size_t i = 0; i < tables.size(); ++i) {
        Slot& slot = *m_slots[i];
        slot.name = tables[i].name;
        // The one raster serves to paint and scan each table in turn. It ends up showing the last
        // of them, until loadCurrent paints the one asked for.
        paintTable(m_raster, tables[i].table, m_pen, m_brush);
        slot.entries = scanColumns(m_raster, m_pen, m_brush);
        slot.drawing = drawing();
        slot.last = slot.drawing;
        slot.lastProcessed = true;
        slot.behind = false;
    }
    m_current = std::clamp(current, 0, tableCount() - 1);
    loadCurrent();
    // Comes after the names are in the slots, since setSource takes them as the saved names;
    // earlier, the whole bank would count as renamed.
    setSource(source);
}

void TableDocument::saveCurrent() {
    Slot& slot = *m_slots[size_t(m_current)];
    slot.drawing = drawing();
    slot.entries = m_entries;
    slot.last = m_last;
    slot.lastProcessed = m_lastProcessed;
    slot.behind = m_behind;
}

void TableDocument::loadCurrent() {
    const Slot& slot = *m_slots[size_t(m_current)];
    // The drawing is painted from its one-bit copy, and the entries are restored rather than
    // scanned again. The flags come along, so a table left unprocessed is still unprocessed when
    // it returns.
    slot.drawing.paint(m_raster, m_pen, m_brush);
    m_entries = slot.entries;
    m_last = slot.last;
    m_lastProcessed = slot.lastProcessed;
    m_behind = slot.behind;
    m_stroking = false;
    m_group.setActiveStack(const_cast<QUndoStack*>(&slot.undo));
    emit rasterChanged();
    emit processed();
    emit currentTableChanged(m_current);
}

void TableDocument::setCurrentTable(int index) {
    if (index == m_current || index < 0 || index >= tableCount())
        return;
    // Has to run before m_current changes, because saveCurrent writes to the slot that m_current
    // names.
    saveCurrent();
    m_current = index;
    loadCurrent();
}

QString TableDocument::tableName(int index) const {
    return index >= 0 && index < tableCount() ? m_slots[size_t(index)]->name : QString();
}

std::optional<WaveTable> TableDocument::tableAt(int index) const {
    // The slot of the shown table may be out of date, so its values come from the live fields; the
    // others come from the entries in their slots.
    if (index == m_current)
        return table();
    if (index < 0 || index >= tableCount())
        return std::nullopt;
    return tableOf(m_slots[size_t(index)]->entries);
}

RasterBits TableDocument::drawingAt(int index) const {
    if (index == m_current || index < 0 || index >= tableCount())
        return drawing();
    return m_slots[size_t(index)]->drawing;
}

void TableDocument::catchUpAll() {
    // Extraction works only on the raster, so a table that is behind is brought there first. That
    // changes m_current during the loop, hence the test against it on each round and the return to
    // the table shown before.
    const int shown = m_current;
    for (int i = 0; i < tableCount(); ++i)
        if (i == m_current ? m_behind : m_slots[size_t(i)]->behind) {
            setCurrentTable(i);
            catchUp();
        }
    setCurrentTable(shown);
}

bool TableDocument::isTableModified(int index) const {
    return index >= 0 && index < tableCount() && !m_slots[size_t(index)]->undo.isClean();
}

void TableDocument::applyTableAt(int index, const WaveTable& table, const QString& text) {
    setCurrentTable(index);
    // setCurrentTable ignores an index out of range; without this check the values would be
    // painted over whichever table is shown.
    if (index == m_current)
        applyTable(table, text);
}

QString TableDocument::renameProblem(int index, const QString& name) const {
    if (index < 0 || index >= tableCount())
        return QStringLiteral("no table %1").arg(index + 1);
    // Checked against the file as it will be written: the file as it is now with every rename
    // not yet saved, or for a new bank the header it becomes.
    std::map<int, QString> names = renamedTables();
    // The name asked for replaces an earlier unsaved rename of the same table, so the check sees
    // one new name for it.
    names[index] = name;
    if (m_source.path.isEmpty()) {
        const TableFormat& header = *formatForFile(QStringLiteral("bank.h"));
        std::vector<BankEntry> entries;
        for (int i = 0; i < tableCount(); ++i)
            entries.push_back({tableName(i), WaveTable{}});
        // A header built from the current names already holds the earlier renames, so only the new
        // one is passed on.
        const QByteArray bytes = bankHeader(entries);
        return tabulor::renameProblem(header, bytes, header.list(bytes), {{index, name}});
    }
    const TableFormat* format = m_source.format ? m_source.format : formatForFile(m_source.path);
    if (!format || !format->list)
        return QStringLiteral("the tables of this file have no names");
    // A file that cannot be read now is checked on what it held when opened; the save reads it
    // again and checks once more.
    const platform::FileBytes file = platform::readRegularFile(m_source.path, format->maxBytes);
    if (file.status == platform::FileBytes::Status::Read) {
        try {
            const std::vector<TableInFile> now = format->list(file.bytes);
            // A different number of tables means that the positions in names no longer fit the
            // file on disk. The check then falls through to the list kept from opening, as it does
            // after a FormatError.
            if (now.size() == m_source.tables.size())
                return tabulor::renameProblem(*format, file.bytes, now, names);
        } catch (const FormatError&) {
        }
    }
    return tabulor::renameProblem(*format, QByteArray(), m_source.tables, names);
}

QString TableDocument::renameTable(int index, const QString& name) {
    if (index >= 0 && index < tableCount() && name == tableName(index))
        return {};
    if (QString problem = renameProblem(index, name); !problem.isEmpty())
        return problem;
    // The push runs redo, which sets the name; it is not set here as well.
    m_slots[size_t(index)]->undo.push(new RenameStep(this, index, tableName(index), name));
    return {};
}

std::map<int, QString> TableDocument::renamedTables() const {
    std::map<int, QString> names;
    // Compares with the name last saved rather than counting steps: renaming A to B and back to A
    // leaves nothing to write.
    for (int i = 0; i < tableCount(); ++i)
        if (m_slots[size_t(i)]->name != m_slots[size_t(i)]->savedName)
            names.emplace(i, m_slots[size_t(i)]->name);
    return names;
}

void TableDocument::setTableName(int index, const QString& name) {
    m_slots[size_t(index)]->name = name;
    emit tableChanged(index);
}

void TableDocument::moveTable(int from, int to) {
    const int n = tableCount();
    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;
    std::vector<WaveTable> tables;
    for (int i = 0; i < n; ++i)
        tables.push_back(tableAt(i).value_or(WaveTable{}));
    const std::vector<WaveTable> before = tables;
    const WaveTable moved = tables[size_t(from)];
    // Erasing before inserting puts the table at its final position: moving 0 to 2 in A, B, C, D
    // gives B, C, A, D.
    tables.erase(tables.begin() + from);
    tables.insert(tables.begin() + to, moved);
    const QString text = QStringLiteral("Move %1 to %2").arg(tableName(from), tableName(to));
    // Only positions whose values changed get a step, each on its own table's stack, so undoing
    // one takes back that position alone. The target comes last, which leaves it the table shown.
    for (int i = 0; i < n; ++i)
        if (tables[size_t(i)] != before[size_t(i)] && i != to)
            applyTableAt(i, tables[size_t(i)], text);
    applyTableAt(to, tables[size_t(to)], text);
}

QUndoStack* TableDocument::undoStack() {
    return &m_slots[size_t(m_current)]->undo;
}

const QUndoStack* TableDocument::undoStack() const {
    return &m_slots[size_t(m_current)]->undo;
}

QUndoStack* TableDocument::undoStackAt(int index) {
    return index >= 0 && index < tableCount() ? &m_slots[size_t(index)]->undo : nullptr;
}

void TableDocument::restoreDrawing(const RasterBits& drawing, bool processed) {
    paintOver(drawing);
    // A drawing that was not processed at the time is still extracted when automatic processing is
    // on now.
    if (processed || m_autoProcess)
        process();
    else
        emit rasterChanged();
    keepAsLastStep();
}

void TableDocument::setSource(const TableSource& source) {
    m_source = source;
    for (const auto& slot : m_slots) {
        // Marking a stack clean would announce each slot while others still count as changed. The
        // signals are held back and sent below, once all slots agree.
        const QSignalBlocker quiet(&slot->undo);
        slot->undo.setClean();
        slot->savedName = slot->name;
    }
    emit sourceChanged();
    for (int i = 0; i < tableCount(); ++i)
        emit tableChanged(i);
    emit modifiedChanged(isModified());
}

bool TableDocument::isModified() const {
    if (m_source.path.isEmpty())
        return false;
    for (const auto& slot : m_slots)
        if (!slot->undo.isClean())
            return true;
    return false;
}

DrawingStep::DrawingStep(TableDocument* document, int table, const RasterBits& after,
                         bool processAfter, const QString& text)
    : QUndoCommand(text), m_document(document), m_table(table), m_other(after),
      m_otherProcessed(processAfter) {}

RenameStep::RenameStep(TableDocument* document, int table, const QString& from, const QString& to)
    : QUndoCommand(QStringLiteral("Rename %1 to %2").arg(from, to)), m_document(document),
      m_table(table), m_from(from), m_to(to) {}

void RenameStep::undo() {
    m_document->setCurrentTable(m_table);
    m_document->setTableName(m_table, m_from);
}

void RenameStep::redo() {
    m_document->setCurrentTable(m_table);
    m_document->setTableName(m_table, m_to);
}

void DrawingStep::undo() {
    swap();
}

void DrawingStep::redo() {
    swap();
}

void DrawingStep::swap() {
    // The step may belong to a table that is not shown. Bringing it to the raster first also loads
    // that table's last drawing, which is read next.
    m_document->setCurrentTable(m_table);
    // At the first redo, run by the push, the raster already shows the new drawing, so the state
    // to return to is the kept last step and not the raster. It is read before restoreDrawing
    // overwrites it. After the swap m_other holds the opposite state, which is why undo and redo
    // can share this code.
    const RasterBits now = m_document->lastStep();
    const bool nowProcessed = m_document->lastStepProcessed();
    m_document->restoreDrawing(m_other, m_otherProcessed);
    m_other = now;
    m_otherProcessed = nowProcessed;
}

} // namespace tabulor
