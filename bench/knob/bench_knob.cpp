// SPDX-License-Identifier: GPL-3.0-or-later
// One pointer move during a drag on the panel's 121 x 121 knob: pointer angle -> position ->
// OnChange -> indicator erased and redrawn on the canvas. The baseline is the same move event
// delivered to a plain widget, so the ratio is the knob's own work per move.
#include "knob/uZelkKnob.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

// Two pointer positions that map to different positions (51 and 80 on 1..100), so every move
// changes the position and redraws the indicator.
const QPoint kPoints[2] = {QPoint(60, 10), QPoint(110, 60)};

void sendMove(QWidget& w, QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w.mapToGlobal(p)), Qt::NoButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void BM_DragMove(benchmark::State& state) {
    TZelkKnob knob;
    knob.setGeometry(0, 0, 121, 121);
    knob.SetfaceColor(0x00B7DBFF);
    knob.show();
    QApplication::processEvents();
    knob.SetParams(1, 1, 100);
    long changes = 0, sum = 0;
    // What the panel does on OnChange, roughly: read the position.
    QObject::connect(&knob, &TZelkKnob::OnChange, &knob, [&](TZelkKnob* k) {
        ++changes;
        sum += k->Position();
    });
    sendMove(knob, QPoint(20, 60), Qt::NoButton);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 60),
                      QPointF(knob.mapToGlobal(QPoint(20, 60))), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&knob, &press);
    if (!knob.Dragging()) {
        state.SkipWithError("the press did not start a drag");
        return;
    }
    unsigned i = 0;
    for (auto _ : state)
        sendMove(knob, kPoints[i++ & 1u], Qt::LeftButton);
    benchmark::DoNotOptimize(sum);
    if (changes < static_cast<long>(state.iterations())) {
        state.SkipWithError("a move did not change the position");
        return;
    }
    // Keep the pending screen updates from piling up between runs.
    QApplication::processEvents();
}
BENCHMARK(BM_DragMove);

// The same moves, each followed by the event loop's repaint of the touched areas.
void BM_DragMoveAndRepaint(benchmark::State& state) {
    TZelkKnob knob;
    knob.setGeometry(0, 0, 121, 121);
    knob.show();
    QApplication::processEvents();
    knob.SetParams(1, 1, 100);
    sendMove(knob, QPoint(20, 60), Qt::NoButton);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 60),
                      QPointF(knob.mapToGlobal(QPoint(20, 60))), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&knob, &press);
    unsigned i = 0;
    for (auto _ : state) {
        sendMove(knob, kPoints[i++ & 1u], Qt::LeftButton);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DragMoveAndRepaint);

void BM_PlainWidgetMove(benchmark::State& state) {
    QWidget w;
    w.setMouseTracking(true);
    w.setGeometry(0, 0, 121, 121);
    w.show();
    QApplication::processEvents();
    unsigned i = 0;
    for (auto _ : state)
        sendMove(w, kPoints[i++ & 1u], Qt::LeftButton);
}
BENCHMARK(BM_PlainWidgetMove);

} // namespace
