// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The 8250 driver makes a terminal for every port it was built for, with or without a UART
// behind it; only the line itself can tell.
bool hasUart(const QString& location) {
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(location).constData(),
                    O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

} // namespace

QList<PortInfo> systemPortNames(const QString& sysClassTty, const QString& devDir) {
    QList<PortInfo> ports;
    // The kernel lists some seventy terminals here: one look each, relative to the open folder,
    // for the device that only serial lines have.
    const int dirFd =
        ::open(QFile::encodeName(sysClassTty).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return ports;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return ports;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray device = QByteArray(entry->d_name) + "/device";
        struct stat st {};
        if (::fstatat(dirFd, device.constData(), &st, 0) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString driver =
            QFileInfo(sysClassTty + QLatin1Char('/') + name + QStringLiteral("/device/driver"))
                .canonicalFilePath();
        if (QFileInfo(driver).fileName() == QLatin1String("serial8250") &&
            !hasUart(devDir + QLatin1Char('/') + name))
            continue;
        PortInfo p;
        p.name = name;
        ports << p;
    }
    ::closedir(dir);
    std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

} // namespace platform
