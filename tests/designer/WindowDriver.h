// SPDX-License-Identifier: GPL-3.0-or-later
// Tabulor's window driven as a user drives it: controls found by their object names, strokes,
// keys where the focus is, buttons found by their captions; shared by the tests of the designer's
// windows.
#pragma once

#include "designer/raster/RasterBits.h"
#include "designer/window/BankStrip.h"
#include "designer/window/Controls.h"
#include "designer/window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineSeries>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace windowdriver {

// A control of the window by its object name, the name its handlers carry. A missing one stops
// the test there, naming it, rather than at the first use of a null pointer.
template <typename W = QWidget> W* control(const tabulor::TForm1& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("the window has no %s named %s", W::staticMetaObject.className(), name);
    return w;
}

// The raster the user draws on.
inline tabulor::RasterView* raster(const tabulor::TForm1& form) {
    return control<tabulor::RasterView>(form, "Image1");
}
// The output box with the table's text.
inline tabulor::OutputMemo* memo(const tabulor::TForm1& form) {
    return control<tabulor::OutputMemo>(form, "Memo1");
}
inline QChartView* chart(const tabulor::TForm1& form) {
    return control<QChartView>(form, "Chart1");
}
// The chart's curve: it lives in the chart's scene, not among the window's widgets.
inline QLineSeries* series(const tabulor::TForm1& form) {
    auto* s = chart(form)->chart()->findChild<QLineSeries*>(QStringLiteral("Series1"));
    if (!s)
        qFatal("the chart has no series named Series1");
    return s;
}
inline QPushButton* clearButton(const tabulor::TForm1& form) {
    return control<QPushButton>(form, "btnClear");
}
inline QPushButton* processButton(const tabulor::TForm1& form) {
    return control<QPushButton>(form, "btnConvert");
}
inline QCheckBox* autoProcessBox(const tabulor::TForm1& form) {
    return control<QCheckBox>(form, "cbAuto");
}
// The window's Redo, with its keys.
inline QAction* redoAction(const tabulor::TForm1& form) {
    return control<QAction>(form, "redoAction");
}
// The bank strip, or nullptr until the first bank opens.
inline tabulor::BankStrip* bankStrip(const tabulor::TForm1& form) {
    return form.findChild<tabulor::BankStrip*>(QStringLiteral("bankStrip"));
}

inline void stroke(QWidget* w, Qt::MouseButton button, const QList<QPoint>& path) {
    QTest::mousePress(w, button, {}, path.first());
    for (const QPoint& p : path.mid(1))
        QTest::mouseMove(w, p);
    QTest::mouseRelease(w, button, {}, path.last());
}

inline tabulor::RasterBits bitsOf(const tabulor::TForm1& form) {
    return tabulor::RasterBits::fromCanvas(raster(form)->canvas(), platform::clYellow);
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
    clearButton(*form)->setFocus();
    return form;
}

} // namespace windowdriver
