// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/CommandLine.h"
#include "designer/TableCommands.h"
#include "designer/uMain.h"
#include "platform/CommandLineTool.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The organisation keeps the tool window's place; a plain start reads and writes nothing.
    platform::nameProgram(QStringLiteral("Tabulor"), QStringLiteral("Orvane Electronics"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tabulor::CommandLine commandLine(arguments);
    // Everything but starting the window works without a display.
    if (!commandLine.opensWindow()) {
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
        form.Files->open(commandLine.fileToOpen());
    return QApplication::exec();
}
