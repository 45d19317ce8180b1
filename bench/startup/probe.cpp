// SPDX-License-Identifier: GPL-3.0-or-later
// Starts one window the way its program does and reports, on stdout, the moment it was first
// painted. The benchmark that spawns it times spawn → report and reads the peak memory at exit.
// Built once per window, each linking only what its window needs, so that the bare window does not
// pay for loading the others' libraries.
#if defined(PROBE_TABULOR)
#include "designer/window/uMain.h"
#elif defined(PROBE_KESTRUNE)
#include "panel/Bench.h"
#include "panel/uMain.h"
#endif

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::fputc('S', stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
#if defined(PROBE_TABULOR)
    auto w = std::make_unique<tabulor::TForm1>();
#elif defined(PROBE_KESTRUNE)
    auto w = std::make_unique<kestrune::TForm1>();
    new kestrune::Bench(*w); // as the program's main does
#elif defined(PROBE_LABEL)
    // A bare window that shows one line of text, so it pays for loading the fonts as well.
    auto w = std::make_unique<QLabel>(QStringLiteral("DDS"));
#else
    auto w = std::make_unique<QWidget>();
#endif
    FirstPaint watcher;
    w->installEventFilter(&watcher);
    w->show();
    return app.exec();
}
