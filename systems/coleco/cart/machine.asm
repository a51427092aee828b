; The machine around the Z80: which interrupts come in each state of DI, EI
; and R1's interrupt bit, the RAM's eight copies, and the controllers, whose
; bytes it shows as hex in its own font.
HEADER0:        equ 0xAA
HEADER1:        equ 0x55
        include "header.inc"
        include "vdp.inc"

nmi_count:      equ 0x7010
nmi_di:         equ 0x7011          ; NMIs in 10 frames, DI, interrupt bit set
nmi_ei_off:     equ 0x7012          ; EI, IM 1, interrupt bit clear
rst38_ei_off:   equ 0x7013
nmi_ei_on:      equ 0x7014          ; EI, IM 1, interrupt bit set
rst38_ei_on:    equ 0x7015
mirrors:        equ 0x7018          ; the byte at 0x6000 read at 0x6400 ... 0x7C00
ran:            equ 0x7020          ; 0x77 once the routine at 0x7D00 ran
done:           equ 0x7021          ; 0xFF when the interrupt phases are over
pads:           equ 0x7028          ; keypad 1, keypad 2, joystick 1, joystick 2

NAME_TABLE:     equ 0x1800

main:
        di
        ld sp, STACK
        im 1
        ld hl, 0x7004
        ld b, 0x40
clear_loop:
        ld (hl), 0
        inc hl
        djnz clear_loop
        ld a, 0xC0
        ld (r1_shadow), a
        ld hl, scene1
        call play_scene_quiet

        ; DI, interrupt bit set: an NMI a frame all the same.
        ld bc, 0x01E0
        call vdp_register
        call ten_frames
        di
        ld a, (nmi_count)
        ld (nmi_di), a

        ; EI in IM 1, interrupt bit clear: nothing comes.
        ld bc, 0x01C0
        call vdp_register
        call reset_counts
        ei
        call ten_frames
        di
        ld a, (nmi_count)
        ld (nmi_ei_off), a
        ld a, (rst38_count)
        ld (rst38_ei_off), a

        ; EI, interrupt bit set: NMIs, still no RST 38.
        call reset_counts
        ld bc, 0x01E0
        call vdp_register
        ei
        call ten_frames
        di
        ld bc, 0x01C0
        call vdp_register
        ld a, (nmi_count)
        ld (nmi_ei_on), a
        ld a, (rst38_count)
        ld (rst38_ei_on), a

        ; RAM: one byte seen in all eight copies, and code run from a copy.
        ld a, 0x5A
        ld (0x6000), a
        ld hl, 0x6400
        ld de, mirrors
        ld b, 7
mirror_loop:
        ld a, (hl)
        ld (de), a
        inc de
        ld a, h
        add a, 4
        ld h, a
        djnz mirror_loop
        ld hl, routine
        ld de, 0x6100
        ld bc, routine_end - routine
        ldir
        call 0x7D00
        ld a, 0xFF
        ld (done), a

        ; The controllers, read and shown for ever.
show:
        out (0x9F), a           ; keypad mode
        in a, (0xFC)
        ld (pads + 0), a
        in a, (0xFF)
        ld (pads + 1), a
        out (0xDF), a           ; joystick mode
        in a, (0xFC)
        ld (pads + 2), a
        in a, (0xFF)
        ld (pads + 3), a
        ld hl, NAME_TABLE + 10 * 32 + 8
        call vdp_write_address
        ld hl, pads
        ld b, 4
show_loop:
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        and 0x0F
        out (VDP_DATA), a
        ld a, (hl)
        and 0x0F
        out (VDP_DATA), a
        ld a, 0x10              ; a blank cell between
        out (VDP_DATA), a
        out (VDP_DATA), a
        inc hl
        djnz show_loop
        jr show

; Copied to 0x6100 and called at 0x7D00.
routine:
        ld a, 0x77
        ld (ran), a
        ret
routine_end:

reset_counts:
        xor a
        ld (nmi_count), a
        ld (rst38_count), a
        ret

; About ten frames of 59659 cycles: 26 cycles a turn.
ten_frames:
        ld bc, 22946
ten_loop:
        dec bc
        ld a, b
        or c
        jr nz, ten_loop
        ret

nmi:
        push af
        in a, (VDP_CTRL)
        ld a, (nmi_count)
        inc a
        ld (nmi_count), a
        pop af
        retn

scene1:
        db 1, 0, 0x00
        db 1, 1, 0xC0
        db 1, 2, NAME_TABLE / 0x400
        db 1, 3, 0x80           ; colours 0x2000
        db 1, 4, 0x00           ; patterns 0x0000: the hex digits, then a blank
        db 1, 5, SPRITE_ATTRIBUTES / 0x80
        db 1, 6, SPRITE_PATTERNS / 0x800
        db 1, 7, 0x01
        db 3
        dw NAME_TABLE, 768
        db 0x10
        db 3
        dw 0x2000, 32
        db 0xF1
        db 3
        dw SPRITE_ATTRIBUTES, 1
        db 0xD0
        db 2
        dw 0x0000, font_end - font, font
        db 0

; 0-9, A-F.
font:
        db 0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00
        db 0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00
        db 0x7C, 0xC6, 0x06, 0x1C, 0x70, 0xC0, 0xFE, 0x00
        db 0x7C, 0xC6, 0x06, 0x3C, 0x06, 0xC6, 0x7C, 0x00
        db 0x1C, 0x3C, 0x6C, 0xCC, 0xFE, 0x0C, 0x0C, 0x00
        db 0xFE, 0xC0, 0xFC, 0x06, 0x06, 0xC6, 0x7C, 0x00
        db 0x3C, 0x60, 0xC0, 0xFC, 0xC6, 0xC6, 0x7C, 0x00
        db 0xFE, 0x06, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00
        db 0x7C, 0xC6, 0xC6, 0x7C, 0xC6, 0xC6, 0x7C, 0x00
        db 0x7C, 0xC6, 0xC6, 0x7E, 0x06, 0x0C, 0x78, 0x00
        db 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00
        db 0xFC, 0xC6, 0xC6, 0xFC, 0xC6, 0xC6, 0xFC, 0x00
        db 0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00
        db 0xF8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0xF8, 0x00
        db 0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xFE, 0x00
        db 0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xC0, 0x00
font_end:
