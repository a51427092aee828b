// The TRS-80's interrupt status: the 40 Hz timer (bit 7) and the disc
// controller (bit 6) share the Z80's maskable interrupt, and the program's
// read of the status clears both. A unit of its own, since the disc units
// call into it: it reaches the CPU through the line the machine init
// connects, so that the disc units link without the machine core.
#include <cstdint>

#include "cpu/z80/Z80.h"
#include "systems/trs80/trs80.h"
#include "systems/trs80/trs80_storage.h"

namespace {
uint8_t irq_status; // bit 7 timer, bit 6 disc controller
void (*cause_interrupt)(int cpu, int code);

void raise(int code) {
    if (cause_interrupt) cause_interrupt(0, code);
}
} // namespace

void trs80_connect_interrupts(void (*cause)(int cpu, int code)) { cause_interrupt = cause; }

int trs80_irq_status_r(int) {
    const int value = irq_status;
    irq_status &= 0x3F;
    return value;
}

void trs80_irq_mask_w(int, int) {}

// The next tick waits until the program has read the status.
int trs80_timer_interrupt() {
    if (irq_status & 0x80) return Z80_CAUSE_NONE;
    irq_status |= 0x80;
    raise(0);
    return 0;
}

int trs80_fdc_interrupt() {
    if (irq_status & 0x40) return Z80_CAUSE_NONE;
    irq_status |= 0x40;
    raise(0);
    return 0;
}

void trs80_fdc_callback(int state) {
    if (state == 0) irq_status &= 0xBF;
    else trs80_fdc_interrupt();
}

void trs80_nmi_generate() { raise(Z80_CAUSE_NMI); }
