// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files that are not regular files, for the tests that a reader or a writer refuses them. Each
// maker returns false where the system has no such thing or does not allow it here.

#include <QString>
#include <functional>

namespace tests {

bool makeFifo(const QString& path);
// A character device node like /dev/null (needs the right to make devices).
bool makeCharDevice(const QString& path);
// A listening Unix-domain socket's file; it stays until the process ends.
bool makeSocket(const QString& path);
// What `path` is, symbolic links not followed: "file", "link", "folder", "fifo", "device",
// "socket", or "" when there is nothing.
QString kindOf(const QString& path);
// Gives a reader or writer blocked on the FIFO `path` its end of file by opening and closing the
// other side.
void releaseFifo(const QString& path);

// Runs `work` on its own thread; false when it has not finished after `seconds`, in which case
// `release` is called to end it before returning.
bool finishesWithin(int seconds, const std::function<void()>& work,
                    const std::function<void()>& release);

} // namespace tests
