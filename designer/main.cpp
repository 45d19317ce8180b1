#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The window is laid out in device pixels and must look the same on any screen. Qt 6 has no
    // attribute to turn its scaling off; these variables, read when the application starts, do:
    // no device-pixel scale factor, and a logical DPI of 96 so that the style's metrics (check
    // boxes, scroll bars) keep their size too.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ddsgen.Tabulor"));
    tabulor::TForm1 form;
    form.show();
    return app.exec();
}
