// SPDX-License-Identifier: GPL-3.0-or-later
// Tabulor's window driven as a user drives it: strokes, keys where the focus is, buttons found by
// their captions; shared by the tests of the designer's windows.
#pragma once

#include "designer/raster/RasterBits.h"
#include "designer/window/uMain.h"

#include <QApplication>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace windowdriver {

inline void stroke(QWidget* w, Qt::MouseButton button, const QList<QPoint>& path) {
    QTest::mousePress(w, button, {}, path.first());
    for (const QPoint& p : path.mid(1))
        QTest::mouseMove(w, p);
    QTest::mouseRelease(w, button, {}, path.last());
}

inline tabulor::RasterBits bitsOf(const tabulor::TForm1& form) {
    return tabulor::RasterBits::fromCanvas(form.Image1->canvas(), platform::clYellow);
}

// A key pressed where the user is: the window is activated first (after a dialog the offscreen
// platform does not hand the activation back by itself, as a window system would), then the key
// goes to its focus widget.
inline void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    if (QApplication::activeWindow() != window) {
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key, mods);
}

inline QPushButton* button(const QWidget& w, const QString& caption) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// The designer shown and active, the focus on a button as after a click.
inline std::unique_ptr<tabulor::TForm1> shownForm() {
    auto form = std::make_unique<tabulor::TForm1>();
    form->show();
    // Asked of the window system too: an X server without a window manager focuses a window
    // only on request, and the wait below would otherwise run out its five seconds.
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("window not active");
    form->btnClear->setFocus();
    return form;
}

} // namespace windowdriver
