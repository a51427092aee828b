// The TRS-80's interrupt status on the shared latch. A unit of its own, since
// the disc units call into it; the Model III's mask port takes no effect.
#include "systems/trs80/trs80.h"
#include "systems/trs80/trs80_storage.h"
#include "systems/z80home/irqlatch.h"

namespace {
IrqLatch latch;
} // namespace

void trs80_connect_interrupts(void (*cause)(int cpu, int code)) { latch.cause = cause; }
int trs80_irq_status_r(int) { return irq_latch_read(latch); }
void trs80_irq_mask_w(int, int) {}
int trs80_timer_interrupt() { return irq_latch_raise(latch, IRQ_TIMER); }
int trs80_fdc_interrupt() { return irq_latch_raise(latch, IRQ_FDC); }
void trs80_fdc_callback(int state) { irq_latch_controller(latch, state); }
void trs80_nmi_generate() { irq_latch_nmi(latch); }
