| The Megadrive test cartridge. Everything it shows comes from the tables
| at its end (the tests read them back through the link map): registers,
| palette and patterns sent by transfers, a sprite table built in work RAM
| and sent from there, a filled area of plane B, single VRAM and VSRAM
| words, and a row of pad cells that the V-interrupt redraws. Two PSG
| channels sound: one set by a Z80 program it uploads, one by the 68000.
| A, B and C held together switch to the pad page for good: the picture
| goes, and two lines in the cartridge's font say whether the port answers
| as a three-button pad and which directions and buttons are held.

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PSG, 0xC00011
        .equ    PLANE_A, 0xC000
        .equ    PLANE_B, 0xE000
        .equ    PAD_ADDR, PLANE_A + 2 * (20 * 64 + 2)
        .equ    FILL_LEN, 10 * 64
        .equ    FONT_ADDR, 0x0400               | patterns 32 up: characters 0x20 up
        .equ    FONT_TILE, FONT_ADDR / 32
        .equ    FOUND_ADDR, PLANE_A + 2 * (4 * 64 + 2)
        .equ    HELD_ADDR, PLANE_A + 2 * (6 * 64 + 2)
        .equ    page, 0xFF0100                  | non-zero on the pad page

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
        clr.b   page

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

| Each frame: the pad read with its select line high, then low. Until A, B
| and C are first held together, one cell per pad bit, lit while the button
| is down; from then on the pad page.
vint:
        movem.l %d0-%d4/%a0, -(%sp)
        move.b  #0x40, 0xA10003
        move.b  0xA10003, %d0           | up, down, left, right, B, C
        move.b  #0x00, 0xA10003
        move.b  0xA10003, %d1           | up, down, 0, 0, A, Start
        tst.b   page
        bne     pad_page
        move.b  %d0, %d2
        andi.b  #0x30, %d2
        bne.s   1f
        btst    #4, %d1
        beq     enter_pad_page
1:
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
vint_end:
        movem.l (%sp)+, %d0-%d4/%a0
ignore: rte

| Off with the picture: planes, sprites and scroll tables (VRAM 0xC000 up)
| and the vertical scroll go to 0. Then the font, one bit a pixel in the
| cartridge, widened to pen 1.
enter_pad_page:
        move.b  #1, page
        move.l  #0x40000003, VDP_CTRL   | VRAM 0xC000
        move.w  #0x2000 - 1, %d2
        moveq   #0, %d3
1:      move.w  %d3, VDP_DATA
        dbra    %d2, 1b
        move.l  #0x40000010, VDP_CTRL   | VSRAM 0
        move.w  %d3, VDP_DATA
        move.w  %d3, VDP_DATA
        move.l  #0x40000000 + ((FONT_ADDR & 0x3FFF) << 16) + (FONT_ADDR >> 14), VDP_CTRL
        lea     font, %a0
        move.w  #font_end - font - 1, %d2
1:      move.b  (%a0)+, %d0
        moveq   #0, %d1
        moveq   #7, %d3
2:      lsl.l   #4, %d1
        lsl.b   #1, %d0
        bcc.s   3f
        addq.l  #1, %d1
3:      dbra    %d3, 2b
        move.l  %d1, VDP_DATA
        dbra    %d2, 1b
        bra     vint_end

| Pad detection as programs do it, from the low nibbles of the two reads: a
| three-button pad answers select high with something in bits 0-1 and in
| bits 2-3 (no pad holds up with down, or left with right), and select low
| with something in bits 0-1 and 0 in bits 2-3. An empty port reads all
| ones or all zeros.
pad_page:
        move.b  %d0, %d3
        andi.b  #0x0C, %d3
        beq.s   1f
        move.b  %d0, %d3
        andi.b  #0x03, %d3
        beq.s   1f
        move.b  %d1, %d3
        andi.b  #0x0C, %d3
        bne.s   1f
        move.b  %d1, %d3
        andi.b  #0x03, %d3
        beq.s   1f
        lea     text_pad, %a0
        bra.s   2f
1:      lea     text_no_pad, %a0
2:      andi.b  #0x3F, %d0
        lsl.b   #2, %d1
        andi.b  #0xC0, %d1
        or.b    %d1, %d0                | up, down, left, right, B, C, A, Start
        move.w  #FOUND_ADDR, %d2
        bsr     print

        | Every name in its own place, or as many blanks while it is up.
        move.w  #HELD_ADDR, %d2
        bsr     vram_at
        lea     held_names, %a0
        moveq   #7, %d4
