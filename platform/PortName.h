// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// The path the system opens for a port name as the port list shows it or the user types it.
// On Unix a short name is looked up in /dev (ttyUSB0 is /dev/ttyUSB0) and a path is kept. On
// Windows COM1 to COM9 are opened by name and every other port through the device namespace
// (COM10 is \\.\COM10); a name given with the namespace prefix is kept.
QString portLocation(const QString& name);

// Whether something that may be a serial port is at `location`: a device node (not a folder) on
// Unix, a device the system knows by that name on Windows. The open says the rest.
bool portMayExist(const QString& location);

} // namespace platform
