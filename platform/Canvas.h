// SPDX-License-Identifier: GPL-3.0-or-later
// Ours rather than QPainter: it keeps GDI's meanings (ellipse, arc by rays) and never antialiases.
#pragma once

#include "platform/Color.h"

#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <span>

namespace platform {

enum class BrushStyle { Solid, Clear };

// A drawing surface over a QImage with the classic GDI-style operations the programs use: pixel
// access in TColor form, a pen (colour, width, current position) and a brush (colour, style).
//
// Nothing is ever antialiased, so a stroke leaves only the pen's colour behind. Lines of width 1
// follow GDI: the last point of a line is not drawn. Wider pens are solid with round ends and
// joins. Every operation clips to the image and widens dirtyRect() by what it touched, so a
// widget can repaint just that area.
class Canvas {
public:
    explicit Canvas(QSize size = {});

    // Makes a new image of the given size (its content filled with the brush colour).
    void resize(QSize size);

    const QImage& image() const { return m_image; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QRect clipRect() const { return m_image.rect(); }

    // System colours are resolved with this palette when an operation draws.
    void setPalette(const QPalette& palette) { m_palette = palette; }
    const QPalette& palette() const { return m_palette; }

    // Pixel access. Outside the image pixel() answers 0xFFFFFFFF (no colour) and setPixel() does
    // nothing. A system colour passed to setPixel() is resolved with the palette.
    TColor pixel(int x, int y) const {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(m_width) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(m_height))
            return 0xFFFFFFFFu;
        return fromRgb32(reinterpret_cast<const std::uint32_t*>(m_bits + y * m_bpl)[x]);
    }
    void setPixel(int x, int y, TColor c) {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(m_width) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(m_height))
            return;
        if (!m_image.isDetached())
            refreshBits();
        reinterpret_cast<std::uint32_t*>(m_bits + y * m_bpl)[x] =
            isSystemColor(c) ? resolve(c) : toRgb32(c);
        touch(QRect(x, y, 1, 1));
    }

    TColor penColor() const { return m_penColor; }
    void setPenColor(TColor c) { m_penColor = c; }
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int w) { m_penWidth = w < 1 ? 1 : w; }
    TColor brushColor() const { return m_brushColor; }
    void setBrushColor(TColor c) { m_brushColor = c; }
    BrushStyle brushStyle() const { return m_brushStyle; }
    void setBrushStyle(BrushStyle s) { m_brushStyle = s; }

    QPoint penPos() const { return m_penPos; }
    void moveTo(int x, int y) { m_penPos = QPoint(x, y); }
    // Draws from the pen position to (x, y) with the pen, then moves the pen there.
    void lineTo(int x, int y);
    // Draws through the points without using or moving the pen position.
    void polyline(std::span<const QPoint> points);

    // Fills r (Qt's QRect: all of its pixels) with the brush; a clear brush fills nothing.
    void fillRect(const QRect& r);
    // Fills, in each column x below columns.size(), the rows columns[x].first..columns[x].last
    // (none where first > last) with the brush: the same as as many one-pixel-wide fillRect()s,
    // but written row by row, in the order of the image's memory.
    struct RowSpan {
        int first = 0;
        int last = -1;
    };
    void fillColumnSpans(std::span<const RowSpan> columns);
    // The ellipse inside the box left..right-1, top..bottom-1: outlined with the pen, filled with
    // the brush unless the brush is clear. A wider pen is centred on the thin outline.
    void ellipse(int left, int top, int right, int bottom);
    // Part of the same ellipse's outline, counter-clockwise from the ray through (x3, y3) to the
    // ray through (x4, y4), both rays from the box's centre. Equal rays draw the whole outline.
    void arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);

    QRect dirtyRect() const { return m_dirty; }
    QRect takeDirty() {
        const QRect r = m_dirty;
        m_dirty = QRect();
        return r;
    }

private:
    std::uint32_t resolve(TColor c) const;
    void refreshBits();
    void touch(const QRect& r) { m_dirty |= r & m_image.rect(); }
    void thinLine(QPoint from, QPoint to, std::uint32_t rgb);
    template <class WriteRow> void brushRows(const QRect& area, WriteRow writeRow);

    QImage m_image;
    uchar* m_bits = nullptr;
    qsizetype m_bpl = 0;
    // Kept beside the image so the per-pixel bounds check stays inline.
    int m_width = 0;
    int m_height = 0;
    QPalette m_palette;
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
    TColor m_brushColor = clWhite;
    BrushStyle m_brushStyle = BrushStyle::Solid;
    QPoint m_penPos;
    QRect m_dirty;
};

} // namespace platform
