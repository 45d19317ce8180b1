// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/CommandLine.h"
#include "designer/document/TableCommands.h"
#include "designer/window/uMain.h"
#include "platform/CommandLineTool.h"
#include "platform/Console.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The organisation keeps the tool window's place; a plain start reads and writes nothing.
    platform::nameProgram(QStringLiteral("Tabulor"), QStringLiteral("Orvane Electronics"));
    const tabulor::CommandLine commandLine(platform::commandLineArguments(argc, argv));
    // Everything but starting the window works without a display.
    if (!commandLine.opensWindow()) {
        platform::attachParentConsole();
        QCoreApplication app(argc, argv);
        return commandLine.run();
    }
    platform::keepLayoutPixels();
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ddsgen.Tabulor"));
    tabulor::TForm1 form;
    form.show();
    if (!commandLine.fileToOpen().isEmpty())
        form.fileCommands()->open(commandLine.fileToOpen());
    return QApplication::exec();
}
