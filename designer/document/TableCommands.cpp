// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/document/TableCommands.h"

#include "designer/document/FileDialogs.h"
#include "designer/document/TableDocument.h"
#include "designer/files/BankHeader.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/Presets.h"
#include "platform/ErrorBox.h"
#include "platform/FileAccess.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>

namespace tabulor {

namespace {

// Carries tables between files and the document, with the dialogs and error boxes this takes.
// Opening first settles unsaved changes, then reads the file and hands the document either one
// table or a whole bank; until then a failure or a cancel leaves the document's drawing as it was.
// Saving chooses between editing the source file in place, rewriting the file and asking for a new
// name, according to the save mode kept in the document's source. A successful save ends by giving
// the document its new source, which also marks its tables as unchanged. The actions run their
// work through platform::guarded.
QAction* command(QObject* parent, QWidget* window, const QString& text,
                 QKeySequence::StandardKey key, std::function<void()> body) {
    auto* action = new QAction(text, parent);
    action->setShortcuts(key);
    QObject::connect(action, &QAction::triggered, parent,
                     [window, body = std::move(body)] { platform::guarded(window, body); });
    return action;
}

// Asks which of a source file's tables to edit, offering only those that read (`usable`, indices
// into the file's tables); the chosen index, or -1 when the user cancelled.
int chooseTable(QWidget* window, const QString& path, const TableSource& source,
                const std::vector<int>& usable) {
    const QStringList names = tableChoices(source.tables);
    QStringList items;
    for (int i : usable)
        items << names[i];
    // The table the first read settled on is preselected; when it is not among the usable ones,
    // the first entry is.
    const auto proposed = std::find(usable.begin(), usable.end(), source.tableIndex);
    bool ok = false;
    const QString item = QInputDialog::getItem(
        window, QStringLiteral("Open table"),
        QStringLiteral("%1 holds %2 tables. Which one to edit?")
            .arg(platform::escaped(QFileInfo(path).fileName()))
            .arg(items.size()),
        items, proposed == usable.end() ? 0 : int(proposed - usable.begin()), false, &ok);
    // The position in the shortened list has to be turned back into an index of the file: with
    // usable {0, 2, 5}, the second entry gives at = 1 and so table 2.
    const qsizetype at = ok ? items.indexOf(item) : -1;
    return at < 0 ? -1 : usable[size_t(at)];
}

// Whether two names are one file, through links too.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo x(a), y(b);
    if (x.absoluteFilePath() == y.absoluteFilePath())
        return true;
    // canonicalFilePath is empty for a file that does not exist, so without the two checks any two
    // missing files would count as the same.
    return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

} // namespace

QStringList tableChoices(const std::vector<TableInFile>& tables) {
    QStringList names;
    // Counted once: a file may hold tens of thousands of arrays.
    QHash<QString, int> uses;
    for (const TableInFile& t : tables) {
        names << t.name;
        ++uses[t.name];
    }
    QStringList items;
    // The names "", "saw", "saw", "sine" become "table 1", "saw (table 2)", "saw (table 3)",
    // "sine". Positions count from 1, and repeats are found on the names before escaping.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString position = QStringLiteral("table %1").arg(i + 1);
        if (names[i].isEmpty())
            items << position;
        else if (uses.value(names[i]) > 1)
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
    // Qt has no standard key for this, so the action is built by hand rather than by command(),
    // but it is guarded in the same way.
    m_newBank = new QAction(QStringLiteral("New bank…"), this);
    m_newBank->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(m_newBank, &QAction::triggered, this,
            [this, window] { platform::guarded(window, [this] { newBank(); }); });
}

bool TableCommands::chooseAndOpen() {
    if (!mayReplaceDrawing())
        return false;
    const QString path = askOpenPath(m_window, proposedFolder());
    // Goes to openAnswered rather than open, which would ask about unsaved changes a second time.
    return !path.isEmpty() && openAnswered(path);
}

namespace {
constexpr char kFolderKey[] = "Files/folder";
} // namespace

QString TableCommands::proposedFolder() {
    // The settings are read once, at the first need. The flag is set before the attempt, so
    // settings that cannot be opened are not tried again and the folder stays empty, which
    // dialogFolder passes over.
    if (!m_folderRead) {
        m_folderRead = true;
        if (const std::unique_ptr<QSettings> settings = platform::openSettings())
            m_lastFolder = settings->value(QLatin1String(kFolderKey)).toString();
    }
    return dialogFolder(m_document->source().path, m_lastFolder, documentsFolder());
}

void TableCommands::rememberFolder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // The folder just used is newer than the one in the settings; without the flag a later
    // proposedFolder would read the settings over it.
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
    // The document is not touched until the file has been read and a table chosen, so each return
    // of false below leaves the drawing and its history alone.
    TableReadResult read = readTableFile(path);
    if (!read.error.isEmpty()) {
        platform::showError(m_window, read.error);
        return false;
    }
    const size_t count = read.content.source.tables.size();
    if (count > 1) {
        // Each table of the file read once, from one read of it.
        const platform::FileBytes file =
            platform::readRegularFile(path, read.content.source.format->maxBytes);
        std::vector<TableInFile> listed;
        // A FormatError here leaves the list empty. Its size then differs from count, no table is
        // usable, and the table of the first read is taken instead of an error being shown.
        try {
            if (file.status == platform::FileBytes::Status::Read)
                listed = read.content.source.format->list(file.bytes);
        } catch (const FormatError&) {
        }
        // The file is read a second time here, so it may have changed since; only a list of the
        // same length is matched with the tables of the first read. Otherwise the values are all
        // empty.
        const std::vector<TableValues> values = listed.size() == count
                                                    ? readEveryTable(file.bytes, listed)
                                                    : std::vector<TableValues>(count);
        std::vector<int> usable;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].table)
                usable.push_back(int(i));
        // A bank needs a value for each of its tables, and at most kBankMost of them. A file of 32
        // readable tables opens as a bank; one of 33, or one of five with a single unreadable
        // array, goes on to the choice of one table.
        if (usable.size() == count && count <= size_t(kBankMost)) {
            openBank(read.content.source, values);
            rememberFolder(path);
            return true;
        }
        // Only arrays that hold a table are offered (a file may keep a length table or a string
        // beside its waves); a file changed meanwhile offers the table first read.
        if (usable.empty())
            usable.push_back(read.content.source.tableIndex);
        // A single usable table is taken without asking.
        const int chosen = usable.size() == 1
                               ? usable.front()
                               : chooseTable(m_window, path, read.content.source, usable);
        if (chosen < 0)
            return false;
        // The first read already holds the table at tableIndex; only another choice needs the file
        // read again.
        if (chosen != read.content.source.tableIndex) {
            read = readTableFile(path, chosen);
            if (!read.error.isEmpty()) {
                platform::showError(m_window, read.error);
                return false;
            }
        }
    }
    // Bound only now, because the second read above replaces the whole result.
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
    // Remembered only after the document has taken the file, so a failed or cancelled open does
    // not move the folder the dialogs start in.
    rememberFolder(path);
    return true;
}

