; Graphic 1 with 8 x 8 sprites, then magnified ones over colour bytes with a
; nibble of 0 and a new backdrop; it plays tones 0, 1 and 2 alone, a second
; each, at dividers 254, 508 and 127.
HEADER0:        equ 0x55
HEADER1:        equ 0xAA
SCENE2_AT:      equ 240
        include "header.inc"
        include "vdp.inc"
        include "scenes.inc"

scene1:
        db 1, 0, 0x00
        db 1, 1, 0xC0
        db 1, 2, 0x06           ; names 0x1800
        db 1, 3, 0x80           ; colours 0x2000
        db 1, 4, 0x00           ; patterns 0x0000
        db 1, 5, SPRITE_ATTRIBUTES / 0x80
        db 1, 6, SPRITE_PATTERNS / 0x800
        db 1, 7, 0x04
        db 2
        dw 0x0000, 0x0800, texture
        db 2
        dw 0x1800, 0x0300, texture + 0x0800
        db 2
        dw 0x2000, colours_end - colours, colours
        db 2
        dw SPRITE_PATTERNS, sprite_shapes_end - sprite_shapes, sprite_shapes
        db 2
        dw SPRITE_ATTRIBUTES, sprites_end - sprites, sprites
        db 0

scene2:
        db 1, 1, 0xC1
        db 1, 7, 0x0D
        db 2
        dw 0x2004, colours0_end - colours0, colours0
        db 0

colours:
        db 0xF4, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78
        db 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF1
        db 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89
        db 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF2, 0x1F
colours_end:
colours0:
        db 0x0F, 0xF0, 0x00, 0x05, 0x50, 0x0A, 0xA0, 0x01
colours0_end:

sprites:
        db 40, 20, 1, 0x8F      ; early clock: X 20 is column -12
        db 255, 60, 1, 0x09     ; Y 255 starts on line 0
        db 0, 80, 1, 0x0A       ; Y 0 is hidden
        db 100, 100, 2, 0x02    ; a pair, the lower number on top
        db 104, 104, 3, 0x08
        db 150, 10, 1, 0x03     ; five on one line
        db 150, 40, 2, 0x05
        db 150, 70, 3, 0x06
        db 150, 100, 1, 0x07
        db 150, 130, 2, 0x0B
        db 208                  ; the end of the list
        db 60, 200, 0, 0x0D     ; never shown
sprites_end:

sound_steps:
        dw 1
        db 0
        dw 254
        dw 61
        db 1
        dw 508
        dw 121
        db 2
        dw 127
        dw 181
        db 0xFF
        dw 0
        dw 0xFFFF

on_frame:
        ld ix, sound_steps
sound_next:
        ld l, (ix+0)
        ld h, (ix+1)
        ld a, h
        and l
        inc a
        ret z
        ld de, (frames)
        or a
        sbc hl, de
        jr z, sound_step
        ld bc, 5
        add ix, bc
        jr sound_next
sound_step:
        call psg_silence
        ld a, (ix+2)
        cp 0xFF
        ret z
        ld c, a
        ld l, (ix+3)
        ld h, (ix+4)
        jp psg_tone

        include "texture.inc"
