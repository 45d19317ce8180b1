// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLineTool.h"

#include "platform/Console.h"

#include <QCoreApplication>

namespace platform {

QString toolsVersion() {
    return QStringLiteral(DDSGEN_VERSION);
}

void nameProgram(const QString& application, const QString& organization) {
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setApplicationVersion(toolsVersion());
}

void keepLayoutPixels() {
    // Qt 6 has no attribute to turn its scaling off; these variables, read when the application
    // starts, do: no device-pixel scale factor, and a logical DPI of 96 so that the style's
    // metrics (check boxes, scroll bars) keep their size too. Windows users expect every program
    // to follow the display scale they set (150 % on most laptops): there Qt is left to scale the
    // layout's logical pixels by the system's factor, as QT_SCALE_FACTOR does elsewhere (a fixed
    // font DPI would also fix that factor at 1).
#ifndef Q_OS_WIN
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
#endif
}

void printError(const QString& what) {
    writeText(stderr,
              QCoreApplication::applicationName().toLower() + QStringLiteral(": ") + what + u'\n');
}

int usageError(const QString& what, const QString& more) {
    printError(what);
    if (!more.isEmpty())
        writeText(stderr, more);
    return kExitUsage;
}

void printOut(const QString& text) {
    writeText(stdout, text);
}

} // namespace platform
