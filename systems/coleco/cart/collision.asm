; Sprite collisions: each case's sprites are shown for four frames, and the
; NMI handler ORs the four status bytes it reads into results + case.
HEADER0:        equ 0x55
HEADER1:        equ 0xAA
        include "header.inc"
        include "vdp.inc"

case_index:     equ 0x7010
case_frame:     equ 0x7011
case_status:    equ 0x7012
finished:       equ 0x7013          ; 0xFF once every case is stored
results:        equ 0x7020

main:
        di
        ld sp, STACK
        im 1
        ld hl, 0x7010
        ld b, 0x40
clear_loop:
        ld (hl), 0
        inc hl
        djnz clear_loop
        ld a, 0x80
        ld (r1_shadow), a
        ld hl, scene1
        call play_scene_quiet
        call load_case
wait:
        halt
        jr wait

; The case's five sprites and a terminator, then its R1 (display on, the
; interrupt, its sprite size).
load_case:
        ld hl, cases
        ld de, 21
        ld a, (case_index)
        or a
        jr z, case_found
        ld b, a
case_step:
        add hl, de
        djnz case_step
case_found:
        ld a, (hl)
        inc hl
        push af
        push hl
        ld hl, SPRITE_ATTRIBUTES
        call vdp_write_address
        pop hl
        ld b, 20
case_copy:
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        djnz case_copy
        ld a, 0xD0
        out (VDP_DATA), a
        pop af
        ld c, a
        ld b, 1
        jp vdp_register         ; the interrupt last

nmi:
        push af
        push bc
        push de
        push hl
        in a, (VDP_CTRL)
        ld hl, case_status
        or (hl)
        ld (hl), a
        ld a, (finished)
        or a
        jr nz, nmi_end
        ld hl, case_frame
        inc (hl)
        ld a, (hl)
        cp 4
        jr nz, nmi_end
        ld (hl), 0
        ld a, (case_index)
        ld e, a
        ld d, 0
        ld hl, results
        add hl, de
        ld a, (case_status)
        ld (hl), a
        xor a
        ld (case_status), a
        ld a, (case_index)
        inc a
        ld (case_index), a
        cp CASES
        jr z, all_done
        call load_case
        jr nmi_end
all_done:
        ld a, 0xFF
        ld (finished), a
nmi_end:
        pop hl
        pop de
        pop bc
        pop af
        retn

scene1:
        db 1, 0, 0x00
        db 1, 1, 0x80
        db 1, 2, 0x06
        db 1, 3, 0x80
        db 1, 4, 0x00
        db 1, 5, SPRITE_ATTRIBUTES / 0x80
        db 1, 6, SPRITE_PATTERNS / 0x800
        db 1, 7, 0x04
        db 3
        dw SPRITE_PATTERNS, 8
        db 0xFF                 ; 8 x 8 pattern 0: solid
        db 3
        dw SPRITE_PATTERNS + 32, 32
        db 0xFF                 ; 16 x 16 pattern 4: solid
        db 0

; R1, then five sprites: Y, X, pattern, colour.
cases:
        ; 8 x 8 solid at dx 0, dx 7, dy 7
        db 0xE0, 50, 50, 0, 15, 50, 50, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db 0xE0, 50, 50, 0, 15, 50, 57, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db 0xE0, 50, 50, 0, 15, 57, 50, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        ; magnified 16 x 16 at dx 31
        db 0xE3, 50, 50, 4, 15, 50, 81, 4, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        ; 8 x 8 at dx 8; magnified 16 x 16 at dx 32
        db 0xE0, 50, 50, 0, 15, 50, 58, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db 0xE3, 50, 50, 4, 15, 50, 82, 4, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        ; colour 0 on one; Y byte 0 on one
        db 0xE0, 50, 50, 0, 0, 50, 50, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db 0xE0, 0, 50, 0, 15, 0, 50, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        ; a terminator before the pair
        db 0xE0, 208, 0, 0, 0, 50, 50, 0, 15, 50, 50, 0, 2, 208, 0, 0, 0, 0, 0, 0, 0
        ; a pair parked below the screen; a pair at X 0 with early clock
        db 0xE0, 0xD1, 50, 0, 1, 0xD1, 50, 0, 1, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        db 0xE0, 50, 0, 0, 0x8F, 50, 0, 0, 0x82, 208, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        ; five on one line, apart
        db 0xE0, 90, 10, 0, 15, 90, 30, 0, 15, 90, 50, 0, 15, 90, 70, 0, 15, 90, 90, 0, 15
cases_end:
CASES:          equ (cases_end - cases) / 21

