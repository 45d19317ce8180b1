// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/designer/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

namespace tests {

// Lowers the soft file size limit around the call of work, then puts the old limit and signal
// handling back.
bool withFileSizeLimit(long bytes, const std::function<void()>& work) {
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, previous);
        return false;
    }
    work();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return true;
}

} // namespace tests
