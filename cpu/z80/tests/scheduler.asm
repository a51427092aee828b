; Counts the machine core's per-frame interrupts in mode 1 or mode 2.
; The test stores the mode at MODE before the run and reads COUNT after it.
MODE:   equ 0x0080
COUNT:  equ 0x0090
VECTOR: equ 0x40            ; written to the machine core's vector latch

        org 0x0000
        jp start

        defs 0x0038 - $     ; the assembler's org does not pad the image
        jp isr

        defs 0x0100 - $
start:  ld sp, 0xf000
        xor a
        ld (COUNT), a
        ld a, (MODE)
        cp 2
        jr z, mode2
        im 1
        jr run
mode2:  ld a, table >> 8
        ld i, a
        ld a, VECTOR
        out (0x10), a       ; the port handler passes it to the vector latch
        im 2
run:    ei
idle:   jr idle             ; a self-loop: the slice ends here

isr:    push af
        ld a, (COUNT)
        inc a
        ld (COUNT), a
        pop af
        ei
        reti

        defs 0x1200 - $
table:  defs VECTOR
        defw isr
