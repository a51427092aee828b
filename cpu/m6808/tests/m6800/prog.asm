; 6800 test program: runs from reset to the BRA * at `done`, leaving its
; results in RAM for the harness to check against values it computes itself.
; The HD6301 mask operations are bytes: the assembler's forms are broken.
	processor hd6303

res_sum		equ $10		; sum of two stacked arguments
res_frame	equ $11		; the 7 bytes of an SWI frame, from 0,X up
res_a		equ $18		; A and B after the RTI of that SWI
res_b		equ $19
res_crc		equ $20		; CRC-32 of `table`, most significant first
res_bcd		equ $24		; bcd1 + bcd2, 8 digits, then the carry
res_carry	equ $28
res_mul		equ $2a		; D after MUL
res_addd	equ $2c
res_subd	equ $2e
res_asld	equ $30
res_xgdx	equ $32		; X, then D, after XGDX
res_abx		equ $36
res_mask	equ $38		; bytes after AIM, OIM, EIM and TIM
res_tim		equ $3c		; CC after TIM
res_flags	equ $40		; CC after LSRA, ASRA, RORA, and after TAP of 0
res_nmi		equ $50		; NMIs taken
bitcnt		equ $60

	org $e000
start	lds #$7fff

; Arguments on the stack, read back through TSX.
	ldaa #$25
	psha
	ldaa #$17
	psha
	jsr addargs
	ins
	ins
	staa res_sum

; An SWI frame: the handler copies it and rewrites the stacked B.
	ldaa #$d0
	tap
	ldaa #$12
	ldab #$34
	ldx #$5678
	swi
after_swi
	staa res_a
	stab res_b

; CRC-32 (reflected, polynomial 0xEDB88320) of the table, bit by bit.
	ldd #$ffff
	std res_crc
	std res_crc+2
	ldx #table
crc_byte
	ldaa 0,x
	eora res_crc+3
	staa res_crc+3
	ldab #8
	stab bitcnt
crc_bit
	ldd res_crc
	lsrd
	std res_crc
	ldd res_crc+2
	rora
	rorb
	std res_crc+2
	bcc crc_next
	eora #$83
	eorb #$20
	std res_crc+2
	ldd res_crc
	eora #$ed
	eorb #$b8
	std res_crc
crc_next
	dec bitcnt
	bne crc_bit
	inx
	cpx #table_end
	bne crc_byte
	com res_crc
	com res_crc+1
	com res_crc+2
	com res_crc+3

; Eight BCD digits, added byte by byte from the low end.
	clc
	ldaa bcd1+3
	adca bcd2+3
	daa
	staa res_bcd+3
	ldaa bcd1+2
	adca bcd2+2
	daa
	staa res_bcd+2
	ldaa bcd1+1
	adca bcd2+1
	daa
	staa res_bcd+1
	ldaa bcd1
	adca bcd2
	daa
	staa res_bcd
	ldaa #0
	adca #0
	staa res_carry

; The 6801 and HD6301 arithmetic.
	ldaa #$0f
	ldab #$09
	mul
	std res_mul
	ldd #$1234
	addd #$8765
	std res_addd
	ldd #$1234
	subd #$2345
	std res_subd
	ldd #$4321
	asld
	std res_asld
	ldd #$abcd
	ldx #$1357
	xgdx
	stx res_xgdx
	std res_xgdx+2
	ldx #$10f0
	ldab #$20
	abx
	stx res_abx
	ldaa #$f5
	staa res_mask
	staa res_mask+1
	staa res_mask+2
	staa res_mask+3
	ldx #res_mask
	ldaa #$d0
	tap
	dc.b $71,$3c,res_mask		; aim #$3c,res_mask
	dc.b $72,$0a,res_mask+1		; oim #$0a,res_mask+1
	dc.b $65,$ff,2			; eim #$ff,2,x
	dc.b $6b,$80,3			; tim #$80,3,x
	tpa
	staa res_tim

; Shifts right set V = N ^ C; the unused CC bits read as 1.
	ldaa #$d0
	tap
	ldaa #$01
	lsra
	tpa
	staa res_flags
	ldaa #$d0
	tap
	ldaa #$81
	asra
	tpa
	staa res_flags+1
	ldaa #$d1
	tap
	ldaa #$02
	rora
	tpa
	staa res_flags+2
	ldaa #$00
	tap
	tpa
	staa res_flags+3

; Wait with I set: only the NMI that the harness causes ends it.
	sei
	wai
done	bra done

addargs	tsx
	ldaa 2,x
	adda 3,x
	rts

swi_handler
	tsx
	ldaa 0,x
	staa res_frame
	ldaa 1,x
	staa res_frame+1
	ldaa 2,x
	staa res_frame+2
	ldaa 3,x
	staa res_frame+3
	ldaa 4,x
	staa res_frame+4
	ldaa 5,x
	staa res_frame+5
	ldaa 6,x
	staa res_frame+6
	ldaa #$99
	staa 1,x
	rti

nmi_handler
	inc res_nmi
	rti

irq_handler
	rti

bcd1	dc.b $59,$87,$65,$43
bcd2	dc.b $47,$12,$34,$59

table
N	set 0
	repeat 256
	dc.b (N * 167 + 13) & $ff
N	set N + 1
	repend
table_end

	org $fff4
	dc.w irq_handler		; output compare
	dc.w irq_handler
	dc.w irq_handler		; IRQ
	dc.w swi_handler
	dc.w nmi_handler
	dc.w start
