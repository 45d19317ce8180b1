; SPDX-License-Identifier: GPL-3.0-or-later
; The sample loop, and the quiet-line interrupt that may leave it.

#include <avr/io.h>

; struct dds_state (main.c): phase bits 0-7, 8-15, 16-23, M bits 0-7, 8-15, 16-23, table page.
; Registers while playing: phase r18 r19 ZL, M r20 r21 r22, ZH the table's page, so that the
; phase's top byte is the table index and Z points at the entry without any arithmetic. The
; tables are 256-byte aligned for that.

    .section .text.dds_play, "ax", @progbits
    .global dds_play
; uint8_t dds_play(struct dds_state* s)
; Plays from s until a byte waits in UDR (returns 0, the phase saved back into s), or until the
; quiet-line interrupt has taken a new setting (returns 1, s untouched). Interrupts are enabled
; only inside this loop, where the stack holds nothing but the caller's return address.
dds_play:
    movw r26, r24
    ld r18, X+
    ld r19, X+
    ld r30, X+
    ld r20, X+
    ld r21, X+
    ld r22, X+
    ld r31, X
    sei
; Global so that the emulator's users can tell when the core is in the loop (see nowPlaying).
    .global dds_loop
dds_loop:
    lpm r0, Z                       ; 3  the entry at the phase's top byte
    out _SFR_IO_ADDR(PORTB), r0     ; 1  DAC bits 0-5 (PB6-7 are the crystal's)
    out _SFR_IO_ADDR(PORTD), r0     ; 1  DAC bits 6-7 (PD0-5 are inputs: only pull-ups follow)
    add r18, r20                    ; 1  phase += M, 24 bits
    adc r19, r21                    ; 1
    adc r30, r22                    ; 1
    sbis _SFR_IO_ADDR(UCSRA), RXC   ; 1  a byte waits: skip the jump (2)
    rjmp dds_loop                   ; 2  = 11 cycles a sample
    cli
    movw r26, r24
    st X+, r18
    st X+, r19
    st X, r30
    ldi r24, 0
    ret

; Timer 1 compare A: the line has been quiet long enough to judge the last burst of bytes.
; Runs only inside dds_loop. When the burst was a frame to take, the interrupted loop is left for
; good: its return address is dropped and dds_play returns 1 to its caller with interrupts off.
; Otherwise the loop goes on where it was, its registers and flags as they were.
    .section .text.quiet, "ax", @progbits
    .global TIMER1_COMPA_vect
TIMER1_COMPA_vect:
    push r1
    push r0
    in r0, _SFR_IO_ADDR(SREG)
    push r0
    clr r1
    push r18
    push r19
    push r20
    push r21
    push r22
    push r23
    push r24
    push r25
    push r26
    push r27
    push r30
    push r31
    rcall line_quiet                ; C: 1 when a new setting is taken
    mov r0, r24
    pop r31
    pop r30
    pop r27
    pop r26
    pop r25
    pop r24
    pop r23
    pop r22
    pop r21
    pop r20
    pop r19
    pop r18
    tst r0
    brne 1f
    pop r0
    out _SFR_IO_ADDR(SREG), r0
    pop r0
    pop r1
    reti
1:
    pop r0                          ; SREG, not needed
    pop r0
    pop r1
    pop r24                         ; the interrupted address in dds_play
    pop r24
    ldi r24, 1
    ret
