// The Colour Genie's interrupt status on the shared latch. A unit of its own,
// since the disc units call into it.
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/z80home/irqlatch.h"

namespace {
IrqLatch latch;
} // namespace

void cgenie_irq_power_on(void (*cause)(int cpu, int code)) { irq_latch_power_on(latch, cause); }
int cgenie_irq_status_r(int) { return irq_latch_read(latch); }
int cgenie_timer_interrupt() { return irq_latch_raise(latch, IRQ_TIMER); }
void cgenie_fdc_callback(int state) { irq_latch_controller(latch, state); }
