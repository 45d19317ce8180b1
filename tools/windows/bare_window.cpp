// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up under Wine: a Qt window with one label, built and started the way
// Tabulor and Kestrune are.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("bare Qt window"));
    label.setWindowTitle(QStringLiteral("Bare Qt window"));
    label.resize(357, 342);
    label.show();
    return QApplication::exec();
}
