; The stand-in BIOS: enough of the console's start-up and entry points for
; the test cartridges and the 240p suite. With a cartridge header at 0x8000
; it enters the cartridge at once; without one it shows a line of text in
; its own font and waits, the video interrupt off.

VDP_DATA:       equ 0xBE
VDP_CTRL:       equ 0xBF
PSG:            equ 0xFF
STACK:          equ 0x7400

NAME_TABLE:     equ 0x1800
COLOUR_TABLE:   equ 0x2000
SPRITES:        equ 0x1B00

        org 0x0000
        ld sp, STACK
        jp start
        defs 0x0008 - $
        jp 0x800C
        defs 0x0010 - $
        jp 0x800F
        defs 0x0018 - $
        jp 0x8012
        defs 0x0020 - $
        jp 0x8015
        defs 0x0028 - $
        jp 0x8018
        defs 0x0030 - $
        jp 0x801B
        defs 0x0038 - $
        jp 0x801E
        defs 0x0066 - $
        jp 0x8021
        ; 60 frames a second.
        db 0x3C

start:
        ld hl, (0x8000)
        ld de, 0xAA55           ; 55 AA
        or a
        sbc hl, de
        jr z, enter
        ld hl, (0x8000)
        ld de, 0x55AA           ; AA 55
        or a
        sbc hl, de
        jr z, enter
        jr no_cartridge
enter:
        ld hl, (0x800A)
        jp (hl)

; Register b = value c.
set_register:
        ld a, c
        out (VDP_CTRL), a
        ld a, b
        or 0x80
        out (VDP_CTRL), a
        ret

; The VRAM write address = hl.
write_address:
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        and 0x3F
        or 0x40
        out (VDP_CTRL), a
        ret

; bc bytes of value e from hl on.
fill_vram:
        call write_address
fill_loop:
        ld a, e
        out (VDP_DATA), a
        dec bc
        ld a, b
        or c
        jr nz, fill_loop
        ret

no_cartridge:
        call silence
        ld hl, registers
        ld b, 0
reg_loop:
        ld c, (hl)
        call set_register
        inc hl
        inc b
        ld a, b
        cp 8
        jr nz, reg_loop

        ld hl, 0x0000           ; every pattern blank
        ld bc, 0x0800
        ld e, 0
        call fill_vram
        ld hl, NAME_TABLE
        ld bc, 768
        ld e, ' '
        call fill_vram
        ld hl, COLOUR_TABLE
        ld bc, 32
        ld e, 0xF4
        call fill_vram
        ld hl, SPRITES
        ld bc, 1
        ld e, 0xD0
        call fill_vram

        ; The glyphs: a character code, then its eight rows; 0 ends.
        ld ix, font
glyph_loop:
        ld a, (ix+0)
        or a
        jr z, glyphs_done
        ld l, a
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        call write_address
        ld b, 8
glyph_row:
        inc ix
        ld a, (ix+0)
        out (VDP_DATA), a
        djnz glyph_row
        inc ix
        jr glyph_loop
glyphs_done:

        ld hl, NAME_TABLE + 11 * 32 + 8
        call write_address
        ld hl, message
message_loop:
        ld a, (hl)
        or a
        jr z, message_done
        out (VDP_DATA), a
        inc hl
        jr message_loop
message_done:
        ld bc, 0x01C0           ; display on, interrupt off
        call set_register
wait:
        jr wait

registers:
        db 0x00, 0x80, NAME_TABLE / 0x400, COLOUR_TABLE / 0x40, 0x00, SPRITES / 0x80, 0x07, 0x04

message:
        db "INSERT CARTRIDGE", 0

font:
        db 'A', 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00
        db 'C', 0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00
        db 'D', 0xF8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0xF8, 0x00
        db 'E', 0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xFE, 0x00
        db 'G', 0x3C, 0x66, 0xC0, 0xCE, 0xC6, 0x66, 0x3E, 0x00
        db 'I', 0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00
        db 'N', 0xC6, 0xE6, 0xF6, 0xDE, 0xCE, 0xC6, 0xC6, 0x00
        db 'R', 0xFC, 0xC6, 0xC6, 0xFC, 0xD8, 0xCC, 0xC6, 0x00
        db 'S', 0x7C, 0xC6, 0xC0, 0x7C, 0x06, 0xC6, 0x7C, 0x00
        db 'T', 0xFE, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00
        db 0

        defs 0x1FD6 - $
; Every channel at full attenuation.
silence:
        ld a, 0x9F
        out (PSG), a
        ld a, 0xBF
        out (PSG), a
        ld a, 0xDF
        out (PSG), a
        ld a, 0xFF
        out (PSG), a
        ret
        defs 0x2000 - $
