// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Canvas.h"
#include "platform/Color.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <cstdint>

// A round rotary knob: an integer Position between Min and Max mapped onto 300° of pointer
// angles, turned with a left-button drag or the keyboard.
//
// The knob draws into its own canvas (a backing image) and paintEvent() only copies the touched
// part of it to the screen, so a position change redraws just the indicator line.
class TZelkKnob : public QWidget {
    Q_OBJECT
public:
    explicit TZelkKnob(QWidget* parent = nullptr);

    int Min() const { return fMin; }
    void SetMin(int v);
    int Max() const { return fMax; }
    void SetMax(int v);
    int Position() const { return fPosition; }
    void SetPosition(int v);
    // The one setter behind Position, Min and Max; raises OnChange every time.
    void SetParams(int Value, int AMin, int AMax);

    quint16 PageSize() const { return fPageSize; }
    void SetPageSize(quint16 v) { fPageSize = v; }

    platform::TColor LineColor() const { return fLineColor; }
    void SetLineColor(platform::TColor v);
    platform::TColor faceColor() const { return FfaceColor; }
    void SetfaceColor(platform::TColor v);
    platform::TColor HighlightedColor() const { return FHighlightedColor; }
    void SetHighlightedColor(platform::TColor v);
    platform::TColor shadowedColor() const { return FshadowedColor; }
    void SetshadowedColor(platform::TColor v);
    platform::TColor InactiveColor() const { return FInactiveColor; }
    void SetInactiveColor(platform::TColor v);
    bool StateColorEna() const { return FStateColorEna; }
    void SetStateColorEna(bool v) { FStateColorEna = v; }
    bool SpringLoaded() const { return fSpringLoaded; }
    void SetSpringLoaded(bool v);
    QLabel* PositionLabel() const { return fPositionLabel; }
    void SetPositionLabel(QLabel* v);
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& v);

    const platform::Canvas& canvas() const { return fCanvas; }

    // Drawing on the canvas; each asks for a repaint of what it touched.
    void Paint();
    void DrawFace();
    void DrawBorder();
    void DrawIndicator();

    // Internal state, read by tests.
    float AngleInterval() const { return fAngleInterval; }
    std::int64_t Steps() const { return fSteps; }
    int Angle() const { return fAngle; }
    int MouseAngle() const { return fMouseAngle; }
    bool Dragging() const { return fDragging; }
    int Diameter() const { return fDiameter; }
    int Radius() const { return fRadius; }
    QPoint IndicatorInnerPosition() const { return fIndicatorInnerPosition; }
    QPoint IndicatorOuterPosition() const { return fIndicatorOuterPosition; }
    QPoint LastIndicatorInnerPosition() const { return fLastIndicatorInnerPosition; }
    QPoint LastIndicatorOuterPosition() const { return fLastIndicatorOuterPosition; }

signals:
    void OnChange(TZelkKnob* Sender);
    void OnMouseDown(TZelkKnob* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                     int Y);
    void OnMouseMove(TZelkKnob* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseUp(TZelkKnob* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                   int Y);
    // After each wheel turn that made at least one whole notch, once its steps are taken.
    void OnMouseWheel(TZelkKnob* Sender);
    // Connect directly: the handler may change Key (0 swallows it) before the knob acts on it.
    void OnKeyDown(TZelkKnob* Sender, int& Key, Qt::KeyboardModifiers Shift);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void CalcAngleInterval();
    void UpdateAngle();
    int AngleToPosition(int Angle) const;
    void UpdatePositionLabel(int Value);
    void squareUp();
    void fillWithParentColor();
    void flush();

    platform::TColor fLineColor = platform::clActiveCaption;
    int fMin = 0;
    int fMax = 127;
    int fPosition = 0;
    QPointer<QLabel> fPositionLabel; // clears itself when the label is destroyed
    bool fSpringLoaded = false;
    quint16 fPageSize = 10;
    int fDiameter = 0;
    int fRadius = 20;
    std::int64_t fSteps = 0; // |Max - Min| needs 33 bits at the extremes
    float fAngleInterval = 0;
    int fAngle = 0;
    int fMouseAngle = 0;
    bool fDragging = false;
    QPoint fIndicatorInnerPosition;
    QPoint fIndicatorOuterPosition;
    QPoint fLastIndicatorInnerPosition;
    QPoint fLastIndicatorOuterPosition;
    platform::TColor FfaceColor = platform::clBtnFace;
    platform::TColor FshadowedColor = platform::clBtnShadow;
    platform::TColor FHighlightedColor = platform::clBtnHighlight;
    platform::TColor FInactiveColor = platform::clBtnShadow;
    bool FStateColorEna = true;

    QString fCaption;
    platform::Canvas fCanvas;
    bool fSquaring = false; // our own resize inside resizeEvent()
    int fWheelDelta = 0;    // wheel turn not yet making a whole notch (fine-grained wheels)
};
