// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace platform {

namespace {

// Shows error messages through one replaceable sink, a function-local static built on first use;
// while it is empty, messages go to a modal box instead. guarded() turns exceptions into such
// messages.
ErrorSink& sink() {
    static ErrorSink s;
    return s;
}

} // namespace

void showError(QWidget* parent, const QString& message) {
    if (sink()) {
        sink()(parent, message);
        return;
    }
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

// Hands back the previous sink so that a caller can restore it; setting an empty one brings the
// box back.
ErrorSink setErrorSink(ErrorSink s) {
    ErrorSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void guarded(QWidget* parent, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        showError(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        showError(parent, QStringLiteral("Unknown error"));
    }
}

} // namespace platform
