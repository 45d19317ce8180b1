// SPDX-License-Identifier: GPL-3.0-or-later
#include "knob/KnobMath.h"

#include <Qt>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace knobmath {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace

int roundToInt(long double v) {
    // nearbyint under the default rounding mode: to nearest, ties to even.
    const long double r = std::nearbyintl(v);
    if (std::isnan(r))
        return 0;
    if (r <= static_cast<long double>(INT_MIN))
        return INT_MIN;
    if (r >= static_cast<long double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(r);
}

AngleStep CalcAngleInterval(int fMin, int fMax) {
    // In 64 bits: Max - Min of two extreme ints does not fit in 32.
    const std::int64_t d = static_cast<std::int64_t>(fMax) - fMin;
    if (d == 0)
        return {};
    return {static_cast<float>(static_cast<long double>(kSweep) / d), d < 0 ? -d : d};
}

int UpdateAngle(int fPosition, int fMin, float fAngleInterval) {
    const std::int64_t steps = static_cast<std::int64_t>(fPosition) - fMin;
    return kMinAngle - roundToInt(static_cast<long double>(steps) * fAngleInterval);
}

int AngleToPosition(int Angle, int fMin, float fAngleInterval) {
    if (fAngleInterval == 0)
        return fMin;
    const long double steps =
        static_cast<long double>(kMinAngle - static_cast<std::int64_t>(Angle)) / fAngleInterval;
    return saturate(static_cast<std::int64_t>(roundToInt(steps)) + fMin);
}

int PointerAngle(int X, int Y, int W, int H) {
    const int cx = W / 2, cy = H / 2;
    int angle;
    if (X == cx) {
        angle = Y > cy ? kMinAngle : 90;
    } else {
        const long double dy = flipY(static_cast<long double>(Y) - cy);
        const long double dx = static_cast<long double>(X) - cx;
        angle = roundToInt(std::atan(dy / dx) * 180 / kPi);
        if (X < cx)
            angle = (angle + 540) % 360;
    }
    // Below the centre: left of it counts as Min, right of it as Max.
    if (angle > kMinAngle && angle <= 270)
        angle = kMinAngle;
    if (angle < kMinAngle - kSweep)
        angle = kMinAngle - kSweep;
    return angle;
}

int ClampParams(int Value, int AMin, int AMax, float fAngleInterval) {
    if (fAngleInterval >= 0) {
        if (Value < AMin)
            Value = AMin;
        if (Value > AMax)
            Value = AMax;
    } else {
        if (Value > AMin)
            Value = AMax;
        if (Value < AMax)
            Value = AMin;
    }
    return Value;
}

Indicator IndicatorPoints(int fAngle, int fRadius) {
    // Angle, cosine and sine each pass through a 32-bit float: at 240° the stored cosine is
    // -0.49999991, which puts the inner point of a 121 pixel knob at x 36 rather than 35.
    const float a = static_cast<float>(fAngle * kPi / 180);
    const float c = static_cast<float>(std::cos(static_cast<long double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<long double>(a)));
    const auto at = [&](int reach) {
        const long double dx = static_cast<long double>(reach) * c;
        const long double dy = flipY(static_cast<long double>(reach) * s);
        return QPoint(fRadius + roundToInt(dx), fRadius + roundToInt(dy));
    };
    return {at(fRadius - 11), at(fRadius - 5)};
}

int SquareSide(int fDiameter, int W, int H) {
    if (fDiameter < H || fDiameter < W)
        return std::max(H, W);
    if (fDiameter > H || fDiameter > W)
        return std::min(H, W);
    return fDiameter;
}

bool InsideEllipse(const QRect& box, QPoint p) {
    const std::int64_t w = box.width(), h = box.height();
    if (w <= 0 || h <= 0 || !box.contains(p))
        return false;
    // Doubled coordinates keep the pixel centre (x + 0.5) and the box centre in integers.
    const std::int64_t dx = 2 * (p.x() - box.left()) + 1 - w;
    const std::int64_t dy = 2 * (p.y() - box.top()) + 1 - h;
    return dx * dx * h * h + dy * dy * w * w < w * w * h * h;
}

std::optional<int> KeyTarget(int key, int fPosition, int fMin, int fMax, std::uint16_t fPageSize) {
    const std::int64_t pos = fPosition;
    switch (key) {
    case Qt::Key_PageUp:
        return saturate(pos + fPageSize);
    case Qt::Key_PageDown:
        return saturate(pos - fPageSize);
    case Qt::Key_End:
        return fMax;
    case Qt::Key_Home:
        return fMin;
    case Qt::Key_Left:
    case Qt::Key_Down:
        return saturate(pos - 1);
    case Qt::Key_Up:
    case Qt::Key_Right:
        return saturate(pos + 1);
    default:
        return std::nullopt;
    }
}

} // namespace knobmath
