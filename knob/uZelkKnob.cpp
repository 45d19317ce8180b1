// SPDX-License-Identifier: GPL-3.0-or-later
#include "knob/uZelkKnob.h"

#include "knob/KnobMath.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWheelEvent>

using platform::BrushStyle;
using platform::TColor;

TZelkKnob::TZelkKnob(QWidget* parent) : QWidget(parent), fCanvas(QSize(40, 40)) {
    resize(40, 40);
    // Tab focus only: a click focuses the knob through mousePressEvent(), and only a left press
    // on the face does.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The position label previews the position under the pointer without a button held.
    setMouseTracking(true);
    CalcAngleInterval();
    UpdateAngle();
    squareUp();
}

void TZelkKnob::SetMin(int v) {
    SetParams(fPosition, v, fMax);
}

void TZelkKnob::SetMax(int v) {
    SetParams(fPosition, fMin, v);
}

void TZelkKnob::SetPosition(int v) {
    SetParams(v, fMin, fMax);
}

void TZelkKnob::SetParams(int Value, int AMin, int AMax) {
    if (AMin != fMin) {
        fMin = AMin;
        CalcAngleInterval();
    }
    if (AMax != fMax) {
        fMax = AMax;
        CalcAngleInterval();
    }
    Value = knobmath::ClampParams(Value, AMin, AMax, fAngleInterval);
    if (Value != fPosition)
        fPosition = Value;
    UpdateAngle();
    DrawIndicator();
    UpdatePositionLabel(fPosition);
    emit OnChange(this);
}

void TZelkKnob::CalcAngleInterval() {
    const knobmath::AngleStep step = knobmath::CalcAngleInterval(fMin, fMax);
    fAngleInterval = step.fAngleInterval;
    fSteps = step.fSteps;
}

void TZelkKnob::UpdateAngle() {
    fAngle = knobmath::UpdateAngle(fPosition, fMin, fAngleInterval);
}

int TZelkKnob::AngleToPosition(int Angle) const {
    return knobmath::AngleToPosition(Angle, fMin, fAngleInterval);
}

void TZelkKnob::UpdatePositionLabel(int Value) {
    if (fPositionLabel)
        fPositionLabel->setText(QString::asprintf("%d ", Value) + fCaption);
}

void TZelkKnob::SetLineColor(TColor v) {
    if (v == fLineColor || v == FfaceColor)
        return;
    fLineColor = v;
    Paint();
}

void TZelkKnob::SetfaceColor(TColor v) {
    FfaceColor = v;
    Paint();
}

void TZelkKnob::SetHighlightedColor(TColor v) {
    FHighlightedColor = v;
    Paint();
}

void TZelkKnob::SetshadowedColor(TColor v) {
    FshadowedColor = v;
    Paint();
}

void TZelkKnob::SetInactiveColor(TColor v) {
    FInactiveColor = v;
    Paint();
}

void TZelkKnob::SetSpringLoaded(bool v) {
    fSpringLoaded = v;
    if (v)
        SetPosition(0);
}

void TZelkKnob::SetPositionLabel(QLabel* v) {
    fPositionLabel = v;
    if (v)
        UpdatePositionLabel(fPosition);
}

void TZelkKnob::SetCaption(const QString& v) {
    if (v == fCaption)
        return;
    fCaption = v;
    UpdatePositionLabel(fPosition);
}

void TZelkKnob::flush() {
    const QRect r = fCanvas.takeDirty();
    if (!r.isEmpty())
        update(r);
}

void TZelkKnob::Paint() {
    DrawFace();
    DrawBorder();
    DrawIndicator();
}

void TZelkKnob::DrawFace() {
    fCanvas.setPalette(palette());
    const int W = width(), H = height();
    const int L = 0, T = 0, R = W, B = H;
    fCanvas.setPenColor(FfaceColor);
    fCanvas.setBrushColor(FfaceColor);
    fCanvas.setBrushStyle(BrushStyle::Solid);
    fCanvas.ellipse(2, 2, W - 2, H - 2);
    // Two-tone bevel: the upper-left half of the rim lit, the lower-right half shaded.
    fCanvas.setPenWidth(2);
    fCanvas.setPenColor(FHighlightedColor);
    fCanvas.arc(L + 2, T + 2, R, B, R, T, L, B);
    fCanvas.setPenColor(FshadowedColor);
    fCanvas.arc(L + 1, T + 1, R - 1, B - 1, L, B, R, T);
    flush();
}

void TZelkKnob::DrawBorder() {
    fCanvas.setPalette(palette());
    const int W = width(), H = height();
    const int L = 0, T = 0, R = W, B = H;
    const TColor dim = FStateColorEna ? FInactiveColor : platform::clBlack;
    fCanvas.setPenWidth(1);
    fCanvas.setBrushStyle(BrushStyle::Clear);
    fCanvas.setPenColor(isEnabled() ? platform::clBlack : dim);
    fCanvas.ellipse(0, 0, W, H);
    // The upper-left half of the ring shows the focus.
    fCanvas.setPenColor(hasFocus() ? platform::clBlack : dim);
    fCanvas.arc(L, T, R, B, R, T, L, B);
    if (fPositionLabel)
        fPositionLabel->setEnabled(isEnabled());
    flush();
}

