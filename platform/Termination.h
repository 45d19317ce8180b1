// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace platform {

// SIGINT and SIGTERM (Ctrl+C, a kill, a logout) delivered to the event loop: `cleanUp` runs there
// (closing a port removes its lock file), then the program ends by the same signal, so that its
// parent sees why. Needs a QCoreApplication; a later call replaces the clean-up. Where the system
// has no such signals nothing is watched.
void onTermination(std::function<void()> cleanUp);

} // namespace platform
