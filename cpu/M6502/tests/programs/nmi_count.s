; Counts frames: the main loop spins while the NMI handler, entered once per
; frame, counts in page 0. A stray IRQ or BRK counts in a byte of its own.

count   = $10           ; NMIs taken
strays  = $11           ; IRQs or BRKs taken (none expected)

.segment "CODE"
reset:  ldx #$FF
        txs
        lda #0
        sta count
        sta strays
        cli             ; an IRQ would now be taken, so none must come
spin:   jmp spin

nmi:    inc count
        rti

irq:    inc strays
        rti

.segment "VECTORS"
        .word nmi, reset, irq
