| The Megadrive test cartridge. Everything it shows comes from the tables
| at its end (the tests read them back through the link map): registers,
| palette and patterns sent by transfers, a sprite table built in work RAM
| and sent from there, a filled area of plane B, single VRAM and VSRAM
| words, and a row of pad cells that the V-interrupt redraws. Two PSG
| channels sound: one set by a Z80 program it uploads, one by the 68000.

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PSG, 0xC00011
        .equ    PLANE_A, 0xC000
        .equ    PLANE_B, 0xE000
        .equ    PAD_ADDR, PLANE_A + 2 * (20 * 64 + 2)
        .equ    FILL_LEN, 10 * 64

        .text
        .long   0x00FFFE00, start
        .rept   22
        .long   ignore
        .endr
        .long   ignore, ignore, ignore, ignore  | spurious, levels 1-3
        .long   ignore, ignore, vint, ignore    | levels 4-7
        .rept   32
        .long   ignore
        .endr

        .org    0x100
        .ascii  "SEGA KIVO TEST  "
        .org    0x1F0
        .ascii  "U"
        .org    0x200

start:
        move.w  #0x2700, %sr
        | The Z80's program goes in while its bus is held.
        move.w  #0x0100, 0xA11100
        move.w  #0x0100, 0xA11200
        lea     z80_prog, %a0
        lea     0xA00000, %a1
        move.w  #z80_prog_end - z80_prog - 1, %d0
1:      move.b  (%a0)+, (%a1)+
        dbra    %d0, 1b
        move.w  #0x0000, 0xA11100

        lea     vdp_regs, %a0
1:      move.w  (%a0)+, %d0
        beq.s   2f
        move.w  %d0, VDP_CTRL
        bra.s   1b
2:
        lea     dma_palette, %a0
        bsr     dma
        lea     dma_tiles, %a0
        bsr     dma

        lea     sprite_src, %a0
        lea     0xFF0000, %a1
        move.w  #(sprite_src_end - sprite_src) / 2 - 1, %d0
1:      move.w  (%a0)+, (%a1)+
        dbra    %d0, 1b
        lea     dma_sprites, %a0
        bsr     dma

        | The fill: its length, mode 2, then the word through the data port.
        move.w  #0x9300 + (FILL_LEN & 0xFF), VDP_CTRL
        move.w  #0x9400 + (FILL_LEN >> 8), VDP_CTRL
        move.w  #0x9780, VDP_CTRL
        move.l  #0x40000080 + ((PLANE_B & 0x3FFF) << 16) + (PLANE_B >> 14), VDP_CTRL
        move.w  fill_word, VDP_DATA
        move.w  #0x8144, VDP_CTRL       | transfers off

        lea     vram_words, %a0
1:      move.w  (%a0)+, %d0
        cmp.w   #0xFFFF, %d0
        beq.s   2f
        move.w  %d0, %d1
        andi.w  #0x3FFF, %d1
        ori.w   #0x4000, %d1
        move.w  %d1, VDP_CTRL
        move.w  %d0, %d1
        rol.w   #2, %d1
        andi.w  #3, %d1
        move.w  %d1, VDP_CTRL
        move.w  (%a0)+, VDP_DATA
        bra.s   1b
2:
        move.l  #0x40000010, VDP_CTRL   | VSRAM 0
        move.w  vsram_words, VDP_DATA
        move.w  vsram_words + 2, VDP_DATA

        lea     psg_68k, %a0
        moveq   #psg_68k_end - psg_68k - 1, %d0
1:      move.b  (%a0)+, PSG
        dbra    %d0, 1b

        move.w  #0x8164, VDP_CTRL       | V-interrupts on
        move.w  #0x2000, %sr
idle:   bra.s   idle

| A transfer from the record at a0: length in words, 68000 source, command.
dma:
        move.w  (%a0)+, %d0
        move.w  %d0, %d1
        andi.w  #0xFF, %d1
        ori.w   #0x9300, %d1
        move.w  %d1, VDP_CTRL
        lsr.w   #8, %d0
        ori.w   #0x9400, %d0
        move.w  %d0, VDP_CTRL
        move.l  (%a0)+, %d0
        lsr.l   #1, %d0
        move.w  %d0, %d1
        andi.w  #0xFF, %d1
        ori.w   #0x9500, %d1
        move.w  %d1, VDP_CTRL
        lsr.l   #8, %d0
        move.w  %d0, %d1
        andi.w  #0xFF, %d1
        ori.w   #0x9600, %d1
        move.w  %d1, VDP_CTRL
        lsr.l   #8, %d0
        andi.w  #0x7F, %d0
        ori.w   #0x9700, %d0
        move.w  %d0, VDP_CTRL
        move.l  (%a0)+, VDP_CTRL        | two words, the second starts it
        rts

| Each frame: one cell per pad bit, lit while the button is down.
vint:
        movem.l %d0-%d3, -(%sp)
        move.b  #0x40, 0xA10003
        move.b  0xA10003, %d0           | up, down, left, right, B, C
        move.b  #0x00, 0xA10003
        move.b  0xA10003, %d1           | A, Start in bits 4 and 5
        andi.b  #0x3F, %d0
        lsl.b   #2, %d1
        andi.b  #0xC0, %d1
        or.b    %d1, %d0
        move.l  #0x40000000 + ((PAD_ADDR & 0x3FFF) << 16) + (PAD_ADDR >> 14), VDP_CTRL
        moveq   #7, %d3
1:      lsr.b   #1, %d0
        bcs.s   2f
        move.w  pad_cells + 2, VDP_DATA
        bra.s   3f
2:      move.w  pad_cells + 4, VDP_DATA
3:      dbra    %d3, 1b
        movem.l (%sp)+, %d0-%d3
