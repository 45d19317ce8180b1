#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    // Ties the window to its menu entry and icon where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ddsgen.Kestrune"));
    kestrune::TForm1 form;
    form.show();
    return QApplication::exec();
}
