// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/document/TableCommands.h"

#include "designer/document/FileDialogs.h"
#include "designer/document/TableDocument.h"
#include "designer/files/TableFiles.h"
#include "platform/ErrorBox.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>
#include <functional>

namespace tabulor {

namespace {

QAction* command(QObject* parent, QWidget* window, const QString& text,
                 QKeySequence::StandardKey key, std::function<void()> body) {
    auto* action = new QAction(text, parent);
    action->setShortcuts(key);
    QObject::connect(action, &QAction::triggered, parent,
                     [window, body = std::move(body)] { platform::guarded(window, body); });
    return action;
}

// Asks which of a source file's tables to edit; its index, or -1 when the user cancelled.
int chooseTable(QWidget* window, const QString& path, const TableFileContent& content) {
    const QStringList items = tableChoices(content.source.tables);
    bool ok = false;
    const QString item =
        QInputDialog::getItem(window, QStringLiteral("Open table"),
                              QStringLiteral("%1 holds %2 tables. Which one to edit?")
                                  .arg(platform::escaped(QFileInfo(path).fileName()))
                                  .arg(items.size()),
                              items, std::max(content.source.tableIndex, 0), false, &ok);
    return ok ? static_cast<int>(items.indexOf(item)) : -1;
}

// Whether two names are one file, through links too.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo x(a), y(b);
    if (x.absoluteFilePath() == y.absoluteFilePath())
        return true;
    return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

} // namespace

QStringList tableChoices(const std::vector<TableInFile>& tables) {
    QStringList names;
    for (const TableInFile& t : tables)
        names << t.name;
    QStringList items;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString position = QStringLiteral("table %1").arg(i + 1);
        if (names[i].isEmpty())
            items << position;
        else if (names.count(names[i]) > 1)
            items << platform::escaped(names[i]) + QStringLiteral(" (") + position + u')';
        else
            items << platform::escaped(names[i]);
    }
    return items;
}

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
    if (!mayReplaceDrawing())
        return false;
    const QString path = askOpenPath(m_window, proposedFolder());
    return !path.isEmpty() && openAnswered(path);
}

namespace {
constexpr char kFolderKey[] = "Files/folder";
} // namespace

QString TableCommands::proposedFolder() {
    if (!m_folderRead) {
        m_folderRead = true;
        if (const std::unique_ptr<QSettings> settings = platform::openSettings())
            m_lastFolder = settings->value(QLatin1String(kFolderKey)).toString();
    }
    return dialogFolder(m_document->source().path, m_lastFolder, documentsFolder());
}

void TableCommands::rememberFolder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    m_folderRead = true;
    if (folder == m_lastFolder)
        return;
    m_lastFolder = folder;
    if (const std::unique_ptr<QSettings> settings = platform::openSettings())
        settings->setValue(QLatin1String(kFolderKey), folder);
}

bool TableCommands::open(const QString& path) {
    // Asked before the file is read: a save of the drawing may write the very file to open.
    return mayReplaceDrawing() && openAnswered(path);
}

bool TableCommands::openAnswered(const QString& path) {
    TableReadResult read = readTableFile(path);
    if (!read.error.isEmpty()) {
        platform::showError(m_window, read.error);
        return false;
    }
    if (read.content.source.tables.size() > 1) {
        const int chosen = chooseTable(m_window, path, read.content);
        if (chosen < 0)
            return false;
        if (chosen != read.content.source.tableIndex) {
            read = readTableFile(path, chosen);
            if (!read.error.isEmpty()) {
                platform::showError(m_window, read.error);
                return false;
            }
        }
    }
    TableFileContent& content = read.content;
    TableSource source = content.source;
    // The caption says which table is edited, and why Ctrl+S will ask for a name.
    if (source.tables.size() > 1)
        source.note = QStringLiteral("%1, table %2 of %3")
                          .arg(tableChoices(source.tables).at(source.tableIndex))
                          .arg(source.tableIndex + 1)
                          .arg(source.tables.size());
    else if (source.save == SaveMode::SaveAs && source.note.isEmpty())
        source.note = QStringLiteral("read with loss");
    m_document->open(content, source);
    rememberFolder(path);
    return true;
}

bool TableCommands::save() {
    const TableSource& source = m_document->source();
    if (source.path.isEmpty() || source.save == SaveMode::SaveAs)
        return saveAs();
    if (source.save == SaveMode::InPlace)
        return saveInPlace();
    return saveTo(source.path);
}

bool TableCommands::saveAs() {
    const TableSource& source = m_document->source();
    // A file read with loss is kept: the name proposed is a new one beside it.
    const QString proposed = source.path.isEmpty()             ? proposedFolder()
                             : source.save == SaveMode::SaveAs ? unusedFileName(source.path)
                                                               : source.path;
    const QString path = askSavePath(m_window, proposed, source.format);
    return !path.isEmpty() && saveTo(path);
}

bool TableCommands::saveTo(const QString& path) {
    // Saving as the source file it is: everything else that file holds stays.
    if (m_document->source().save == SaveMode::InPlace && sameFile(path, m_document->source().path))
        return saveInPlace();
    m_document->catchUp();
    TableFileSource source;
    source.table = m_document->table().value_or(WaveTable{});
    source.drawing = m_document->drawing();
    const QString from = m_document->source().path;
    if (!from.isEmpty() && QFileInfo(from).fileName() != QFileInfo(path).fileName())
        source.sourceName = QFileInfo(from).fileName();
    const QString error = writeTableFile(path, source);
    if (!error.isEmpty()) {
        platform::showError(m_window, error);
        return false;
    }
    TableSource saved{.path = QFileInfo(path).absoluteFilePath(), .format = formatForFile(path)};
    // Read back for what later saves may do with it: a source file written here is edited in
    // place from now on, so that what the user adds to it around the table stays.
    const TableReadResult back = readTableFile(path);
    if (back.error.isEmpty())
        saved = back.content.source;
    m_document->setSource(saved);
    rememberFolder(path);
    return true;
}

bool TableCommands::saveInPlace() {
    m_document->catchUp();
    const TableSource source = m_document->source();
    const QString error = writeTableInPlace(source, m_document->table().value_or(WaveTable{}));
    if (!error.isEmpty()) {
        platform::showError(m_window, error);
        return false;
    }
    m_document->setSource(source);
    return true;
}

bool TableCommands::confirmClose() {
    return mayReplaceDrawing();
}

bool TableCommands::mayReplaceDrawing() {
    if (!m_document->isModified())
        return true;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("The drawing has changed since %1 was saved. Save it?")
                        .arg(QFileInfo(m_document->source().path).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_window);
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

} // namespace tabulor
