// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/designer/SpecialFiles.h"

#include <QFileInfo>

namespace tests {

// For systems without these file kinds: the makers report failure, and kindOf tells only links,
// folders and files apart.
bool makeFifo(const QString&) {
    return false;
}

bool makeCharDevice(const QString&) {
    return false;
}

bool makeSocket(const QString&) {
    return false;
}

QString kindOf(const QString& path) {
    const QFileInfo info(path);
    // Asked first, because exists() follows the link and is false for a dangling one.
    if (info.isSymLink())
        return QStringLiteral("link");
    if (!info.exists())
        return {};
    return info.isDir() ? QStringLiteral("folder") : QStringLiteral("file");
}

void releaseFifo(const QString&) {}

} // namespace tests
