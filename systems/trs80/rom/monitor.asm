; The project's own TRS-80 system ROM: a small monitor, 12 KB. The top file
; sets MODEL (1 or 3) and includes this one.
;
; What it keeps of the machine's own ROM, for DOSes and programs that use
; only the hardware:
;   RST 08, 10, 18, 20, 28 and 30 jump to the RAM slots 0x4000, 0x4003,
;   0x4006, 0x4009, 0x400C and 0x400F, and the 40 Hz interrupt (RST 38) to
;   0x4012. The reset fills the seven slots with jumps to handlers here:
;   plain returns, and for 0x4012 the tick count below, which reads the
;   interrupt status (re-arming the timer) and ends with EI, RETI.
;   With a disc in drive 0 and BREAK not held, the reset selects drive 0,
;   restores, reads track 0 sector 0 to BOOT_AT and jumps there, interrupts
;   off in mode 1. With no disc, an unreadable one, or BREAK held, the
;   monitor starts.
; Nothing else of that ROM is here (no BASIC, no device drivers).
;
; The monitor clears the screen and shows its banner, the model, the 40 Hz
; tick count and what port 0xFF reads back after 0x08 and after 0x00, then
; echoes typed keys on row 5. Command keys:
;   CLEAR  32/64 characters a line
;   UP     read a sector: the echo line starts with drive, two-digit track
;          and sector ("0170" is drive 0, track 17, sector 0); row 7 gets
;          the final status, rows 8-11 the sector's bytes
;   DOWN   save the record "KIVOT1" on cassette
;   LEFT   load "KIVOT1" from cassette and compare it with what a save writes
;
; The CMD loader relies on three things here: bytes 0-4 are DI, a one-byte
; instruction and the reset jump, and the BASIC work area's sources stand at
; 0x06D2 (54 bytes, the first 21 the jump slots) and 0x18F7 (39 bytes).

VRAM:     equ 0x3C00
ROW:      equ 64
ECHO:     equ VRAM + 5 * ROW + 2
ECHO_LEN: equ 62
SECROWS:  equ VRAM + 8 * ROW   ; a sector read shows here
STACK:    equ 0xFF00
NAMEBUF:  equ 0x41E8       ; the cassette reader names its file from here
SLOTS:    equ 0x4000
BREAK_ROW: equ 0x3840      ; keyboard row 6; BREAK is bit 2

        if MODEL == 1
BOOT_AT:  equ 0x4200
        else
BOOT_AT:  equ 0x4300
        endif

; The monitor's variables, in the BASIC work area (0x4080-0x41FF) where the
; machine's ROM keeps its own, clear of the device blocks and buffers of a
; DOS. After a boot only the tick count is written, and only while 0x4012
; still leads to the tick handler.
WORK:     equ 0x4080
ticks:    equ WORK
lastkey:  equ WORK + 2
echocol:  equ WORK + 3
ffval:    equ WORK + 4     ; port 0xFF as last set, without the cassette bits
readback: equ WORK + 5     ; two bytes
tperr:    equ WORK + 7
dtrack:   equ WORK + 8
dsector:  equ WORK + 9
loadbuf:  equ WORK + 16    ; TAPE_LEN - 1 bytes

; Cassette timing in DJNZ rounds of 13 cycles. The recorder takes a gap
; below 2000 cycles as short and up to 4000 as full; the player sends a
; half-bit every 1570 cycles.
PULSE:    equ 8
SHORT:    equ 77
FULL:     equ 220
WINDOW:   equ 58           ; about 1.5 half-bits of 40-cycle polls

        org 0
        di
        xor a
        jp reset

        ds 0x08 - $
        jp SLOTS
        ds 0x10 - $
        jp SLOTS + 3
        ds 0x18 - $
        jp SLOTS + 6
        ds 0x20 - $
        jp SLOTS + 9
        ds 0x28 - $
        jp SLOTS + 12
        ds 0x30 - $
        jp SLOTS + 15
        ds 0x38 - $
        jp SLOTS + 18

; The default of the RST slots.
no_op:  ret

; The default of the interrupt slot: the status read re-arms the timer;
; only its bit counts.
tick:   push af
        if MODEL == 1
        ld a, (0x37E0)
        else
        in a, (0xE0)
        endif
        rla
        jr nc, tick_out
        push hl
        ld hl, (ticks)
        inc hl
        ld (ticks), hl
        pop hl
