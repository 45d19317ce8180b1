// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/window/Controls.h"

#include <QMouseEvent>
#include <QPainter>

namespace tabulor {

// Adapts three Qt widgets: one paints a canvas and passes the mouse on as signals, one takes
// double-clicks away from a text box, one fits a chart to its frame. The canvas collects the area
// drawn on; flush() takes that area and asks for its repaint, and paintEvent() copies just that
// part. setCanvas() must come before canvas() is used.
RasterView::RasterView(QWidget* parent) : QWidget(parent) {
    // The canvas is the whole picture: nothing behind it needs painting, and a resize never
    // exposes old content that must be redrawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void RasterView::setCanvas(platform::Canvas* canvas) {
    m_canvas = canvas;
    // The collected area is dropped, since update() repaints everything anyway.
    m_canvas->takeDirty();
    update();
}

void RasterView::flush() {
    const QRect r = m_canvas ? m_canvas->takeDirty() : QRect();
    if (!r.isEmpty())
        update(r);
}

void RasterView::paintEvent(QPaintEvent* event) {
    if (!m_canvas)
        return;
    QPainter p(this);
    const QRect r = event->rect() & m_canvas->image().rect();
    p.drawImage(r.topLeft(), m_canvas->image(), r);
}

void RasterView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit mouseDown(this, event->button(), event->buttons(), pos.x(), pos.y());
}

void RasterView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit mouseMove(this, event->buttons(), pos.x(), pos.y());
}

void RasterView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit mouseUp(this, event->button(), event->buttons(), pos.x(), pos.y());
}

void RasterView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit mouseLeave(this);
}

void OutputMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    m_doubleClicked = true;
    event->accept();
    emit doubleClicked();
}

void OutputMemo::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    // The base class has handled the release by now, so emitting again lets the window's selection
    // come last. One double-click thus emits doubleClicked() twice.
    if (m_doubleClicked) {
        m_doubleClicked = false;
        emit doubleClicked();
    }
}

void PreviewChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    chart()->setGeometry(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
    setSceneRect(chart()->geometry());
}

} // namespace tabulor
