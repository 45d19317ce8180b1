// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

namespace platform {

// A program started from a terminal has its streams already.
void attachParentConsole() {}

} // namespace platform