tick_out:
        pop af
        ei
        reti

reset:  ld sp, STACK
        im 1
        ld hl, slot_table
        ld de, SLOTS
        ld bc, slot_table_end - slot_table
        ldir
        call boot

main:   ld hl, 0
        ld (ticks), hl
        call scan               ; a key held at power-on (BREAK) is not typed
        ld (lastkey), a
        xor a
        ld (echocol), a
        ld (ffval), a
        call cls
        ld hl, s_banner
        ld de, VRAM
        call print
        ld hl, s_model
        ld de, VRAM + ROW
        call print
        ld hl, s_ticks
        ld de, VRAM + 2 * ROW
        call print
        ld hl, s_port
        ld de, VRAM + 3 * ROW
        call print
        ld hl, s_prompt
        ld de, VRAM + 5 * ROW
        call print
        ; The gaps keep the two reads from starting cassette playback.
        call gap
        ld a, 8
        out (0xFF), a
        in a, (0xFF)
        ld (readback), a
        call gap
        xor a
        out (0xFF), a
        in a, (0xFF)
        ld (readback + 1), a
        ld de, VRAM + 3 * ROW + 8
        ld a, (readback)
        call hex
        inc de
        ld a, (readback + 1)
        call hex
        ei

loop:   ld hl, (ticks)
        ld de, VRAM + 2 * ROW + 6
        ld a, h
        call hex
        ld a, l
        call hex
        call scan
        ld hl, lastkey
        cp (hl)
        jr z, loop
        ld (hl), a
        or a
        jr z, loop
        call key
        jr loop

; A key: a command, or a character for the echo line.
key:    cp 0x1F
        jp z, cmd_width
        cp 0x0B
        jp z, cmd_disc
        cp 0x0A
        jp z, cmd_save
        cp 0x08
        jp z, cmd_load
        ld c, a
        ld a, (echocol)
        cp ECHO_LEN
        call nc, echo_clear
        ld a, (echocol)
        ld e, a
        ld d, 0
        ld hl, ECHO
        add hl, de
        ld (hl), c
        inc a
        ld (echocol), a
        ret

echo_clear:
        ld hl, ECHO
        ld b, ECHO_LEN
ec1:    ld (hl), 0x20
        inc hl
        djnz ec1
        xor a
        ld (echocol), a
        ret

cmd_width:
        ld a, (ffval)
        xor 8
        ld (ffval), a
        out (0xFF), a
        ret

; ---- disc ---------------------------------------------------------------------
cmd_disc:
        ld hl, ECHO
        ld a, (hl)
        sub 0x30
        and 3
        ld b, a
        inc hl
        ld a, (hl)
        sub 0x30
        add a, a
        ld c, a
        add a, a
        add a, a
        add a, c
        ld c, a
        inc hl
        ld a, (hl)
        sub 0x30
        add a, c
        ld (dtrack), a
        inc hl
        ld a, (hl)
        sub 0x30
        ld (dsector), a
        push bc
        ld de, SECROWS
        call clrrow
        call clrrow
        call clrrow
        call clrrow
        pop bc
        ld a, 1
        inc b
cd1:    dec b
        jr z, cd2
        add a, a
        jr cd1
cd2:    call fdc_select
        ld a, (dtrack)
        call fdc_wdata
        ld a, 0x10              ; seek
        call fdc_cmd
        call fdc_wait
        ld a, (dsector)
        call fdc_wsector
        ld hl, SECROWS
        call fdc_read
        ld de, VRAM + 7 * ROW
        call clrrow
        ld hl, s_disc
        ld de, VRAM + 7 * ROW
        call print
        call fdc_status
        call hex
        jp echo_clear

; Until the controller is no longer busy, or some 16000 status reads.
fdc_wait:
        ld bc, 0x4000
fw1:    call fdc_status
        rra
        ret nc
        dec bc
        ld a, b
        or c
        jr nz, fw1
        ret

; Reads the sector named by the sector register on the selected drive's
; track into HL and up, while the controller offers bytes; BC = the number
; of bytes read.
fdc_read:
        ld a, 0x80              ; read sector
        call fdc_cmd
        ld de, 0
        ld bc, 0x4000
fr1:    call fdc_status
        bit 1, a
        jr z, fr2
        call fdc_rdata
        ld (hl), a
        inc hl
        inc de
        ld a, d
        or a
        jr z, fr1
        jr fr3
