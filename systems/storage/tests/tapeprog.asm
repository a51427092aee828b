; A tape writer for both home computers: sends the COUNT bytes at DATA in the
; cassette code through port 0xFF (each bit a clock edge, then an edge for a
; 1, half a bit time apart), reads the port POLLS times after each byte, as
; a program that watches the line while it saves does, then pauses longer
; than a recording gap and gives one more edge, which ends the recording.
SYSTEM: equ 0x5000      ; 0: an edge toggles bit 0 (Colour Genie); else a pulse on bits 0-1 (TRS-80)
POLLS:  equ 0x5001      ; port reads after each byte
HALF:   equ 0x5002      ; delay loop count of a half-bit, 16 bits
COUNT:  equ 0x5004      ; bytes to send, 16 bits
LEVEL:  equ 0x5006      ; the Colour Genie's output bit
DATA:   equ 0x6000

        org 0x0000
        di
        ld sp, 0x4ff0
        ld hl, DATA
        ld de, (COUNT)
next:   ld a, d
        or e
        jr z, done
        ld c, (hl)
        inc hl
        ld b, 8
onebit: call edge               ; the clock
        call half
        rl c                    ; the data bit, bit 7 first
        call c, edge
        call half
        djnz onebit
        ld a, (POLLS)
        or a
        jr z, polled
        ld b, a
poll:   in a, (0xff)
        djnz poll
polled: dec de
        jr next

done:   ld bc, 1000             ; about 26000 cycles
pause:  dec bc
        ld a, b
        or c
        jr nz, pause
        call edge
        halt

edge:   ld a, (SYSTEM)
        or a
        jr nz, pulse
        ld a, (LEVEL)
        xor 1
        ld (LEVEL), a
        out (0xff), a
        ret
pulse:  ld a, 1
        out (0xff), a
        xor a
        out (0xff), a
        ret

half:   push bc
        ld bc, (HALF)
delay:  dec bc
        ld a, b
        or c
        jr nz, delay
        pop bc
        ret
