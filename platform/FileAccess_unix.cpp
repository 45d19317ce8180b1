// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileAccess.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder, not a regular file");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO, not a regular file");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device, not a regular file");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    return QStringLiteral("not a regular file");
}

FileBytes refused(const QString& why) {
    FileBytes r;
    r.error = why;
    return r;
}

FileBytes tooLarge(qint64 size) {
    FileBytes r;
    r.status = FileBytes::Status::TooLarge;
    r.size = size;
    return r;
}

QString cannotRead(int error) {
    return QStringLiteral("cannot be read: ") + qt_error_string(error);
}

} // namespace

FileBytes readRegularFile(const QString& path, qint64 maxBytes) {
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO or a serial device may block or act.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return refused(cannotRead(errno));
    if (!S_ISREG(st.st_mode))
        return refused(kindOf(st.st_mode));
    if (st.st_size > maxBytes)
        return tooLarge(st.st_size);

    int fd = -1;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refused(cannotRead(errno));
    // The name may have been swapped for something else since it was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const FileBytes r = refused(S_ISREG(st.st_mode) ? cannotRead(errno) : kindOf(st.st_mode));
        ::close(fd);
        return r;
    }
    // One byte more than allowed tells a file that grew past the bound.
    QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(st.st_size, maxBytes) + 1),
                     Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                break;
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(total * 2, maxBytes + 1)));
        }
        const ssize_t n =
            ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refused(cannotRead(error));
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total > maxBytes)
        return tooLarge(std::max<qint64>(total, st.st_size));
    bytes.truncate(static_cast<qsizetype>(total));
    FileBytes r;
    r.status = FileBytes::Status::Read;
    r.bytes = std::move(bytes);
    return r;
}

QString notReplaceable(const QString& path) {
    struct stat st {};
    // Follows the links: what matters is what the write would replace. A missing target (or
    // any other failure to look) is left to the write itself to report.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return kindOf(st.st_mode);
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