fr2:    rra
        jr nc, fr3
        dec bc
        ld a, b
        or c
        jr nz, fr1
fr3:    ld b, d
        ld c, e
        ret

; The power-on disc boot; returns when there is nothing to boot.
boot:   ld a, (BREAK_ROW)
        and 4
        ret nz
        ld a, 1                 ; drive 0, side 0
        call fdc_select
        call fdc_status
        rla
        ret c                   ; not ready: no disc in drive 0
        xor a                   ; restore
        call fdc_cmd
        call fdc_wait
        xor a
        call fdc_wsector
        ld hl, BOOT_AT
        call fdc_read
        dec b                   ; 256 bytes?
        ret nz
        ld a, c
        or a
        ret nz
        call fdc_status
        and 0x9C                ; not ready, not found, CRC, lost data
        ret nz
        pop af                  ; the call's return
        jp BOOT_AT

        if MODEL == 1
fdc_select:
        ld (0x37E1), a
        ret
fdc_cmd:
        ld (0x37EC), a
        ret
fdc_status:
        ld a, (0x37EC)
        ret
fdc_wsector:
        ld (0x37EE), a
        ret
fdc_wdata:
        ld (0x37EF), a
        ret
fdc_rdata:
        ld a, (0x37EF)
        ret
        else
fdc_select:
        out (0xF4), a
        ret
fdc_cmd:
        out (0xF0), a
        ret
fdc_status:
        in a, (0xF0)
        ret
fdc_wsector:
        out (0xF2), a
        ret
fdc_wdata:
        out (0xF3), a
        ret
fdc_rdata:
        in a, (0xF3)
        ret
        endif

; ---- cassette -------------------------------------------------------------------
cmd_save:
        di
        ld b, 32
sv1:    push bc
        xor a
        call wbyte
        pop bc
        djnz sv1
        ld hl, tape_record
        ld b, TAPE_LEN
sv2:    push bc
        ld a, (hl)
        inc hl
        push hl
        call wbyte
        pop hl
        pop bc
        djnz sv2
        call pulse              ; ends the last bit's interval
        ei
        ld hl, s_saved
        jp status_line

; A byte, bit 7 first: a clock pulse, and for a 1 a second pulse half-way.
wbyte:  ld c, a
        ld e, 8
wb1:    call pulse
        rl c
        jr nc, wb0
        ld b, SHORT
wbd1:   djnz wbd1
        call pulse
        ld b, SHORT
wbd2:   djnz wbd2
        jr wb2
wb0:    ld b, FULL
wbd3:   djnz wbd3
wb2:    dec e
        jr nz, wb1
        ret

pulse:  ld a, (ffval)
        or 1
        out (0xFF), a
        ld b, PULSE
pl1:    djnz pl1
        ld a, (ffval)
        or 2
        out (0xFF), a
        ld b, PULSE
pl2:    djnz pl2
        ld a, (ffval)
        out (0xFF), a
        ret

cmd_load:
        ld hl, s_name
        ld de, NAMEBUF
        ld bc, 6
        ldir
        xor a
        ld (tperr), a
        di
        ld d, 0
        ld hl, 4096             ; bits to find the sync byte in
ld1:    push hl
        call rbit
        pop hl
        ld b, a
        ld a, (tperr)
        or a
        jr nz, ld_bad
        ld a, d
        add a, a
        or b
        ld d, a
        cp 0xA5
        jr z, ld2
        dec hl
        ld a, h
        or l
        jr nz, ld1
        jr ld_bad
ld2:    ld hl, loadbuf
        ld b, TAPE_LEN - 1
ld3:    push bc
        push hl
        call rbyte
        pop hl
        pop bc
        ld (hl), a
        inc hl
        ld a, (tperr)
        or a
        jr nz, ld_bad
        djnz ld3
        ei
        ld hl, loadbuf
        ld de, tape_record + 1
        ld b, TAPE_LEN - 1
ld4:    ld a, (de)
        cp (hl)
        jr nz, ld_bad
        inc hl
        inc de
        djnz ld4
        ld hl, loadbuf + 7
        ld de, VRAM + 14 * ROW
        ld bc, TAPE_LEN - 8
        ldir
        ld hl, s_loadok
        jp status_line
ld_bad: ei
        ld hl, s_loaderr
        jp status_line

rbyte:  ld e, 8
        ld c, 0
rb1:    call rbit
        rra
        rl c
        dec e
        jr nz, rb1
        ld a, c
        ret

