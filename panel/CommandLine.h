// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SerialPort.h"

#include <QStringList>

namespace kestrune {

// The program without a window, for scripts: lists the serial ports, or opens one and sends one
// command frame. Needs a QCoreApplication and no display. Returns a platform::ExitCode: done, the
// port could not be listed, opened or written, or a usage error (messages on stderr: the
// program, the port, the window's text and the system's reason). `ports` is what --list reads:
// the system's serial ports unless a test gives its own. SIGINT and SIGTERM during a send close
// the port before the program ends.
int runCommandLine(const QStringList& arguments, const platform::PortSource& ports = {});

} // namespace kestrune
