// A unit of its own, since the disc units call into it: it reaches the CPU
// only through the line the machine connects.
#include "systems/z80home/irqlatch.h"

#include "cpu/z80/Z80.h"

namespace {
void interrupt(const IrqLatch& latch, int code) {
    if (latch.cause) latch.cause(0, code);
}
} // namespace

void irq_latch_power_on(IrqLatch& latch, void (*cause)(int cpu, int code)) {
    latch.status = 0;
    latch.cause = cause;
}

int irq_latch_read(IrqLatch& latch) {
    const int value = latch.status;
    latch.status &= static_cast<uint8_t>(~(IRQ_TIMER | IRQ_FDC));
    return value;
}

int irq_latch_raise(IrqLatch& latch, int bit) {
    if (latch.status & bit) return Z80_CAUSE_NONE;
    latch.status |= static_cast<uint8_t>(bit);
    interrupt(latch, 0);
    return 0;
}

void irq_latch_controller(IrqLatch& latch, int state) {
    if (state == 0) latch.status &= static_cast<uint8_t>(~IRQ_FDC);
    else irq_latch_raise(latch, IRQ_FDC);
}

void irq_latch_nmi(IrqLatch& latch) { interrupt(latch, Z80_CAUSE_NMI); }
