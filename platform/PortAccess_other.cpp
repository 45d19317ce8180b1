// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortAccess.h"

namespace platform {

// Elsewhere a refused open means the port is held by another program.
PortAccess portAccess(const QString&) {
    return {};
}

} // namespace platform
