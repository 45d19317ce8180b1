// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config.h"

#include <stdint.h>

// M = round(f * 2^24 * C / F_CPU) = round(f * DDS_NUM / DDS_DEN), exact in 32 bits: with
// f = q * DDS_DEN + r, the whole part q * DDS_NUM needs no division, and r * DDS_NUM plus half the
// divisor stays below 2^32 (config.h checks it). For f up to FREQ_MAX.
static inline uint32_t tuning_word(uint32_t freq) {
    const uint32_t q = freq / DDS_DEN;
    const uint32_t r = freq % DDS_DEN;
    return q * DDS_NUM + (r * DDS_NUM + DDS_DEN / 2) / DDS_DEN;
}
