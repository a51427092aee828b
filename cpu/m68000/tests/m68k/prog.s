| The 68000 test program: a compute part that exercises the arithmetic,
| decimal, branch, shift and compare instructions and stores its results in
| RAM, then three waits for level 6. It ends in "bra.s done" at 0x400.
|
| RAM is 0xFF0000-0xFFFFFF; the results sit at 0xFF9000, reached through
| absolute-short addresses. 0xA00000 is a handler range that logs accesses.

        .equ    RES, 0x9000             | as a short address: 0xFF9000
        .equ    RAMCODE, 0xFF2000
        .equ    BCD, 0xFF3000
        .equ    IO, 0xA00000

        .text
        .long   0x00FFFE00              | initial SSP
        .long   start
        .org    5*4
        .long   zero_divide
        .org    30*4
        .long   level6
        .org    32*4
        .long   trap0

        .org    0x400
done:   bra.s   done

        .org    0x410
| The benchmark's entry: the compute part over and over.
bench:  bsr.w   compute
        bra.s   bench

        .org    0x500
start:  bsr.w   compute
        moveq   #2,%d6
wait:   stop    #0x2000
        dbf     %d6,wait
        jmp     done

compute:
| Copy a routine into RAM, 16 bytes at a time, and call it there.
        lea     ramsrc(%pc),%a0
        lea     RAMCODE,%a1
        moveq   #(ramend-ramsrc)/16-1,%d7
copy:   movem.l (%a0)+,%d0-%d3
        movem.l %d0-%d3,(%a1)
        lea     16(%a1),%a1
        dbf     %d7,copy
        jsr     RAMCODE

| CRC-32 (reflected, 0xEDB88320) of the 256-byte table.
        lea     crcdata(%pc),%a0
        moveq   #-1,%d0
        move.w  #255,%d1
        move.l  #0xEDB88320,%d4
crcb:   move.b  (%a0)+,%d2
        eor.b   %d2,%d0
        moveq   #7,%d3
crcbit: lsr.l   #1,%d0
        bcc.s   crcnox
        eor.l   %d4,%d0
crcnox: dbf     %d3,crcbit
        dbf     %d1,crcb
        not.l   %d0
        move.l  %d0,(RES+0x04).w

| Eight-digit decimal add and subtract, lowest byte first.
        move.l  #0x56781234,BCD
        move.l  #0x98765432,BCD+4
        move.l  #0x12345678,BCD+8
        move.l  #0x87654321,BCD+12
        lea     BCD+4,%a0
        lea     BCD+8,%a1
        move    #0x04,%ccr              | X clear, Z set
        moveq   #3,%d1
bcdadd: abcd    -(%a0),-(%a1)
        dbf     %d1,bcdadd
        scs     (RES+0x10).w
        lea     BCD+16,%a0
        lea     BCD+12,%a1
        move    #0x04,%ccr
        moveq   #3,%d1
bcdsub: sbcd    -(%a0),-(%a1)
        dbf     %d1,bcdsub
        scs     (RES+0x11).w

| Multiply and divide.
        move.w  #40000,%d0
        mulu    #50000,%d0
        move.l  %d0,(RES+0x20).w
        move.w  #-300,%d0
        muls    #1234,%d0
        move.l  %d0,(RES+0x24).w
        move.l  #1000000,%d0
        divu    #777,%d0
        move.l  %d0,(RES+0x28).w
        move.l  #-1000000,%d0
        divs    #777,%d0
        move.l  %d0,(RES+0x2C).w
        moveq   #0,%d5
        move.l  #1234,%d0
        divu    %d5,%d0                 | vector 5
        move.l  %d0,(RES+0x34).w
        move.l  #0x80000000,%d0
        divs    #-1,%d0                 | overflow: V set, D0 kept
        svs     (RES+0x38).w
        move.l  %d0,(RES+0x3C).w

| Compare two strings.
        lea     str1(%pc),%a0
        lea     str2(%pc),%a1
        moveq   #9,%d1
strcmp: cmpm.b  (%a0)+,(%a1)+
        dbne    %d1,strcmp
        sne     (RES+0x40).w
        scs     (RES+0x41).w
        move.w  %d1,(RES+0x42).w

| A shift and rotate mix.
        move.l  #0x12345678,%d0
        moveq   #12,%d1
        rol.l   %d1,%d0
        asr.w   #3,%d0
        roxr.b  #1,%d0
        asl.l   #4,%d0
        move.l  %d0,(RES+0x50).w

| User mode, and TRAP #0 back.
        lea     0xFFFD00,%a0
        move.l  %a0,%usp
        andi.w  #0xDFFF,%sr
        move.l  %sp,(RES+0x44).w
        trap    #0
        rts

zero_divide:
        addq.w  #1,(RES+0x30).w
        rte

trap0:  addq.w  #1,(RES+0x48).w
        ori.w   #0x2000,(%sp)           | return in supervisor mode
        rte

level6: move.l  %d0,-(%sp)
        addq.w  #1,(RES+0x4A).w
        move.w  (RES+0x4A).w,%d0
        move.b  %d0,IO+0x100
        tst.b   IO+0x200
        move.l  (%sp)+,%d0
        rte

| Runs in RAM: the sum 1..100 through a DBF loop and a BNE.
        .balign 16
ramsrc: moveq   #0,%d0
        moveq   #99,%d1
        moveq   #1,%d2
ramlp:  add.w   %d2,%d0
        addq.w  #1,%d2
        cmpi.w  #101,%d2
        dbeq    %d1,ramlp
        bne.s   ramend0
        move.w  %d0,(RES+0x00).w
ramend0: rts
        .balign 16
ramend:

str1:   .ascii  "KIVO-68000"
str2:   .ascii  "KIVO-68010"

        .balign 2
crcdata:
        .set    i, 0
        .rept   256
        .byte   (i * 37 + 11) & 0xFF
        .set    i, i + 1
        .endr
