; 6805 test program: runs from reset to the BRA * at `done`, leaving its
; results in RAM (0x000-0x0FF) for the harness to check against values it
; computes itself. The stack is 0x60-0x7F; the markers beside it must stay.
	processor 68705

port		equ $10		; 8 bytes the bit tests read
res_bits	equ $18		; bit 3 of each port byte, by BRSET and ROLA
res_bits0	equ $19		; bit 0 of each, by BRCLR and ROLA
crc_hi		equ $1a		; CRC-16 of `table`
crc_lo		equ $1b
bitcnt		equ $1c
depth		equ $1d
res_nest	equ $1e		; 1 once 16 nested calls have come back
res_ret		equ $20		; a return address as read from 0x7E-0x7F
res_swi		equ $22		; the SWI frame, 0x7B-0x7F
res_irq		equ $27		; the IRQ frame, 0x7B-0x7F
res_bil		equ $2c		; 1: BIL taken with the request masked
res_bih		equ $2d		; 1: BIH taken once the request was served
res_after	equ $2e		; A and X after the IRQ's RTI
marker_lo	equ $5f
marker_hi	equ $80

	org $100
start	rsp
	lda #$a5
	sta marker_lo
	sta marker_hi

; Port bytes, then one bit of each shifted into A through C.
	lda #$08
	sta port
	clr port+1
	lda #$ff
	sta port+2
	lda #$f7
	sta port+3
	lda #$08
	sta port+4
	lda #$09
	sta port+5
	clr port+6
	lda #$0f
	sta port+7
	clra
	brset 3,port,*+3
	rola
	brset 3,port+1,*+3
	rola
	brset 3,port+2,*+3
	rola
	brset 3,port+3,*+3
	rola
	brset 3,port+4,*+3
	rola
	brset 3,port+5,*+3
	rola
	brset 3,port+6,*+3
	rola
	brset 3,port+7,*+3
	rola
	sta res_bits
	clra
	brclr 0,port,*+3
	rola
	brclr 0,port+1,*+3
	rola
	brclr 0,port+2,*+3
	rola
	brclr 0,port+3,*+3
	rola
	brclr 0,port+4,*+3
	rola
	brclr 0,port+5,*+3
	rola
	brclr 0,port+6,*+3
	rola
	brclr 0,port+7,*+3
	rola
	sta res_bits0

; CRC-16 (reflected, polynomial 0xA001, start 0) of the table.
	clr crc_hi
	clr crc_lo
	clrx
crc_byte
	lda table,x
	eor crc_lo
	sta crc_lo
	lda #8
	sta bitcnt
crc_bit
	lsr crc_hi
	ror crc_lo
	bcc crc_next
	lda crc_hi
	eor #$a0
	sta crc_hi
	lda crc_lo
	eor #$01
	sta crc_lo
crc_next
	dec bitcnt
	bne crc_bit
	incx
	cpx #64
	bne crc_byte

; Sixteen calls deep: the whole stack and not a byte beyond.
	lda #16
	sta depth
	jsr nest
	inc res_nest

; A return address as the callee finds it.
	jsr readret
ret_here

; SWI from known flags: H, C, N and Z clear, I set.
	lda #0
	add #0
	lda #$12
	ldx #$34
	swi
after_swi

; The interrupt line: masked, BIL sees the request; once served, BIH.
	sei
wait_line
	bih wait_line
	bil line_low
	bra done
line_low
	inc res_bil
	lda #0
	add #0
	lda #$56
	ldx #$78
	cli
after_cli
	sta res_after
	stx res_after+1
	bih line_high
	bra done
line_high
	inc res_bih
done	bra done

nest	dec depth
	beq nest_end
	jsr nest
nest_end
	rts

readret	lda $7e
	sta res_ret
	lda $7f
	sta res_ret+1
	rts

swi_handler
	ldx #0
swi_copy
	lda $7b,x
	sta res_swi,x
	incx
	cpx #5
	bne swi_copy
	rti

irq_handler
	ldx #0
irq_copy
	lda $7b,x
	sta res_irq,x
	incx
	cpx #5
	bne irq_copy
	rti

table
N	set 0
	repeat 64
	dc.b (N * 151 + 7) & $ff
N	set N + 1
	repend

	org $7fa
	dc.w irq_handler
	dc.w swi_handler
	dc.w start
