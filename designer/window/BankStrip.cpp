// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/BankStrip.h"

#include "designer/document/TableDocument.h"
#include "designer/document/ToolSteps.h"
#include "designer/files/TableFiles.h"
#include "platform/ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace tabulor {

namespace {

// Shows the tables of a bank as a list of small curves and turns clicks, drags, name edits and
// clipboard actions into calls on the document. The list is not where a change is kept: a request
// goes to the document, and the entries are written from the document through updateEntry() or
// refresh(). Signals run both ways, so m_refreshing marks the times when the strip itself changes
// the list, and the list's handlers then do nothing. Calls to the document that the user sets off
// run inside platform::guarded().
constexpr int kCurveSide = 64;

// A table as a small curve, its values from the bottom up as the raster shows them.
QPixmap curveOf(const std::optional<WaveTable>& table, const QPalette& palette) {
    QPixmap pixmap(kCurveSide, kCurveSide);
    pixmap.fill(palette.color(QPalette::Base));
    if (!table)
        return pixmap;
    QPainter p(&pixmap);
    p.setPen(QPen(palette.color(QPalette::Text), 1));
    QPolygonF line;
    // Column 0 lands on x = 0 and column 255 on x = 63. Pixmap rows count downwards, so value 255
    // gives y = 0, the top, and value 0 gives y = 63.
    for (size_t x = 0; x < table->size(); ++x)
        line << QPointF(double(x) * (kCurveSide - 1) / 255.0,
                        (kCurveSide - 1) * (1.0 - (*table)[x] / 255.0));
    p.drawPolyline(line);
    return pixmap;
}

// Edits a table's name in place: the editor starts from the name without its mark, and what is
// typed goes to the document as a rename instead of into the list, which follows the document.
class NameDelegate : public QStyledItemDelegate {
public:
    NameDelegate(BankStrip* strip, TableDocument* document)
        : QStyledItemDelegate(strip), m_strip(strip), m_document(document) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("bankTableName"));
        return editor;
    }
    // Reads the document and not the item's text, which updateEntry() ends with `*` for a modified
    // table; the mark would otherwise be committed as part of the name.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(m_document->tableName(index.row()));
    }
    // Leaves the model alone and hands the text to BankStrip::renameTable() once this call has
    // returned. An unchanged name asks for nothing.
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        const QString name = static_cast<QLineEdit*>(editor)->text();
        const int row = index.row();
        if (name == m_document->tableName(row))
            return;
        // Once the editor is closed: a refusal's message box must not take the focus from an
        // editor that is still committing.
        QTimer::singleShot(0, m_strip, [strip = m_strip, row, name] {
            // The strip is the timer's context too, so the call is dropped if the strip is
            // destroyed first. Row and name are copies, since the editor may be gone by now.
            platform::guarded(strip, [&] { strip->renameTable(row, name); });
        });
    }

private:
    BankStrip* m_strip;
    TableDocument* m_document;
};

} // namespace

BankStrip::BankStrip(TableDocument* document, QWidget* designer, const QList<QAction*>& shared,
                     QAction* newBank)
    : QWidget(designer, Qt::Tool), m_document(document), m_designer(designer), m_newBank(newBank) {
    setObjectName(QStringLiteral("bankStrip"));
    setWindowTitle(QStringLiteral("Bank"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("bankTables"));
    // Icon mode brings its own defaults (left to right, wrapped, moved freely). The settings after
    // it make a single column instead, so that a row number is a slot number.
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(false);
    m_list->setMovement(QListView::Snap);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setIconSize(QSize(kCurveSide, kCurveSide));
    // Room for the whole curve and a name below it.
    m_list->setGridSize(QSize(kCurveSide + 24, kCurveSide + 28));
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // A view does not take ownership of its delegate; the strip does, as its parent.
    m_list->setItemDelegate(new NameDelegate(this, m_document));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);

    m_copy = new QAction(QStringLiteral("Copy table"), this);
    m_copy->setShortcut(QKeySequence::Copy);
    // The key acts only while the strip or a child of it has the focus, so it does not compete
    // with the same key in other windows.
    m_copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_copy, &QAction::triggered, this,
            [this] { platform::guarded(this, [this] { copyTable(m_document->currentTable()); }); });
    m_paste = new QAction(QStringLiteral("Paste table"), this);
    m_paste->setShortcut(QKeySequence::Paste);
    m_paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_paste, &QAction::triggered, this, [this] {
        platform::guarded(this, [this] { pasteTable(m_document->currentTable()); });
    });
    // Adding an action makes its shortcut work in this window as well; it does not change who owns
    // the action.
    addActions(shared);
    addActions({m_copy, m_paste});

    // Row -1 means that no entry is current, as after clear(), and is not passed on.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_refreshing && row >= 0)
            platform::guarded(this, [&] { m_document->setCurrentTable(row); });
    });
    // A drag moved one entry: its wave goes to the slot where it was dropped.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int row) {
                if (m_refreshing)
                    return;
                // Qt names the row before which the entry is inserted, counted while the entry
                // still stands in its old place. Entry 1 dropped before row 4 ends in slot 3;
                // entry 4 dropped before row 1 ends in slot 1.
                const int to = row > from ? row - 1 : row;
                platform::guarded(this, [&] { m_document->moveTable(from, to); });
                // The list has already moved its own item, so the entries are written again:
                // names, curves and the Ctrl+n tips must follow the document's slots, whatever
                // became of the move.
                refresh();
            });
    connect(m_list, &QWidget::customContextMenuRequested, this, &BankStrip::showMenu);
    connect(m_document, &TableDocument::tableChanged, this, &BankStrip::updateEntry);
    connect(m_document, &TableDocument::processed, this,
            [this] { updateEntry(m_document->currentTable()); });
    connect(m_document, &TableDocument::currentTableChanged, this, [this](int index) {
        // With another number of tables the entries themselves no longer fit, and moving the
        // selection would not be enough.
        if (m_list->count() != m_document->tableCount()) {
            refresh();
            return;
        }
        // Without the flag, currentRowChanged would send the index straight back to the document.
        m_refreshing = true;
        m_list->setCurrentRow(index);
        m_refreshing = false;
    });
    refresh();
}