void TableCommands::openBank(const TableSource& source, const std::vector<TableValues>& values) {
    const QStringList names = tableChoices(source.tables);
    std::vector<TableDocument::NamedTable> tables;
    for (int i = 0; i < names.size(); ++i)
        tables.push_back({names[i], values[size_t(i)].table.value_or(WaveTable{})});
    // The bank starts on its first table, so the index is set to match the 0 handed to the
    // document, and a note about a single table is dropped.
    TableSource bank = source;
    bank.tableIndex = 0;
    bank.note.clear();
    m_document->openBank(tables, bank, 0);
}

bool TableCommands::newBank() {
    if (!mayReplaceDrawing())
        return false;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("A new bank of five tables, USER1 to USER5. Start them from the "
                                   "presets or blank?"),
                    QMessageBox::Cancel, m_window);
    QPushButton* fromPresets = box.addButton(QStringLiteral("Presets"), QMessageBox::AcceptRole);
    QPushButton* blank = box.addButton(QStringLiteral("Blank"), QMessageBox::AcceptRole);
    box.setDefaultButton(fromPresets);
    box.exec();
    // Cancel and closing the box both end here, before the document is changed.
    if (box.clickedButton() != fromPresets && box.clickedButton() != blank)
        return false;
    const QStringList names = bankTableNames();
    std::vector<TableDocument::NamedTable> tables;
    for (int i = 0; i < names.size(); ++i) {
        // Value-initialised, so a blank table is all zeros. The presets are taken by the same
        // index as the names, which needs at least as many presets as bankTableNames gives names.
        WaveTable t{};
        if (box.clickedButton() == fromPresets)
            t = presetValues(presets()[size_t(i)]);
        tables.push_back({names[i], t});
    }
    // An empty source has no path: the first save therefore asks for a name, and until then the
    // document does not count as modified.
    m_document->openBank(tables, TableSource{}, 0);
    return true;
}

bool TableCommands::save() {
    const TableSource& source = m_document->source();
    // Three ways to save: without a path, or after a lossy read, a name is asked for; a source
    // file gets only its changed parts; any other file is written anew under its own path.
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
    // The dialog opens on the format of the current source; for a document without a file that is
    // whatever a default source holds.
    const QString path = askSavePath(m_window, proposed, source.format);
    return !path.isEmpty() && saveTo(path);
}

