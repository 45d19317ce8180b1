// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Degrees of the ray from c through p, counter-clockwise from 3 o'clock with y pointing up.
double rayAngle(QPointF c, QPointF p) {
    double a = std::atan2(c.y() - p.y(), p.x() - c.x()) * 180.0 / std::numbers::pi;
    return a < 0 ? a + 360.0 : a;
}

// An axis-aligned ellipse whose outline runs through the centres of the outermost pixels of its
// box, in pixel coordinates (pixel (x, y) is the point (x, y)). Outline, fill and arcs are all
// cut from row spans of this one shape, so a ring and a band drawn inside it meet without gaps
// and an arc covers exactly the pixels of the whole outline that lie between its rays.
struct EllipseShape {
    double cx, cy, ax, ay;
    EllipseShape(int left, int top, int right, int bottom)
        : cx((left + right - 1) / 2.0), cy((top + bottom - 1) / 2.0), ax((right - left - 1) / 2.0),
          ay((bottom - top - 1) / 2.0) {}

    // The pixels of row y strictly inside the ellipse grown by `grow` on both axes, with pixel
    // centres moved by `nudge` right and down: first..last, empty when first > last.
    std::pair<int, int> span(int y, double grow, double nudge = 0) const {
        const double rx = ax + grow, ry = ay + grow;
        if (rx <= 0 || ry <= 0)
            return {1, 0};
        const double dy = (y + nudge - cy) / ry;
        if (dy * dy >= 1)
            return {1, 0};
        const double half = rx * std::sqrt(1 - dy * dy), c = cx - nudge;
        return {static_cast<int>(std::floor(c - half)) + 1,
                static_cast<int>(std::ceil(c + half)) - 1};
    }

    // Pixels the brush fills: those within half a pixel of the outline or inside it.
    std::pair<int, int> fill(int y) const { return span(y, 0.5); }

    // Calls plot(x, y) for each pixel of the outline drawn with a pen of the given width.
    template <class Plot> void outline(int top, int bottom, int width, Plot plot) const {
        // The pixels of span `outer` that are not in span `inner`, both of row y.
        const auto runs = [&](int y, std::pair<int, int> outer, std::pair<int, int> inner) {
            if (inner.first > inner.second)
                inner = {outer.second + 1, outer.second};
            for (int x = outer.first; x <= std::min(inner.first - 1, outer.second); ++x)
                plot(x, y);
            for (int x = inner.second + 1; x <= outer.second; ++x)
                plot(x, y);
        };
        if (width <= 1) {
            // The edge of the filled shape: pixels with a neighbour above, below or at the end of
            // the row outside it. A thin, 8-connected curve of the pixels nearest the outline.
            for (int y = top; y < bottom; ++y) {
                const auto row = fill(y);
                if (row.first > row.second)
                    continue;
                const auto above = fill(y - 1), below = fill(y + 1);
                std::pair<int, int> inner{std::max({row.first + 1, above.first, below.first}),
                                          std::min({row.second - 1, above.second, below.second})};
                if (above.first > above.second || below.first > below.second)
                    inner = {1, 0};
                runs(y, row, inner);
            }
            return;
        }
        // A wide pen is centred on the outline. Where its edge passes exactly through pixel
        // centres (at the top, bottom and sides) GDI's top-left rule takes the pixel above or to
        // the left; the tiny nudge of the pixel centres does the same.
        const double h = width / 2.0, nudge = 1.0 / 64;
        for (int y = top - width; y < bottom + width; ++y) {
            const auto outer = span(y, h, nudge);
            if (outer.first <= outer.second)
                runs(y, outer, span(y, -h, nudge));
        }
    }
};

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
    m_width = m_image.width();
    m_height = m_image.height();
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
    QPainterPath path(QPointF(points.front()) + QPointF(0.5, 0.5));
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

// Each row of `area` (inside the image, not empty) through `writeRow(line, y, rgb)` with the
// brush's colour; the area counts as touched.
template <class WriteRow> void Canvas::brushRows(const QRect& area, WriteRow writeRow) {
    const std::uint32_t rgb = resolve(m_brushColor);
    if (!m_image.isDetached())
        refreshBits();
    for (int y = area.top(); y <= area.bottom(); ++y)
        writeRow(reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl), y, rgb);
    touch(area);
}

