; A CMD program for the TRS-80 tests: the RAM jump slots that RST 08-38 pass
; through, as a program started through the reset jump finds them.
;   row 0  "SLOTS OK": seven jumps into the ROM, the six RSTs through them
;          return, and the ROM's interrupt handler, left in place for a
;          quarter of a second, read the interrupt status each time; else
;          "FAULT n", n the first slot that is no jump or I for an unread
;          interrupt
;   row 1  "RST 08 10 18 20 28 30": its own handlers in the slots, each RST
;          names the handler that it reached
;   row 2  "INTS nnnn": interrupts counted by its own handler at 0x4012
;   row 3  "40 INTERRUPTS" once 40 have come

SLOTS:  equ 0x4000
ROW:    equ 64
VRAM:   equ 0x3C00
CODE:   equ 0x5200
MORE:   equ 0x5400

; Two load blocks, of at most 256 bytes each.
        db 0x01, (CODE_END - CODE + 2) & 0xFF, CODE & 0xFF, CODE >> 8

        org CODE
start:  ld sp, 0x7000
        ld hl, VRAM
        ld de, VRAM + 1
        ld bc, 1023
        ld (hl), 0x20
        ldir
        ; Port 0xE0 is the Model III's interrupt status, which never reads
        ; 0xFF; the Model I has no port there.
        in a, (0xE0)
        inc a
        ld (model3), a
        ld hl, SLOTS
        ld b, '0'
slot:   ld a, (hl)
        cp 0xC3
        jr nz, bad
        inc hl
        inc hl
        ld a, (hl)
        cp 0x30
        jr nc, bad
        inc hl
        inc b
        ld a, b
        cp '7'
        jr nz, slot
        rst 0x08
        rst 0x10
        rst 0x18
        rst 0x20
        rst 0x28
        rst 0x30
        im 1
        ei
        ld bc, 20000
wait:   dec bc
        ld a, b
        or c
        jr nz, wait
        di
        ld b, 'I'               ; the ROM's handler left no interrupt unread
        call latch
        rla
        jr c, bad
        ld hl, s_ok
        ld de, VRAM
        call print
        ld hl, own
        ld de, SLOTS
        ld bc, 21
        ldir
        ld hl, s_rst
        ld de, VRAM + ROW
        call print
        ld (cursor), de
        rst 0x08
        rst 0x10
        rst 0x18
        rst 0x20
        rst 0x28
        rst 0x30
        ld hl, s_ints
        ld de, VRAM + 2 * ROW
        call print
        ei
show:   ld hl, (count)
        ld de, VRAM + 2 * ROW + 5
        ld a, h
        call hex
        ld a, l
        call hex
        ld de, -40
        add hl, de
        jr nc, show
        ld hl, s_forty
        ld de, VRAM + 3 * ROW
        call print
        jr show

bad:    ld hl, s_bad
        ld de, VRAM
        call print
        ld a, b
        ld (de), a
        jr $
CODE_END:

        db 0x01, (MORE_END - MORE + 2) & 0xFF, MORE & 0xFF, MORE >> 8
        org MORE
own:    jp r08
        jp r10
        jp r18
        jp r20
        jp r28
        jp r30
        jp interrupt

r08:    ld a, 0x08
        jr named
r10:    ld a, 0x10
        jr named
r18:    ld a, 0x18
        jr named
r20:    ld a, 0x20
        jr named
r28:    ld a, 0x28
        jr named
r30:    ld a, 0x30
named:  ld de, (cursor)
        inc de
        call hex
        ld (cursor), de
        ret

; The interrupt status, read (which clears it).
latch:  ld a, (model3)
        or a
        jr nz, latch3
        ld a, (0x37E0)
        ret
latch3: in a, (0xE0)
        ret

interrupt:
        push af
        call latch
        rla
        jr nc, i2
        push hl
        ld hl, (count)
        inc hl
        ld (count), hl
        pop hl
i2:     pop af
        ei
        reti

        include "text.inc"

s_ok:    db "SLOTS OK", 0
s_bad:   db "FAULT ", 0
s_rst:   db "RST", 0
s_ints:  db "INTS ", 0
s_forty: db "40 INTERRUPTS", 0
model3:  db 0
cursor:  dw 0
count:   dw 0
MORE_END:

        db 0x02, 0x02
        dw start
