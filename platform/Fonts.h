// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace platform {

// The windows are laid out for two Windows fonts, Tahoma and Segoe UI, and their widths are those
// of these fonts. Where a font is not installed, the family that serves for it is:
// - the font itself from a file that ships outside the system's font configuration (Debian's
//   fonts-wine carries a Tahoma with Tahoma's metrics), registered with the application;
// - else a free stand-in whose captions fit the same widths (Carlito for Segoe UI);
// - else the application's font.
// Each family is looked up once per run, on its first use, and only then is its file registered.
QString layoutFamily(const QString& family);

// The layout gives font sizes as pixel heights (Tahoma -13, Segoe UI -12), so text keeps its size
// on any screen.
QFont layoutFont(const QString& family, int pixelHeight, bool bold = false);

} // namespace platform
