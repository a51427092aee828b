// The interrupt status of both Z80 home computers. The 40 Hz timer (bit 7)
// and the disc controller (bit 6) share the Z80's maskable interrupt; each
// asks again only once the program's read of the status has cleared its bit.
// The two machines give the bits the same places and the read the same
// rule, so each has a latch of this one kind.
#pragma once

#include <cstdint>

constexpr int IRQ_TIMER = 0x80;
constexpr int IRQ_FDC = 0x40;

struct IrqLatch {
    uint8_t status;
    // The CPU's interrupt input (cpu_cause_interrupt), wired by the machine,
    // so that the controller's callback alone links without the scheduler.
    void (*cause)(int cpu, int code);
};

// No request pending; requests go to `cause`.
void irq_latch_power_on(IrqLatch& latch, void (*cause)(int cpu, int code));
// The status; clears the timer and controller bits.
int irq_latch_read(IrqLatch& latch);
// Sets `bit` and interrupts the CPU: 0, or Z80_CAUSE_NONE while the bit is
// still set.
int irq_latch_raise(IrqLatch& latch, int bit);
// The controller's interrupt line: 0 clears its bit, else it is raised.
void irq_latch_controller(IrqLatch& latch, int state);
void irq_latch_nmi(IrqLatch& latch);
