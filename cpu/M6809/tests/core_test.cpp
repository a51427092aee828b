// The execute loop, the register exchange, reset, undefined opcodes, runs of
// free opcodes, address wrap and the choice of stack accessors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cpu/M6809/tests/machine6809.h"
#include "cpu/tests/errorlog_capture.h"

using namespace m6809test;

namespace {

class M6809Core : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

struct SliceCase {
    const char* what;
    std::initializer_list<int> program;
    int cycles;
    int ran;
    int pc_after;
    int pending_after;
};

TEST_F(M6809Core, SliceAccounting) {
    const SliceCase cases[] = {
        // At least one instruction runs, whatever the budget.
        {"NOP with 0 cycles", {0x12, 0x12}, 0, 2, 0x1001, 0},
        // The last instruction's overrun is counted.
        {"NOPs with 5 cycles", {0x12, 0x12, 0x12, 0x12}, 5, 6, 0x1003, 0},
        {"SYNC ends the slice", {0x13, 0x12}, 50, 52, 0x1001, M6809_WAIT_SYNC},
        {"BRA to itself", {0x20, 0xFE}, 1000, 1003, 0x1000, 0},
        {"LBRA to itself", {0x16, 0xFF, 0xFD}, 1000, 1005, 0x1000, 0},
        // Only the exact self-branches end the slice early.
        {"BRA back one byte", {0x12, 0x20, 0xFD}, 11, 12, 0x1001, 0},
        {"CWAI with nothing pending", {0x3C, 0xFF, 0x12}, 100, 100, 0x1002,
         M6809_WAIT_CWAI | M6809_CWAI_STACKED},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.what);
        setup();
        load(0x1000, c.program);
        EXPECT_EQ(row().execute(c.cycles), c.ran);
        EXPECT_EQ(row().get_pc(), c.pc_after);
        EXPECT_EQ(regs().pending_interrupts, c.pending_after);
    }
}

TEST_F(M6809Core, WaitingCpuGivesBackItsSliceAtOnce) {
    for (int wait : {M6809_WAIT_CWAI, M6809_WAIT_SYNC}) {
        load(0x1000, {0x12});
        M6809_RegisterSet r = regs();
        r.pending_interrupts = wait;
        set_regs(r);
        m6809_ICount = 1234;
        EXPECT_EQ(row().execute(100), 100);
        EXPECT_EQ(m6809_ICount, 0);
        EXPECT_EQ(row().get_pc(), 0x1000);
    }
}

TEST_F(M6809Core, SyncEndedByMaskedRequestGoesOn) {
    load(0x1000, {0x13, 0x12, 0x12});
    M6809_RegisterSet r = regs();
    r.cc = 0x10; // I set
    r.s = 0x0800;
    set_regs(r);
    EXPECT_EQ(row().execute(50), 52);
    row().cause_interrupt(M6809_PENDING_IRQ);
    EXPECT_EQ(row().execute(1), 2);
    EXPECT_EQ(row().get_pc(), 0x1002);
    EXPECT_EQ(regs().s, 0x0800);
    EXPECT_EQ(regs().pending_interrupts, M6809_PENDING_IRQ);
}

TEST_F(M6809Core, RegisterRecordTravelsWhole) {
    EXPECT_EQ(sizeof(M6809_RegisterSet), 20u);
    M6809_RegisterSet in{0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x9A, 0xBC, 0xDE, 0xF0,
                         M6809_PENDING_FIRQ | M6809_WAIT_CWAI | M6809_CWAI_STACKED};
    set_regs(in);
    M6809_RegisterSet out = regs();
    EXPECT_TRUE(same_regs(in, out));
    EXPECT_EQ(row().get_pc(), 0x1234);
}

TEST_F(M6809Core, ResetRestartsAtTheVectorAndEndsAnyWait) {
    poke(0xFFFE, {0x20, 0x00});
    poke(0x2000, {0x12});
    for (int pending : {0, M6809_WAIT_SYNC | M6809_PENDING_IRQ,
                        M6809_WAIT_CWAI | M6809_CWAI_STACKED | M6809_PENDING_NMI}) {
        SCOPED_TRACE(pending);
        set_regs({0x1000, 0x1111, 0x2222, 0x3333, 0x4444, 0x55, 0x66, 0x77, 0x0F, pending});
        row().reset();
        M6809_RegisterSet r = regs();
        EXPECT_EQ(r.pc, 0x2000);
        EXPECT_EQ(r.u, 0x1111);
        EXPECT_EQ(r.s, 0x2222);
        EXPECT_EQ(r.x, 0x3333);
        EXPECT_EQ(r.y, 0x4444);
        EXPECT_EQ(r.dp, 0);
        EXPECT_EQ(r.a, 0);
        EXPECT_EQ(r.b, 0);
        EXPECT_EQ(r.cc, 0x50);
        EXPECT_EQ(r.pending_interrupts, 0);
        // The reset code runs at once.
        EXPECT_EQ(row().execute(1), 2);
        EXPECT_EQ(row().get_pc(), 0x2001);
    }
}

