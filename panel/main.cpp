// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/Bench.h"
#include "panel/CommandLine.h"
#include "panel/uMain.h"
#include "platform/CommandLineTool.h"
#include "platform/Console.h"
#include "platform/Termination.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The organisation names where the settings live, for the window and the command line alike.
    platform::nameProgram(QStringLiteral("Kestrune"), QStringLiteral("Orvane Electronics"));
    const kestrune::CommandLine commandLine(platform::commandLineArguments(argc, argv));
    // Everything but the window works without a display.
    if (!commandLine.opensWindow()) {
        platform::attachParentConsole();
        QCoreApplication app(argc, argv);
        return commandLine.run();
    }
    platform::keepLayoutPixels();
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ddsgen.Kestrune"));
    kestrune::TForm1 form;
    // The Bench window and the bookmark keys; owned by the panel, made and read only when used.
    new kestrune::Bench(form);
    // Ctrl+C or a kill while connected: the port is closed (its lock file removed) first.
    platform::onTermination([&form] { form.BComPort1.Close(); });
    form.show();
    return QApplication::exec();
}
