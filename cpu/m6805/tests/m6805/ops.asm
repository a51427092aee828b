; Every defined HMOS 6805 opcode once, one labelled line each, in opcode
; order but for the direct and short indexed jumps and calls, which lead so
; that their targets lie in their reach. The stream starts above the stack
; (0x60-0x7F) and runs on into the ROM. Branches, jumps and calls all go to
; the next label; the indexed jumps and calls take X (less their offset)
; from the harness.
	processor 68705
	org $0080
o_bc	jmp o_bd
o_bd	jsr o_ec
o_ec	jmp $01,x
o_ed	jsr $01,x
o_fc	jmp ,x
o_fd	jsr ,x
o_00	brset 0,$20,o_01
o_01	brclr 0,$20,o_02
o_02	brset 1,$20,o_03
o_03	brclr 1,$20,o_04
o_04	brset 2,$20,o_05
o_05	brclr 2,$20,o_06
o_06	brset 3,$20,o_07
o_07	brclr 3,$20,o_08
o_08	brset 4,$20,o_09
o_09	brclr 4,$20,o_0a
o_0a	brset 5,$20,o_0b
o_0b	brclr 5,$20,o_0c
o_0c	brset 6,$20,o_0d
o_0d	brclr 6,$20,o_0e
o_0e	brset 7,$20,o_0f
o_0f	brclr 7,$20,o_10
o_10	bset 0,$20
o_11	bclr 0,$20
o_12	bset 1,$20
o_13	bclr 1,$20
o_14	bset 2,$20
o_15	bclr 2,$20
o_16	bset 3,$20
o_17	bclr 3,$20
o_18	bset 4,$20
o_19	bclr 4,$20
o_1a	bset 5,$20
o_1b	bclr 5,$20
o_1c	bset 6,$20
o_1d	bclr 6,$20
o_1e	bset 7,$20
o_1f	bclr 7,$20
o_20	bra o_21
o_21	brn o_22
o_22	bhi o_23
o_23	bls o_24
o_24	bcc o_25
o_25	bcs o_26
o_26	bne o_27
o_27	beq o_28
o_28	bhcc o_29
o_29	bhcs o_2a
o_2a	bpl o_2b
o_2b	bmi o_2c
o_2c	bmc o_2d
o_2d	bms o_2e
o_2e	bil o_2f
o_2f	bih o_30
o_30	neg $20
o_33	com $20
o_34	lsr $20
o_36	ror $20
o_37	asr $20
o_38	asl $20
o_39	rol $20
o_3a	dec $20
o_3c	inc $20
o_3d	tst $20
o_3f	clr $20
o_40	nega
o_43	coma
o_44	lsra
o_46	rora
o_47	asra
o_48	asla
o_49	rola
o_4a	deca
o_4c	inca
o_4d	tsta
o_4f	clra
o_50	negx
o_53	comx
o_54	lsrx
o_56	rorx
o_57	asrx
o_58	aslx
o_59	rolx
o_5a	decx
o_5c	incx
o_5d	tstx
o_5f	clrx
o_60	neg $10,x
o_63	com $10,x
o_64	lsr $10,x
o_66	ror $10,x
o_67	asr $10,x
o_68	asl $10,x
o_69	rol $10,x
o_6a	dec $10,x
o_6c	inc $10,x
o_6d	tst $10,x
o_6f	clr $10,x
o_70	neg ,x
o_73	com ,x
o_74	lsr ,x
o_76	ror ,x
o_77	asr ,x
o_78	asl ,x
o_79	rol ,x
o_7a	dec ,x
o_7c	inc ,x
o_7d	tst ,x
o_7f	clr ,x
o_80	rti
o_81	rts
o_83	swi
o_97	tax
o_98	clc
o_99	sec
o_9a	cli
o_9b	sei
o_9c	rsp
o_9d	nop
o_9f	txa
o_a0	sub #$41
o_a1	cmp #$41
o_a2	sbc #$41
o_a3	cpx #$41
o_a4	and #$41
o_a5	bit #$41
o_a6	lda #$41
o_a8	eor #$41
o_a9	adc #$41
o_aa	ora #$41
o_ab	add #$41
o_ad	bsr o_ae
o_ae	ldx #$41
o_b0	sub $20
o_b1	cmp $20
o_b2	sbc $20
o_b3	cpx $20
o_b4	and $20
o_b5	bit $20
o_b6	lda $20
o_b7	sta $20
o_b8	eor $20
o_b9	adc $20
o_ba	ora $20
o_bb	add $20
o_be	ldx $20
o_bf	stx $20
o_c0	sub $1030
o_c1	cmp $1030
o_c2	sbc $1030
o_c3	cpx $1030
o_c4	and $1030
o_c5	bit $1030
o_c6	lda $1030
o_c7	sta $1030
o_c8	eor $1030
o_c9	adc $1030
o_ca	ora $1030
o_cb	add $1030
o_cc	jmp o_cd
o_cd	jsr o_ce
o_ce	ldx $1030
o_cf	stx $1030
o_d0	sub $1010,x
o_d1	cmp $1010,x
o_d2	sbc $1010,x
o_d3	cpx $1010,x
o_d4	and $1010,x
o_d5	bit $1010,x
o_d6	lda $1010,x
o_d7	sta $1010,x
o_d8	eor $1010,x
o_d9	adc $1010,x
o_da	ora $1010,x
o_db	add $1010,x
o_dc	jmp $0100,x
o_dd	jsr $0100,x
o_de	ldx $1010,x
o_df	stx $1010,x
o_e0	sub $10,x
o_e1	cmp $10,x
o_e2	sbc $10,x
o_e3	cpx $10,x
o_e4	and $10,x
o_e5	bit $10,x
o_e6	lda $10,x
o_e7	sta $10,x
o_e8	eor $10,x
o_e9	adc $10,x
o_ea	ora $10,x
o_eb	add $10,x
o_ee	ldx $10,x
o_ef	stx $10,x
o_f0	sub ,x
o_f1	cmp ,x
o_f2	sbc ,x
o_f3	cpx ,x
o_f4	and ,x
o_f5	bit ,x
o_f6	lda ,x
o_f7	sta ,x
o_f8	eor ,x
o_f9	adc ,x
o_fa	ora ,x
o_fb	add ,x
o_fe	ldx ,x
o_ff	stx ,x
ops_end
