// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Outside text (a file's content, a port name, a system's answer) made safe to show in a message
// or on a terminal: printable characters stay, control characters, invalid UTF-8 bytes and
// invisible format characters (bidirectional overrides) become escapes such as \x1b or \u202e,
// a backslash becomes \\, and a text longer than `maxChars` shown characters is cut with "…".
// No quotes are added.
inline constexpr int kEscapedMaxChars = 60;

QString escaped(QByteArrayView bytes, int maxChars = kEscapedMaxChars);
QString escaped(QStringView text, int maxChars = kEscapedMaxChars);

} // namespace platform
