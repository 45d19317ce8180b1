// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>

// The knob's arithmetic, free of any window: the angle <-> position mapping, the pointer angle,
// the clamp, the indicator end points and the resize rule. TZelkKnob calls these; tests reach
// them directly.
namespace knobmath {

// Knob angles are whole degrees in the mathematical sense: 0° points right, 90° points up and
// angles grow counter-clockwise as seen on the screen. Screen y grows downwards, so a vertical
// offset changes sign between the two frames; every such conversion goes through here (the flip
// is its own inverse).
constexpr long double flipY(long double dy) {
    return -dy;
}

// Where the range starts (Min) and how far it turns towards Max, clockwise.
inline constexpr int kMinAngle = 240;
inline constexpr int kSweep = 300;

// Float to integer, to nearest with ties to even (2.5 -> 2, 3.5 -> 4), saturated to int.
int roundToInt(long double v);

struct AngleStep {
    float fAngleInterval = 0; // degrees per position step; 0 when Min = Max
    std::int64_t fSteps = 0;  // |Max - Min|
};
// The step is kept as a 32-bit float on purpose: positions derived from pointer angles depend on
// its exact value (1..30 at 90° gives 15, not 16).
AngleStep CalcAngleInterval(int fMin, int fMax);

// Angle of a position: 240 - round((Position - Min) * step).
int UpdateAngle(int fPosition, int fMin, float fAngleInterval);

// Position under an angle: round((240 - Angle) / step) + Min, or Min when the step is 0.
int AngleToPosition(int Angle, int fMin, float fAngleInterval);

// Angle of the pointer at (X, Y) seen from the centre (W div 2, H div 2) of a W x H client area,
// folded into 240 .. -60: the dead zone below the centre goes to the nearer end.
int PointerAngle(int X, int Y, int W, int H);

// The clamp of SetParams. With a reversed range (negative step) a value beyond either end lands
// on the opposite end.
int ClampParams(int Value, int AMin, int AMax, float fAngleInterval);

struct Indicator {
    QPoint inner;
    QPoint outer;
};
// End points of the indicator line of a knob of radius fRadius at fAngle degrees: a 6 pixel
// segment from fRadius - 11 to fRadius - 5 out from (fRadius, fRadius).
Indicator IndicatorPoints(int fAngle, int fRadius);

// Side of the square after a resize to W x H: a side that grew beyond fDiameter enlarges the
// square to the larger side, otherwise a side that shrank shrinks it to the smaller one.
int SquareSide(int fDiameter, int W, int H);

// Whether pixel p lies on the ellipse bounded by box: its centre strictly inside the ellipse
// through the box's outer edges. These are the pixels the canvas fills or outlines for the same
// box, so the press test and the drawn ring agree.
bool InsideEllipse(const QRect& box, QPoint p);

// Position a key asks for (Page Up/Down, End, Home, arrows), before the clamp; nothing for any
// other key. Sums saturate at the ends of int rather than wrapping round.
std::optional<int> KeyTarget(int key, int fPosition, int fMin, int fMax, std::uint16_t fPageSize);

} // namespace knobmath
