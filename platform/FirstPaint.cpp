// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <utility>

namespace platform {

namespace {

// Watches the window for its first paint. The window's own paint event comes first in a frame,
// before its children's and before the frame is handed on; a call queued from it runs after all
// of that.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Paint && m_work) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, m_window, std::exchange(m_work, {}));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget* window, std::function<void()> work) {
    new FirstPaintWatch(window, std::move(work));
}

} // namespace platform
