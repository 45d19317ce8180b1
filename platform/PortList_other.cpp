// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPort.h"

namespace platform {

// The system's list is quick to read here: it is the list itself, descriptions and all.
QList<PortInfo> systemPortNames(const QString&, const QString&) {
    try {
        return systemSerialPorts();
    } catch (const EComPort&) {
        return {};
    }
}

} // namespace platform
