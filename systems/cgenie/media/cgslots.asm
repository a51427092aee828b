; A CMD program for the Colour Genie that checks the ROM's jump slots. It
; finds the seven slots at 0x4000-0x4014 as jumps into the ROM and calls RST
; 08-30 through them (each must come back), then puts its own counting
; handlers in the slots and calls RST 08-38 one to seven times each, so that
; a vector passed to the wrong slot shows in the counts; last it takes the
; interrupt through its own handler at 0x4012 and shows the timer
; interrupts counted. Its lines, from row 14 of the monitor's screen:
;   SLOTS nn          jumps into the ROM found, 07 for all
;   RST 01 02 03 04 05 06 07   calls counted per slot, RST 08 first
;   TIMER nnnn        timer interrupts since interrupts were enabled

scr:		equ 0x4400
row_slots:	equ scr + 14 * 40
row_rst:	equ scr + 15 * 40
row_timer:	equ scr + 16 * 40
irq_status:	equ 0xFFE0

		db 0x01, part1_end - program + 2, program & 0xFF, program >> 8
		org 0x5800
program:	ld sp, stack_top
		; the slots as reset left them
		ld hl, 0x4000
		ld bc, 7 << 8
check_slot:	ld a, (hl)
		inc hl
		cp 0xC3
		ld e, (hl)
		inc hl
		ld d, (hl)
		inc hl
		jr nz, check_next
		ld a, d
		cp 0x40
		jr nc, check_next
		inc c
check_next:	djnz check_slot
		rst 0x08
		rst 0x10
		rst 0x18
		rst 0x20
		rst 0x28
		rst 0x30
		ld hl, row_slots
		ld de, text_slots
		call puts
		ld a, c
		call puthex

		; counting handlers in every slot
		ld hl, handlers
		ld de, 0x4000
		ld bc, 21
		ldir
		rst 0x08
		ld b, 2
call_10:	rst 0x10
		djnz call_10
		ld b, 3
call_18:	rst 0x18
		djnz call_18
		ld b, 4
call_20:	rst 0x20
		djnz call_20
		ld b, 5
call_28:	rst 0x28
		djnz call_28
		ld b, 6
call_30:	rst 0x30
		djnz call_30
		ld b, 7
call_38:	rst 0x38
		djnz call_38
		ld hl, row_rst
		ld de, text_rst
		call puts
		ld de, counts
		ld b, 7
show_count:	inc hl
		ld a, (de)
		call puthex
		inc de
		djnz show_count

		; the interrupt through a handler of the program's own
		ld hl, irq_handler
		ld (0x4013), hl
		ld hl, row_timer
		ld de, text_timer
		call puts
		ei
wait:		halt
		ld hl, (ticks)
		ld a, h
		ld hl, row_timer + 6
		call puthex
		ld a, (ticks)
		call puthex
		jr wait

part1_end:
		; the rest in a second block: one holds at most 256 bytes
		db 0x01, program_end - part1_end + 2, part1_end & 0xFF, part1_end >> 8
		org part1_end
irq_handler:	push af
		ld a, (irq_status)
		bit 7, a
		jr z, irq_done
		push hl
		ld hl, (ticks)
		inc hl
		ld (ticks), hl
		pop hl
irq_done:	pop af
		ei
		reti

handlers:	jp count_0
		jp count_1
		jp count_2
		jp count_3
		jp count_4
		jp count_5
		jp count_6

count_0:	push hl
		ld hl, counts + 0
		jr count
count_1:	push hl
		ld hl, counts + 1
		jr count
count_2:	push hl
		ld hl, counts + 2
		jr count
count_3:	push hl
		ld hl, counts + 3
		jr count
count_4:	push hl
		ld hl, counts + 4
		jr count
count_5:	push hl
		ld hl, counts + 5
		jr count
count_6:	push hl
		ld hl, counts + 6
count:		inc (hl)
		pop hl
		ret

		include "text.inc"

text_slots:	db "SLOTS ", 0
text_rst:	db "RST", 0
text_timer:	db "TIMER ", 0
counts:		db 0, 0, 0, 0, 0, 0, 0
ticks:		dw 0
program_end:
stack_top:	equ 0x5A00

		db 0x02, 0x02, program & 0xFF, program >> 8
