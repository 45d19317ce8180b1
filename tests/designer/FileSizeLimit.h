// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace tests {

// Runs `work` while the process may write files of at most `bytes` bytes, as on a disk about to
// fill up; a write past the limit fails instead of stopping the process. False, with `work` not
// run, where the system sets no such limit.
bool withFileSizeLimit(long bytes, const std::function<void()>& work);

} // namespace tests
