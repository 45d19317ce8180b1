#include "Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// Degrees of the ray from c through p, counter-clockwise from 3 o'clock with y pointing up.
double rayAngle(QPointF c, QPointF p) {
    double a = std::atan2(c.y() - p.y(), p.x() - c.x()) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

} // namespace

Canvas::Canvas(QSize size) {
    resize(size);
}

void Canvas::resize(QSize size) {
    m_image = QImage(size.isValid() ? size : QSize(0, 0), QImage::Format_RGB32);
    refreshBits();
    if (!m_image.isNull())
        m_image.fill(QColor::fromRgb(resolve(m_brushColor)));
    m_dirty = m_image.rect();
}

void Canvas::refreshBits() {
    m_bits = m_image.isNull() ? nullptr : m_image.bits();
    m_bpl = m_image.bytesPerLine();
}

std::uint32_t Canvas::resolve(TColor c) const {
    return toQColor(c, m_palette).rgb() | 0xFF000000u;
}

// Bresenham from `from` towards `to`, leaving out `to` itself as GDI does for thin pens.
void Canvas::thinLine(QPoint from, QPoint to, std::uint32_t rgb) {
    if (!m_image.isDetached())
        refreshBits();
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    const int w = m_image.width(), h = m_image.height();
    QRect touched;
    while (x != to.x() || y != to.y()) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(w) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(h)) {
            reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl)[x] = rgb;
            touched |= QRect(x, y, 1, 1);
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    touch(touched);
}

void Canvas::lineTo(int x, int y) {
    const QPoint from = m_penPos, to(x, y);
    m_penPos = to;
    const QPoint pts[] = {from, to};
    polyline(pts);
}

void Canvas::polyline(std::span<const QPoint> points) {
    if (points.size() < 2 || m_image.isNull())
        return;
    const std::uint32_t rgb = resolve(m_penColor);
    if (m_penWidth <= 1) {
        for (size_t i = 1; i < points.size(); ++i)
            thinLine(points[i - 1], points[i], rgb);
        return;
    }
    QPainterPath path(QPointF(points[0]) + QPointF(0.5, 0.5));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(QPointF(points[i]) + QPointF(0.5, 0.5));
    {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(
            QPen(QColor::fromRgb(rgb), m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // A path of one repeated point strokes nothing in Qt; a round pen still marks a dot.
        if (const QRectF b = path.boundingRect(); b.width() == 0 && b.height() == 0)
            p.drawPoint(path.currentPosition());
        else
            p.drawPath(path);
    }
    refreshBits();
    const int m = m_penWidth / 2 + 2;
    touch(path.boundingRect().toAlignedRect().adjusted(-m, -m, m, m));
}

void Canvas::fillRect(const QRect& r) {
    if (m_brushStyle == BrushStyle::Clear || m_image.isNull())
        return;
    const QRect area = r & m_image.rect();
    if (area.isEmpty())
        return;
    const std::uint32_t rgb = resolve(m_brushColor);
    if (!m_image.isDetached())
        refreshBits();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl);
        std::fill(line + area.left(), line + area.right() + 1, rgb);
    }
    touch(area);
}

void Canvas::ellipse(int left, int top, int right, int bottom) {
    if (m_image.isNull() || right - left < 1 || bottom - top < 1)
        return;
    const QRectF box(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QColor::fromRgb(resolve(m_penColor)), m_penWidth);
        if (m_penWidth <= 1)
            pen.setWidth(0);
        p.setPen(pen);
        if (m_brushStyle == BrushStyle::Solid)
            p.setBrush(QColor::fromRgb(resolve(m_brushColor)));
        else
            p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
    }
    refreshBits();
    const int m = m_penWidth / 2 + 1;
    touch(QRect(left, top, right - left, bottom - top).adjusted(-m, -m, m, m));
}

void Canvas::arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    if (m_image.isNull() || right - left < 1 || bottom - top < 1)
        return;
    const QRectF box(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    const QPointF c((left + right) / 2.0, (top + bottom) / 2.0);
    const double start = rayAngle(c, QPointF(x3, y3));
    double span = rayAngle(c, QPointF(x4, y4)) - start;
    if (span <= 0)
        span += 360.0;
    {
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QColor::fromRgb(resolve(m_penColor)), m_penWidth, Qt::SolidLine, Qt::FlatCap);
        if (m_penWidth <= 1)
            pen.setWidth(0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(box, qRound(start * 16), qRound(span * 16));
    }
    refreshBits();
    const int m = m_penWidth / 2 + 1;
    touch(QRect(left, top, right - left, bottom - top).adjusted(-m, -m, m, m));
}

} // namespace platform
