// The cpuintf rows, the adapters, slot counting and the CPU queries that
// depend on the row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/tests/testkit.h"

namespace {

// The values expected of one cpuintf row: its interrupt codes, its memory handlers and how the
// address bits are split.
struct RowCase {
    int row;
    int int_none, int_irq, int_nmi;
    int (*memory_read)(int);
    void (*memory_write)(int, int);
    void (*set_op_base)(int);
    int bits, level1, level2, min;
};

TEST(CpuInterfaceTable, CodesAndBusGeometry) {
    const RowCase rows[] = {
        {CPU_DUMMY, 0, -1, -1, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_Z80, -1, -1000, -2, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_M6502, 0, 1, 2, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_I86, 0, 2, 2, cpu_readmem20, cpu_writemem20, cpu_setOPbase20, 20, 12, 8, 0},
        {CPU_I8039, 0, -1, -1, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_M6808, 0, 1, 2, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_M6805, 0, 1, -1, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_M6809, 0, 1, 4, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
        {CPU_MC68000, 0, -1, -1, cpu_readmem24, cpu_writemem24, cpu_setOPbase24, 24, 14, 8, 2},
    };
    // Indexed by the CPU type, so the order must follow the type numbers, not the order of the
    // cases above.
    const int* counters[] = {&dummy_icount, &Z80_ICount, &Current6502.ICount, &i86_ICount, &I8039_ICount,
                             &m6808_ICount, &m6805_ICount, &m6809_ICount, &MC68000_ICount};
    for (const RowCase& r : rows) {
        const CpuInterface& row = cpuintf[r.row];
        // Adds the row number to each failure message below, which would otherwise not tell the
        // rows apart.
        SCOPED_TRACE(r.row);
        EXPECT_EQ(row.int_none, r.int_none);
        EXPECT_EQ(row.int_irq, r.int_irq);
        EXPECT_EQ(row.int_nmi, r.int_nmi);
        EXPECT_EQ(row.memory_read, r.memory_read);
        EXPECT_EQ(row.memory_write, r.memory_write);
        EXPECT_EQ(row.set_op_base, r.set_op_base);
        EXPECT_EQ(row.address_bits, r.bits);
        EXPECT_EQ(row.abits_level1, r.level1);
        EXPECT_EQ(row.abits_level2, r.level2);
        EXPECT_EQ(row.abits_min, r.min);
        // The three parts must cover the address exactly, as in 14 + 8 + 2 = 24 for the 68000 row.
        EXPECT_EQ(row.abits_level1 + row.abits_level2 + row.abits_min, row.address_bits);
        EXPECT_EQ(row.icount, counters[r.row]);
        for (auto op : {row.reset, row.clear_pending_interrupts}) EXPECT_NE(op, nullptr);
        EXPECT_NE(row.execute, nullptr);
        EXPECT_NE(row.set_regs, nullptr);
        EXPECT_NE(row.get_regs, nullptr);
        EXPECT_NE(row.get_pc, nullptr);
        EXPECT_NE(row.cause_interrupt, nullptr);
    }
}

// The returned count equals the cycles asked for, so an empty CPU uses up its whole slice.
TEST(CpuInterfaceTable, EmptyCpuConsumesEverySliceAndSitsAtZero) {
    EXPECT_EQ(cpuintf[CPU_DUMMY].execute(12345), 12345);
    EXPECT_EQ(cpuintf[CPU_DUMMY].get_pc(), 0);
}

TEST(CpuInterfaceTable, The6502AdaptersWorkOnCurrent6502) {
    // The adapters write to the global register set, so it is kept here and put back at the end
    // for the tests that follow.
    M6502_RegisterSet saved = Current6502;
    M6502_RegisterSet a{};
    a.PC = 0x1234;
    a.A = 0x56;
    cpuintf[CPU_M6502].set_regs(&a);
    EXPECT_EQ(Current6502.PC, 0x1234);
    EXPECT_EQ(cpuintf[CPU_M6502].get_pc(), 0x1234);
    M6502_RegisterSet b{};
    cpuintf[CPU_M6502].get_regs(&b);
    EXPECT_EQ(b.A, 0x56);
    // Comparing the whole structure shows that get_regs copies more than the one register checked
    // above.
    EXPECT_EQ(std::memcmp(&b, &Current6502, sizeof b), 0);
    Current6502 = saved;
}

TEST(Slots, FlagsNeverChangeTheRowAndTypeZeroEndsTheList) {
    // Declared before the machine, so the stub is in place during its set-up and outlives it.
    StubRow z80(CPU_Z80);
    MachineDriver drv = test_machine();
    drv.cpu[0] = test_cpu(CPU_Z80 | CPU_FLAG_AUDIO, 1000000);
    drv.cpu[1] = test_cpu(CPU_MC68000, 1000000);
    // The empty type in slot 2 ends the list, so the 6502 in slot 3 is not counted and the total
    // is 2.
    drv.cpu[2] = test_cpu(CPU_DUMMY, 1000000);
    drv.cpu[3] = test_cpu(CPU_M6502, 1000000);
    TestMachine m(drv);
    EXPECT_EQ(cpu_gettotalcpu(), 2);
    // The high bits are flags; without them both values are 1, the Z80 row.
    EXPECT_EQ(cpu_type_row(0x8001), CPU_Z80);
    EXPECT_EQ(cpu_type_row(0x4001), CPU_Z80);
    EXPECT_EQ(timer_cpustate(0)->icount, &stub_icount(CPU_Z80));
}

TEST(Queries, ReturnPcIsZ80Only) {
    StubRow z80(CPU_Z80);
    StubRow m6502(CPU_M6502);
    {
        TestMachine m(test_machine_with(test_cpu(CPU_Z80, 1000000)));
        memorycontextswap(0);
        // The return address is read from the top of the stack, low byte first. With the stack
        // pointer at 0xFFFF the high byte comes from address 0, which gives 0x1234.
        stub_regs(CPU_Z80).slot[STUB_SP] = 0xFFFF;
        RAM[0xFFFF] = 0x34;
        RAM[0x0000] = 0x12; // the word wraps
        EXPECT_EQ(cpu_getreturnpc(), 0x1234);
        previouspc = 0x4321;
        EXPECT_EQ(cpu_getpreviouspc(), 0x4321);
    }
    {
        TestMachine m(test_machine_with(test_cpu(CPU_M6808, 1000000)));
        memorycontextswap(0);
        // Drops the messages of the set-up, so the log comparison sees only what the two queries
        // wrote.
        m.clear_log();
        EXPECT_EQ(cpu_getreturnpc(), -1);
        EXPECT_EQ(cpu_getpreviouspc(), -1);
        EXPECT_EQ(m.log(),
                  "cpu_getreturnpc: unsupported CPU type 05\n"
                  "cpu_getpreviouspc: unsupported CPU type 05\n");
    }
    {
        // The 6502 knows its previous PC but not a return PC. The message shows the type with its
        // audio flag, hence 8002 rather than 02.
        TestMachine m(test_machine_with(test_cpu(CPU_M6502 | CPU_FLAG_AUDIO, 1000000)));
        previouspc = 0x777;
        EXPECT_EQ(cpu_getpreviouspc(), 0x777);
        m.clear_log();
        EXPECT_EQ(cpu_getreturnpc(), -1);
        EXPECT_EQ(m.log(), "cpu_getreturnpc: unsupported CPU type 8002\n");
    }
}

TEST(Queries, InterruptFunctionsAnswerWithTheRowsCodes) {
    StubRow z80(CPU_Z80);
    TestMachine m(test_machine_with(test_cpu(CPU_Z80, 1000000)));
    // Makes updatescreen end the run after one frame; without it cpu_run would not be told to
    // stop.
    double_frames_to_run = 1;
    cpu_run(); // sets the latches
    double_frames_to_run = 0;
    // After the run interrupt() answers 0xff, not the -1000 that the Z80 row holds as its IRQ
    // code.
    EXPECT_EQ(interrupt(), 0xff);
    EXPECT_EQ(nmi_interrupt(), -2);
    EXPECT_EQ(ignore_interrupt(), -1);
    // With interrupts disabled both functions answer -1, the Z80 row's code for no interrupt.
    interrupt_enable_w(0, 0);
    EXPECT_EQ(interrupt(), -1);
    EXPECT_EQ(nmi_interrupt(), -1);
}

} // namespace
