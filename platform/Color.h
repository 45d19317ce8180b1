// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace platform {

// A colour as the programs store it: 0x00BBGGRR for plain colours; a high byte of 0xFF names a
// system colour that is looked up in the palette each time it is drawn.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clActiveCaption = 0xFF000002;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnHighlight = 0xFF000014;

constexpr bool isSystemColor(TColor c) {
    return (c & 0xFF000000u) == 0xFF000000u;
}

// Plain colour <-> Qt's 0xAARRGGBB; only the red and blue bytes trade places.
constexpr std::uint32_t toRgb32(TColor c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr TColor fromRgb32(std::uint32_t rgb) {
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// Resolves system colours from the given palette (the widget's, at drawing time).
QColor toQColor(TColor c, const QPalette& palette);

} // namespace platform
