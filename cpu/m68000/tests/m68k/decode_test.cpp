// The decode build: counts, representatives, the dispatch table and the
// decode examples, checked after the first reset of a test machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/m68000/m68kcore.h"
#include "cpu/m68000/tests/m68k/testmachine.h"

using namespace m68k;

namespace {

// Filled once by the suite setup, because only the first reset builds the tables and could print
// anything.
std::string build_stderr;

class Decode : public ::testing::Test {
protected:
    // The stack pointer and PC words must be in memory before the reset reads them. The capture
    // encloses only the reset, so output from starting the machine isn't counted.
    static void SetUpTestSuite() {
        tm_start();
        tm_poke32(0, 0x8000);
        tm_poke32(4, 0x1000);
        ::testing::internal::CaptureStderr();
        MC68000_Reset();
        build_stderr = ::testing::internal::GetCapturedStderr();
    }
};

// A representative of -1 marks an opcode that stands for itself; 0x7081 gives 0x7000, while 0x7000
// gives 0x7000.
unsigned rep_of(unsigned op) {
    const int r = table68k[op].representative;
    return r == -1 ? op : static_cast<unsigned>(r);
}

// The bits a representative's gathered fields may vary.
unsigned gathered_mask(const M68kDecodedOpcode& e) {
    // A negative position means the opcode has no such field and must not be shifted by. For
    // 0x7000 the source gives 0xFF at bit 0 and the destination 7 at bit 9, so the mask is 0xEFF.
    unsigned m = 0;
    if (e.spos >= 0) {
        const unsigned widths[] = {7, 0xFF, 0xF, 7, 7, 0x3F};
        m |= widths[e.stype()] << e.spos;
    }
    if (e.dpos >= 0) m |= 7u << e.dpos;
    return m;
}

TEST_F(Decode, BuildsQuietlyWithTheKnownCounts) {
    EXPECT_EQ(build_stderr, "");
    EXPECT_EQ(InitStatus, 1);
    int defined = 0;
    for (unsigned op = 0; op < 65536; ++op) defined += table68k[op].mnemo() != 0;
    EXPECT_EQ(defined, 46334);
    EXPECT_EQ(get_no_mismatches(), 32);

    // Collects the opcodes that stand for themselves, which must match the handler table row for
    // row: a missing, extra or misplaced row fails. A null handler ends that table.
    std::vector<unsigned> reps;
    for (unsigned op = 0; op < 65536; ++op)
        if (table68k[op].mnemo() != 0 && table68k[op].representative == -1) reps.push_back(op);
    std::vector<unsigned> rows;
    for (const M68kHandlerEntry* h = smallcputbl; h->handler; ++h) {
        rows.push_back(h->opcode);
        EXPECT_EQ(h->specific, 0);
    }
    EXPECT_EQ(reps, rows); // both ascending
    const int per_line[16] = {242, 88, 108, 108, 272, 196, 48, 1, 78, 86, 0, 86, 81, 86, 104, 0};
    int counted[16] = {};
    for (unsigned op : rows) counted[op >> 12]++;
    for (int l = 0; l < 16; ++l) EXPECT_EQ(counted[l], per_line[l]) << "line " << l;
}

TEST_F(Decode, EveryOpcodeSharesItsRepresentativesHandler) {
    for (unsigned op = 0; op < 65536; ++op) {
        const M68kDecodedOpcode& e = table68k[op];
        if (e.mnemo() == 0) {
            ASSERT_EQ(cpufunctbl[op], op_illg) << std::hex << op;
            continue;
        }
        const unsigned r = rep_of(op);
        const M68kDecodedOpcode& re = table68k[r];
        // The representative is the lowest opcode of its group.
        ASSERT_LE(r, op) << std::hex << op;
        ASSERT_EQ(cpufunctbl[op], cpufunctbl[r]) << std::hex << op;
        ASSERT_NE(cpufunctbl[op], op_illg) << std::hex << op;
        // Opcodes may differ from their representative only in gathered bits: 0x7081 ^ 0x7000 is
        // 0x81, inside the mask 0xEFF.
        ASSERT_EQ((op ^ r) & ~gathered_mask(re), 0u) << std::hex << op << " " << r;
        ASSERT_EQ(e.mnemo(), re.mnemo()) << std::hex << op;
        ASSERT_EQ(e.size(), re.size()) << std::hex << op;
        ASSERT_EQ(e.smode(), re.smode()) << std::hex << op;
        ASSERT_EQ(e.dmode(), re.dmode()) << std::hex << op;
    }
    // The architectural ILLEGAL opcode shares the handler of undefined opcodes.
    EXPECT_EQ(cpufunctbl[0x4AFC], op_illg);
}

// Expected decode of one opcode; rep is -1 when it is its own representative.
struct Example {
    unsigned op;
    int mnemo, size, smode, sreg, spos, stype, dmode, dreg, dpos, cc;
    int rep;
};

TEST_F(Decode, Examples) {
    // Differs from -1, which is a real expected value in the rep column.
    const int X = -2; // not checked
    // The low byte of 0x7081 is sign-extended, so sreg is -127. For branches a low byte of 0
    // selects a word displacement and 0xFF a long one; other values are the displacement itself.
    const Example rows[] = {
        {0x7081, i_MOVE, 3, immi, -127, 0, 1, Dreg, 0, 9, X, 0x7000},
        {0x7000, i_MOVE, 3, immi, 0, 0, 1, Dreg, 0, 9, X, -1},
        {0x6000, i_Bcc, 2, imm1, X, X, X, X, X, X, 0, -1},
        {0x6001, i_Bcc, 1, immi, 1, 0, 1, X, X, X, 0, -1},
        {0x60FF, i_Bcc, 3, imm2, X, X, X, X, X, X, 0, -1},
        {0x6100, i_BSR, 2, imm1, X, X, X, X, X, X, X, -1},
        {0x6101, i_BSR, 1, immi, 1, 0, 1, X, X, X, X, -1},
        {0x61FF, i_BSR, 3, imm2, X, X, X, X, X, X, X, -1},
        {0x4E4F, i_TRAP, 0, immi, 15, 0, 2, X, X, X, X, 0x4E40},
        {0x0108, i_MVPMR, 2, Ad16, 0, 0, 0, Dreg, 0, 9, X, -1},
        {0x49C0, i_EXT, 1, Dreg, 0, 0, 0, X, X, X, X, -1},
    };
    for (const Example& x : rows) {
        // The trace shows the opcode in decimal, so 0x7081 appears as 28801.
        SCOPED_TRACE(std::to_string(x.op));
        const M68kDecodedOpcode& e = table68k[x.op];
        EXPECT_EQ(static_cast<int>(e.mnemo()), x.mnemo);
        EXPECT_EQ(static_cast<int>(e.size()), x.size);
        EXPECT_EQ(static_cast<int>(e.smode()), x.smode);
        if (x.sreg != X) { EXPECT_EQ(e.sreg, x.sreg); }
        if (x.spos != X) { EXPECT_EQ(e.spos, x.spos); }
        if (x.stype != X) { EXPECT_EQ(static_cast<int>(e.stype()), x.stype); }
        if (x.dmode != X) { EXPECT_EQ(static_cast<int>(e.dmode()), x.dmode); }
        if (x.dreg != X) { EXPECT_EQ(e.dreg, x.dreg); }
        if (x.dpos != X) { EXPECT_EQ(e.dpos, x.dpos); }
        if (x.cc != X) { EXPECT_EQ(static_cast<int>(e.cc()), x.cc); }
        EXPECT_EQ(e.representative, x.rep);
    }
    // The handler of 0x7000 is op_7000 itself: its row points at it.
    for (const M68kHandlerEntry* h = smallcputbl; h->handler; ++h)
        if (h->opcode == 0x7000) { EXPECT_EQ(cpufunctbl[0x7000], h->handler); }
    // Condition 1 in this range encodes BSR, so no Bcc may carry it.
    for (unsigned op = 0x6000; op < 0x7000; ++op)
        if (table68k[op].mnemo() == i_Bcc) { ASSERT_NE(table68k[op].cc(), 1u) << std::hex << op; }
    EXPECT_EQ(table68k[0x4848].mnemo(), 0u);
    // Byte moves from an address register don't exist on the 68000.
    for (unsigned op = 0x1008; op <= 0x100F; ++op) EXPECT_EQ(table68k[op].mnemo(), 0u);
}

TEST_F(Decode, MovemTables) {
    // 0x90 has bits 4 and 7 set. The lowest is 4, its mirror for the reversed register order is 7
    // - 4 = 3, and clearing it leaves 0x80.
    EXPECT_EQ(movem_index1[0x90], 4);
    EXPECT_EQ(movem_index2[0x90], 3);
    EXPECT_EQ(movem_next[0x90], 0x80);
    // An empty mask yields 8 and -1, both outside the register range 0 to 7.
    EXPECT_EQ(movem_index1[0], 8);
    EXPECT_EQ(movem_index2[0], -1);
    EXPECT_EQ(movem_next[0], 0);
}

TEST_F(Decode, SecondResetBuildsNothingAndKeepsRegisters) {
    // Kept to show that the second reset leaves the same table in place instead of allocating
    // another.
    M68kDecodedOpcode* const table = table68k;
    MC68000_Context c{};
    MC68000_GetRegs(&c);
    // Each register gets a different value, from 0x11111111 in D0 to 0x88888888 in D7, so a swap
    // would show as well as a loss.
    for (int i = 0; i < 8; ++i) c.regs.D[i] = 0x11111111u * static_cast<uint32_t>(i + 1);
    // A7 is left out because reset reloads it.
    for (int i = 0; i < 7; ++i) c.regs.A[i] = 0x01010101u * static_cast<uint32_t>(i + 1);
    MC68000_SetRegs(&c);
    ::testing::internal::CaptureStderr();
    MC68000_Reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table68k, table);
    MC68000_Context after{};
    MC68000_GetRegs(&after);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(after.regs.D[i], c.regs.D[i]);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(after.regs.A[i], c.regs.A[i]);
    // These come from the words the suite setup wrote at addresses 0 and 4.
    EXPECT_EQ(after.regs.A[7], 0x8000u);
    EXPECT_EQ(after.regs.PC, 0x1000u);
}

} // namespace
