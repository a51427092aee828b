; A small monitor in place of the Colour Genie's system ROM, which the
; project cannot ship. It keeps the ROM's hardware-facing contract: RST 08-30
; pass to jump slots in RAM at 0x4000, 0x4003, 0x4006, 0x4009, 0x400C and
; 0x400F, the interrupt (RST 38) to 0x4012, and reset fills the slots with
; jumps to its own handlers before anything else runs. Then it sets up the
; 6845 for 40 x 25 cells, clears the screen, runs the instruction at 0x0115
; (where a CMD program's entry patch goes), and then shows a timer count,
; echoes keys, scans keypad 1, and runs the commands on the screen's last
; line: CLEAR switches to graphics rendering, DOWN reads track 0 sector 0 of
; drive 0, UP saves a recording named KIVOCG, RIGHT loads it back and
; compares it. It does not boot a disc: on this machine that is the DOS
; ROM's work, which the project does not have.

scr:		equ 0x4400		; what the 6845's start address 0x0400 shows
cols:		equ 40
row_title:	equ scr + 0 * cols
row_font:	equ scr + 1 * cols
row_timer:	equ scr + 2 * cols
row_portb:	equ scr + 3 * cols
row_echo_l:	equ scr + 5 * cols
row_echo:	equ scr + 6 * cols
row_disc:	equ scr + 8 * cols
row_sector:	equ scr + 9 * cols
row_pdrive:	equ scr + 10 * cols
row_tape:	equ scr + 12 * cols
row_help:	equ scr + 23 * cols
echo_crtc:	equ 0x0400 + 6 * cols	; the echo line in the 6845's addresses

colour_ram:	equ 0xF000
font_ram:	equ 0xF400
keyboard:	equ 0xF800
irq_status:	equ 0xFFE0
drive_select:	equ 0xFFE0
fdc_status:	equ 0xFFEC
fdc_track:	equ 0xFFED
fdc_sector:	equ 0xFFEE
fdc_data:	equ 0xFFEF

; The slots: seven 3-byte jumps, which programs and DOSes replace.
slots:		equ 0x4000
slot_rst08:	equ 0x4000
slot_rst10:	equ 0x4003
slot_rst18:	equ 0x4006
slot_rst20:	equ 0x4009
slot_rst28:	equ 0x400C
slot_rst30:	equ 0x400F
slot_irq:	equ 0x4012

; The ROM's own system area below the screen. The cassette timing and the
; name are where the machine's tape reads them; the monitor's variables and
; its stack take the area's last 128 bytes, so that nothing from 0x4015 to
; 0x42FF, where DOSes keep their device blocks, nor any RAM from 0x4800 on
; is written.
tape_short:	equ 0x4310		; with 0x4311: the writer's short/full split / 12
tape_half:	equ 0x4312		; the reader's half-bit / 10 cycles
tape_name:	equ 0x41E8		; the name the reader opens
pdrive_copy:	equ 0x5A71		; where the drive probe leaves its record

ticks:		equ 0x4380		; 2 bytes: timer interrupts counted
shown_ticks:	equ 0x4382		; 2 bytes
pff:		equ 0x4384		; last value written to port 0xFF
echo_col:	equ 0x4385
key_prev:	equ 0x4388		; 8 rows
tape_buf:	equ 0x4390		; 64 bytes received after the sync byte
stack_top:	equ 0x4400		; 48 bytes down from here

		org 0
		di
		jp reset

		ds 0x08 - $, 0xFF
		jp slot_rst08
		ds 0x10 - $, 0xFF
		jp slot_rst10
		ds 0x18 - $, 0xFF
		jp slot_rst18
		ds 0x20 - $, 0xFF
		jp slot_rst20
		ds 0x28 - $, 0xFF
		jp slot_rst28
		ds 0x30 - $, 0xFF
		jp slot_rst30
		ds 0x38 - $, 0xFF
		jp slot_irq

; What reset puts in the slots.
slot_table:	jp no_service
		jp no_service
		jp no_service
		jp no_service
		jp no_service
		jp no_service
		jp tick_service
slot_table_end:

no_service:	ret

; Every interrupt comes here through the slot, with interrupts disabled: the
; per-frame request and the 40 Hz timer, which asks again only after this
; read of the status.
tick_service:	push af
		ld a, (irq_status)
		bit 7, a
		jr z, tick_done
		push hl
		ld hl, (ticks)
		inc hl
		ld (ticks), hl
		pop hl
tick_done:	pop af
		ei
		reti

; The slots come first, so that a program started through 0x0115 finds
; them, then the cassette's timing: port 0xFF carries the cassette bit.
reset:		ld sp, stack_top
		im 1
		ld hl, slot_table
		ld de, slots
		ld bc, slot_table_end - slot_table
		ldir
		ld a, 0x20
		ld (tape_short), a
		ld (tape_short + 1), a
		ld a, 0xC8
		ld (tape_half), a
		ld hl, crtc_table
		ld c, 0
crtc_loop:	ld a, c
		out (0xFA), a
		ld a, (hl)
		out (0xFB), a
		inc hl
		inc c
		ld a, c
		cp 16
		jr nz, crtc_loop
		; background 70 28 20, codes 0x80-0xBF from font RAM, text
		ld a, 0x48
		ld (pff), a
		out (0xFF), a
		call cls
		jp monitor_entry

		ds 0x0115 - $, 0xFF
monitor_entry:	jp monitor

crtc_table:	db 0x30, cols, 0x1E, 0x04, 0x20, 0x04, 25, 25
		db 0x00, 0x07, 0x66, 0x07, 0x04, 0x00, 0x04, 0xF0

; Spaces over the screen; the rows in eight colours, all bright on the
; background.
cls:		ld hl, scr
		ld de, scr + 1
		ld bc, 0x400 - 1
		ld (hl), ' '
		ldir
		ld hl, colour_ram
		ld c, 25
cls_row:	ld a, 25
		sub c
		and 7
		add a, 8
		ld b, cols
cls_cell:	ld (hl), a
		inc hl
		djnz cls_cell
		dec c
		jr nz, cls_row
		ret

monitor:	ld hl, 0
		ld (ticks), hl
		ld hl, 0xFFFF
		ld (shown_ticks), hl
		xor a
		ld (echo_col), a
		ld hl, key_prev
		ld b, 8
clear_keys:	ld (hl), a
		inc hl
		djnz clear_keys
		ld hl, font_glyph
		ld de, font_ram
		ld bc, 8
		ldir
		ld hl, row_title
		ld de, text_title
		call puts
		ld hl, row_font
		ld de, text_font
		call puts
		ld (hl), 0x80
		ld hl, row_timer
		ld de, text_timer
		call puts
		ld hl, row_portb
		ld de, text_portb
		call puts
		ld hl, row_echo_l
		ld de, text_echo
		call puts
		ld hl, row_help
		ld de, text_help
		call puts
		call set_cursor
		ei
main_loop:	halt
		call show_ticks
		call scan_keys
		jr main_loop

		include "text.inc"

; The count and keypad 1 are shown again each time the count moves.
show_ticks:	ld hl, (ticks)
		ld de, (shown_ticks)
		or a
		sbc hl, de
		ret z
		ld hl, (ticks)
		ld (shown_ticks), hl
		ld a, h
		ld hl, row_timer + 6
		call puthex
		ld a, (ticks)
		call puthex
		; port A drives the keypad rows: bit 0 clear scans keypad 1's [3] row
		ld a, 7
		out (0xF8), a
		ld a, 0x7F
		out (0xF9), a
		ld a, 14
		out (0xF8), a
		ld a, 0xFE
		out (0xF9), a
		ld a, 15
		out (0xF8), a
		in a, (0xF9)
		ld hl, row_portb + 7
		jp puthex

; Each key that went down since the last scan.
scan_keys:	ld hl, keyboard + 1
		ld ix, key_prev
		ld c, 0
scan_row:	ld a, (hl)
		ld d, a
		ld e, (ix + 0)
		ld (ix + 0), a
		ld a, e
		cpl
		and d
		jr z, scan_next
		ld e, a
		ld b, 0
scan_bit:	srl e
		jr nc, scan_nobit
		push bc
		push de
		push hl
		push ix
		ld a, c
		add a, b
		call key_down
		pop ix
		pop hl
		pop de
		pop bc
scan_nobit:	inc b
		ld a, b
		cp 8
		jr nz, scan_bit
scan_next:	inc ix
		ld a, c
		add a, 8
		ld c, a
		sla l
		jr nz, scan_row
		ret

; A: row * 8 + bit of the key.
key_down:	cp 48
		jr c, key_char
		sub 48
		jr z, key_enter
		dec a
		jp z, cmd_graphics
		dec a
		ret z			; BREAK
		dec a
		jp z, cmd_save
		dec a
		jp z, cmd_disc
		dec a
		jr z, key_back
		dec a
		jp z, cmd_load
		dec a
		ret nz			; the modifier row
		ld a, ' '
		jr echo
key_enter:	ld a, 0x0D
		jr echo
key_char:	ld e, a
		ld d, 0
		ld hl, keys_plain
		ld a, (keyboard + 0x80)
		and 1
		jr z, key_plain
		ld hl, keys_shift
key_plain:	add hl, de
		ld a, (hl)
echo:		ld c, a
		ld hl, row_echo
		ld a, (echo_col)
		ld e, a
		ld d, 0
		add hl, de
		ld (hl), c
		inc a
		cp cols
		jr c, echo_1
		xor a
echo_1:		ld (echo_col), a
		jr set_cursor
key_back:	ld a, (echo_col)
		or a
		ret z
		dec a
		ld (echo_col), a
		ld hl, row_echo
		ld e, a
		ld d, 0
		add hl, de
		ld (hl), ' '
set_cursor:	ld a, (echo_col)
		ld hl, echo_crtc
		ld e, a
		ld d, 0
		add hl, de
		ld a, 14
		out (0xFA), a
		ld a, h
		out (0xFB), a
		ld a, 15
		out (0xFA), a
		ld a, l
		out (0xFB), a
		ret

cmd_graphics:	ld a, (pff)
		xor 0x20
		ld (pff), a
		out (0xFF), a
		ret

; Drive 0, track 0, sector 0; the status after the transfer (or after the
; failed command) is shown.
cmd_disc:	ld a, 0x01
		ld (drive_select), a
		xor a
		ld (fdc_track), a
		ld (fdc_sector), a
		ld a, 0x80
		ld (fdc_status), a
		ld a, (fdc_status)
		bit 0, a
		jr z, disc_done
		; the first 40 bytes go to the screen, the rest are only taken
		ld hl, row_sector
		ld b, cols
disc_shown:	ld a, (fdc_data)
		ld (hl), a
		inc hl
		djnz disc_shown
		ld b, 256 - cols
disc_rest:	ld a, (fdc_data)
		djnz disc_rest
		ld a, (fdc_status)
disc_done:	push af
		ld hl, row_disc
		ld de, text_disc
		call puts
		pop af
		call puthex
		ld hl, row_pdrive
		ld de, text_pdrive
		call puts
		ld de, pdrive_copy
		ld b, 10
disc_pdrive:	ld a, (de)
		call puthex
		inc de
		djnz disc_pdrive
		ret

; ---- Cassette ---------------------------------------------------------------
; A byte goes out bit 7 first, each bit a clock edge and, for a 1, a
; second edge half a bit later.
cmd_save:	di
		ld b, 64
save_leader:	ld a, 0xAA
		call put_byte
		djnz save_leader
		ld hl, tape_header
		ld b, tape_header_end - tape_header
save_header:	ld a, (hl)
		call put_byte
		inc hl
		djnz save_header
		ld hl, payload + 1
		ld a, (payload)
		ld b, a
save_payload:	ld a, (hl)
		call put_byte
		inc hl
		djnz save_payload
		ei
		ld de, text_saved
		jp show_tape

put_byte:	push bc
		ld c, a
		ld b, 8
put_bit:	call edge
		rl c
		jr nc, put_zero
		call edge
		jr put_next
put_zero:	call half_bit
put_next:	djnz put_bit
		pop bc
		ret

edge:		ld a, (pff)
		xor 0x01
		ld (pff), a
		out (0xFF), a
half_bit:	push bc
		ld b, 32
half_wait:	djnz half_wait
		pop bc
		ret

; The reader is polled in a tight loop with interrupts off: the time
; between two changes of the input bit, in polls, tells one half-bit from
; two. A 0 half-bit is always data, which puts the clock in step.
cmd_load:	ld hl, tape_header + 2
		ld de, tape_name
		ld bc, 6
		ldir
		di
		ld c, 0			; the input bit last seen
		ld e, 0			; data bits shifted in
		ld h, 0			; 0 before sync, then bits of this byte
		ld l, 0			; phase: 0 clock next, 1 data next
		ld ix, tape_buf
		ld iy, 0		; bytes received
		call wait_edge		; the first change only starts the count
		jr z, load_fail
load_edge:	call wait_edge
		jr z, load_fail
		cp 58
		jr c, load_one
		call data_zero
		jr nz, load_end
load_one:	ld a, l
		xor 1
		ld l, a
		jr nz, load_edge	; a clock
		scf
		call data_bit
		jr z, load_edge
load_end:	ei
		; 'U', the name and '<' came before the payload
		ld hl, tape_buf + 8
		ld de, payload + 1
		ld a, (payload)
		ld b, a
load_cmp:	ld a, (de)
		cp (hl)
		jr nz, load_bad
		inc hl
		inc de
		djnz load_cmp
		ld de, text_load_ok
		jr show_tape
load_bad:	ld de, text_load_bad
		jr show_tape
load_fail:	ei
		ld de, text_load_fail
show_tape:	ld hl, row_tape
		push de
		ld de, text_tape
		call puts
		pop de
		jp puts

; Polls until the input bit changes: A the polls counted, NZ; Z after 255
; polls without a change.
wait_edge:	ld b, 0
wait_poll:	in a, (0xFF)
		xor c
		and 1
		jr nz, wait_changed
		djnz wait_poll
		ret
wait_changed:	ld a, c
		xor 1
		ld c, a
		xor a
		sub b			; polls = 256 - b
		or 1
		ret

data_zero:	ld l, 0
		or a
; The carry flag is the data bit; NZ once the whole recording is in.
data_bit:	rl e
		ld a, h
		or a
		jr nz, data_counting
		ld a, e
		cp 0x66
		jr nz, data_more
		ld h, 1
		jr data_more
data_counting:	inc h
		ld a, h
		cp 9
		jr nz, data_more
		ld h, 1
		ld (ix + 0), e
		inc ix
		inc iy
		push iy
		pop de
		ld a, (payload)
		add a, tape_header_end - tape_header - 1
		cp e
		ld e, 0
		jr z, data_done
data_more:	xor a
		ret
data_done:	or 1
		ret

text_title:	db "KIVO COLOUR GENIE MONITOR", 0
text_font:	db "FONT RAM ", 0
text_timer:	db "TIMER", 0
text_portb:	db "PORT B", 0
text_echo:	db "ECHO", 0
text_disc:	db "DISC ", 0
text_pdrive:	db "PDRIVE ", 0
text_tape:	db "TAPE ", 0
text_saved:	db "SAVED", 0
text_load_ok:	db "LOAD OK", 0
text_load_bad:	db "LOAD BAD", 0
text_load_fail:	db "LOAD FAIL", 0
text_help:	db "CLEAR GFX DOWN DISC UP SAVE RIGHT LOAD", 0

tape_header:	db 0x66, 0x55
		db "KIVOCG"
		db 0x3C
tape_header_end:

font_glyph:	db 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81

; Rows 1-6 of the matrix, unshifted and with SHIFT.
keys_plain:	db "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_01234567"
		db "89:;,-./"
keys_shift:	db "`abcdefghijklmnopqrstuvwxyz{|}~"
		db 0x7F
		db "0!\"#$%&'()*+<=>?"

; The recording's payload, a length byte first: tests compare the saved
; file with these bytes.
		ds 0x3F00 - $, 0xFF
payload:	db 24
		db "KIVO TAPE PAYLOAD"
		db 0x00, 0xFF, 0x3C, 0x66, 0xAA, 0x55, 0x01

		ds 0x4000 - $, 0xFF