void TZelkKnob::DrawIndicator() {
    fCanvas.setPalette(palette());
    // Erase exactly what the last call drew: the highlight line and the indicator.
    QPoint inner = fIndicatorInnerPosition, outer = fIndicatorOuterPosition;
    fCanvas.setPenColor(FfaceColor);
    fCanvas.moveTo(inner.x() + 1, inner.y() + 1);
    fCanvas.lineTo(outer.x() + 1, outer.y() + 1);
    {
        const QPoint line[] = {inner, outer};
        fCanvas.polyline(line);
    }
    flush(); // old and new lines as two small areas, not one box around both
    fLastIndicatorInnerPosition = inner;
    fLastIndicatorOuterPosition = outer;

    const knobmath::Indicator ind = knobmath::IndicatorPoints(fAngle, fRadius);
    inner = fIndicatorInnerPosition = ind.inner;
    outer = fIndicatorOuterPosition = ind.outer;
    // The highlight is always the system colour, not HighlightedColor.
    fCanvas.setPenColor(platform::clBtnHighlight);
    fCanvas.moveTo(inner.x() + 1, inner.y() + 1);
    fCanvas.lineTo(outer.x() + 1, outer.y() + 1);
    fCanvas.setPenColor(fLineColor);
    const QPoint line[] = {inner, outer};
    fCanvas.polyline(line);
    flush();
}

// The corners outside the disc show the parent's background.
void TZelkKnob::fillWithParentColor() {
    const QWidget* p = parentWidget();
    const QColor c = p ? p->palette().color(QPalette::Active, p->backgroundRole())
                       : palette().color(QPalette::Active, QPalette::Window);
    fCanvas.setBrushColor(platform::fromRgb32(c.rgb()));
    fCanvas.setBrushStyle(BrushStyle::Solid);
    fCanvas.fillRect(fCanvas.clipRect());
}

void TZelkKnob::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    for (const QRect& r : e->region())
        p.drawImage(r, fCanvas.image(), r);
}

void TZelkKnob::squareUp() {
    if (fSquaring)
        return;
    const int d = knobmath::SquareSide(fDiameter, width(), height());
    if (size() != QSize(d, d)) {
        // resize() re-enters resizeEvent() while the knob is visible; that call has nothing to add.
        const QScopedValueRollback guard(fSquaring, true);
        resize(d, d);
    }
    fDiameter = d;
    fRadius = d / 2;
    fCanvas.resize(size());
    // The last indicator went with the old image. Erasing it at its old place would mark the new
    // corners with the face colour, so the erase in Paint() goes where the new one will be drawn.
    const knobmath::Indicator ind = knobmath::IndicatorPoints(fAngle, fRadius);
    fIndicatorInnerPosition = ind.inner;
    fIndicatorOuterPosition = ind.outer;
    fillWithParentColor();
    Paint();
}

void TZelkKnob::resizeEvent(QResizeEvent*) {
    squareUp();
}

bool TZelkKnob::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // The arrow keys turn the knob even where a shortcut or the dialog would take them.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
            switch (k->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                e->accept();
                return true;
            default:
                break;
            }
        }
        break;
    }
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (fPositionLabel)
            fPositionLabel->setVisible(!isHidden());
        break;
    case QEvent::ParentChange:
        fillWithParentColor();
        Paint();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TZelkKnob::changeEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::EnabledChange:
        DrawBorder();
        break;
    case QEvent::PaletteChange:
        fillWithParentColor();
        Paint();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

void TZelkKnob::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton && knobmath::InsideEllipse(rect(), pt)) {
        setFocus(Qt::MouseFocusReason);
        fDragging = true;
        // The angle of the last move, not of the press point.
        SetPosition(AngleToPosition(fMouseAngle));
        DrawIndicator();
    }
    emit OnMouseDown(this, e->button(), e->modifiers(), pt.x(), pt.y());
}

void TZelkKnob::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    fMouseAngle = knobmath::PointerAngle(pt.x(), pt.y(), width(), height());
    const int p = AngleToPosition(fMouseAngle);
    if (fDragging && p != fPosition)
        SetPosition(p);
    UpdatePositionLabel(p);
    emit OnMouseMove(this, e->modifiers(), pt.x(), pt.y());
}

void TZelkKnob::mouseReleaseEvent(QMouseEvent* e) {
    if (fDragging) {
        if (fSpringLoaded) {
            SetPosition(0);
        } else {
            const int p = AngleToPosition(fMouseAngle);
            if (p != fPosition)
                SetPosition(p);
        }
        fDragging = false;
    }
    const QPoint pt = e->position().toPoint();
    emit OnMouseUp(this, e->button(), e->modifiers(), pt.x(), pt.y());
}

void TZelkKnob::keyPressEvent(QKeyEvent* e) {
    int key = e->key();
    emit OnKeyDown(this, key, e->modifiers());
    const std::optional<int> target = knobmath::KeyTarget(key, fPosition, fMin, fMax, fPageSize);
    if (!target) {
        e->ignore();
        return;
    }
    SetPosition(*target);
}

void TZelkKnob::wheelEvent(QWheelEvent* e) {
    if (!isEnabled()) {
        e->ignore();
        return;
    }
    // One notch (120 eighths of a degree) is one arrow-key step: up as Up, down as Down.
    int delta = e->angleDelta().y();
    if (e->inverted())
        delta = -delta;
    fWheelDelta += delta;
    const int notches = fWheelDelta / QWheelEvent::DefaultDeltasPerStep;
    fWheelDelta -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int key = notches > 0 ? Qt::Key_Up : Qt::Key_Down;
    for (int i = 0; i < std::abs(notches); ++i)
        SetPosition(*knobmath::KeyTarget(key, fPosition, fMin, fMax, fPageSize));
    e->accept();
    if (notches != 0)
        emit OnMouseWheel(this);
}

void TZelkKnob::focusInEvent(QFocusEvent*) {
    DrawBorder();
}

void TZelkKnob::focusOutEvent(QFocusEvent*) {
    fDragging = false;
    if (fSpringLoaded)
        SetPosition(0);
    DrawBorder();
}

void TZelkKnob::leaveEvent(QEvent*) {
    // Undo the pointer's preview.
    UpdatePositionLabel(fPosition);
}
