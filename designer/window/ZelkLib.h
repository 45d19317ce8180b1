// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tabulor {

// Opens an address with the system's default handler (the web browser for a web page). An address
// without an http://, https:// or ftp:// scheme, in any letter case, is taken as a web address.
void OpenLink(const QString& address);

// The address OpenLink hands on: the address itself, or "http://" followed by it.
QString linkAddress(const QString& address);

} // namespace tabulor
