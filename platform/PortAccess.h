// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// What the system says about a device node the user failed to open, for the message that
// explains the failure.
struct PortAccess {
    // The user may open the node for reading and writing (true where the system cannot tell).
    bool mayReadWrite = true;
    // The node's owner and group, empty when unknown.
    QString owner;
    QString group;
    // The node's group may read and write it: joining the group would help.
    bool groupMayReadWrite = true;
};

PortAccess portAccess(const QString& location);

} // namespace platform
