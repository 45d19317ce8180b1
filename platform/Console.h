// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <cstdio>

namespace platform {

// The program's arguments before any application object exists, file names intact: on Windows
// from the system's own UTF-16 command line (argv holds them in the ANSI code page, which cannot
// spell every name), elsewhere from argv in the locale's encoding.
QStringList commandLineArguments(int argc, char* argv[]);

// Gives the command line of a windowed program its standard output and error. On Windows a GUI
// program started from a console gets neither; it then writes to the console it was started from.
// Streams that already lead somewhere (redirected to a file or a pipe) are kept. Elsewhere it does
// nothing.
void attachParentConsole();

// Writes text on a standard stream. A Windows console is written with its wide-character call, so
// the text is right whatever the console's code page; anything else (a file, a pipe, a terminal
// elsewhere) gets UTF-8.
void writeText(std::FILE* stream, const QString& text);

} // namespace platform
