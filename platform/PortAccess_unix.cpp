// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortAccess.h"

#include <QFile>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Asks the system who may use a device node: access() judges for the real user, while stat()
// supplies the owner, the group and the mode bits.
PortAccess portAccess(const QString& location) {
    const QByteArray path = QFile::encodeName(location);
    PortAccess a;
    a.mayReadWrite = ::access(path.constData(), R_OK | W_OK) == 0;
    struct stat st {};
    // Owner and group stay empty here, and groupMayReadWrite keeps its default of true.
    if (::stat(path.constData(), &st) != 0)
        return a;
    // Both bits must be set: mode 0640 lets the group only read, so it gives false.
    a.groupMayReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Numbers where the system has no name for them.
    const group* g = ::getgrgid(st.st_gid);
    a.group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    const passwd* u = ::getpwuid(st.st_uid);
    a.owner = u ? QString::fromLocal8Bit(u->pw_name) : QString::number(st.st_uid);
    return a;
}

} // namespace platform
