// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TableCommands.h"

#include "designer/TableDocument.h"
#include "designer/TableFiles.h"
#include "platform/ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <functional>

namespace tabulor {

namespace {

// Carries the user's file actions through to the document. command() builds each action and runs
// its body through platform::guarded. Opening reads the file and applies its content; save() falls
// back to saveAs() when there is no path yet, and both end in saveTo(). The document's source is
// set only after reading or writing has succeeded, so a failure keeps the earlier path.
QAction* command(QObject* parent, QWidget* window, const QString& text,
                 QKeySequence::StandardKey key, std::function<void()> body) {
    auto* action = new QAction(text, parent);
    action->setShortcuts(key);
    // The parent is the context object, so the connection ends with it and the body cannot run on
    // a destroyed TableCommands.
    QObject::connect(action, &QAction::triggered, parent,
                     [window, body = std::move(body)] { platform::guarded(window, body); });
    return action;
}

} // namespace

TableCommands::TableCommands(TableDocument* document, QWidget* window)
    : QObject(window), m_document(document), m_window(window) {
    m_open = command(this, window, QStringLiteral("Open table…"), QKeySequence::Open,
                     [this] { chooseAndOpen(); });
    m_save =
        command(this, window, QStringLiteral("Save table"), QKeySequence::Save, [this] { save(); });
    m_saveAs = command(this, window, QStringLiteral("Save table as…"), QKeySequence::SaveAs,
                       [this] { saveAs(); });
    // Some platforms' key schemes (Windows, KDE) have no Save As key; the one the others use.
    if (m_saveAs->shortcuts().isEmpty())
        m_saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

bool TableCommands::chooseAndOpen() {
    // The dialog starts in the current file's folder; a cancelled one gives an empty path, which
    // counts as not opened.
    const QString path = QFileDialog::getOpenFileName(m_window, QStringLiteral("Open table"),
                                                      QFileInfo(m_document->source().path).path(),
                                                      openDialogFilter());
    return !path.isEmpty() && open(path);
}

bool TableCommands::open(const QString& path) {
    const TableReadResult read = readTableFile(path);
    // Checked before the document is touched, so a failed read keeps the current drawing.
    if (!read.error.isEmpty()) {
        platform::showError(m_window, read.error);
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    if (read.content.drawing)
        m_document->applyDrawing(*read.content.drawing, name);
    else
        m_document->applyTable(read.content.table.value_or(WaveTable{}), name);
    // The absolute path keeps a later save on this file even if the working directory changes.
    m_document->setSource(
        {QFileInfo(path).absoluteFilePath(), formatForFile(path), read.content.note});
    return true;
}

bool TableCommands::save() {
    const QString path = m_document->source().path;
    return path.isEmpty() ? saveAs() : saveTo(path);
}

bool TableCommands::saveAs() {
    QString filter;
    QString path =
        QFileDialog::getSaveFileName(m_window, QStringLiteral("Save table as"),
                                     m_document->source().path, saveDialogFilter(), &filter);
    if (path.isEmpty())
        return false;
    // A name without a known extension takes the first of the chosen format's.
    if (!formatForFile(path)) {
        // The filters read like "Text (*.txt *.csv)", so the name with " (" behind it identifies
        // the format: "wave" becomes "wave.txt", and "wave.v2" becomes "wave.v2.txt".
        for (const TableFormat& f : tableFormats())
            if (filter.startsWith(f.name + QStringLiteral(" (")))
                path += u'.' + f.extensions.first();
    }
    return saveTo(path);
}

bool TableCommands::saveTo(const QString& path) {
    // With Auto Process off the table may lag behind the drawing; the file and the memo must both
    // show the drawing as it is.
    if (!m_document->autoProcess()) {
        // Has to run before table() is read below.
        m_document->process();
        m_document->keepAsLastStep();
    }
    TableFileSource source;
    source.table = m_document->table().value_or(WaveTable{});
    source.drawing = m_document->drawing();
    // The origin is noted only when the file name changes: saving sine.h as sine2.h notes sine.h,
    // saving it over itself notes nothing.
    const QString from = m_document->source().path;
    if (!from.isEmpty() && QFileInfo(from).fileName() != QFileInfo(path).fileName())
        source.sourceName = QFileInfo(from).fileName();
    const QString error = writeTableFile(path, source);
    if (!error.isEmpty()) {
        platform::showError(m_window, error);
        return false;
    }
    m_document->setSource({QFileInfo(path).absoluteFilePath(), formatForFile(path), {}});
    return true;
}

bool TableCommands::confirmClose() {
    if (!m_document->isModified())
        return true;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("The drawing has changed since %1 was saved. Save it?")
                        .arg(QFileInfo(m_document->source().path).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_window);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A failed or cancelled save returns false, which keeps the window open.
        return save();
    case QMessageBox::Discard:
        return true;
    // Cancel, which is also what the box returns for Escape.
    default:
        return false;
    }
}

} // namespace tabulor