bool TableCommands::saveTo(const QString& path) {
    // Saving as the source file it is: everything else that file holds stays.
    if (m_document->source().save == SaveMode::InPlace && sameFile(path, m_document->source().path))
        return saveInPlace();
    if (m_document->isBank())
        return saveBankTo(path);
    // The table written comes from the last extraction, so a drawing changed since then has to be
    // processed first. Otherwise the file would get the old values beside the new drawing.
    m_document->catchUp();
    TableFileSource source;
    source.table = m_document->table().value_or(WaveTable{});
    source.drawing = m_document->drawing();
    const QString from = m_document->source().path;
    // Only the file names are compared, not the folders. Saving saw.wav as saw.h records "saw.wav"
    // as the origin; saving it as saw.wav in another folder records none.
    if (!from.isEmpty() && QFileInfo(from).fileName() != QFileInfo(path).fileName())
        source.sourceName = QFileInfo(from).fileName();
    const QString error = writeTableFile(path, source);
    if (!error.isEmpty()) {
        platform::showError(m_window, error);
        return false;
    }
    // Path and format alone, used as the source when the read back below fails. The file has been
    // written by then, so that failure is not reported as a failed save.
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
    // Comes before the source and the tables are gathered, since it may switch between tables to
    // extract those whose drawing has changed.
    m_document->catchUpAll();
    const TableSource source = m_document->source();
    // Keyed by position in the file. If only table 2 of a bank was changed, the map holds just {2:
    // its values} and the others are not handed to the writer.
    std::map<int, WaveTable> tables;
    if (m_document->isBank()) {
        // Only what changed: every other table keeps its bytes as they are.
        for (int i = 0; i < m_document->tableCount(); ++i)
            if (m_document->isTableModified(i))
                tables[i] = m_document->tableAt(i).value_or(WaveTable{});
    } else {
        tables[source.tableIndex] = m_document->table().value_or(WaveTable{});
    }
    // New names go in the same write, each in its declaration or label.
    const std::map<int, QString> names = m_document->renamedTables();
    // With neither values nor names to write, the file is not opened for writing at all, and the
    // save still counts as done.
    const QString error =
        tables.empty() && names.empty() ? QString() : writeTablesInPlace(source, tables, names);
    if (!error.isEmpty()) {
        platform::showError(m_window, error);
        return false;
    }
    // The new names go into the kept list of tables, so that it spells them as the file now does.
    // The indices come from the document's tables, which for a bank stand in the same order as
    // source.tables.
    TableSource saved = source;
    for (const auto& [index, name] : names)
        saved.tables[size_t(index)].name = name;
    m_document->setSource(saved);
    return true;
}

bool TableCommands::saveBankTo(const QString& path) {
    // Compares the format entries themselves, so any extension that chooses the same format as .h
    // is accepted. The check comes before anything is processed or written.
    if (formatForFile(path) != formatForFile(QStringLiteral("bank.h"))) {
        platform::showError(m_window, QStringLiteral("%1: a bank of %2 tables is saved as a C "
                                                     "header (.h)")
                                          .arg(platform::escaped(QFileInfo(path).fileName()))
                                          .arg(m_document->tableCount()));
        return false;
    }
    m_document->catchUpAll();
    std::vector<BankEntry> tables;
    const TableSource& from = m_document->source();
    const std::map<int, QString> renamed = m_document->renamedTables();
    // The document's names of an opened bank come from tableChoices and may be escaped or carry a
    // position, such as "saw (table 2)". The header needs the plain name "saw", so that is taken
    // from the source unless the table was renamed.
    for (int i = 0; i < m_document->tableCount(); ++i) {
        // The names as the file spells them, or as the new bank or a rename names them.
        const QString name = i < static_cast<int>(from.tables.size()) && !renamed.count(i)
                                 ? from.tables[size_t(i)].name
                                 : m_document->tableName(i);
        tables.push_back({name, m_document->tableAt(i).value_or(WaveTable{})});
    }
    if (const QString error = writeBankHeader(path, tables); !error.isEmpty()) {
        platform::showError(m_window, error);
        return false;
    }
    // Unlike in saveTo, the read back has to succeed: the list of tables it returns is what later
    // saves in place and renames of this bank work from. On an error the document keeps its
    // earlier source and its unsaved state.
    const TableReadResult back = readTableFile(path);
    if (!back.error.isEmpty()) {
        platform::showError(m_window, back.error);
        return false;
    }
    TableSource saved = back.content.source;
    saved.tableIndex = 0;
    saved.note.clear();
    m_document->setSource(saved);
    return true;
}

bool TableCommands::confirmClose() {
    return mayReplaceDrawing();
}

bool TableCommands::mayReplaceDrawing() {
    // isModified is false for a document without a path, so a new bank or drawing that was never
    // saved is replaced without a question.
    if (!m_document->isModified())
        return true;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("The drawing has changed since %1 was saved. Save it?")
                        .arg(QFileInfo(m_document->source().path).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_window);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A save that fails, or whose file dialog is cancelled, returns false, and the drawing
        // then stays.
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

} // namespace tabulor
