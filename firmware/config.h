// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every timing constant of the generator, derived from the crystal. Included by the C sources and
// by the assembler loop, so only preprocessor arithmetic here.

#ifndef F_CPU
#define F_CPU 16000000UL
#endif

// The sample loop: 11 cycles a sample for every wave and frequency (see dds_loop.S), so
// Fs = 16 MHz / 11 = 1 454 545.45 Hz, exactly as accurate as the crystal. DDS_FS is its whole
// hertz (0.45 Hz, 0.3 ppm, below it), for checks only; the tuning word uses the exact ratio.
#define DDS_CYCLES 11UL
#define DDS_BITS 24
#define DDS_FS (F_CPU / DDS_CYCLES)

// The serial line: 14400 baud 8N1, receive only, double speed (U2X): the divisor rounded to the
// nearest, UBRR = round(F_CPU / (8 * baud)) - 1 = 138, giving 16 MHz / (8 * 139) = 14388.49 baud,
// -0.080 % (checked below to stay within 1 %; a receiver tolerates about 2 %).
#define LINE_BAUD 14400UL
#define LINE_UBRR ((F_CPU + 4UL * LINE_BAUD) / (8UL * LINE_BAUD) - 1UL)
#define LINE_BAUD_REAL_X100 (F_CPU * 100UL / (8UL * (LINE_UBRR + 1UL)))
#if LINE_BAUD_REAL_X100 > LINE_BAUD * 101UL || LINE_BAUD_REAL_X100 < LINE_BAUD * 99UL
#error "the baud rate error is above 1 % at this F_CPU"
#endif
#if LINE_UBRR > 4095
#error "the baud divisor does not fit UBRR"
#endif

// Timer 1 measures the silences on the line: cleared on every byte, it counts in ticks of
// 64 cycles (4 us at 16 MHz; exact, no rounding) and overflows after 65536 ticks (262 ms), which
// the firmware reads as "longer than any limit below". A silence is read to within one tick plus
// the loop's turn (11 cycles) that notices the byte: under 5 us, against limits of 5 and 100 ms.
#define TICK_PRESCALE 64UL
#define TICKS(us) (((us) * (F_CPU / 1000000UL) + TICK_PRESCALE - 1UL) / TICK_PRESCALE)
// One character on the line, start bit to stop bit, in ticks rounded up: 10 bits at the real
// baud rate, 10 * 8 * 139 = 11120 cycles = 174 ticks (695 us).
#define CHAR_TICKS ((10UL * 8UL * (LINE_UBRR + 1UL) + TICK_PRESCALE - 1UL) / TICK_PRESCALE)

// The silence after the lead byte: at least 100 ms of idle line. The timer runs from one byte's
// reception to the next, which includes the next byte's own 10 bits, so the limit adds them:
// 25000 + 174 = 25174 ticks.
#define PAUSE_MIN_TICKS (TICKS(100000UL) + CHAR_TICKS)
// Bytes of one frame follow each other closely: the line going quiet for 9 ms (reception to
// reception, 2250 ticks; about 8.3 ms of idle line between two bytes) ends a burst of bytes. The
// frame is judged then, so it takes effect about 9 ms after its last byte, within the 10 ms a
// frame may take. As long as that allows: a loaded computer may hold the panel up for several
// milliseconds between two of its one-byte writes, and each such gap must not cut the frame.
#define QUIET_TICKS TICKS(9000UL)
#if PAUSE_MIN_TICKS > 65535 || QUIET_TICKS >= PAUSE_MIN_TICKS
#error "the pause limits do not fit timer 1 at this F_CPU"
#endif

// The tuning word M = round(f * 2^24 * C / F_CPU), in 32-bit integers exactly: with
// F_CPU = 2^z * DDS_DEN (DDS_DEN odd), f * 2^24 * C / F_CPU = f * DDS_NUM / DDS_DEN where
// DDS_NUM = C * 2^(24 - z). At 16 MHz z = 10: DDS_NUM = 180224, DDS_DEN = 15625. DDS_DEN is odd,
// so the fraction never ends in exactly one half: rounding half up is the same as rounding to
// the nearest even, and no tie needs stating.
#define F_CPU_TWOS                                                                                 \
    ((F_CPU % 2UL == 0) + (F_CPU % 4UL == 0) + (F_CPU % 8UL == 0) + (F_CPU % 16UL == 0) +          \
     (F_CPU % 32UL == 0) + (F_CPU % 64UL == 0) + (F_CPU % 128UL == 0) + (F_CPU % 256UL == 0) +     \
     (F_CPU % 512UL == 0) + (F_CPU % 1024UL == 0) + (F_CPU % 2048UL == 0) +                        \
     (F_CPU % 4096UL == 0) + (F_CPU % 8192UL == 0) + (F_CPU % 16384UL == 0) +                      \
     (F_CPU % 32768UL == 0) + (F_CPU % 65536UL == 0))
#define DDS_NUM (DDS_CYCLES << (DDS_BITS - F_CPU_TWOS))
#define DDS_DEN (F_CPU >> F_CPU_TWOS)
#if DDS_DEN % 2 == 0
#error "F_CPU has more factors of two than the tuning word arithmetic expects"
#endif
#if (DDS_DEN - 1UL) > (0xFFFFFFFFUL - DDS_DEN / 2UL) / DDS_NUM
#error "the tuning word arithmetic overflows 32 bits at this F_CPU"
#endif

// The frame: waveforms 0..9, frequencies 1..300000 Hz.
#define WAVE_COUNT 10
#define FREQ_MIN 1UL
#define FREQ_MAX 300000UL
// The highest frequency must stay below Fs / 2: M < 2^23.
#if FREQ_MAX * 2UL >= DDS_FS
#error "FREQ_MAX is not below half the sample rate"
#endif
