// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

// Builds the program's QSettings from the application's names and hands it to the caller, or
// returns null. Outside Windows that is an INI file in the user's configuration folder:
// organisation Org and application App give Org/App.conf there.
std::unique_ptr<QSettings> openSettings() {
    const QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        return nullptr;
#ifdef Q_OS_WIN
    // Windows keeps a user's program settings in the registry, under
    // HKEY_CURRENT_USER\Software\ORGANIZATION\APPLICATION.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization,
                                       QCoreApplication::applicationName());
#else
    const QString path =
        QStringLiteral("%1/%2/%3.conf")
            .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                 organization, QCoreApplication::applicationName());
    const QFileInfo file(path);
    // A file that does not exist yet passes, so a first run can create it.
    if (file.exists() && !file.isFile())
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
#endif
}

} // namespace platform
