; The emulator's own test cartridge: a still picture that uses every
; background colour code through the attributes, the backdrop, sprites in
; front of and behind the background, two overlapping sprites and flips,
; and one second each of pulse 1, pulse 2 and the triangle at t = 253.
; The whole picture is set up in vertical blanks before rendering starts;
; nothing touches the PPU while lines are drawn.

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
OAMDMA    = $4014
SNDCHN    = $4015

frames    = $00              ; frames into the current sound stage
stage     = $01              ; which sound plays (0-3)
sprites   = $0200            ; the page copied to sprite memory
TONE_LENGTH = 11 << 3        ; length code 11, period bits 8-10 clear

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
    sta stage
    lda #59                  ; the first vertical blank starts the first tone
    sta frames
    ldx #0
@clear:                      ; every sprite hidden below the picture
    lda #$F8
    sta sprites, x
    inx
    bne @clear
    ldx #0
@sprite:
    lda sprite_table, x
    sta sprites, x
    inx
    cpx #sprite_table_end - sprite_table
    bne @sprite

    ; Each part of the picture is written in a vertical blank of its own,
    ; so that no PPU write falls on a drawn line (where the line renderer
    ; and the tile cache would part). The palette goes first: the tile cache
    ; keeps what it drew with the colours of that moment.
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
    cpx #32
    bne @palette

    ; Name table 0, two rows a vertical blank: row r, column c shows tile
    ; (r + c) & 7.
    ldy #0                   ; row
@rows:
    jsr wait_vblank
    tya                      ; 0x2000 + 32 r
    lsr a
    lsr a
    lsr a
    ora #$20
    sta PPUADDR
    tya
    asl a
    asl a
    asl a
    asl a
    asl a
    sta PPUADDR
    jsr write_row
    iny
    jsr write_row
    iny
    cpy #30
    bne @rows

    ; Attributes: byte i is i, so all four codes show in every quarter.
    jsr wait_vblank
    lda #$23
    sta PPUADDR
    lda #$C0
    sta PPUADDR
    ldx #0
@attribute:
    stx PPUDATA
    inx
    cpx #64
    bne @attribute
    lda #>sprites
    sta OAMDMA

    jsr wait_vblank
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #$18                 ; background and sprites
    sta PPUMASK
    lda #$80                 ; NMI at vertical blank, name table 0x2000
    sta PPUCTRL
@forever:
    jmp @forever

; Returns at the start of the next vertical blank: the status bit is
; still set through the rest of one already under way.
wait_vblank:
    bit PPUSTATUS
    bmi wait_vblank
@set:
    bit PPUSTATUS
    bpl @set
    rts

; Row y of name table 0 at the current address.
write_row:
    tya
    and #7
    ldx #32
@column:
    sta PPUDATA
    clc
    adc #1
    and #7
    dex
    bne @column
    rts

; Every 60 frames the next sound: pulse 1, pulse 2, triangle, then silence;
; the first starts at the first vertical blank. Each tone is written with
; the length code 11 (over a second) and cut when the next stage begins by
; rewriting every length code as 0. The channels also have their length
; counters halted and are switched through 0x4015, so that a chip whose
; lengths count in frames plays the same seconds.
nmi:
    pha
    inc frames
    lda frames
    cmp #60
    bne @done
    lda #0
    sta frames
    sta $4003
    sta $4007
    sta $400B
    lda stage
    cmp #0
    beq @pulse1
    cmp #1
    beq @pulse2
    cmp #2
    beq @triangle
    lda #$00
    sta SNDCHN
    jmp @next
@pulse1:
    lda #$01
    sta SNDCHN
    lda #$BF                 ; duty 2, length halted, constant volume 15
    sta $4000
    lda #253
    sta $4002
    lda #TONE_LENGTH
    sta $4003
    jmp @next
@pulse2:
    lda #$02
    sta SNDCHN
    lda #$BF
    sta $4004
    lda #253
    sta $4006
    lda #TONE_LENGTH
    sta $4007
    jmp @next
@triangle:
    lda #$04
    sta SNDCHN
    lda #$FF                 ; length halted, linear counter held
    sta $4008
    lda #253
    sta $400A
    lda #TONE_LENGTH
    sta $400B
@next:
    inc stage
@done:
    pla
irq:
    rti

; Backdrop 0x0F; the background codes' colours; the sprite codes' colours.
palette_table:
    .byte $0F, $16, $27, $18,  $0F, $1A, $2B, $3C,  $0F, $11, $22, $33,  $0F, $05, $15, $25
    .byte $0F, $30, $21, $12,  $0F, $06, $26, $36,  $0F, $09, $19, $29,  $0F, $14, $24, $34

; Y, tile, attributes, X.
sprite_table:
    .byte  40, 4, $00,  40       ; in front, code 4
    .byte  40, 4, $21,  80       ; behind the background, code 5
    .byte 100, 5, $02, 120       ; code 6, over the next one
    .byte 102, 6, $43, 124       ; code 7, flipped horizontally
    .byte 200, 7, $80, 200       ; flipped vertically
sprite_table_end:

.segment "VECTORS"
    .word nmi, reset, irq

; Tiles: each is 8 bytes of low pen bits, then 8 of high bits.
.segment "CHARS"
    .res 16, $00                                     ; 0: pen 0
    .res 8, $FF
    .res 8, $00                                      ; 1: pen 1
    .res 8, $00
    .res 8, $FF                                      ; 2: pen 2
    .res 16, $FF                                     ; 3: pen 3
    .res 8, $55
    .res 8, $33                                      ; 4: pen x & 3
    .res 8, $0F
    .res 8, $F0                                      ; 5: pen 2 left, pen 1 right
    .byte $80, $40, $20, $10, $08, $04, $02, $01
    .res 8, $00                                      ; 6: a diagonal of pen 1
    .byte $FF, $FF, $FF, $FF, $00, $00, $00, $00
    .byte $FF, $FF, $FF, $FF, $00, $00, $00, $00     ; 7: pen 3 above, pen 0 below
