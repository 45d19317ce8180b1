// SPDX-License-Identifier: GPL-3.0-or-later
// The generator: takes command frames on the serial line and plays the chosen table on the
// 8-bit R-2R ladder (bits 0-5 on PB0-PB5, bits 6-7 on PD6-PD7) by direct digital synthesis.

#include "config.h"
#include "frame.h"
#include "tuning.h"
#include "waves.h"

#include <avr/io.h>
#include <stdbool.h>
#include <stdint.h>

// Read and written by dds_loop.S in this order.
struct dds_state {
    uint8_t phase[3]; // the 24-bit phase accumulator, low byte first
    uint8_t word[3];  // the tuning word M, low byte first
    uint8_t page;     // the high byte of the table's flash address
};

uint8_t dds_play(struct dds_state* s);
uint8_t line_quiet(void);

static struct frame_reader reader;
static struct frame_setting taken;

// A new setting starts at phase 0: its first sample is entry 0 of the table. Stopped plays the
// table of 128s with M = 0, so the DAC holds 128 and the loop keeps its rhythm.
static void start(struct dds_state* s, const struct frame_setting* f) {
    const uint32_t m = f->run ? tuning_word(f->freq) : 0;
    s->phase[0] = s->phase[1] = s->phase[2] = 0;
    s->word[0] = (uint8_t)m;
    s->word[1] = (uint8_t)(m >> 8);
    s->word[2] = (uint8_t)(m >> 16);
    s->page = (uint8_t)((uint16_t)(f->run ? wave_tables[f->wave] : wave_hold) >> 8);
}

// Called by the timer 1 compare interrupt, which is enabled only while the burst of bytes
// received so far carries a frame to take.
uint8_t line_quiet(void) {
    TIMSK = 0;
    return frame_quiet(&reader, &taken);
}

int main(void) {
    // The DAC at 128 first, then its pins as outputs, so it never shows another value.
    PORTB = 0x80;
    PORTD = 0x80;
    DDRB = 0x3F;
    DDRD = 0xC0;

    // 14400 baud 8N1, receiver only. UCSRC keeps its reset value (asynchronous, 8 bits, no
    // parity, one stop bit); UBRRH, which shares its address, is written before UBRRL, whose
    // write takes the divisor in.
    UBRRH = (uint8_t)(LINE_UBRR >> 8);
    UBRRL = (uint8_t)LINE_UBRR;
    UCSRA = 1 << U2X;
    UCSRB = 1 << RXEN;

    // Timer 1 counts the silence between bytes, ticks of 64 cycles; compare A marks the quiet
    // that ends a burst.
    OCR1A = QUIET_TICKS;
    TCCR1A = 0;
    TCCR1B = (1 << CS11) | (1 << CS10);

    frame_reader_init(&reader);
    struct dds_state s;
    const struct frame_setting stopped = {0, 0, 1};
    start(&s, &stopped);
    for (;;) {
        if (dds_play(&s)) {
            start(&s, &taken);
            continue;
        }
        // A byte: how long the line was quiet before it, then the timer starts again from it.
        uint16_t silence = TCNT1;
        if (TIFR & (1 << TOV1))
            silence = 0xFFFF;
        TCNT1 = 0;
        TIFR = (1 << TOV1) | (1 << OCF1A);
        const bool bad = UCSRA & ((1 << FE) | (1 << DOR));
        const uint8_t byte = UDR;
        if (frame_byte(&reader, byte, silence, bad, &taken))
            start(&s, &taken);
        TIMSK = frame_pending(&reader) ? 1 << OCIE1A : 0;
    }
}
