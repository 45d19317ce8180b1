// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the programs' command lines share: exit codes, error lines, the version, and the start-up
// both mains go through.
namespace platform {

// What a command line returns.
enum ExitCode : int {
    kExitDone = 0,   // the work is done (or --help, --version)
    kExitFailed = 1, // the work failed: a file or port that cannot be read, opened or written
    kExitUsage = 2,  // the command line asks for something that cannot be done; nothing was done
};

// The tools' one version, the project's.
QString toolsVersion();

// Names the program (for --version, error lines and settings) before its application object is
// made; an empty organisation keeps no settings.
void nameProgram(const QString& application, const QString& organization = {});

// The windows are laid out in pixels of 96 DPI and must look the same on any screen: unscaled
// (QT_SCALE_FACTOR scales them), on Windows scaled by the system's display scale. Called before
// the QApplication is made.
void keepLayoutPixels();

// "program: what" on standard error, the program's name in lower case. Outside text in `what`
// (a file or port name, an argument) has gone through escaped() first.
void printError(const QString& what);
// An error line, then `more` (a help text, a hint) as it is; returns kExitUsage.
int usageError(const QString& what, const QString& more = {});
// Text on standard output, as it is.
void printOut(const QString& text);

} // namespace platform