ignore: rte

| ---- Tables --------------------------------------------------------------

        .balign 2
        .global vdp_regs
vdp_regs:
        .word   0x8004, 0x8154, 0x8200 + PLANE_A / 0x400, 0x8400 + PLANE_B / 0x2000
        .word   0x8578, 0x8721, 0x8B02, 0x8C81, 0x8D3F, 0x8F02, 0x9001, 0

        .global dma_palette, dma_tiles, dma_sprites
dma_palette:
        .word   64
        .long   palette, 0xC0000080
dma_tiles:
        .word   (tiles_end - tiles) / 2
        .long   tiles, 0x40200080
dma_sprites:
        .word   (sprite_src_end - sprite_src) / 2
        .long   0xFF0000, 0x70000083

        .global palette
palette:
        .word   0x0000, 0x0EEE, 0x000E, 0x00E0, 0x0E00, 0x00EE, 0x0E0E, 0x0EE0
        .word   0x0222, 0x0444, 0x0666, 0x0888, 0x0AAA, 0x0CCC, 0x0024, 0x0420
        .word   0x0000, 0x0002, 0x0004, 0x0006, 0x0008, 0x000A, 0x000C, 0x020E
        .word   0x0200, 0x0400, 0x0600, 0x0800, 0x0A00, 0x0C00, 0x0E02, 0x0E24
        .word   0x0000, 0x0442, 0x0020, 0x0040, 0x0060, 0x0080, 0x00A0, 0x00C0
        .word   0x02E0, 0x0246, 0x0468, 0x068A, 0x08AC, 0x0ACE, 0x0CE0, 0x0E02
        .word   0x0000, 0x0A0A, 0x0C0C, 0x0E0E, 0x0A0C, 0x0C0A, 0x0E08, 0x080E
        .word   0x0ACA, 0x0CAC, 0x0EAE, 0x0AEA, 0x0468, 0x0864, 0x0648, 0x0846

        .global tiles, tiles_end
tiles:                                  | patterns 1-7, one row a long
        .long   0x11111111, 0x12222221, 0x12333321, 0x12344321
        .long   0x12344321, 0x12333321, 0x12222221, 0x11111111
        .long   0x22222222, 0x20000002, 0x20333302, 0x20300302
        .long   0x20300302, 0x20333302, 0x20000002, 0x22222222
        .long   0x44440000, 0x44440000, 0x44440000, 0x44440000
        .long   0x00005555, 0x00005555, 0x00005555, 0x00005555
        .long   0x66666666, 0x66666666, 0x66666666, 0x66666666
        .long   0x66666666, 0x66666666, 0x66666666, 0x66666666
        .long   0x77777777, 0x70000007, 0x70000007, 0x70000007
        .long   0x70000007, 0x70000007, 0x70000007, 0x77777777
        .long   0x89000000, 0x08900000, 0x00890000, 0x00089000
        .long   0x00008900, 0x00000890, 0x0000008A, 0xBBBBBBBB
        .long   0x0CCCCCC0, 0xC000000C, 0xC0D00D0C, 0xC000000C
        .long   0xC0DDDD0C, 0xC00DD00C, 0xC000000C, 0x0CCCCCC0
tiles_end:

| Sprites: Y, size and link, attribute, X (sprite coordinates, 128 is the
| screen's edge).
        .global sprite_src, sprite_src_end
sprite_src:
        .word   128 + 150, 0x0501, 0x2002, 128 + 150   | 0: in front of 1
        .word   128 + 158, 0x0502, 0x4806, 128 + 158   | 1: flipped
        .word   128 + 100, 0x0503, 0x6006, 128 + 200   | 2: plain
        .word   128 + 104, 0x0504, 0xB002, 128 + 204   | 3: priority, over 2
        .word   128 + 76, 0x0505, 0x4002, 128 + 156    | 4: under plane A's priority cell
        .word   128 + 30, 0x0600, 0x1801, 128 + 260    | 5: 2 x 3, both flips; the end
sprite_src_end:

        .global fill_spec, fill_word
fill_spec:
        .word   PLANE_B, FILL_LEN
fill_word:
        .word   0x6001

| Single VRAM words: address, word; 0xFFFF ends the list.
        .global vram_words
vram_words:
        .word   PLANE_A + 2 * (10 * 64 + 20), 0xA003    | plane A priority cell
        .word   PLANE_A + 2 * (12 * 64 + 5), 0x6007
        .word   PLANE_A + 2 * (12 * 64 + 6), 0x6807
        .word   PLANE_A + 2 * (12 * 64 + 7), 0x7007
        .word   PLANE_A + 2 * (12 * 64 + 8), 0x7807
        .word   PLANE_A + 2 * 1, 0x0006, PLANE_A + 2 * 2, 0x0006
        .word   PLANE_A + 2 * (64 + 1), 0x2006, PLANE_A + 2 * (64 + 2), 0x2006
        .word   0xFC00, 0x0002, 0xFC02, 0x0003           | h-scroll, lines 0-7
        .word   0xFC20, 0xFFFB, 0xFC22, 0x0007           | lines 8-15
        .word   0xFFFF

        .global vsram_words
vsram_words:
        .word   0x0000, 0x0004

| The pad row: its VRAM address, then the cell while down and while up.
        .global pad_cells
pad_cells:
        .word   PAD_ADDR, 0x4004, 0x0005

| Channel 1 at period 203, loud; channels 2 and noise silent.
        .global psg_68k
psg_68k:
        .byte   0xA0 + (203 & 0x0F), 203 >> 4, 0xB0, 0xDF, 0xFF
psg_68k_end:

        .balign 2
        .global z80_prog
z80_prog:
        .incbin "testcart_z80.bin"
z80_prog_end:
        .balign 2
