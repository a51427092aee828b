; A CMD program file for both home computers: load blocks of every kind, a
; stray type byte, a block across 0x3C00 and an entry record. The program
; sums the bytes its data blocks loaded and writes "OK" at RESULT when the
; sum is right, "NO" when it is not.
RESULT:   equ 0x5500
EXPECTED: equ 32640 + 0x5a + 36  ; 0..255, the single byte, 1..8

        org 0x0000
        ; type 1, length byte 2: 256 bytes at 0x5300
        defb 0x01, 0x02, 0x00, 0x53
        defb 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        defb 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        defb 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47
        defb 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63
        defb 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79
        defb 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95
        defb 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111
        defb 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127
        defb 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143
        defb 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159
        defb 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175
        defb 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191
        defb 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207
        defb 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223
        defb 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239
        defb 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255
        ; type 1, length byte 3: one byte at 0x5400
        defb 0x01, 0x03, 0x00, 0x54, 0x5a
        ; a cassette-style block of 8 bytes at 0x5410 and its checksum
        defb 0x3c, 8, 0x10, 0x54, 1, 2, 3, 4, 5, 6, 7, 8, 0x99
        ; a stray type byte
        defb 0x05
        ; type 7: 16 bytes from 0x3BF8, across 0x3C00
        defb 0x07, 18, 0xf8, 0x3b
        defb 0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7
        defb 0xc8, 0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf
        ; the code, at 0x5200
        defb 0x01, code_end - code + 2, code & 0xff, code >> 8

        org 0x5200
code:   ld sp, 0xff00
        ld hl, 0
        ld de, 0x5300
        ld b, 0             ; 256 bytes
sum1:   ld a, (de)
        call add_a
        inc de
        djnz sum1
        ld a, (0x5400)
        call add_a
        ld de, 0x5410
        ld b, 8
sum2:   ld a, (de)
        call add_a
        inc de
        djnz sum2
        ld de, EXPECTED
        or a
        sbc hl, de
        ld hl, 0x4b4f       ; "OK"
        jr z, done
        ld hl, 0x4f4e       ; "NO"
done:   ld (RESULT), hl
        halt
add_a:  add a, l
        ld l, a
        ret nc
        inc h
        ret
code_end:

        ; the entry record
        defb 0x02, 0x02, code & 0xff, code >> 8
