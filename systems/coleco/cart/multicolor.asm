; Multicolor with magnified 16 x 16 sprites; later some blocks turn to
; colour 0, which shows the backdrop.
HEADER0:        equ 0xAA
HEADER1:        equ 0x55
SCENE2_AT:      equ 240
        include "header.inc"
        include "vdp.inc"
        include "scenes.inc"

scene1:
        db 1, 0, 0x00
        db 1, 1, 0xCB
        db 1, 2, 0x06           ; names 0x1800
        db 1, 3, 0x80
        db 1, 4, 0x01           ; patterns 0x0800
        db 1, 5, SPRITE_ATTRIBUTES / 0x80
        db 1, 6, SPRITE_PATTERNS / 0x800
        db 1, 7, 0x0E
        db 2
        dw 0x0800, 0x0800, texture + 0x0400
        db 2
        dw 0x1800, 0x0300, texture + 0x0E00
        db 2
        dw SPRITE_PATTERNS, sprite_shapes_end - sprite_shapes, sprite_shapes
        db 2
        dw SPRITE_ATTRIBUTES, sprites_end - sprites, sprites
        db 0

scene2:
        db 3
        dw 0x0800, 0x0100
        db 0x0F
        db 3
        dw 0x0A00, 0x0100
        db 0x00
        db 3
        dw 0x0C00, 0x0080
        db 0xF0
        db 0

sprites:
        db 40, 20, 4, 0x8F      ; early clock: X 20 is column -12
        db 255, 60, 4, 0x09     ; Y 255 starts on line 0
        db 0, 80, 4, 0x0A       ; Y 0 is hidden
        db 100, 100, 4, 0x02    ; a pair, the lower number on top
        db 110, 110, 4, 0x08
        db 150, 10, 4, 0x03     ; five on one line
        db 150, 50, 4, 0x05
        db 150, 90, 4, 0x06
        db 150, 130, 4, 0x07
        db 150, 170, 4, 0x0B
        db 208                  ; the end of the list
        db 60, 200, 4, 0x0D     ; never shown
sprites_end:

on_frame:
        ret

        include "texture.inc"