void Canvas::fillRect(const QRect& r) {
    if (m_brushStyle == BrushStyle::Clear || m_image.isNull())
        return;
    const QRect area = r & m_image.rect();
    if (area.isEmpty())
        return;
    brushRows(area, [&area](std::uint32_t* line, int, std::uint32_t rgb) {
        std::fill(line + area.left(), line + area.right() + 1, rgb);
    });
}

void Canvas::fillColumnSpans(std::span<const RowSpan> columns) {
    if (m_brushStyle == BrushStyle::Clear || m_image.isNull())
        return;
    const int n = std::min(static_cast<int>(columns.size()), m_width);
    // Clipped to the image; an empty span stays first = 0, last = -1, inside no row.
    std::vector<RowSpan> clipped(static_cast<size_t>(n));
    QRect area;
    for (int x = 0; x < n; ++x) {
        const int first = std::max(columns[size_t(x)].first, 0);
        const int last = std::min(columns[size_t(x)].last, m_height - 1);
        if (first <= last) {
            clipped[size_t(x)] = {first, last};
            area |= QRect(x, first, 1, last - first + 1);
        }
    }
    if (area.isEmpty())
        return;
    brushRows(area, [&area, &clipped](std::uint32_t* line, int y, std::uint32_t rgb) {
        // A select rather than a branch per pixel: whether a drawn raster's pixel lies in its
        // column's span is hard to predict.
        for (int x = area.left(); x <= area.right(); ++x) {
            const RowSpan& s = clipped[size_t(x)];
            const bool inside = (y >= s.first) & (y <= s.last);
            line[x] = inside ? rgb : line[x];
        }
    });
}

void Canvas::ellipse(int left, int top, int right, int bottom) {
    if (m_image.isNull() || right - left < 1 || bottom - top < 1)
        return;
    if (!m_image.isDetached())
        refreshBits();
    const EllipseShape e(left, top, right, bottom);
    const int w = m_image.width(), h = m_image.height();
    if (m_brushStyle == BrushStyle::Solid) {
        const std::uint32_t rgb = resolve(m_brushColor);
        for (int y = std::max(top, 0); y < std::min(bottom, h); ++y) {
            const auto [first, last] = e.fill(y);
            auto* line = reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl);
            if (std::max(first, 0) <= std::min(last, w - 1))
                std::fill(line + std::max(first, 0), line + std::min(last, w - 1) + 1, rgb);
        }
    }
    const std::uint32_t pen = resolve(m_penColor);
    e.outline(top, bottom, m_penWidth, [&](int x, int y) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(w) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(h))
            reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl)[x] = pen;
    });
    const int m = m_penWidth / 2 + 1;
    touch(QRect(left, top, right - left, bottom - top).adjusted(-m, -m, m, m));
}

void Canvas::arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) {
    if (m_image.isNull() || right - left < 1 || bottom - top < 1)
        return;
    if (!m_image.isDetached())
        refreshBits();
    const EllipseShape e(left, top, right, bottom);
    const QPointF c((left + right) / 2.0, (top + bottom) / 2.0);
    const double start = rayAngle(c, QPointF(x3, y3));
    double span = rayAngle(c, QPointF(x4, y4)) - start;
    if (span <= 0)
        span += 360.0;
    const int w = m_image.width(), h = m_image.height();
    const std::uint32_t pen = resolve(m_penColor);
    e.outline(top, bottom, m_penWidth, [&](int x, int y) {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(w) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(h))
            return;
        double from = rayAngle(c, QPointF(x + 0.5, y + 0.5)) - start;
        if (from < 0)
            from += 360.0;
        if (from <= span)
            reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl)[x] = pen;
    });
    const int m = m_penWidth / 2 + 1;
    touch(QRect(left, top, right - left, bottom - top).adjusted(-m, -m, m, m));
}

} // namespace platform
