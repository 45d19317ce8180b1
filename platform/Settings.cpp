// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

std::unique_ptr<QSettings> openSettings() {
    const QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        return nullptr;
    const QString path =
        QStringLiteral("%1/%2/%3.conf")
            .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                 organization, QCoreApplication::applicationName());
    const QFileInfo file(path);
    if (file.exists() && !file.isFile())
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace platform
