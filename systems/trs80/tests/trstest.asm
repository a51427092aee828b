; A CMD program for the TRS-80 tests. Started through the reset jump with no
; ROM set-up, it checks the BASIC work area the loader builds, step by step,
; and writes "CMD OK" on row 2, or "CMD BAD n" with the first failing step.
;
; Its first two blocks straddle the loader's bounds: 32 bytes at 0x3BF0, of
; which only the 16 from 0x3C00 (the screen's top left) may be stored, and
; 32 bytes at 0xFFF0, of which the 16 that wrap to 0x0000 must be dropped.

ROM_AREA1: equ 0x06D2
ROM_AREA2: equ 0x18F7
MARK:      equ 0x3C00 + 2 * 64
CODE:      equ 0x5200

        db 0x01, 34, 0xF0, 0x3B
        db "DROPPED BELOW 3C"
        db "TOP LEFT OF SCRN"
        db 0x01, 34, 0xF0, 0xFF
        db "TOP OF RAM BYTES"
        db "WRAPPED AND LOST"
        db 0x01, CODE_END - CODE + 2, CODE & 0xFF, CODE >> 8

        org CODE
start:  ld sp, 0x7000
        ld c, '1'
        ld hl, 0x4000           ; 54 bytes from the ROM
        ld de, ROM_AREA1
        ld b, 54
        call same
        ld c, '2'
        ld hl, 0x4036           ; 39 bytes cleared
        ld b, 39
        ld a, 0
        call fill
        ld c, '3'
        ld hl, 0x4080           ; 39 bytes from the ROM
        ld de, ROM_AREA2
        ld b, 39
        call same
        ld c, '4'
        ld hl, 0x41E5
        ld de, step4
        ld b, 3
        call same
        ld c, '5'
        ld hl, 0x40A7           ; the input buffer's address
        ld de, step5
        ld b, 2
        call same
        ld c, '6'
        ld hl, 0x4152           ; 28 jumps to 0x012D
        ld b, 28
        ld de, step6
        call table
        ld c, '7'
        ld hl, 0x41A6           ; 21 returns
        ld b, 21
        ld de, step7
        call table
        ld hl, s_ok
        ld de, MARK
        call print
        jr $

; B bytes at HL equal to those at DE.
same:   ld a, (de)
        cp (hl)
        jr nz, bad
        inc hl
        inc de
        djnz same
        ret

; B bytes at HL equal to A.
fill:   cp (hl)
        jr nz, bad
        inc hl
        djnz fill
        ret

; B three-byte entries at HL equal to the three at DE.
table:  push bc
        push de
        ld b, 3
        call same
        pop de
        pop bc
        djnz table
        ret

bad:    ld hl, s_bad
        ld de, MARK
        call print
        ld a, c
        ld (de), a
        jr $

print:  ld a, (hl)
        or a
        ret z
        ld (de), a
        inc hl
        inc de
        jr print

step4:  db 0x3A, 0x00, 0x2C
step5:  db 0xE8, 0x41
step6:  db 0xC3, 0x2D, 0x01
step7:  db 0xC9, 0x00, 0x00
s_ok:   db "CMD OK", 0
s_bad:  db "CMD BAD ", 0
CODE_END:

        db 0x02, 0x02
        dw start
