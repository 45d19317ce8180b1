// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/CommandLine.h"
#include "panel/uMain.h"
#include "platform/Console.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Where the settings live, for the window and the command line alike.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Electronics"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrune"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DDSGEN_VERSION));
    // Any argument asks for the command line, which needs no window and no display.
    if (argc > 1) {
        platform::attachParentConsole();
        QCoreApplication app(argc, argv);
        return kestrune::runCommandLine(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ddsgen.Kestrune"));
    kestrune::TForm1 form;
    form.show();
    return QApplication::exec();
}
