// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TableCommands.h"

#include "designer/Controls.h"
#include "designer/uMain.h"
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace tabulor {

namespace {

QString droppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}

} // namespace

TableCommands::TableCommands(TForm1* form)
    : QObject(form), m_form(form), m_baseTitle(form->windowTitle()), m_last(currentBits()) {
    // Connected after the window's own handlers, so these run once the action is done.
    connect(form->Image1, &RasterView::mouseUp, this, [this] { endStep(); });
    connect(form->btnClear, &QPushButton::clicked, this, [this] { endStep(); });
    for (QPushButton* preset : form->GroupBox1->findChildren<QPushButton*>())
        connect(preset, &QPushButton::clicked, this, [this] { endStep(); });
    // Process thins the drawing; that is no step of its own.
    connect(form->btnConvert, &QPushButton::clicked, this, [this] {
        m_last = currentBits();
        updateCaption();
    });

    const auto command = [this](const char* keys, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), m_form);
        connect(shortcut, &QShortcut::activated, this,
                [this, action] { platform::guarded(m_form, [&] { action(); }); });
    };
    command("Ctrl+O", [this] {
        const QString path = QFileDialog::getOpenFileName(
            m_form, QStringLiteral("Open table"), QFileInfo(m_path).path(), openDialogFilter());
        if (!path.isEmpty())
            open(path);
    });
    command("Ctrl+S", [this] { save(); });
    command("Ctrl+Shift+S", [this] { saveAs(); });
    command("Ctrl+Z", [this] { undo(); });
    command("Ctrl+Shift+Z", [this] { redo(); });
    command("Ctrl+Y", [this] { redo(); });

    form->Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form->Memo1, &QWidget::customContextMenuRequested, this, &TableCommands::showMemoMenu);
    // The memo would take a dropped file's name as text.
    form->Memo1->viewport()->installEventFilter(this);
    form->setAcceptDrops(true);
    form->installEventFilter(this);
}

RasterBits TableCommands::currentBits() const {
    return RasterBits::fromCanvas(m_form->Image1->canvas(), m_form->penColor());
}

void TableCommands::showBits(const RasterBits& bits) {
    bits.paint(m_form->Image1->canvas(), m_form->penColor(), m_form->brushColor());
    m_form->Image1->flush();
    m_form->process();
    m_last = currentBits();
    updateCaption();
}

void TableCommands::endStep() {
    const RasterBits now = currentBits();
    if (now != m_last) {
        m_history.record(m_last);
        m_last = now;
    }
    updateCaption();
}

bool TableCommands::open(const QString& path) {
    const TableReadResult read = readTableFile(path);
    if (!read.error.isEmpty()) {
        platform::showError(m_form, read.error);
        return false;
    }
    platform::Canvas& raster = m_form->Image1->canvas();
    if (read.content.drawing) {
        read.content.drawing->paint(raster, m_form->penColor(), m_form->brushColor());
        m_form->Image1->flush();
        if (m_form->cbAuto->isChecked())
            m_form->process();
    } else {
        paintTable(raster, read.content.table.value_or(WaveTable{}), m_form->penColor(),
                   m_form->brushColor());
        m_form->Image1->flush();
        m_form->process();
    }
    m_path = QFileInfo(path).absoluteFilePath();
    m_note = read.content.note;
    endStep();
    m_saved = m_last;
    updateCaption();
    return true;
}

bool TableCommands::save() {
    return m_path.isEmpty() ? saveAs() : saveTo(m_path);
}

bool TableCommands::saveAs() {
    QString filter;
    QString path = QFileDialog::getSaveFileName(m_form, QStringLiteral("Save table as"), m_path,
                                                saveDialogFilter(), &filter);
    if (path.isEmpty())
        return false;
    // A name without a known extension takes the first of the chosen format's.
    if (!formatForFile(path)) {
        for (const TableFormat& f : tableFormats())
            if (filter.startsWith(f.name + QStringLiteral(" (")))
                path += u'.' + f.extensions.first();
    }
    return saveTo(path);
}

bool TableCommands::saveTo(const QString& path) {
    // With Auto Process off the memo may lag behind the drawing; the file and the memo must
    // both show the drawing as it is.
    if (!m_form->cbAuto->isChecked()) {
        m_form->process();
        m_last = currentBits();
    }
    TableFileSource source;
    platform::Canvas scanned = m_form->Image1->canvas();
    source.table = tableOf(scanColumns(scanned, m_form->penColor(), m_form->brushColor()))
                       .value_or(WaveTable{});
    source.drawing = currentBits();
    if (!m_path.isEmpty() && QFileInfo(m_path).fileName() != QFileInfo(path).fileName())
        source.sourceName = QFileInfo(m_path).fileName();
    const QString error = writeTableFile(path, source);
    if (!error.isEmpty()) {
        platform::showError(m_form, error);
        return false;
    }
    m_path = QFileInfo(path).absoluteFilePath();
    m_note.clear();
    m_saved = source.drawing;
    updateCaption();
    return true;
}

void TableCommands::undo() {
    if (const std::optional<RasterBits> back = m_history.undo(currentBits()))
        showBits(*back);
}

void TableCommands::redo() {
    if (const std::optional<RasterBits> forward = m_history.redo(currentBits()))
        showBits(*forward);
}

bool TableCommands::isModified() const {
    return m_saved && *m_saved != m_last;
}

void TableCommands::updateCaption() {
    if (m_path.isEmpty())
        return;
    QString title =
        m_baseTitle + QStringLiteral(" — ") + QFileInfo(m_path).fileName() + QStringLiteral("[*]");
    if (!m_note.isEmpty())
        title += QStringLiteral(" (") + m_note + u')';
    m_form->setWindowTitle(title);
    m_form->setWindowModified(isModified());
}

void TableCommands::showMemoMenu(const QPoint& pos) {
    QPlainTextEdit* memo = m_form->Memo1;
    QMenu* menu = memo->createStandardContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = menu->actions().value(0);
    auto* openAction = new QAction(QStringLiteral("Open table…"), menu);
    auto* saveAction = new QAction(QStringLiteral("Save table as…"), menu);
    connect(openAction, &QAction::triggered, this, [this] {
        platform::guarded(m_form, [this] {
            const QString path = QFileDialog::getOpenFileName(
                m_form, QStringLiteral("Open table"), QFileInfo(m_path).path(), openDialogFilter());
            if (!path.isEmpty())
                open(path);
        });
    });
    connect(saveAction, &QAction::triggered, this,
            [this] { platform::guarded(m_form, [this] { saveAs(); }); });
    menu->insertAction(first, openAction);
    menu->insertAction(first, saveAction);
    menu->insertSeparator(first);
    menu->popup(memo->viewport()->mapToGlobal(pos));
}

bool TableCommands::confirmClose() {
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("The drawing has changed since %1 was saved. Save it?")
                        .arg(QFileInfo(m_path).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_form);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool TableCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (auto* drag = static_cast<QDropEvent*>(event);
            !droppedFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (auto* drop = static_cast<QDropEvent*>(event);
            !droppedFile(drop->mimeData()).isEmpty()) {
            drop->acceptProposedAction();
            const QString path = droppedFile(drop->mimeData());
            platform::guarded(m_form, [&] { open(path); });
            return true;
        }
        break;
    case QEvent::Close:
        if (watched == m_form) {
            bool close = true;
            platform::guarded(m_form, [&] { close = confirmClose(); });
            if (!close) {
                event->ignore();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tabulor
