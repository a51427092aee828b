// The Colour Genie's interrupt status: the 40 Hz timer and the disc
// controller share the one maskable interrupt, and each asks again only
// after the status read has cleared its bit.
#include <cstdint>

#include "cpu/z80/Z80.h"
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/cgenie_storage.h"

namespace {

constexpr int IRQ_TIMER = 0x80;
constexpr int IRQ_FDC = 0x40;

uint8_t irq_status;
// The CPU's interrupt input, wired by the loader: the controller's callback
// alone then links without the scheduler (the disc tests call it so).
void (*cause_interrupt)(int cpu, int code);

void request() {
    if (cause_interrupt) cause_interrupt(0, 0);
}

} // namespace

void cgenie_irq_power_on(void (*cause)(int cpu, int code)) {
    irq_status = 0;
    cause_interrupt = cause;
}

int cgenie_irq_status_r(int) {
    const int result = irq_status;
    irq_status &= static_cast<uint8_t>(~(IRQ_TIMER | IRQ_FDC));
    return result;
}

int cgenie_timer_interrupt() {
    if (irq_status & IRQ_TIMER) return Z80_CAUSE_NONE;
    irq_status |= IRQ_TIMER;
    request();
    return 0;
}

void cgenie_fdc_callback(int state) {
    if (state == 0) {
        irq_status &= static_cast<uint8_t>(~IRQ_FDC);
    } else if (!(irq_status & IRQ_FDC)) {
        irq_status |= IRQ_FDC;
        request();
    }
}
