// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace tabulor {

// Tabulor's command line. Parsing needs no application object, so main can tell before making
// one whether a window is wanted; the work without a window (--help, --version, --export, usage
// errors) needs a QCoreApplication and no display.
class CommandLine {
public:
    explicit CommandLine(const QStringList& arguments);

    // No option and at most one FILE: the window, with that file opened.
    bool opensWindow() const { return m_opensWindow; }
    QString fileToOpen() const { return m_file; }

    // Everything but the window. Returns a platform::ExitCode; messages go to stderr.
    int run() const;

private:
    QStringList m_arguments;
    bool m_opensWindow = false;
    QString m_file;
};

} // namespace tabulor
