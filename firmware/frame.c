// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame.h"

#include "config.h"

#include <string.h>

// All-zero state means no burst is open and no lead is waiting, so no frame is accepted before a
// lead.
void frame_reader_init(struct frame_reader* r) {
    memset(r, 0, sizeof *r);
}

static uint32_t sat_add(uint32_t a, uint32_t b) {
    // Unsigned addition wraps, so a sum below an operand means overflow; clamping keeps a long
    // pause long.
    return a + b < a ? UINT32_MAX : a + b;
}

static bool carries_frame(const struct frame_reader* r, struct frame_setting* out) {
    if (r->spoiled || r->zeros || r->count < 6 || !r->lead || r->burst_pause < PAUSE_MIN_TICKS)
        return false;
    const uint8_t* d = r->last;
    // Low byte first: 10 27 00 00 gives 0x2710, 10000 Hz. The casts come before the shifts because
    // int may have only 16 bits.
    const uint32_t freq =
        (uint32_t)d[2] | (uint32_t)d[3] << 8 | (uint32_t)d[4] << 16 | (uint32_t)d[5] << 24;
    if (d[0] > 1 || d[1] >= WAVE_COUNT || freq < FREQ_MIN || freq > FREQ_MAX)
        return false;
    out->run = d[0];
    out->wave = d[1];
    out->freq = freq;
    return true;
}

static bool judge(struct frame_reader* r, struct frame_setting* out) {
    r->open = false;
    if (r->spoiled) {
        r->lead = false;
        return false;
    }
    if (r->zeros) {
        // A lead, or one more byte of the lead already waiting: the pause keeps running from it.
        if (!r->lead) {
            r->lead = true;
            r->pause = 0;
        } else {
            r->pause = r->burst_pause;
        }
        return false;
    }
    if (r->count < 6) {
        // A short burst that isn't all zeros still counts as a lead if its final byte is zero.
        r->lead = r->last[5] == 0x00;
        r->pause = 0;
        return false;
    }
    const bool taken = carries_frame(r, out);
    r->lead = false;
    return taken;
}

bool frame_byte(struct frame_reader* r, uint8_t byte, uint16_t silence, bool bad,
                struct frame_setting* out) {
    bool taken = false;
    // The silence came before this byte, so the finished burst is judged first and `out` describes
    // that burst.
    if (r->open && silence >= QUIET_TICKS)
        taken = judge(r, out);
    if (!r->open) {
        r->open = true;
        r->count = 0;
        r->zeros = true;
        r->spoiled = false;
        r->burst_pause = r->lead ? sat_add(r->pause, silence) : 0;
    }
    // Only the last six bytes are kept, so a longer burst is judged by its tail.
    for (uint8_t i = 0; i < 5; ++i)
        r->last[i] = r->last[i + 1];
    r->last[5] = byte;
    // Stopping at 255 keeps a long burst from wrapping to a count below 6.
    if (r->count < 255)
        ++r->count;
    r->zeros = r->zeros && byte == 0x00;
    r->spoiled = r->spoiled || bad;
    return taken;
}

bool frame_pending(const struct frame_reader* r) {
    struct frame_setting unused;
    return r->open && carries_frame(r, &unused);
}

bool frame_quiet(struct frame_reader* r, struct frame_setting* out) {
    return r->open && judge(r, out);
}
