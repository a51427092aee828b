// Interrupt requests and entry from a running CPU and from the CWAI and SYNC
// waits: priority, masks, frames, cycles and the pending word.
#include <gtest/gtest.h>

#include <string>

#include "cpu/M6809/tests/machine6809.h"

using namespace m6809test;

namespace {

constexpr int NMI_AT = 0x3000, FIRQ_AT = 0x3100, IRQ_AT = 0x3200;
constexpr int STACK = 0x0800;

enum State { RUNNING, CWAI, SYNC };

// The CPU at 0x1000 with A 0x11, B 0x22, DP 0x33, X 0x4444, Y 0x5555,
// U 0x6666 and the given CC, brought into the given state: running before a
// NOP, waiting in CWAI #$FF (NOP behind it) or waiting in SYNC (NOP behind).
void prepare(State state, int cc) {
    setup();
    poke(0xFFFC, {NMI_AT >> 8, NMI_AT & 0xFF});
    poke(0xFFF6, {FIRQ_AT >> 8, FIRQ_AT & 0xFF});
    poke(0xFFF8, {IRQ_AT >> 8, IRQ_AT & 0xFF});
    poke(NMI_AT, {0x12});
    poke(FIRQ_AT, {0x12});
    poke(IRQ_AT, {0x12});
    if (state == RUNNING) poke(0x1000, {0x12});
    if (state == CWAI) poke(0x1000, {0x3C, 0xFF, 0x12});
    if (state == SYNC) poke(0x1000, {0x13, 0x12});
    set_regs({0x1000, 0x6666, STACK, 0x4444, 0x5555, 0x33, 0x11, 0x22,
              static_cast<uint8_t>(cc), 0});
    if (state != RUNNING) row().execute(1);
}

int cause_all(const char* requests) {
    for (const char* p = requests; *p; p++)
        row().cause_interrupt(*p == 'N' ? M6809_PENDING_NMI
                              : *p == 'F' ? M6809_PENDING_FIRQ
                                          : M6809_PENDING_IRQ);
    return 0;
}

struct Case {
    State state;
    int cc;
    const char* requests; // in the order they are caused
    char entered;         // 'N', 'F', 'I' or '-'
    int frame;            // bytes on the stack after the call
    int cc_after;
    int ran;              // the call with 1 cycle: entry plus the next NOP
    int pending_after;
};

constexpr int W = M6809_WAIT_CWAI | M6809_CWAI_STACKED;

const Case cases[] = {
    // Running, every mask combination.
    {RUNNING, 0x00, "N", 'N', 12, 0xD0, 21, 0},
    {RUNNING, 0x50, "N", 'N', 12, 0xD0, 21, 0},
    {RUNNING, 0x00, "F", 'F', 3, 0x50, 12, 0},
    {RUNNING, 0x10, "F", 'F', 3, 0x50, 12, 0},
    {RUNNING, 0x40, "F", '-', 0, 0x40, 2, 2},
    {RUNNING, 0x50, "F", '-', 0, 0x50, 2, 2},
    {RUNNING, 0x00, "I", 'I', 12, 0x90, 21, 0},
    {RUNNING, 0x40, "I", 'I', 12, 0xD0, 21, 0},
    {RUNNING, 0x10, "I", '-', 0, 0x10, 2, 1},
    {RUNNING, 0x50, "I", '-', 0, 0x50, 2, 1},
    // NMI first; its entry masks both others.
    {RUNNING, 0x00, "NF", 'N', 12, 0xD0, 21, 2},
    {RUNNING, 0x00, "NI", 'N', 12, 0xD0, 21, 1},
    {RUNNING, 0x50, "IN", 'N', 12, 0xD0, 21, 1},
    // FIRQ before IRQ; its entry sets I, so the IRQ waits.
    {RUNNING, 0x00, "FI", 'F', 3, 0x50, 12, 1},
    {RUNNING, 0x00, "IF", 'F', 3, 0x50, 12, 1},
    {RUNNING, 0x10, "FI", 'F', 3, 0x50, 12, 1},
    // A masked FIRQ lets the IRQ through.
    {RUNNING, 0x40, "FI", 'I', 12, 0xD0, 21, 2},
    {RUNNING, 0x50, "FI", '-', 0, 0x50, 2, 3},
    // CWAI has pushed the entire state with E set; the entry pushes nothing.
    {CWAI, 0x00, "N", 'N', 12, 0xD0, 21, 0},
    {CWAI, 0x00, "F", 'F', 12, 0xD0, 12, 0},
    {CWAI, 0x00, "I", 'I', 12, 0x90, 21, 0},
    {CWAI, 0x00, "NF", 'N', 12, 0xD0, 21, 2},
    {CWAI, 0x00, "NI", 'N', 12, 0xD0, 21, 1},
    {CWAI, 0x00, "FI", 'F', 12, 0xD0, 12, 1},
    {CWAI, 0x10, "I", '-', 12, 0x90, 1, W | 1},
    {CWAI, 0x10, "F", 'F', 12, 0xD0, 12, 0},
    {CWAI, 0x40, "F", '-', 12, 0xC0, 1, W | 2},
    {CWAI, 0x40, "I", 'I', 12, 0xD0, 21, 0},
    {CWAI, 0x50, "N", 'N', 12, 0xD0, 21, 0},
    {CWAI, 0x50, "F", '-', 12, 0xD0, 1, W | 2},
    {CWAI, 0x50, "I", '-', 12, 0xD0, 1, W | 1},
    {CWAI, 0x50, "FI", '-', 12, 0xD0, 1, W | 3},
    {CWAI, 0x50, "IN", 'N', 12, 0xD0, 21, 1},
    // SYNC: any request ends the wait; a masked one just lets the NOP run.
    {SYNC, 0x00, "N", 'N', 12, 0xD0, 21, 0},
    {SYNC, 0x00, "F", 'F', 3, 0x50, 12, 0},
    {SYNC, 0x00, "I", 'I', 12, 0x90, 21, 0},
    {SYNC, 0x00, "NF", 'N', 12, 0xD0, 21, 2},
    {SYNC, 0x00, "NI", 'N', 12, 0xD0, 21, 1},
    {SYNC, 0x00, "FI", 'F', 3, 0x50, 12, 1},
    {SYNC, 0x50, "N", 'N', 12, 0xD0, 21, 0},
    {SYNC, 0x50, "F", '-', 0, 0x50, 2, 2},
    {SYNC, 0x50, "I", '-', 0, 0x50, 2, 1},
    {SYNC, 0x50, "FI", '-', 0, 0x50, 2, 3},
    {SYNC, 0x10, "FI", 'F', 3, 0x50, 12, 1},
    {SYNC, 0x40, "FI", 'I', 12, 0xD0, 21, 2},
};

TEST(M6809Interrupt, EntryTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " cc " << std::hex << c.cc
                                        << " requests " << c.requests);
        prepare(c.state, c.cc);
        cause_all(c.requests);
        EXPECT_EQ(row().execute(1), c.ran);
        M6809_RegisterSet r = regs();
        EXPECT_EQ(r.cc, c.cc_after);
        EXPECT_EQ(r.pending_interrupts, c.pending_after);
        EXPECT_EQ(r.s, STACK - c.frame);

