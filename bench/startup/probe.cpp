// Starts one window the way its program does and reports, on stdout, the moment it was first
// painted. The benchmark that spawns it times spawn → report and reads the peak memory at exit.
#include "designer/uMain.h"
#include "panel/uMain.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const char shown = 'S';
            [[maybe_unused]] auto n = ::write(STDOUT_FILENO, &shown, 1);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    const char* which = argc > 1 ? argv[1] : "bare";
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> w;
    if (std::strcmp(which, "tabulor") == 0)
        w = std::make_unique<tabulor::TForm1>();
    else if (std::strcmp(which, "kestrune") == 0)
        w = std::make_unique<kestrune::TForm1>();
    else
        w = std::make_unique<QWidget>();
    FirstPaint watcher;
    w->installEventFilter(&watcher);
    w->show();
    return app.exec();
}
