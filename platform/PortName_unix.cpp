// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortName.h"

#include <QFileInfo>

namespace platform {

// Turns port names into paths by their prefix alone and checks paths for a node: "./tty" is kept,
// "sub/tty" becomes "/dev/sub/tty".
QString portLocation(const QString& name) {
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

bool portMayExist(const QString& location) {
    const QFileInfo node(location);
    // exists() follows links, so a dangling one counts as absent.
    return node.exists() && !node.isDir();
}

} // namespace platform
