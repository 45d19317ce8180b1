// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/designer/SpecialFiles.h"

#include <QFileInfo>
#include <future>

namespace tests {

bool makeFifo(const QString&) {
    return false;
}

bool makeCharDevice(const QString&) {
    return false;
}

bool makeSocket(const QString&) {
    return false;
}

QString kindOf(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link");
    if (!info.exists())
        return {};
    return info.isDir() ? QStringLiteral("folder") : QStringLiteral("file");
}

void releaseFifo(const QString&) {}

bool finishesWithin(int seconds, const std::function<void()>& work,
                    const std::function<void()>& release) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        release();
    return false;
}

} // namespace tests
