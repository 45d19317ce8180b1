// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/files/TableFiles.h"

#include <QString>

class QWidget;

namespace tabulor {

// The folder a user keeps documents in: on Linux the home folder, where a desktop starts its
// programs; elsewhere the Documents folder, since the working folder of a program started from
// a menu is its install folder.
QString documentsFolder();

// The folder the open and save dialogs start in: that of the document's file, else the one last
// used, else `documents`. Each may be empty.
QString dialogFolder(const QString& documentPath, const QString& lastFolder,
                     const QString& documents);

// The save dialog's entry for `format`, null for the first.
QString saveFilterFor(const TableFormat* format);

// What to write when the save dialog returned `chosen` with `filter` selected: a name whose
// extension Tabulor knows is that format's whatever the filter, a name without one takes the
// filter's first extension.
QString savePathFor(const QString& chosen, const QString& filter);

// The file dialogs, parented by `window`; each returns the path chosen, empty when cancelled.
// Open starts in `folder`; Save As proposes `proposed` (a file or a folder) in `format`'s filter.
QString askOpenPath(QWidget* window, const QString& folder);
QString askSavePath(QWidget* window, const QString& proposed, const TableFormat* format);

} // namespace tabulor
