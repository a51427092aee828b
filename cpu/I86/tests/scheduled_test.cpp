// The core under the machine core's scheduler: 60 frames of 4 slices with a
// per-frame interrupt, a maskable one held by CLI and an NMI.
#include <gtest/gtest.h>

#include "core/cpuintrf.h"
#include "core/memory.h"
#include "core/tests/testkit.h"
#include "cpu/I86/i86.h"

extern const unsigned char i86_scheduled_program[];
extern const unsigned i86_scheduled_program_size;

namespace {

int calls;
int maskable_vblank() {
    calls++;
    return 8;
}
int nmi_vblank() {
    calls++;
    return nmi_interrupt();
}
int read_calls(int) { return calls; }

const MemoryMapEntry readmem[] = {
    {0x00000, 0xFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry writemem[] = {
    {0x00000, 0xFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const PortMapEntry readport[] = {
    {0x10, 0x10, read_calls},
    {MAP_END, 0, nullptr},
};

struct Outcome {
    unsigned flag, copied, entries, wakes, first_count;
    I86_RegisterSet regs;
};

// Runs the program entry at `entry` (0 maskable, 4 NMI) for 60 frames.
Outcome run_program(int entry, int (*vblank)()) {
    MachineDriver d = test_machine();
    d.cpu[0] = MachineCpu{CPU_I86, 600000, 0, readmem, writemem, readport, nullptr, vblank, 1, nullptr, 0};
    d.frames_per_second = 60;
    d.cpu_slices_per_frame = 4;
    TestMachine m(d, 0x100000);
    unsigned char* mem = m.region(0);
    for (unsigned i = 0; i < i86_scheduled_program_size; i++) mem[0x10000 + i] = i86_scheduled_program[i];
    const unsigned char reset[] = {0xEA, static_cast<unsigned char>(entry), 0x00, 0x00, 0x10}; // JMP 1000:entry
    for (int i = 0; i < 5; i++) mem[0xFFFF0 + i] = reset[i];
    calls = 0;
    double_frames_to_run = 60;
    cpu_run();
    double_frames_to_run = 0;
    Outcome o{};
    auto word = [&](int a) { return mem[0x30000 + a] | (mem[0x30001 + a] << 8); };
    o.flag = word(0);
    o.copied = word(2);
    o.entries = word(4);
    o.wakes = word(6);
    o.first_count = word(8);
    i86_GetRegs(&o.regs);
    return o;
}

TEST(Scheduled8086, MaskableRequestWaitsForSti) {
    Outcome o = run_program(0, maskable_vblank);
    EXPECT_GE(calls, 60);
    EXPECT_GE(o.first_count, 2u); // requests made under CLI were held, not lost or entered
    EXPECT_EQ(o.copied, 1u);      // the instruction after STI ran before the entry
    const unsigned still_pending = o.regs.pending == 8 ? 1 : 0;
    EXPECT_EQ(o.entries + still_pending, 1u + calls - o.first_count);
    EXPECT_LE(o.wakes, o.entries);
    EXPECT_GT(o.wakes, 0u);
}

TEST(Scheduled8086, NmiEnteredWithInterruptsDisabled) {
    Outcome o = run_program(4, nmi_vblank);
    EXPECT_GE(calls, 60);
    EXPECT_EQ(o.regs.FLAGS & 0x200, 0);
    const unsigned still_pending = o.regs.pending == 2 ? 1 : 0;
    EXPECT_EQ(o.entries + still_pending, static_cast<unsigned>(calls));
    EXPECT_GT(o.wakes, 0u);
}

} // namespace
