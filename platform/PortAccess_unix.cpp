// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortAccess.h"

#include <QFile>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PortAccess portAccess(const QString& location) {
    const QByteArray path = QFile::encodeName(location);
    PortAccess a;
    a.mayReadWrite = ::access(path.constData(), R_OK | W_OK) == 0;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        if (const group* g = ::getgrgid(st.st_gid))
            a.group = QString::fromLocal8Bit(g->gr_name);
    return a;
}

} // namespace platform
