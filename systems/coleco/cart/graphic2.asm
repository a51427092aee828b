; Graphic 2 with 16 x 16 sprites; later the name table moves to 0x3800 (R2
; 0x4E), is rewritten there, and a run written from 0x3FFF wraps to 0x0000.
HEADER0:        equ 0xAA
HEADER1:        equ 0x55
SCENE2_AT:      equ 240
        include "header.inc"
        include "vdp.inc"
        include "scenes.inc"

scene1:
        db 1, 0, 0x02
        db 1, 1, 0xC2
        db 1, 2, 0x06           ; names 0x1800
        db 1, 3, 0xFF           ; colours 0x2000
        db 1, 4, 0x03           ; patterns 0x0000
        db 1, 5, SPRITE_ATTRIBUTES / 0x80
        db 1, 6, SPRITE_PATTERNS / 0x800
        db 1, 7, 0x05
        db 2
        dw 0x0000, 0x1000, texture
        db 2
        dw 0x1000, 0x0800, texture + 0x0321
        db 2
        dw 0x2000, 0x1000, texture + 0x0777
        db 2
        dw 0x3000, 0x0800, texture
        db 2
        dw 0x1800, 0x0300, texture + 0x0C00
        db 2
        dw SPRITE_PATTERNS, sprite_shapes_end - sprite_shapes, sprite_shapes
        db 2
        dw SPRITE_ATTRIBUTES, sprites_end - sprites, sprites
        db 0

scene2:
        db 1, 2, 0x4E
        db 2
        dw 0x3800, 0x0300, texture + 0x0100
        db 3
        dw 0x3900, 0x0040
        db 0x7F
        db 2
        dw 0x3FFF, 0x0010, texture + 0x0F00
        db 0

sprites:
        db 40, 20, 4, 0x8F      ; early clock: X 20 is column -12
        db 255, 60, 4, 0x09     ; Y 255 starts on line 0
        db 0, 80, 4, 0x0A       ; Y 0 is hidden
        db 100, 100, 4, 0x02    ; a pair, the lower number on top
        db 108, 106, 4, 0x08
        db 150, 10, 4, 0x03     ; five on one line
        db 150, 40, 4, 0x05
        db 150, 70, 4, 0x06
        db 150, 100, 4, 0x07
        db 150, 130, 4, 0x0B
        db 208                  ; the end of the list
        db 60, 200, 4, 0x0D     ; never shown
sprites_end:

on_frame:
        ret

        include "texture.inc"
