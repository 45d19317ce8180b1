// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The firmware every emulator test runs: $DDSGEN_FIRMWARE_ELF, else the one './run firmware'
// builds into the tree's build/firmware/.

#include <QString>

namespace fwtest {

QString elfPath();

// Why the firmware tests cannot run here, or an empty text when they can. CTest takes a program
// that skips its initTestCase() with this text as skipped whole (tests/firmware/CMakeLists.txt).
QString missingFirmware();

} // namespace fwtest
