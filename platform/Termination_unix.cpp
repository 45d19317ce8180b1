// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The handler may only write to a pipe; the event loop reads the signal's number from it.
int g_pipe[2] = {-1, -1};

void noted(int sig) {
    const unsigned char n = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &n, 1);
}

std::function<void()>& cleanUpHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void onTermination(std::function<void()> cleanUp) {
    cleanUpHook() = std::move(cleanUp);
    if (g_pipe[0] >= 0)
        return;
    if (::pipe(g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    auto* notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char sig = 0;
        if (::read(g_pipe[0], &sig, 1) != 1)
            return;
        if (cleanUpHook())
            cleanUpHook()();
        // Ends as the signal would have ended it without the clean-up.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    });
    struct sigaction action {};
    action.sa_handler = noted;
    sigemptyset(&action.sa_mask);
    // A write or wait that the signal interrupts goes on; the event loop acts on it next.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace platform
