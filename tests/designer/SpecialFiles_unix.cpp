// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/designer/SpecialFiles.h"

#include <QFile>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tests {

// Makes FIFOs, devices and sockets with POSIX calls, tells the kind of a path, and frees a thread
// blocked on a FIFO. Each path goes through QFile::encodeName to get the bytes the system uses.
// The makers fail on a path that already exists rather than replace it.
bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeCharDevice(const QString& path) {
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

bool makeSocket(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // A name that fills sun_path exactly is refused too, so the zeroed address keeps a closing
    // NUL.
    if (native.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open on purpose, which keeps the socket listening.
    return true;
}

QString kindOf(const QString& path) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link is still "link" and not "".
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    return QStringLiteral("other");
}

void releaseFifo(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A blocked reader waits for a writer, a blocked writer for a reader: be both, then leave.
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        // With both ends held here, a thread blocked in open() can go on; the pause gives it time
        // to wake before the close leaves a reader at its end of file.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(fd);
    }
}

} // namespace tests
