; The cheat tests' cartridge: a lives byte at $0040, 9 at the start and one
; less on each new press of button A (never below 0), and one name-table
; cell that shows tile number `lives` (tiles 0-9 are the digits; every other
; cell shows the blank tile 10). The cell is written in vertical blank, and
; only background is shown.

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
JOYPAD1   = $4016

lives     = $40
button    = $41              ; button A in the last frame read
CELL      = $20B0            ; row 5, column 16
BLANK     = 10

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $00, $00
    .byte 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta PPUCTRL
    sta PPUMASK
    sta button
    lda #9
    sta lives

    ; The palette: backdrop black, background colour 1 white.
    jsr wait_vblank
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@palette:
    lda palette_table, x
    sta PPUDATA
    inx
    cpx #4
    bne @palette

    ; Name table 0 and its attributes, 128 bytes a vertical blank: the
    ; blank tile everywhere, palette 0.
    ldy #0                   ; 128-byte block
@blocks:
    jsr wait_vblank
    tya
    lsr a
    ora #$20
    sta PPUADDR
    tya
    and #1
    beq @low
    lda #$80
@low:
    sta PPUADDR
    ldx #0
@fill:
    lda #BLANK
    cpy #7
    bne @tile
    cpx #$40                 ; the last 64 bytes are the attributes
    bcc @tile
    lda #0
@tile:
    sta PPUDATA
    inx
    cpx #$80
    bne @fill
    iny
    cpy #8
    bne @blocks

    jsr wait_vblank
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$0A                 ; background, also in the leftmost column
    sta PPUMASK
    lda #$80                 ; NMI at vertical blank
    sta PPUCTRL
@forever:
    jmp @forever

wait_vblank:
    bit PPUSTATUS
    bmi wait_vblank
@set:
    bit PPUSTATUS
    bpl @set
    rts

nmi:
    pha
    lda #>CELL
    sta PPUADDR
    lda #<CELL
    sta PPUADDR
    lda lives
    sta PPUDATA
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    ; Button A is the first bit the joypad shifts out.
    lda #1
    sta JOYPAD1
    lda #0
    sta JOYPAD1
    lda JOYPAD1
    and #1
    tax
    beq @keep
    cmp button
    beq @keep                ; still held: no new press
    lda lives
    beq @keep
    dec lives
@keep:
    stx button
    pla
irq:
    rti

palette_table:
    .byte $0F, $30, $30, $30

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
; Tiles 0-9: the digits in plane 0 (colour 1); tile 10 and the rest blank.
    .byte $3C,$66,$6E,$76,$66,$66,$3C,$00, 0,0,0,0,0,0,0,0
    .byte $18,$38,$18,$18,$18,$18,$7E,$00, 0,0,0,0,0,0,0,0
    .byte $3C,$66,$06,$0C,$30,$60,$7E,$00, 0,0,0,0,0,0,0,0
    .byte $3C,$66,$06,$1C,$06,$66,$3C,$00, 0,0,0,0,0,0,0,0
    .byte $0C,$1C,$3C,$6C,$7E,$0C,$0C,$00, 0,0,0,0,0,0,0,0
    .byte $7E,$60,$7C,$06,$06,$66,$3C,$00, 0,0,0,0,0,0,0,0
    .byte $3C,$60,$7C,$66,$66,$66,$3C,$00, 0,0,0,0,0,0,0,0
    .byte $7E,$06,$0C,$18,$30,$30,$30,$00, 0,0,0,0,0,0,0,0
    .byte $3C,$66,$66,$3C,$66,$66,$3C,$00, 0,0,0,0,0,0,0,0
    .byte $3C,$66,$66,$3E,$06,$0C,$38,$00, 0,0,0,0,0,0,0,0
