// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command frame as the generator reads it off the line: plain C with no registers, so the
// rules can be followed byte by byte.
//
// The line is cut into bursts: bytes whose receptions are less than QUIET_TICKS apart. A burst is
// judged when the line has been quiet for QUIET_TICKS after it (or when the next byte shows that
// it was):
// - a burst of only 0x00 bytes is a lead. Leads in a row are one lead: its pause runs from the
//   first, so a lead sent during another's pause does not cut that pause short;
// - a burst of six or more bytes after a lead and a pause of at least PAUSE_MIN_TICKS carries a
//   frame in its last six bytes: run flag, waveform, frequency (32 bits, low byte first). A lead
//   sent during the pause followed by two copies of the data (00, 00, six bytes, six bytes) thus
//   plays the data, however the second lead fell in the pause;
// - any other burst is not a frame, and takes away the lead before it. A burst shorter than six
//   bytes that ends in 0x00 leaves that byte as a lead; a burst of six or more never does, so the
//   0x00 that ends a complete frame never leads the next one.
// A frame is taken when its run flag is 0 or 1, its waveform 0..9 and its frequency 1..300000;
// otherwise it is ignored and changes nothing.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct frame_setting {
    uint8_t run;   // 0 stopped, 1 running
    uint8_t wave;  // 0..WAVE_COUNT-1
    uint32_t freq; // Hz
};

struct frame_reader {
    uint8_t last[6];      // the burst's last six bytes, oldest first
    uint8_t count;        // bytes in the burst, up to 255
    bool open;            // a burst is being received
    bool zeros;           // every byte of the burst so far is 0x00
    bool spoiled;         // a byte of the burst came with a framing error or after a lost byte
    bool lead;            // a lead waits for its data
    uint32_t pause;       // ticks of silence since the lead, up to the current burst
    uint32_t burst_pause; // the pause the open burst follows (0 when no lead)
};

void frame_reader_init(struct frame_reader* r);

// A byte received `silence` ticks after the previous one (65535 or more saturates: "long ago").
// `bad` when the receiver flagged it (framing error, overrun). True when this byte showed that
// the burst before it had ended and that burst was a frame to take; then *out holds it.
bool frame_byte(struct frame_reader* r, uint8_t byte, uint16_t silence, bool bad,
                struct frame_setting* out);

// True when the open burst, ended now, would be a frame to take: only then is the quiet worth
// waiting for, the judgement of any other burst can wait for the next byte.
bool frame_pending(const struct frame_reader* r);

// The line has been quiet for QUIET_TICKS: the open burst ends. True when it was a frame to take.
bool frame_quiet(struct frame_reader* r, struct frame_setting* out);

#ifdef __cplusplus
}
#endif
