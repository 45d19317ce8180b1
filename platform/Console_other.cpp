// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

namespace platform {

QStringList commandLineArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A program started from a terminal has its streams already.
void attachParentConsole() {}

} // namespace platform
