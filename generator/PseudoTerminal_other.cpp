// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/PseudoTerminal.h"

#include <system_error>

namespace generator {

// No pseudo-terminals on this system: the virtual line cannot be had.
PseudoTerminal::PseudoTerminal() {
    throw std::system_error(std::make_error_code(std::errc::not_supported), "pseudo-terminal");
}

PseudoTerminal::~PseudoTerminal() = default;

std::size_t PseudoTerminal::read(std::uint8_t*, std::size_t, std::chrono::milliseconds) {
    return 0;
}

std::size_t PseudoTerminal::write(const std::uint8_t*, std::size_t) {
    return 0;
}

std::size_t PseudoTerminal::fill(std::uint8_t) {
    return 0;
}

void PseudoTerminal::closeFarEnd() {}

LineSettings PseudoTerminal::settings() const {
    return {};
}

} // namespace generator
