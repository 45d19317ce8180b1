// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Termination.h"

namespace platform {

// Elsewhere the system ends the program and frees its ports itself.
void onTermination(std::function<void()>) {}

} // namespace platform
