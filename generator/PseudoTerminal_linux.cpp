// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/PseudoTerminal.h"

// The kernel's own termios2, which carries a rate that is not one of the standard ones (14400);
// the C library's <termios.h> cannot be included beside it.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace generator {

LineSettings PseudoTerminal::settings() const {
    termios2 tio{};
    if (::ioctl(m_near, TCGETS2, &tio) != 0)
        return {};
    const auto size = tio.c_cflag & CSIZE;
    return {tio.c_ospeed,
            size == CS5   ? 5
            : size == CS6 ? 6
            : size == CS7 ? 7
                          : 8,
            (tio.c_cflag & PARENB) != 0, (tio.c_cflag & CSTOPB) ? 2 : 1,
            (tio.c_cflag & CRTSCTS) != 0};
}

} // namespace generator
