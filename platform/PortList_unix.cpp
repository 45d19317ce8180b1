// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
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
    const QDir dir(sysClassTty);
    // Virtual terminals and pseudo-terminals have no device; serial lines do.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        const QString device = dir.filePath(name) + QStringLiteral("/device");
        if (!QFileInfo(device).isDir())
            continue;
        const QString driver = QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath();
        if (QFileInfo(driver).fileName() == QLatin1String("serial8250") &&
            !hasUart(devDir + QLatin1Char('/') + name))
            continue;
        PortInfo p;
        p.name = name;
        ports << p;
    }
    return ports;
}

} // namespace platform
