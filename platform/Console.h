// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Gives the command line of a windowed program its standard output and error. On Windows a GUI
// program started from a console gets neither; it then writes to the console it was started from.
// Streams that already lead somewhere (redirected to a file or a pipe) are kept. Elsewhere it does
// nothing.
void attachParentConsole();

} // namespace platform
