#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    kestrune::TForm1 form;
    form.show();
    return QApplication::exec();
}
