#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The window is laid out in device pixels and must not grow with the screen's pixel density.
    // Qt 6 always scales; this variable, read when the application starts, is its one off switch.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    tabulor::TForm1 form;
    form.show();
    return app.exec();
}
