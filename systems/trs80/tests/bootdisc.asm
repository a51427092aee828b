; A bootable test disc, the whole image: two tracks of ten 256-byte sectors.
; The top file sets MODEL (1 or 3) and BOOT_AT, where the ROM loads track 0
; sector 0. The boot sector writes
;   row 0  "BOOTED AT 4200 DI" (or 4300; EI if it was entered with
;          interrupts on)
;   row 1  "SLOTS OK": the seven RAM jump slots hold jumps into the ROM,
;          and the six RSTs through them return (else "SLOTS BAD")
;   row 2  "TICKS nnnn": interrupts counted by its own handler in the slot
;          at 0x4012
;   row 3  the sector's last bytes, which show that all 256 were loaded

VRAM:   equ 0x3C00
ROW:    equ 64
SLOTS:  equ 0x4000
STACK:  equ 0x7000

        org BOOT_AT
        ; The system disc's mark and its directory track: NOP, CP 1.
        db 0x00, 0xFE, 1
        ld a, i                 ; P/V: interrupts were on
        ld sp, STACK
        push af
        ld hl, VRAM
        ld de, VRAM + 1
        ld bc, 1023
        ld (hl), 0x20
        ldir
        ld hl, s_booted
        ld de, VRAM
        call print
        ld a, BOOT_AT >> 8
        call hex
        ld a, BOOT_AT & 0xFF
        call hex
        inc de
        pop af
        ld hl, s_di
        jp po, was_off
        ld hl, s_ei
was_off:
        call print
        ld hl, SLOTS
        ld b, 7
slot:   ld a, (hl)
        cp 0xC3
        jr nz, bad
        inc hl
        inc hl
        ld a, (hl)
        cp 0x30
        jr nc, bad
        inc hl
        djnz slot
        rst 0x08
        rst 0x10
        rst 0x18
        rst 0x20
        rst 0x28
        rst 0x30
        ld hl, s_ok
        jr slots_said
bad:    ld hl, s_bad
slots_said:
        ld de, VRAM + ROW
        call print
        ld hl, s_end
        ld de, VRAM + 3 * ROW
        call print
        ld hl, SLOTS + 18
        ld (hl), 0xC3
        inc hl
        ld (hl), interrupt & 0xFF
        inc hl
        ld (hl), interrupt >> 8
        ld hl, s_ticks
        ld de, VRAM + 2 * ROW
        call print
        ei
show:   ld hl, (count)
        ld de, VRAM + 2 * ROW + 6
        ld a, h
        call hex
        ld a, l
        call hex
        jr show

interrupt:
        push af
        if MODEL == 1
        ld a, (0x37E0)
        else
        in a, (0xE0)
        endif
        rla
        jr nc, not_timer
        push hl
        ld hl, (count)
        inc hl
        ld (count), hl
        pop hl
not_timer:
        pop af
        ei
        reti

        include "text.inc"

s_booted: db "BOOTED AT ", 0
s_di:   db "DI", 0
s_ei:   db "EI", 0
s_ok:   db "SLOTS OK", 0
s_bad:  db "SLOTS BAD", 0
s_ticks: db "TICKS ", 0
count:  dw 0

        ds BOOT_AT + 256 - 16 - $
s_end:  db "END OF SECTOR 0", 0
        ; Sector 1, then the parameter record of drive 0 at byte 0x200:
        ; directory track 1, last track 1, 10 sectors a cylinder, 2
        ; granules a track, 2 of them the directory.
        ds BOOT_AT + 0x200 - $
        db 1, 0, 0, 1, 10, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0
        ds BOOT_AT + 2 * 10 * 256 - $, 0xE5
