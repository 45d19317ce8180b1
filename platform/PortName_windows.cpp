// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortName.h"

#include <QRegularExpression>
#include <iterator>
#include <qt_windows.h>

namespace platform {

namespace {

const QString kDeviceNamespace = QStringLiteral("\\\\.\\");

// The name without the device namespace prefix (\\.\ or //./).
QString deviceName(const QString& location) {
    if (location.startsWith(kDeviceNamespace) || location.startsWith(QLatin1String("//./")))
        return location.mid(4);
    return location;
}

} // namespace

QString portLocation(const QString& name) {
    if (name.isEmpty() || deviceName(name) != name)
        return name;
    // Only the old DOS names COM1 to COM9 are found without the namespace.
    static const QRegularExpression dosName(QStringLiteral("^COM[1-9]$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (dosName.match(name).hasMatch())
        return name;
    return kDeviceNamespace + name;
}

bool portMayExist(const QString& location) {
    const QString name = deviceName(location);
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return false;
    // A device name the object manager knows maps to its target; no such name, no port.
    wchar_t target[1024];
    return QueryDosDeviceW(reinterpret_cast<const wchar_t*>(name.utf16()), target,
                           DWORD(std::size(target))) != 0;
}

} // namespace platform
