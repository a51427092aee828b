; A DOS's way with the disc controller (status/command 0xF0, track 0xF1,
; sector 0xF2, data 0xF3) and the drive select latch (0xF4): select drive 0,
; restore, seek to TRACK, format it, write the even sectors, read all of them
; back keeping each final status, then one Read Track and twenty Read
; Addresses. Every wait polls the status register.
STATUS:    equ 0xf0
COMMAND:   equ 0xf0
SECTOR:    equ 0xf2
DATA:      equ 0xf3
SELECT:    equ 0xf4
TRACK:     equ 19
SECTORS:   equ 18
TRACKBUF:  equ 0x8000       ; 6144 bytes: the track written, then the track read
ADDRESSES: equ 0x9c00       ; 20 x 6 bytes of Read Address
STATUSES:  equ 0x9f00       ; the final status of each Read Sector
SECTORBUF: equ 0xa000       ; the 18 sectors read back

        org 0x0000
        ld sp, 0xff00
        ld a, 0x01          ; drive 0, side 0
        out (SELECT), a
        ld a, 0x03          ; restore, rate 3
        out (COMMAND), a
        call wait_ready
        ld a, TRACK
        out (DATA), a
        ld a, 0x13          ; seek, rate 3
        out (COMMAND), a
        call wait_ready

        ; The track: gaps of 0x4E, then for each ID in interleaved order its
        ; address mark, ID and data field of 0xE5.
        ld hl, TRACKBUF
        ld de, TRACKBUF + 1
        ld bc, 6143
        ld (hl), 0x4e
        ldir
        ld hl, TRACKBUF + 16
        xor a
        ld b, 8
        call fill
        ld ix, interleave
        ld c, SECTORS
format: ld a, 0xf5
        ld b, 3
        call fill
        ld (hl), 0xfe
        inc hl
        ld (hl), TRACK
        inc hl
        ld (hl), 0
        inc hl
        ld a, (ix+0)
        ld (hl), a
        inc hl
        ld (hl), 1
        inc hl
        ld (hl), 0xf7
        inc hl
        inc ix
        ld a, 0x4e
        ld b, 22
        call fill
        xor a
        ld b, 12
        call fill
        ld a, 0xf5
        ld b, 3
        call fill
        ld (hl), 0xfb
        inc hl
        ld a, 0xe5
        ld b, 0             ; 256
        call fill
        ld (hl), 0xf7
        inc hl
        ld a, 0x4e
        ld b, 16
        call fill
        xor a
        ld b, 8
        call fill
        dec c
        jr nz, format
        ld a, 0xf4          ; write track
        out (COMMAND), a
        ld hl, TRACKBUF
        call write_loop

        ; Even sectors: byte i of sector s is 16 s + i.
        ld d, 0
even:   ld a, d
        out (SECTOR), a
        ld a, 0xa0          ; write sector
        out (COMMAND), a
        ld a, d
        add a, a
        add a, a
        add a, a
        add a, a
        ld e, a
        call pattern_loop
        inc d
        inc d
        ld a, d
        cp SECTORS
        jr c, even

        ld d, 0
        ld hl, SECTORBUF
        ld ix, STATUSES
readall: ld a, d
        out (SECTOR), a
        ld a, 0x80          ; read sector
        out (COMMAND), a
        call read_loop
        ld (ix+0), a
        inc ix
        inc d
        ld a, d
        cp SECTORS
        jr c, readall

        ld a, 0xe4          ; read track
        out (COMMAND), a
        ld hl, TRACKBUF
        call read_loop

        ld hl, ADDRESSES
        ld d, 20
address: ld a, 0xc0         ; read address
        out (COMMAND), a
        call read_loop
        dec d
        jr nz, address
        halt

wait_ready:
        in a, (STATUS)
        bit 0, a
        jr nz, wait_ready
        ret

; Takes bytes to (hl) while the controller offers them; a: the status that
; ended the transfer.
read_loop:
        in a, (STATUS)
        bit 1, a
        jr nz, read_byte
        bit 0, a
        jr nz, read_loop
        ret
read_byte:
        in a, (DATA)
        ld (hl), a
        inc hl
        jr read_loop

write_loop:
        in a, (STATUS)
        bit 1, a
        jr nz, write_byte
        bit 0, a
        jr nz, write_loop
        ret
write_byte:
        ld a, (hl)
        out (DATA), a
        inc hl
        jr write_loop

pattern_loop:
        in a, (STATUS)
        bit 1, a
        jr nz, pattern_byte
        bit 0, a
        jr nz, pattern_loop
        ret
pattern_byte:
        ld a, e
        out (DATA), a
        inc e
        jr pattern_loop

fill:   ld (hl), a
        inc hl
        djnz fill
        ret

interleave:
        defb 0, 9, 1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17