; One bit: waits for the clock half-bit, then watches the input latch for
; the data half-bit until half-way to the next clock. A = the bit; tperr is
; set when no clock comes.
rbit:   ld hl, 0x3000
rw1:    in a, (0xFF)
        rla
        jr c, rw2
        dec hl
        ld a, h
        or l
        jr nz, rw1
        ld a, 1
        ld (tperr), a
        xor a
        ret
rw2:    ld a, (ffval)
        out (0xFF), a           ; clears the latch
        ld b, WINDOW
        ld h, 0
rw3:    in a, (0xFF)
        rla
        jr nc, rw4
        ld h, 1
rw4:    djnz rw3
        ld a, (ffval)
        out (0xFF), a
        ld a, h
        ret

status_line:
        push hl
        ld de, VRAM + 13 * ROW
        call clrrow
        pop hl
        ld de, VRAM + 13 * ROW
        jp print

; ---- screen and keyboard ---------------------------------------------------------
cls:    ld hl, VRAM
        ld bc, 1024
cls1:   ld (hl), 0x20
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, cls1
        ret

clrrow: ld b, ROW
        ld a, 0x20
cr1:    ld (de), a
        inc de
        djnz cr1
        ret

print:  ld a, (hl)
        or a
        ret z
        ld (de), a
        inc hl
        inc de
        jr print

hex:    push af
        rrca
        rrca
        rrca
        rrca
        call nibble
        pop af
nibble: and 0x0F
        add a, 0x30
        cp 0x3A
        jr c, nb1
        add a, 7
nb1:    ld (de), a
        inc de
        ret

; Some 13000 cycles, longer than the cassette player's stop gap.
gap:    ld bc, 500
gp1:    dec bc
        ld a, b
        or c
        jr nz, gp1
        ret

; The first key down in rows 0-6, as a character or command code; 0 for
; none. SHIFT turns the digits and signs of rows 4-5 into their symbols.
scan:   ld a, (0x3880)
        and 1
        ld c, a
        ld hl, keytab
        ld de, 0x3801
        ld b, 7
sc1:    ld a, (de)
        or a
        jr nz, sc2
        push de
        ld de, 8
        add hl, de
        pop de
        sla e
        djnz sc1
        xor a
        ret
sc2:    rrca
        jr c, sc3
        inc hl
        jr sc2
sc3:    ld a, c
        or a
        ld a, (hl)
        ret z
        cp 0x2C
        ret c
        cp 0x40
        ret nc
        xor 0x10
        ret

        ds 0x06D2 - $
; What the reset puts in the jump slots, and the CMD loader at 0x4000-0x4035
; (the last 33 bytes stand for the ROM's device blocks, which this ROM has
; not: a pattern, so that the copy shows).
slot_table:
        jp no_op                ; RST 08
        jp no_op                ; RST 10
        jp no_op                ; RST 18
        jp no_op                ; RST 20
        jp no_op                ; RST 28
        jp no_op                ; RST 30
        jp tick                 ; RST 38, the interrupt
slot_table_end:
        db "LMNOPQRSTUVWXYZabcdefghijklmnopqr"

keytab: db "@ABCDEFG"
        db "HIJKLMNO"
        db "PQRSTUVW"
        db "XYZ["
        db 0x5C
        db "]^_"
        db "01234567"
        db "89:;,-./"
        db 0x0D, 0x1F, 0x01, 0x0B, 0x0A, 0x08, 0x09, 0x20

s_banner: db "KIVO TRS-80 MONITOR", 0
        if MODEL == 1
s_model: db "MODEL I", 0
        else
s_model: db "MODEL III", 0
        endif
s_ticks:  db "TICKS ", 0
s_port:   db "PORT FF ", 0
s_prompt: db "> ", 0
s_disc:   db "DISC STATUS ", 0
s_saved:  db "SAVED KIVOT1", 0
s_loadok: db "LOAD OK", 0
s_loaderr: db "LOAD ERROR", 0
s_name:   db "KIVOT1"

; What a save records after the leader, and a load expects back.
tape_record:
        db 0xA5, 0x55
        db "KIVOT1"
        db "THE QUICK BROWN FOX 0123456789"
TAPE_LEN: equ $ - tape_record

        ds 0x18F7 - $
work_area_2:
        db "ZYXWVUTSRQPONMLKJIHGFEDCBA9876543210zyx"

        ds 0x3000 - $