        const int resume = c.state == RUNNING ? 0x1000 : c.state == CWAI ? 0x1002 : 0x1001;
        int pc = c.entered == 'N' ? NMI_AT + 1 : c.entered == 'F' ? FIRQ_AT + 1
               : c.entered == 'I' ? IRQ_AT + 1
               : c.state == CWAI ? resume : resume + 1;
        EXPECT_EQ(r.pc, pc);

        const int s = STACK - c.frame;
        const int pushed_cc = c.frame == 3 ? c.cc : c.cc | 0x80;
        if (c.frame == 12) {
            const int want[12] = {pushed_cc, 0x11, 0x22, 0x33, 0x44, 0x44, 0x55, 0x55,
                                  0x66, 0x66, resume >> 8, resume & 0xFF};
            for (int k = 0; k < 12; k++) EXPECT_EQ(mem[s + k], want[k]) << "frame byte " << k;
        } else if (c.frame == 3) {
            EXPECT_EQ(mem[s], pushed_cc);
            EXPECT_EQ(peek16(s + 1), resume);
        }
    }
}

TEST(M6809Interrupt, RequestCodesWithoutARequestBitChangeNothing) {
    for (State state : {RUNNING, CWAI, SYNC}) {
        prepare(state, 0x00);
        const int before = regs().pending_interrupts;
        row().cause_interrupt(0);
        EXPECT_EQ(regs().pending_interrupts, before);
    }
}

