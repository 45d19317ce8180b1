// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/designer/FileSizeLimit.h"

namespace tests {

bool withFileSizeLimit(long, const std::function<void()>&) {
    return false;
}

} // namespace tests
