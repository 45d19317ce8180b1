// SPDX-License-Identifier: GPL-3.0-or-later
// The tables, as Tabulor writes them: the presets exported at build time, the user's five from
// their header. Each lands on a 256-byte boundary, so that the sample loop indexes it with the
// phase's top byte alone.

#include "waves.h"

#include <avr/pgmspace.h>

#undef PROGMEM
#define PROGMEM __attribute__((__progmem__, aligned(256)))

#include "preset_revsav.h"
#include "preset_saw.h"
#include "preset_sin.h"
#include "preset_sqr.h"
#include "preset_triangle.h"
#include "user_waves_index.h"

const uint8_t wave_hold[256] PROGMEM = {[0 ... 255] = 128};

const uint8_t* const wave_tables[10] = {preset_sin,    preset_triangle, preset_saw,
                                        preset_revsav, preset_sqr,      USER_WAVES};
