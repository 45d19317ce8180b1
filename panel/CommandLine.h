// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SerialPort.h"

#include <QStringList>

namespace kestrune {

// Kestrune's command line. Deciding about the window needs no application object, so main can
// tell before making one; the work without a window needs a QCoreApplication and no display.
class CommandLine {
public:
    explicit CommandLine(const QStringList& arguments) : m_arguments(arguments) {}

    // No argument at all: the panel window. Any argument asks for the work without it.
    bool opensWindow() const { return m_arguments.size() <= 1; }

    // Lists the serial ports, or opens one and sends one command frame. Returns a
    // platform::ExitCode: done, the port could not be listed, opened or written, or a usage error
    // (messages on stderr: the program, the port, the window's text and the system's reason).
    // `ports` is what --list reads: the system's serial ports unless a test gives its own.
    // SIGINT and SIGTERM during a send close the port before the program ends.
    int run(const platform::PortSource& ports = {}) const;

private:
    QStringList m_arguments;
};

// The same, in one call.
inline int runCommandLine(const QStringList& arguments, const platform::PortSource& ports = {}) {
    return CommandLine(arguments).run(ports);
}

// What --list prints: one port a line, its name, a tab and its description (empty when the system
// has none).
QString portListText(const QList<platform::PortInfo>& ports);

} // namespace kestrune
