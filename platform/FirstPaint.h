// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

namespace platform {

// Runs `work` once, on the event loop's next turn after `window`'s first frame has been painted
// (the window and its children, handed to the window system): for what the first frame does not
// show, so that it neither holds the window back nor competes with it. Nothing runs when the
// window is destroyed first, nor while it is never shown.
void afterFirstPaint(QWidget* window, std::function<void()> work);

} // namespace platform
