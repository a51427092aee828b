; The last 8 KB of PRG-ROM of a cartridge with a large CHR-ROM, for the
; tests that build such images around it. Name table 0 is filled with one
; tile from the window at PPU 0x0000 and the background turned on.
;   MAPPER = 4 (MMC3): that window shows the last 2 KB of the CHR-ROM, and
;     the tile is the last one there: the very end of the CHR-ROM.
;   MAPPER = 68 (SunSoft 4): the window shows the first 2 KB of each 8 KB
;     bank in turn, HOLD frames each, from bank 0 to the last of the count
;     in banks (set by the test that builds the image) and again; the tile
;     is tile 1 of the bank.

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
HOLD      = 4

.if MAPPER = 4
TILE      = $7F
.else
TILE      = 1
.endif

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta PPUCTRL
    sta PPUMASK
    jsr wait_vblank
    jsr wait_vblank
.if MAPPER = 4
    lda #0                   ; command 0: the 2 KB window at PPU 0x0000
    sta $8000
    lda #254                 ; 1 KB bank 254 and 255: the last 2 KB
    sta $8001
.else
    lda #0
    sta $8000
.endif

    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@palette:
    lda palette, x
    sta PPUDATA
    inx
    cpx #4
    bne @palette

    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda #TILE
    ldy #4                   ; 4 x 240 = 960 cells
@rows:
    ldx #240
@cell:
    sta PPUDATA
    dex
    bne @cell
    dey
    bne @rows
    lda #0                   ; every cell in palette 0
    ldx #64
@attr:
    sta PPUDATA
    dex
    bne @attr

    jsr wait_vblank
    lda #0
    sta PPUCTRL
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$0A                 ; background on, in the left column too
    sta PPUMASK

.if MAPPER = 4
forever:
    jmp forever
.else
cycle:
    ldx #0
@bank:
    jsr wait_vblank
    txa
    asl
    asl                      ; 2 KB bank 4 x b: the start of 8 KB bank b
    sta $8000
    ldy #HOLD - 1
@hold:
    jsr wait_vblank
    dey
    bne @hold
    inx
    cpx banks
    bne @bank
    jmp cycle
.endif

wait_vblank:
    bit PPUSTATUS
    bmi wait_vblank
@set:
    bit PPUSTATUS
    bpl @set
    rts

nothing:
    rti

.segment "TABLE"          ; just before the vectors, where the tests find them
banks:
    .byte 33
palette:
    .byte $0F, $16, $2A, $12

.segment "VECTORS"
    .word nothing, reset, nothing