TEST_F(M6809Core, UndefinedOpcodesAreLoggedAfterWhatTheyConsume) {
    struct Case {
        std::initializer_list<int> bytes;
        const char* line;
        int next;
    } cases[] = {
        {{0x01}, "M6809: illegal opcode at 1235\n", 0x1235},
        // An indexed entry consumes its postbyte and offset bytes first.
        {{0x61, 0x89, 0x12, 0x34}, "M6809: illegal opcode at 1238\n", 0x1238},
        {{0x10, 0x01}, "M6809: illegal opcode at 1236\n", 0x1236},
        {{0x11, 0x01}, "M6809: illegal opcode at 1236\n", 0x1236},
        {{0x10, 0xA0, 0x88, 0x00}, "M6809: illegal opcode at 1238\n", 0x1238},
    };
    for (const Case& c : cases) {
        setup();
        cputest::ErrorLogCapture log;
        load(0x1234, c.bytes);
        poke(c.next, {0x12});
        // Costs nothing: the NOP behind it runs in the same 1-cycle slice.
        EXPECT_EQ(row().execute(1), 2);
        EXPECT_EQ(row().get_pc(), c.next + 1);
        EXPECT_EQ(log.text(), c.line);
    }
    // With the log closed nothing is written and nothing fails.
    load(0x1234, {0x01, 0x12});
    EXPECT_EQ(row().execute(1), 2);
}

// Memory full of opcodes that cost nothing must not hang the scheduler.
TEST_F(M6809Core, FreeOpcodeRunsEndTheSlice) {
    for (int fill : {0x01, 0x10, 0x11}) {
        SCOPED_TRACE(fill);
        setup();
        memset(mem, fill, 0x10000);
        load(0x1000, {});
        EXPECT_EQ(row().execute(10000), 10000);
        EXPECT_EQ(m6809_ICount, 0);
    }
    // The count of free passes starts again after anything that costs.
    setup();
    memset(mem + 0x1000, 0x01, 0x400);
    mem[0x1000 + 255] = 0x12;
    mem[0x1000 + 511] = 0x12;
    load(0x1000, {});
    EXPECT_EQ(row().execute(4), 4);
    EXPECT_EQ(row().get_pc(), 0x1000 + 512);
}

TEST_F(M6809Core, OperandsAndStackWrapAtSixteenBits) {
    // LDX #$1234 at 0xFFFE: its low operand byte is at 0x0000.
    load(0xFFFE, {0x8E, 0x12});
    poke(0x0000, {0x34, 0x12});
    EXPECT_EQ(row().execute(1), 3);
    EXPECT_EQ(regs().x, 0x1234);
    EXPECT_EQ(row().get_pc(), 0x0001);

    // PSHS of a 16-bit register from S = 0x0001 straddles 0x0000/0xFFFF.
    setup();
    load(0x1000, {0x34, 0x10});
    M6809_RegisterSet r = regs();
    r.s = 0x0001;
    r.x = 0xABCD;
    set_regs(r);
    row().execute(1);
    EXPECT_EQ(regs().s, 0xFFFF);
    EXPECT_EQ(mem[0xFFFF], 0xAB);
    EXPECT_EQ(mem[0x0000], 0xCD);
}

// PSHS/PULS and PSHU/PULU of every register through a stack in the probe
// window: the fast accessors are taken only with the option bits and a
// region recorded with the whole 64 KB, and then leave the same bytes
// without calling a handler.
TEST_F(M6809Core, StackAccessorChoice) {
    struct Case {
        int flags;
        int region_length;
        bool fast_s, fast_u;
    } cases[] = {
        {0, 0x10000, false, false},
        {M6809_FAST_S, 0x10000, true, false},
        {M6809_FAST_U, 0x10000, false, true},
        {M6809_FAST_S | M6809_FAST_U, 0x10000, true, true},
        {M6809_FAST_S | M6809_FAST_U, 0xF000, false, false},
        {M6809_FAST_S | M6809_FAST_U, 0, false, false},
    };
    // PSHS #$FF ; PULS #$FF  (the pulled PC is the PULS again)
    // then PSHU #$FF ; PULU #$FF
    unsigned char slow_bytes[2][12];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " length " << c.region_length);
        for (int u_stack = 0; u_stack < 2; u_stack++) {
            setup(probe_map_r, probe_map_w, c.region_length);
            m6809_Flags = c.flags;
            poke(0xFFFE, {0x10, 0x00});
            poke(0x1000, {u_stack ? 0x36 : 0x34, 0xFF, u_stack ? 0x37 : 0x35, 0xFF});
            row().reset();
            set_regs({0x1000, 0xC100, 0xC200, 0x1111, 0x2222, 0x33, 0x44, 0x55, 0x0F, 0});
            EXPECT_EQ(row().execute(10), 10);
            M6809_RegisterSet r = regs();
            EXPECT_EQ(u_stack ? r.u : r.s, u_stack ? 0xC100 : 0xC200);
            EXPECT_EQ(r.pc, 0x1002);
            EXPECT_EQ(r.x, 0x1111);
            EXPECT_EQ(r.cc, 0x0F);
            const int base = (u_stack ? 0xC100 : 0xC200) - 12;
            bool fast = u_stack ? c.fast_u : c.fast_s;
            EXPECT_EQ(probe_log.size(), fast ? 0u : 24u);
            if (c.flags == 0) memcpy(slow_bytes[u_stack], mem + base, 12);
            else EXPECT_EQ(memcmp(slow_bytes[u_stack], mem + base, 12), 0);
        }
    }
}

} // namespace
