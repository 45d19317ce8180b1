// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdint.h>

// The ten waveforms by number (SIN, TRI, SAW, RSAW, SQR, USER1..USER5) and the table of 128s
// that a stopped generator plays; each 256 bytes in flash on a 256-byte boundary.
extern const uint8_t* const wave_tables[10];
extern const uint8_t wave_hold[256];
