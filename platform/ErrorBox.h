// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// The program's standard error box: a modal critical message with the program's title.
void showError(QWidget* parent, const QString& message);

// Runs a handler's body where an event enters the program. An exception that escapes it is shown
// in the standard error box and goes no further, so none ever crosses Qt's event machinery.
void guarded(QWidget* parent, const std::function<void()>& body);

// Where guarded() sends messages; tests replace it to see them without a modal box.
using ErrorSink = std::function<void(QWidget*, const QString&)>;
ErrorSink setErrorSink(ErrorSink sink);

} // namespace platform
