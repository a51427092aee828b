; Every defined 6800/6808 opcode once, one labelled line each, in opcode
; order but for JSR direct, which leads so that its target lies in page 0.
; Branches, jumps and calls all go to the next label; indexed jumps and calls
; use offset 0 so that X alone names the target. The HD6301 mask operations
; and the store-immediate forms are bytes: the assembler has no form for them.
	processor hd6303
	org $0080
o_9d	jsr o_04
o_04	lsrd
o_05	asld
o_06	tap
o_07	tpa
o_08	inx
o_09	dex
o_0a	clv
o_0b	sev
o_0c	clc
o_0d	sec
o_0e	cli
o_0f	sei
o_10	sba
o_11	cba
o_16	tab
o_17	tba
o_18	xgdx
o_19	daa
o_1b	aba
o_20	bra o_21
o_21	brn o_22
o_22	bhi o_23
o_23	bls o_24
o_24	bcc o_25
o_25	bcs o_26
o_26	bne o_27
o_27	beq o_28
o_28	bvc o_29
o_29	bvs o_2a
o_2a	bpl o_2b
o_2b	bmi o_2c
o_2c	bge o_2d
o_2d	blt o_2e
o_2e	bgt o_2f
o_2f	ble o_30
o_30	tsx
o_31	ins
o_32	pula
o_33	pulb
o_34	des
o_35	txs
o_36	psha
o_37	pshb
o_38	pulx
o_39	rts
o_3a	abx
o_3b	rti
o_3c	pshx
o_3d	mul
o_3e	wai
o_3f	swi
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
o_50	negb
o_53	comb
o_54	lsrb
o_56	rorb
o_57	asrb
o_58	aslb
o_59	rolb
o_5a	decb
o_5c	incb
o_5d	tstb
o_5f	clrb
o_60	neg $10,x
o_61	dc.b $61,$0f,$10 ; aim #$0f,$10,x
o_62	dc.b $62,$0f,$10 ; oim #$0f,$10,x
o_63	com $10,x
o_64	lsr $10,x
o_65	dc.b $65,$0f,$10 ; eim #$0f,$10,x
o_66	ror $10,x
o_67	asr $10,x
o_68	asl $10,x
o_69	rol $10,x
o_6a	dec $10,x
o_6b	dc.b $6b,$0f,$10 ; tim #$0f,$10,x
o_6c	inc $10,x
o_6d	tst $10,x
o_6e	jmp 0,x
o_6f	clr $10,x
o_70	neg $4000
o_71	dc.b $71,$0f,$20 ; aim #$0f,$20
o_72	dc.b $72,$0f,$20 ; oim #$0f,$20
o_73	com $4000
o_74	lsr $4000
o_75	dc.b $75,$0f,$20 ; eim #$0f,$20
o_76	ror $4000
o_77	asr $4000
o_78	asl $4000
o_79	rol $4000
o_7a	dec $4000
o_7b	dc.b $7b,$0f,$20 ; tim #$0f,$20
o_7c	inc $4000
o_7d	tst $4000
o_7e	jmp o_7f
o_7f	clr $4000
o_80	suba #$41
o_81	cmpa #$41
o_82	sbca #$41
o_83	subd #$1234
o_84	anda #$41
o_85	bita #$41
o_86	ldaa #$41
o_87	dc.b $87,$00 ; staa #
o_88	eora #$41
o_89	adca #$41
o_8a	oraa #$41
o_8b	adda #$41
o_8c	cpx #$1234
o_8d	bsr o_8e
o_8e	lds #$1234
o_8f	dc.b $8f,$00,$00 ; sts #
o_90	suba $20
o_91	cmpa $20
o_92	sbca $20
o_93	subd $20
o_94	anda $20
o_95	bita $20
o_96	ldaa $20
o_97	staa $20
o_98	eora $20
o_99	adca $20
o_9a	oraa $20
o_9b	adda $20
o_9c	cpx $20
o_9e	lds $20
o_9f	sts $20
o_a0	suba $10,x
o_a1	cmpa $10,x
o_a2	sbca $10,x
o_a3	subd $10,x
o_a4	anda $10,x
o_a5	bita $10,x
o_a6	ldaa $10,x
o_a7	staa $10,x
o_a8	eora $10,x
o_a9	adca $10,x
o_aa	oraa $10,x
o_ab	adda $10,x
o_ac	cpx $10,x
o_ad	jsr 0,x
o_ae	lds $10,x
o_af	sts $10,x
o_b0	suba $4000
o_b1	cmpa $4000
o_b2	sbca $4000
o_b3	subd $4000
o_b4	anda $4000
o_b5	bita $4000
o_b6	ldaa $4000
o_b7	staa $4000
o_b8	eora $4000
o_b9	adca $4000
o_ba	oraa $4000
o_bb	adda $4000
o_bc	cpx $4000
o_bd	jsr o_be
o_be	lds $4000
o_bf	sts $4000
o_c0	subb #$41
o_c1	cmpb #$41
o_c2	sbcb #$41
o_c3	addd #$1234
o_c4	andb #$41
o_c5	bitb #$41
o_c6	ldab #$41
o_c7	dc.b $c7,$00 ; stab #
o_c8	eorb #$41
o_c9	adcb #$41
o_ca	orab #$41
o_cb	addb #$41
o_cc	ldd #$1234
o_cd	dc.b $cd,$00,$00 ; std #
o_ce	ldx #$1234
o_cf	dc.b $cf,$00,$00 ; stx #
o_d0	subb $20
o_d1	cmpb $20
o_d2	sbcb $20
o_d3	addd $20
o_d4	andb $20
o_d5	bitb $20
o_d6	ldab $20
o_d7	stab $20
o_d8	eorb $20
o_d9	adcb $20
o_da	orab $20
o_db	addb $20
o_dc	ldd $20
o_dd	std $20
o_de	ldx $20
o_df	stx $20
o_e0	subb $10,x
o_e1	cmpb $10,x
o_e2	sbcb $10,x
o_e3	addd $10,x
o_e4	andb $10,x
o_e5	bitb $10,x
o_e6	ldab $10,x
o_e7	stab $10,x
o_e8	eorb $10,x
o_e9	adcb $10,x
o_ea	orab $10,x
o_eb	addb $10,x
o_ec	ldd $10,x
o_ed	std $10,x
o_ee	ldx $10,x
o_ef	stx $10,x
o_f0	subb $4000
o_f1	cmpb $4000
o_f2	sbcb $4000
o_f3	addd $4000
o_f4	andb $4000
o_f5	bitb $4000
o_f6	ldab $4000
o_f7	stab $4000
o_f8	eorb $4000
o_f9	adcb $4000
o_fa	orab $4000
o_fb	addb $4000
o_fc	ldd $4000
o_fd	std $4000
o_fe	ldx $4000
o_ff	stx $4000
ops_end