// Afterwards the list has one entry per table, in slot order, with the document's current table
// selected.
void BankStrip::refresh() {
    m_refreshing = true;
    // The items stay while their number does: a click that is the first half of a double-click
    // on a name must find its item still there.
    if (m_list->count() != m_document->tableCount())
        m_list->clear();
    // After a clear() the count is 0 and all items are made; with an unchanged number the loop
    // does nothing.
    for (int i = m_list->count(); i < m_document->tableCount(); ++i) {
        auto* item = new QListWidgetItem(m_list);
        // Without Qt::ItemIsDropEnabled an entry cannot be dropped onto another, only between
        // entries.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                       Qt::ItemIsEditable);
    }
    for (int i = 0; i < m_document->tableCount(); ++i)
        updateEntry(i);
    m_list->setCurrentRow(m_document->currentTable());
    m_refreshing = false;
    const int rows = m_document->tableCount();
    // Height for nine entries at most, the rest scrolls: three tables take 3 · 92 = 276 pixels
    // plus the frame and 4. The scroll bar's width is reserved even when it is not needed.
    resize(kCurveSide + 24 + 2 * m_list->frameWidth() +
               m_list->verticalScrollBar()->sizeHint().width(),
           std::min(rows, 9) * (kCurveSide + 28) + 2 * m_list->frameWidth() + 4);
}

// An index without an entry is ignored; refresh() writes the entries it creates.
void BankStrip::updateEntry(int index) {
    QListWidgetItem* item = m_list->item(index);
    if (!item)
        return;
    item->setData(Qt::ToolTipRole, QStringLiteral("Ctrl+%1").arg(index + 1));
    item->setText(m_document->tableName(index) +
                  (m_document->isTableModified(index) ? QStringLiteral("*") : QString()));
    item->setIcon(QIcon(curveOf(m_document->tableAt(index), palette())));
}

// A slot without a table leaves the clipboard as it was.
void BankStrip::copyTable(int index) {
    const std::optional<WaveTable> table = m_document->tableAt(index);
    if (table)
        QApplication::clipboard()->setText(tableLines(*table).join(u'\n'));
}

// The text is read completely before the document is touched, so text that gives no table leaves
// the slot unchanged.
void BankStrip::pasteTable(int index) {
    const TypedTable typed = readTypedTable(QApplication::clipboard()->text());
    if (!typed.table) {
        platform::showError(this, typed.error);
        return;
    }
    m_document->applyTableAt(index, *typed.table, QStringLiteral("Paste"));
}

void BankStrip::renameTable(int index, const QString& name) {
    const QString old = m_document->tableName(index);
    const QString problem = m_document->renameTable(index, name);
    if (!problem.isEmpty())
        platform::showError(this, QStringLiteral("%1 is not renamed: %2.").arg(old, problem));
}

// Beside the entries the row is -1, and the menu then offers the new bank only.
void BankStrip::showMenu(const QPoint& pos) {
    const int row = m_list->indexAt(pos).row();
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must outlive this function and delete itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (row >= 0) {
        menu->addAction(QStringLiteral("Copy table"), this,
                        [this, row] { platform::guarded(this, [&] { copyTable(row); }); });
        menu->addAction(QStringLiteral("Paste table"), this,
                        [this, row] { platform::guarded(this, [&] { pasteTable(row); }); });
        menu->addAction(QStringLiteral("Rename…"), this, [this, row] {
            // The entry may be gone by the time the item is chosen; item() then returns null.
            if (QListWidgetItem* item = m_list->item(row))
                m_list->editItem(item);
        });
        menu->addSeparator();
    }
    menu->addAction(m_newBank);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

} // namespace tabulor
