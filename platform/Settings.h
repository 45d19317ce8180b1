// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>
#include <memory>

namespace platform {

// The program's settings, under the organisation and application names its main sets; nothing
// (a null pointer) for a process that names no organisation (a test, a benchmark), and nothing
// when the settings path is there but not a regular file: a FIFO would block the read and a
// device never ends, and QSettings reads its file as it is made, so the path is looked at first.
std::unique_ptr<QSettings> openSettings();

} // namespace platform
