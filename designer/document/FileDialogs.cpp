// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/document/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace tabulor {

// Picks the folder, the name filter and the final file name for the open and save dialogs, and
// runs them. Saving goes from the filter preselected for a format, through the dialog, to a last
// step that settles the extension. No table is read or written here; the caller gets a path, or an
// empty string on cancel.
QString documentsFolder() {
#ifdef Q_OS_LINUX
    return QDir::homePath();
#else
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
#endif
}

QString dialogFolder(const QString& documentPath, const QString& lastFolder,
                     const QString& documents) {
    if (!documentPath.isEmpty())
        return QFileInfo(documentPath).absolutePath();
    if (!lastFolder.isEmpty())
        return lastFolder;
    return documents;
}

QString saveFilterFor(const TableFormat* format) {
    // Entries are parted by ";;". Matching the name together with " (" keeps a format from taking
    // an entry whose longer name merely begins with its own.
    const QStringList filters = saveDialogFilter().split(QStringLiteral(";;"));
    if (format)
        for (const QString& f : filters)
            if (f.startsWith(format->name + QStringLiteral(" (")))
                return f;
    return filters.value(0);
}

QString savePathFor(const QString& chosen, const QString& filter) {
    if (chosen.isEmpty() || formatForFile(chosen))
        return chosen;
    // With a filter whose first extension is h, "wave" becomes "wave.h", and "wave.xyz", if no
    // format has xyz, becomes "wave.xyz.h".
    for (const TableFormat& f : tableFormats())
        if (filter.startsWith(f.name + QStringLiteral(" (")))
            return chosen + u'.' + f.extensions.first();
    return chosen;
}

QString askOpenPath(QWidget* window, const QString& folder) {
    return QFileDialog::getOpenFileName(window, QStringLiteral("Open table"), folder,
                                        openDialogFilter());
}

QString askSavePath(QWidget* window, const QString& proposed, const TableFormat* format) {
    QFileDialog dialog(window, QStringLiteral("Save table as"), proposed, saveDialogFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The extension is chosen here from what was typed; a dialog that adds the filter's own
    // to a typed known one (mywave.wav.h) would choose another format than the name says.
    dialog.setDefaultSuffix(QString());
    dialog.selectNameFilter(saveFilterFor(format));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return savePathFor(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter());
}

} // namespace tabulor
