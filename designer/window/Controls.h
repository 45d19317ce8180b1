// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Canvas.h"

#include <QChartView>
#include <QPlainTextEdit>
#include <QWidget>

namespace tabulor {

// The drawing raster on screen (Image1): shows the document's canvas and reports the mouse to the
// form with the buttons held at the time, as the form's handlers expect. It only paints: the
// document draws on the canvas, then flush() repaints just the area it touched.
class RasterView : public QWidget {
    Q_OBJECT
public:
    explicit RasterView(QWidget* parent = nullptr);

    // The canvas shown, which belongs to the document.
    void setCanvas(platform::Canvas* canvas);
    platform::Canvas& canvas() { return *m_canvas; }
    const platform::Canvas& canvas() const { return *m_canvas; }
    void flush();

    QSize sizeHint() const override { return m_canvas ? m_canvas->image().size() : QSize(); }

signals:
    void mouseDown(QObject* sender, Qt::MouseButton button, Qt::MouseButtons held, int x, int y);
    void mouseMove(QObject* sender, Qt::MouseButtons held, int x, int y);
    void mouseUp(QObject* sender, Qt::MouseButton button, Qt::MouseButtons held, int x, int y);
    void mouseLeave(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    platform::Canvas* m_canvas = nullptr;
};

// The output box (Memo1). A double-click is the window's (select all), never the box's own word
// selection, and the release that ends it keeps what the window selected.
class OutputMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_doubleClicked = false;
};

// The preview chart (Chart1). QChartView sizes its chart to the whole widget, frame included, so
// behind a frame the plot's bottom and right edges fall outside the part that is shown. Here the
// chart fills exactly the inside of the frame.
class PreviewChart : public QChartView {
    Q_OBJECT
public:
    using QChartView::QChartView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tabulor
