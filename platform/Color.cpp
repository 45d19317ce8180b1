// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Color.h"

namespace platform {

// Plain colours bypass the palette; system colours are read from its Active group, whatever state
// the widget is in.
QColor toQColor(TColor c, const QPalette& palette) {
    if (!isSystemColor(c))
        return QColor::fromRgb(toRgb32(c));
    switch (c) {
    case clBtnFace:
        return palette.color(QPalette::Active, QPalette::Button);
    case clBtnShadow:
        return palette.color(QPalette::Active, QPalette::Mid);
    case clBtnHighlight:
        return palette.color(QPalette::Active, QPalette::Light);
    case clActiveCaption:
        return palette.color(QPalette::Active, QPalette::Highlight);
    // Every other value with high byte 0xFF ends here, even the 0xFFFFFFFF that Canvas::pixel()
    // returns outside the image.
    default:
        return palette.color(QPalette::Active, QPalette::Window);
    }
}

} // namespace platform
