// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// The sizes a window's icon comes in: those X window managers are given for a scalable icon.
inline constexpr int kWindowIconSizes[] = {16, 32, 64, 128};

// A window's icon from the raw pixels embedded, uncompressed, as ":/icons/<id>-<size>.argb" for
// each size of kWindowIconSizes (premultiplied ARGB32 in the machine's order, row after row). The
// menu keeps the SVG: drawn at start it would load Qt's SVG support, and PNGs a decoder and the
// image format plugins, each a measurable share of a plain start, for the same pixels. A size
// whose resource is missing or of another length is left out.
QIcon windowIcon(const QString& id);

} // namespace platform
