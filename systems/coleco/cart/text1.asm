; Text 1: 40 columns of 6 x 8 cells and no sprites, though the sprite table
; holds visible entries; later a new R7 recolours every cell.
HEADER0:        equ 0x55
HEADER1:        equ 0xAA
SCENE2_AT:      equ 240
        include "header.inc"
        include "vdp.inc"
        include "scenes.inc"

scene1:
        db 1, 0, 0x00
        db 1, 1, 0xD0
        db 1, 2, 0x02           ; names 0x0800
        db 1, 3, 0x80
        db 1, 4, 0x00           ; patterns 0x0000
        db 1, 5, SPRITE_ATTRIBUTES / 0x80
        db 1, 6, SPRITE_PATTERNS / 0x800
        db 1, 7, 0xF4
        db 2
        dw 0x0000, 0x0800, texture + 0x0200
        db 2
        dw 0x0800, 0x03C0, texture + 0x0A00
        db 2
        dw SPRITE_PATTERNS, sprite_shapes_end - sprite_shapes, sprite_shapes
        db 2
        dw SPRITE_ATTRIBUTES, sprites_end - sprites, sprites
        db 0

scene2:
        db 1, 7, 0x1B
        db 0

sprites:
        db 40, 20, 0, 0x8F
        db 255, 60, 0, 0x09
        db 100, 100, 0, 0x02
        db 104, 104, 0, 0x08
        db 208
sprites_end:

on_frame:
        ret

        include "texture.inc"