1:      lsr.b   #1, %d0
        scs     %d3                     | 0xFF while up
2:      move.b  (%a0)+, %d1
        beq.s   4f
        tst.b   %d3
        beq.s   3f
        moveq   #0x20, %d1
3:      bsr     put_char
        bra.s   2b
4:      moveq   #0x20, %d1
        bsr     put_char
        dbra    %d4, 1b
        bra     vint_end

| The 0-ended text at a0 from VRAM address d2 on.
print:
        bsr     vram_at
1:      move.b  (%a0)+, %d1
        beq.s   2f
        bsr     put_char
        bra.s   1b
2:      rts

| VDP writes from VRAM address d2 on.
vram_at:
        move.w  %d2, %d1
        andi.w  #0x3FFF, %d1
        ori.w   #0x4000, %d1
        move.w  %d1, VDP_CTRL
        move.w  %d2, %d1
        rol.w   #2, %d1
        andi.w  #3, %d1
        move.w  %d1, VDP_CTRL
        rts

| The cell of character d1, in palette 0.
put_char:
        andi.w  #0xFF, %d1
        addi.w  #FONT_TILE - 0x20, %d1
        move.w  %d1, VDP_DATA
        rts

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

| The pad page's places (VRAM addresses of its two lines) and the pattern
| of character 0x20.
        .global pad_page_text
pad_page_text:
        .word   FOUND_ADDR, HELD_ADDR, FONT_TILE

text_pad:
        .asciz  "3 BUTTON PAD"
text_no_pad:
        .asciz  "NO PAD      "
held_names:
        .asciz  "UP", "DOWN", "LEFT", "RIGHT", "B", "C", "A", "START"

| Characters 0x20 to 0x5A, eight rows of one bit a pixel (bit 7 leftmost);
| only those the pad page prints are drawn.
        .balign 2
        .global font, font_end
font:
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | ' '
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '!'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '"'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '#'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '$'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '%'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '&'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | "'"
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '('
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | ')'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '*'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '+'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | ','
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '-'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '.'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '/'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '0'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '1'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '2'
        .byte   0x38, 0x44, 0x04, 0x18, 0x04, 0x44, 0x38, 0x00  | '3'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '4'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '5'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '6'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '7'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '8'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '9'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | ':'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | ';'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '<'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '='
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '>'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '?'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | '@'
        .byte   0x10, 0x28, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x00  | 'A'
        .byte   0x78, 0x44, 0x44, 0x78, 0x44, 0x44, 0x78, 0x00  | 'B'
        .byte   0x38, 0x44, 0x40, 0x40, 0x40, 0x44, 0x38, 0x00  | 'C'
        .byte   0x78, 0x44, 0x44, 0x44, 0x44, 0x44, 0x78, 0x00  | 'D'
        .byte   0x7C, 0x40, 0x40, 0x78, 0x40, 0x40, 0x7C, 0x00  | 'E'
        .byte   0x7C, 0x40, 0x40, 0x78, 0x40, 0x40, 0x40, 0x00  | 'F'
        .byte   0x38, 0x44, 0x40, 0x5C, 0x44, 0x44, 0x3C, 0x00  | 'G'
        .byte   0x44, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0x00  | 'H'
        .byte   0x38, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00  | 'I'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'J'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'K'
        .byte   0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7C, 0x00  | 'L'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'M'
        .byte   0x44, 0x64, 0x54, 0x54, 0x4C, 0x44, 0x44, 0x00  | 'N'
        .byte   0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00  | 'O'
        .byte   0x78, 0x44, 0x44, 0x78, 0x40, 0x40, 0x40, 0x00  | 'P'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'Q'
        .byte   0x78, 0x44, 0x44, 0x78, 0x50, 0x48, 0x44, 0x00  | 'R'
        .byte   0x3C, 0x40, 0x40, 0x38, 0x04, 0x04, 0x78, 0x00  | 'S'
        .byte   0x7C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00  | 'T'
        .byte   0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00  | 'U'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'V'
        .byte   0x44, 0x44, 0x44, 0x54, 0x54, 0x6C, 0x44, 0x00  | 'W'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'X'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'Y'
        .byte   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00  | 'Z'
font_end:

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
