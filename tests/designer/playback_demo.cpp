// SPDX-License-Identifier: GPL-3.0-or-later
// A look at the playback view before it has a window of its own: the designer window and the
// view on its document, side by side. With --grab FILE the view shows the triangle preset at
// 123457 Hz and is saved as a picture instead.
#include "designer/window/PlaybackView.h"
#include "designer/raster/Presets.h"
#include "designer/document/TableDocument.h"
#include "designer/window/uMain.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const qsizetype grab = args.indexOf(QStringLiteral("--grab"));
    tabulor::TForm1 form;
    tabulor::PlaybackView view(form.document());
    view.setWindowTitle(QStringLiteral("What the generator plays"));
    view.resize(760, 720);
    form.show();
    view.show();
    if (grab < 0 || grab + 1 >= args.size())
        return QApplication::exec();

    form.preset(tabulor::findPreset("TRIANGLE")->code);
    view.frequencyField->setValue(123457);
    QObject::connect(&view, &tabulor::PlaybackView::updated, &view, [&] {
        if (view.computing())
            return;
        // One more turn of the loop, so that the charts have laid out the new points.
        QTimer::singleShot(100, &app, [&] {
            const bool saved = view.grab().save(args[grab + 1]);
            if (!saved)
                std::fprintf(stderr, "cannot write %s\n", qPrintable(args[grab + 1]));
            QApplication::exit(saved ? 0 : 1);
        });
    });
    return QApplication::exec();
}
