// The core under the machine core's scheduler: per-frame IRQs and a timed
// FIRQ end the SYNC wait of a program that counts them.
#include <gtest/gtest.h>

#include "core/timer.h"
#include "cpu/M6809/tests/machine6809.h"

using namespace m6809test;

namespace {

int timed_firq() { return M6809_PENDING_FIRQ; }

TEST(M6809Scheduler, SyncProgramCountsFrameAndTimedInterrupts) {
    setup();
    MachineDriver& drv = machine_driver();
    drv.cpu[0].vblank_interrupt = interrupt;
    drv.cpu[0].vblank_interrupts_per_frame = 1;
    drv.cpu[0].timed_interrupt = timed_firq;
    drv.cpu[0].timed_interrupts_per_second = 120;
    drv.vblank_duration = 0;

    poke(0xFFFE, {0x10, 0x00});
    poke(0xFFF8, {0x20, 0x00}); // IRQ
    poke(0xFFF6, {0x21, 0x00}); // FIRQ
    poke(0x1000, {
        0x10, 0xCE, 0x08, 0x00, // LDS #$0800
        0x1C, 0xAF,             // ANDCC #$AF
        0x13,                   // SYNC
        0x20, 0xFD,             // BRA the SYNC
    });
    poke(0x2000, {0x7C, 0x01, 0x00, 0x3B}); // INC $0100 ; RTI
    poke(0x2100, {0x7C, 0x01, 0x01, 0x3B}); // INC $0101 ; RTI

    frames_run = 0;
    frames_to_run = 60;
    cpu_init();
    cpu_run();

    EXPECT_EQ(frames_run, 60);
    EXPECT_EQ(mem[0x0100], 60) << "IRQs";
    EXPECT_EQ(mem[0x0101], 120) << "FIRQs";
    teardown();
}

} // namespace
