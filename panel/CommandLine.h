// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace kestrune {

// The program without a window, for scripts: lists the serial ports, or opens one and sends one
// command frame. Needs a QCoreApplication and no display. Returns the exit code: 0 done, 1 the
// port could not be listed, opened or written, 2 a usage error (messages on stderr).
int runCommandLine(const QStringList& arguments);

} // namespace kestrune
