// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/ZelkLib.h"

#include <QDesktopServices>
#include <QUrl>

namespace tabulor {

QString linkAddress(const QString& address) {
    // left() shorter than asked for never matches, so short addresses get the prefix too.
    if (address.left(7).toUpper() != u"HTTP://" && address.left(8).toUpper() != u"HTTPS://" &&
        address.left(6).toUpper() != u"FTP://")
        return QStringLiteral("http://") + address;
    return address;
}

void OpenLink(const QString& address) {
    // Straight to the desktop's URL handler: no shell ever sees the address. The result is not
    // looked at; a failure to open leaves nothing for the user to act on here.
    QDesktopServices::openUrl(QUrl(linkAddress(address)));
}

} // namespace tabulor
