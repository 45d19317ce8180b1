// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/designer/SpecialFiles.h"

#include <chrono>
#include <future>

namespace tests {

// Runs work through std::async and, past the deadline, keeps releasing it until it ends.
bool finishesWithin(int seconds, const std::function<void()>& work,
                    const std::function<void()>& release) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
        return true;
    // Repeated, since one release may come before work has blocked.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        release();
    return false;
}

} // namespace tests