TEST(M6809Interrupt, CwaiWithARequestAlreadyPendingPushesOnce) {
    prepare(RUNNING, 0x10);
    poke(0x1000, {0x3C, 0xEF, 0x12});
    row().cause_interrupt(M6809_PENDING_IRQ); // masked until CWAI clears I
    EXPECT_EQ(row().execute(1), 0 + 19 + 2);
    M6809_RegisterSet r = regs();
    EXPECT_EQ(r.pc, IRQ_AT + 1);
    EXPECT_EQ(r.s, STACK - 12);
    EXPECT_EQ(mem[r.s], 0x80); // CC after the AND, E set
    EXPECT_EQ(peek16(r.s + 10), 0x1002);
    EXPECT_EQ(r.pending_interrupts, 0);
}

TEST(M6809Interrupt, CwaiFrameUnderFirqIsPulledWholeByRti) {
    prepare(CWAI, 0x00);
    poke(FIRQ_AT, {0x3B}); // RTI
    row().cause_interrupt(M6809_PENDING_FIRQ);
    // FIRQ entry (10) then RTI of the entire state (6 + 9).
    EXPECT_EQ(row().execute(1), 25);
    M6809_RegisterSet r = regs();
    EXPECT_EQ(r.pc, 0x1002);
    EXPECT_EQ(r.s, STACK);
    EXPECT_EQ(r.cc, 0x80);
    EXPECT_EQ(r.a, 0x11);
    EXPECT_EQ(r.b, 0x22);
    EXPECT_EQ(r.dp, 0x33);
    EXPECT_EQ(r.x, 0x4444);
    EXPECT_EQ(r.y, 0x5555);
    EXPECT_EQ(r.u, 0x6666);
}

// A request that woke CWAI but is cleared before its entry leaves the CPU
// waiting on the frame it has already pushed.
TEST(M6809Interrupt, CwaiWaitsAgainWhenItsRequestIsWithdrawn) {
    prepare(CWAI, 0x00);
    row().cause_interrupt(M6809_PENDING_IRQ);
    row().clear_pending_interrupts();
    EXPECT_EQ(row().execute(100), 100);
    EXPECT_EQ(regs().pending_interrupts, W);
    EXPECT_EQ(regs().pc, 0x1002);
    EXPECT_EQ(row().execute(100), 100);
    row().cause_interrupt(M6809_PENDING_FIRQ);
    EXPECT_EQ(row().execute(1), 12);
    EXPECT_EQ(regs().pc, FIRQ_AT + 1);
    EXPECT_EQ(regs().s, STACK - 12);
    EXPECT_EQ(regs().pending_interrupts, 0);
}

TEST(M6809Interrupt, ResetEndsCwaiAndSync) {
    for (State state : {CWAI, SYNC}) {
        prepare(state, 0x50);
        poke(0xFFFE, {0x20, 0x00});
        poke(0x2000, {0x12});
        ASSERT_NE(regs().pending_interrupts & (M6809_WAIT_CWAI | M6809_WAIT_SYNC), 0);
        row().reset();
        EXPECT_EQ(regs().pending_interrupts, 0);
        EXPECT_EQ(row().execute(1), 2);
        EXPECT_EQ(regs().pc, 0x2001);
    }
}

TEST(M6809Interrupt, EntireStatePushWrapsBelowZero) {
    prepare(RUNNING, 0x00);
    M6809_RegisterSet r = regs();
    r.s = 0x0005;
    set_regs(r);
    row().cause_interrupt(M6809_PENDING_NMI);
    row().execute(1);
    // S ends at 0xFFF9 (before the handler's first instruction, which is
    // wherever the overwritten vector points); the PC landed at 0x0004.
    EXPECT_EQ(regs().s, 0xFFF9);
    EXPECT_EQ(mem[0xFFF9], 0x80);
    EXPECT_EQ(mem[0xFFFA], 0x11);
    EXPECT_EQ(mem[0xFFFE], 0x44);
    EXPECT_EQ(mem[0xFFFF], 0x55);
    EXPECT_EQ(mem[0x0000], 0x55);
    EXPECT_EQ(peek16(0x0003), 0x1000);
}

} // namespace
