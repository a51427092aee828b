// The handlers of opcode lines 5-9 and B-E: every representative reached,
// the shifts against a one-bit-at-a-time model, the conditions in all three
// instruction kinds, branches and the opcode base, division, decimal
// arithmetic, and the families' edge cases as tables.
#include <functional>

#include "core/memory.h"
#include "cpu/m68000/m68kcore.h"
#include "cpu/m68000/tests/m68k/cpucase.h"

namespace {

// Checks the arithmetic, shift, branch and decimal instructions by running single opcodes on a
// small test machine and comparing registers, flags and memory afterwards. Broad sweeps go through
// quick, which loads a register context, executes one instruction and returns the new context;
// their expected values come from an independent model or from plain arithmetic. Edge cases are
// table rows handed to run_table. The sweeps need case_machine called once beforehand, since quick
// neither clears nor sets up memory. These constants are the flag bits of the condition code byte.
constexpr uint32_t X_ = 0x10, N_ = 0x08, Z_ = 0x04, V_ = 0x02, C_ = 0x01;
// 0x2700 is supervisor mode (bit 13) with interrupt mask 7 (bits 10-8) and trace off. ccr must fit
// in the low five bits, so sup(X_ | C_) is 0x2711.
constexpr uint32_t sup(uint32_t ccr) { return 0x2700 | ccr; }

// A row reads: name, opcode words, registers before, memory before, registers after, memory after,
// and for rows that raise an exception the vector number. Memory entries are address, value and
// size in bytes.
void run_table(const std::vector<Case>& rows) {
    for (const Case& c : rows) check_case(c);
}

// One instruction on the all-RAM case machine without clearing it first, for
// the tables that run thousands of cases on registers alone.
MC68000_Context quick(std::vector<uint16_t> code, std::vector<RegVal> regs, uint32_t sr = 0x2700) {
    // Registers that a caller does not list start at 0, apart from the stack pointers and PC set
    // here. The list is applied afterwards, so it may replace A7.
    MC68000_Context c{};
    c.regs.A[7] = 0x8000;
    c.regs.USP = 0x7000;
    c.regs.PC = 0x1000;
    for (const RegVal& r : regs) {
        // This relies on the register ids running D0 to D7 and then A0 to A7. Ids past A7 are
        // ignored, which is why the status register has its own parameter.
        if (r.reg <= D7) c.regs.D[r.reg] = r.value;
        else if (r.reg <= A7) c.regs.A[r.reg - A0] = r.value;
    }
    // S, X and the interrupt mask have fields of their own in the context beside the SR word, so
    // they are split out of sr to agree with it. 0x2710 gives S = 1, X = 1 and IMASK = 7.
    c.regs.SR = static_cast<uint16_t>(sr);
    c.regs.S = (sr >> 13) & 1;
    c.regs.X = (sr >> 4) & 1;
    c.regs.IMASK = static_cast<int32_t>((sr >> 8) & 7);
    // The code starts where PC was set, and extension words follow the opcode at two-byte steps.
    uint32_t a = 0x1000;
    for (uint16_t w : code) {
        tm_poke16(a, w);
        a += 2;
    }
    // The registers go in first, then the opcode base is pointed at the code, and only then does
    // the core run. A budget of 1 is used up by the first instruction, so exactly one is executed
    // before the registers are read back.
    MC68000_SetRegs(&c);
    tm_set_opbase(0x1000);
    MC68000_Execute(1);
    MC68000_GetRegs(&c);
    return c;
}

// ---- every representative ---------------------------------------------------------

TEST(Lines5ToE, EveryRepresentativeReachesItsHandler) {
    // quick below does not prepare memory, so the machine must be set up before the loop.
    case_machine();
    uint8_t* m = tm_memory();
    // Filling starts at 0x400, just past the 256 four-byte vectors. Operands read from this area
    // are then a known pattern rather than leftovers.
    std::fill(m + 0x400, m + TM_SIZE, 0x55);
    int rows = 0;
    // The table ends at the entry with a null handler.
    for (const m68k::M68kHandlerEntry* h = m68k::smallcputbl; h->handler; ++h) {
        if (h->opcode < 0x5000) continue;
        // The vectors are rewritten for each opcode because the one before it may have stored into
        // low memory. Each points to its own address, which is how the check below can tell which
        // exception was taken.
        for (int n = 0; n < 256; ++n) tm_poke32(4u * static_cast<uint32_t>(n), vec(n));
        tm_poke32(0x1000, static_cast<uint32_t>(h->opcode) << 16 | 0x5555);
        tm_poke32(0x1004, 0x55555555);
        std::vector<RegVal> regs;
        // Data registers get 0x01010101 to 0x08080808, so none is zero. Address registers get even
        // addresses 0x100000 to 0x170000, spaced 0x10000 apart.
        for (int r = 0; r < 8; ++r) regs.push_back({D0 + r, 0x01010101u * static_cast<uint32_t>(r + 1)});
        for (int r = 0; r < 8; ++r) regs.push_back({A0 + r, 0x00100000u + 0x10000u * static_cast<uint32_t>(r)});
        const MC68000_Context c = quick({h->opcode, 0x5555, 0x5555, 0x5555}, regs);
        // Vector 4 is the illegal instruction exception, so ending there means that the opcode had
        // no handler of its own. Results are not compared here; other exceptions would also pass
        // this check.
        EXPECT_NE(c.regs.PC, vec(4)) << std::hex << "opcode " << h->opcode << " raised vector 4";
        ++rows;
    }
    // The exact count catches rows lost from the table, and a loop that found none at all. It has
    // to be changed along with the set of opcodes from 0x5000 up.
    EXPECT_EQ(rows, 766);
}

// ---- shifts and rotates ---------------------------------------------------------------

enum Kind { ASR, ASL, LSR, LSL, ROXR, ROXL, ROR, ROL };

// What a shift should leave behind: the result, then X, C and V, each as 0 or 1 so that they can
// be moved to their flag positions.
struct ShiftOut {
    uint32_t v, x, c, vflag;
};

// The instructions' definition, one bit per step.
ShiftOut model(Kind k, int n, uint32_t v, unsigned count, uint32_t x) {
    // The width of 32 is a separate case because shifting a 32-bit 1 by 32 is undefined in C++.
    const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1, msb = 1u << (n - 1);
    uint32_t c = 0, vf = 0;
    // With no step taken, value and X stay and V is clear. C is clear too, except for the rotates
    // through X, which copy X into it.
    if (count == 0) return {v, x, (k == ROXR || k == ROXL) ? x : 0u, 0};
    for (unsigned i = 0; i < count; ++i) {
        // Both end bits are saved before the switch changes v, since they supply the carry and the
        // bits that come round.
        const uint32_t top = (v & msb) ? 1 : 0, low = v & 1;
        switch (k) {
        // V is sticky: it is set as soon as one step changes the sign and is not cleared by later
        // ones. Byte 0x40 shifted twice goes to 0x80, which sets V, and then to 0x00.
        case ASL: v = (v << 1) & mask; c = x = top; if (((v & msb) ? 1u : 0u) != top) vf = 1; break;
        case LSL: v = (v << 1) & mask; c = x = top; break;
        case ASR: v = (v >> 1) | (top ? msb : 0); c = x = low; break;
        case LSR: v >>= 1; c = x = low; break;
        // The plain rotates write c but not x, so the X returned for them is the one passed in.
        case ROL: v = ((v << 1) & mask) | top; c = top; break;
        case ROR: v = (v >> 1) | (low ? msb : 0); c = low; break;
        case ROXL: v = ((v << 1) & mask) | x; c = x = top; break;
        case ROXR: v = (v >> 1) | (x ? msb : 0); c = x = low; break;
        }
    }
    return {v, x, c, vf};
}

// Compares the handlers with the model over 8 kinds, 3 sizes, 7 values, 66 counts and both states
// of X, which is 22176 cases for the register-count form alone. The first mismatch ends the test,
// and the trace message names the case.
TEST(Lines5ToE, ShiftsAndRotatesMatchTheOneBitModel) {
    case_machine();
    // opcode type field and direction of each kind
    const struct { Kind k; unsigned type, left; const char* name; } kinds[] = {
        {ASR, 0, 0, "ASR"}, {ASL, 0, 1, "ASL"}, {LSR, 1, 0, "LSR"}, {LSL, 1, 1, "LSL"},
        {ROXR, 2, 0, "ROXR"}, {ROXL, 2, 1, "ROXL"}, {ROR, 3, 0, "ROR"}, {ROL, 3, 1, "ROL"},
    };
    // Each value is cut to the size under test, so one entry serves three widths: 0xC0008001 is
    // also the word 0x8001 and the byte 0x01.
    const uint32_t values[] = {0x00000000, 0x00000001, 0x80000081, 0xC0008001, 0x12345678, 0xFFFFFFFF, 0x40004040};
    for (const auto& kd : kinds) {
        for (unsigned size = 0; size < 3; ++size) {
            // The size field 0, 1, 2 gives 8, 16 and 32 bits.
            const int n = 8 << size;
            const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
            for (uint32_t value : values) {
                // The bits above the operand are filled with a pattern so that a handler that
                // disturbs them is caught. A byte test of 0x80000081 starts with D0 = 0xA5A5A581.
                const uint32_t d0 = (0xA5A5A5A5u & ~mask) | (value & mask);
                // Going up to 65 takes the count past the modulo-64 wrap as well as past each
                // operand width.
                for (unsigned count = 0; count < 66; ++count) {
                    for (uint32_t x : {0u, 1u}) {
                        SCOPED_TRACE(::testing::Message() << kd.name << " size " << n << " value " << std::hex
                                                          << value << std::dec << " count " << count << " X " << x);
                        // The model has no wrap of its own, so it gets the count already reduced,
                        // while the handler gets the full one in D1.
                        const ShiftOut want = model(kd.k, n, value & mask, count & 63, x);
                        // With X set, V and C are set too; without it, Z and N are. Over the two
                        // runs each flag therefore enters once set and once clear, so a flag that
                        // is left stale shows up.
                        const uint32_t ccr_in = x ? (X_ | V_ | C_) : (Z_ | N_);
                        // Dq = D1 holds the count (64 and 65 act as 0 and 1).
                        const uint16_t reg_form = static_cast<uint16_t>(0xE000 | 1u << 9 | kd.left << 8 | size << 6 |
                                                                        1u << 5 | kd.type << 3);
                        std::vector<uint16_t> forms = {reg_form};
                        // An immediate count can only be 1 to 8. The & 7 below turns 8 into a
                        // field of 0, which is how the opcode writes it.
                        if (count >= 1 && count <= 8)
                            forms.push_back(static_cast<uint16_t>(0xE000 | (count & 7) << 9 | kd.left << 8 |
                                                                  size << 6 | kd.type << 3));
                        for (uint16_t op : forms) {
                            // Bit 30 is set in the count register to show that only its low six
                            // bits matter. The immediate form does not read D1.
                            const MC68000_Context c = quick({op}, {{D0, d0}, {D1, count | 0x40000000u}}, sup(ccr_in));
                            // The upper part of D0 must come back untouched beside the expected
                            // result.
                            ASSERT_EQ(c.regs.D[0], (d0 & ~mask) | want.v) << "opcode " << std::hex << op;
                            const uint32_t ccr = ccr_of(c);
                            // ROL and ROR must leave X as it was on entry; the other kinds take it
                            // from the model.
                            const uint32_t wx = (kd.k == ROL || kd.k == ROR) ? x : want.x;
                            // The expected flag byte is put together by position: X in bit 4, N in
                            // bit 3 from the top bit of the result, Z in bit 2, V in bit 1 and C
                            // in bit 0.
                            const uint32_t want_ccr = wx << 4 | ((want.v & (1u << (n - 1))) ? N_ : 0) |
                                                      (want.v == 0 ? Z_ : 0) | want.vflag << 1 | want.c;
                            ASSERT_EQ(ccr, want_ccr) << "opcode " << std::hex << op;
                        }
                    }
                }
            }
        }
    }
}

// Cases picked by hand, with the memory forms that the sweep does not reach. In the ASL.W row,
// 0x0001 moves 15 places into the sign, which sets N and V, while the last bit out was a 0, so C
// and X are clear. The (A0)+ and -(A1) rows also check that the address register moves by 2, the
// size of the word.
TEST(Lines5ToE, ShiftEdgeCasesAndMemoryForms) {
    run_table({
        {"LSL.B #8 on 0x01", {0xE108}, {{D0, 0x01}}, {}, {{D0, 0}, {SR, sup(X_ | Z_ | C_)}}, {}},
        {"a count register of 64 shifts by 0", {0xE3A8}, {{D0, 0x80000000}, {D1, 64}, {SR, sup(X_)}}, {},
         {{D0, 0x80000000}, {SR, sup(X_ | N_)}}, {}},
        {"ROXL with count 0 copies X to C", {0xE3B0}, {{D0, 5}, {D1, 128}, {SR, sup(X_)}}, {}, {{D0, 5}, {SR, sup(X_ | C_)}}, {}},
        {"ASL.W #15... by D1 on 0x0001", {0xE360}, {{D0, 0x0001}, {D1, 15}}, {}, {{D0, 0x8000}, {SR, sup(N_ | V_)}}, {}},
        {"ASL.L by 33 on 1", {0xE3A0}, {{D0, 1}, {D1, 33}}, {}, {{D0, 0}, {SR, sup(Z_ | V_)}}, {}},
        {"ASR.B by 63 on 0x80", {0xE220}, {{D0, 0x80}, {D1, 63}}, {}, {{D0, 0xFF}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"ROR.W by 16 on 0x8001", {0xE278}, {{D0, 0x8001}, {D1, 16}}, {}, {{D0, 0x8001}, {SR, sup(N_ | C_)}}, {}},
        {"ASL (A0) on 0x4000", {0xE1D0}, {{A0, 0x3000}}, {{0x3000, 0x4000, 2}}, {{SR, sup(N_ | V_)}}, {{0x3000, 0x8000, 2}}},
        {"LSR (A0) on 0x0001", {0xE2D0}, {{A0, 0x3000}}, {{0x3000, 0x0001, 2}}, {{SR, sup(X_ | Z_ | C_)}}, {{0x3000, 0, 2}}},
        {"ASR (A0) on 0x8001", {0xE0D0}, {{A0, 0x3000}}, {{0x3000, 0x8001, 2}}, {{SR, sup(X_ | N_ | C_)}}, {{0x3000, 0xC000, 2}}},
        {"ROXR (A0) on 0 with X", {0xE4D0}, {{A0, 0x3000}, {SR, sup(X_)}}, {{0x3000, 0, 2}}, {{SR, sup(N_)}}, {{0x3000, 0x8000, 2}}},
        {"ROL (A0)+ on 0x8000 keeps X", {0xE7D8}, {{A0, 0x3000}, {SR, sup(X_)}}, {{0x3000, 0x8000, 2}},
         {{A0, 0x3002}, {SR, sup(X_ | C_)}}, {{0x3000, 0x0001, 2}}},
        {"ASL.W (A7)+ steps A7 by 2", {0xE1DF}, {}, {{0x8000, 0x0001, 2}}, {{A7, 0x8002}}, {{0x8000, 0x0002, 2}}},
        {"LSR.W -(A1) and (xxx).L", {0xE2E1}, {{A1, 0x3002}}, {{0x3000, 0x0004, 2}}, {{A1, 0x3000}}, {{0x3000, 0x0002, 2}}},
    });
}

// ---- conditions ------------------------------------------------------------------

TEST(Lines5ToE, ConditionsInSccBccAndDbcc) {
    case_machine();
    // States the sixteen conditions again, indexed by condition number and taking N, Z, V, C in
    // that order, so that the handlers are checked against something other than their own code.
    const std::function<bool(bool, bool, bool, bool)> table[16] = {
        [](bool, bool, bool, bool) { return true; },
        [](bool, bool, bool, bool) { return false; },
        [](bool, bool z, bool, bool c) { return !c && !z; },
        [](bool, bool z, bool, bool c) { return c || z; },
        [](bool, bool, bool, bool c) { return !c; },
        [](bool, bool, bool, bool c) { return c; },
        [](bool, bool z, bool, bool) { return !z; },
        [](bool, bool z, bool, bool) { return z; },
        [](bool, bool, bool v, bool) { return !v; },
        [](bool, bool, bool v, bool) { return v; },
        [](bool n, bool, bool, bool) { return !n; },
        [](bool n, bool, bool, bool) { return n; },
        [](bool n, bool, bool v, bool) { return n == v; },
        [](bool n, bool, bool v, bool) { return n != v; },
        [](bool n, bool z, bool v, bool) { return !z && n == v; },
        [](bool n, bool z, bool v, bool) { return z || n != v; },
    };
    for (unsigned cc = 0; cc < 16; ++cc) {
        // The counter doubles as the flag byte: 8 is N, 4 is Z, 2 is V and 1 is C. The same number
        // is used to set the flags and to ask the table.
        for (unsigned nzvc = 0; nzvc < 16; ++nzvc) {
            // No condition reads X. Both states are run to show that it neither affects the
            // outcome nor gets changed.
            for (uint32_t x : {0u, X_}) {
                SCOPED_TRACE(::testing::Message() << "condition " << cc << " NZVC " << nzvc << " X " << x);
                const bool want = table[cc](nzvc & 8, nzvc & 4, nzvc & 2, nzvc & 1);
                const uint32_t sr = sup(nzvc | x);
                // Scc on D0 writes only the low byte, 0xFF for true and 0x00 for false; the upper
                // 24 bits must survive.
                MC68000_Context c = quick({static_cast<uint16_t>(0x50C0 | cc << 8)}, {{D0, 0x12345600}}, sr);
                EXPECT_EQ(c.regs.D[0], want ? 0x123456FFu : 0x12345600u) << "Scc";
                EXPECT_EQ(ccr_of(c), nzvc | x) << "Scc changes no flag";
                if (cc != 1) { // condition 1 of line 6 is BSR
                    // The byte displacement 0x10 counts from the address after the opcode, so a
                    // taken branch ends at 0x1002 + 0x10 = 0x1012 and one not taken at 0x1002.
                    c = quick({static_cast<uint16_t>(0x6010 | cc << 8)}, {}, sr);
                    EXPECT_EQ(c.regs.PC, want || cc == 0 ? 0x1012u : 0x1002u) << "Bcc.B";
                }
                // DBcc on D2 works the other way round: a true condition ends the loop, leaving
                // the counter alone and PC past the displacement word at 0x1004. A false one
                // lowers the low word from 5 to 4 and branches to 0x1012. The high word 0xAAAA
                // shows that the count is 16 bits wide.
                c = quick({static_cast<uint16_t>(0x50C8 | cc << 8 | 2), 0x0010}, {{D2, 0xAAAA0005}}, sr);
                EXPECT_EQ(c.regs.D[2], want ? 0xAAAA0005u : 0xAAAA0004u) << "DBcc";
                EXPECT_EQ(c.regs.PC, want ? 0x1004u : 0x1012u) << "DBcc";
            }
        }
    }
}

// ---- branches and the opcode base ---------------------------------------------------

int opbase_calls = 0;
// Stands in as the opcode base override: it counts the calls and returns the address it was given.
int count_opbase(int pc) {
    ++opbase_calls;
    return pc;
}

// RAM ends just below 0x2000 and the bank covers the 0x400 bytes from there, so a branch to 0x2000
// leaves the region it started in. MAP_END closes the list.
const MemoryMapEntry ram_and_bank[] = {
    {0x000000, 0x001FFF, MAP_RAM, nullptr, nullptr},
    {0x002000, 0x0023FF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// Code at 0x1F80 in RAM; 0x2000 is a bank, so a base check on the way there
// moves the opcode base and a missing one does not.
TEST(Lines5ToE, BranchesAndTheOpcodeBase) {
    // One branch instruction with the state it starts from and the state it must leave. d1 is the
    // loop counter for the DBcc rows and 0 elsewhere.
    struct Row {
        const char* what;
        std::vector<uint16_t> code;
        uint32_t ccr;
        uint32_t d1;
        uint32_t pc;      // after
        uint32_t pushed;  // the long at the new A7, 0: nothing pushed
        int calls;        // cpu_setOPbase24 calls, -1: not checked
        uint32_t d1_after;
    };
    // Displacements count from the address after the opcode word: 0x1F80 + 2 + 0x7E = 0x2000. A
    // byte displacement of 0xFE is -2 and leads back to the opcode itself, while 0xFF announces a
    // long displacement in the next two words. Branches not taken must still skip their extension
    // words, ending at 0x1F82, 0x1F84 or 0x1F86. The calls column shows that the word and long
    // forms check the opcode base when taken, while the byte forms and DBcc do not.
    const Row rows[] = {
        {"BRA.B taken", {0x607E}, 0, 0, 0x2000, 0, 0, 0},
        {"BRA.W taken", {0x6000, 0x007E}, 0, 0, 0x2000, 0, 1, 0},
        {"BRA.L taken", {0x60FF, 0x0000, 0x007E}, 0, 0, 0x2000, 0, 1, 0},
        {"BRA.B 0xFE to itself", {0x60FE}, 0, 0, 0x1F80, 0, 0, 0},
        {"BEQ.B not taken", {0x677E}, 0, 0, 0x1F82, 0, 0, 0},
        {"BEQ.W not taken skips its word", {0x6700, 0x007E}, 0, 0, 0x1F84, 0, 0, 0},
        {"BEQ.L not taken skips two words", {0x67FF, 0x0000, 0x007E}, 0, 0, 0x1F86, 0, 0, 0},
        {"BNE.W taken", {0x6600, 0x007E}, 0, 0, 0x2000, 0, 1, 0},
        {"BSR.B pushes P", {0x617E}, Z_, 0, 0x2000, 0x1F82, 0, 0},
        {"BSR.W pushes P + 2", {0x6100, 0x007E}, 0, 0, 0x2000, 0x1F84, 1, 0},
        {"BSR.L pushes P + 4", {0x61FF, 0x0000, 0x007E}, 0, 0, 0x2000, 0x1F86, 1, 0},
        {"BRA.L keeps all 32 bits", {0x60FF, 0xFF00, 0x0000}, 0, 0, 0xFF001F82, 0, -1, 0},
        {"DBF counts and branches without a base check", {0x51C9, 0x007E}, 0, 3, 0x2000, 0, 0, 2},
        {"DBF with 0 falls through", {0x51C9, 0x007E}, 0, 0xABCD0000, 0x1F84, 0, 0, 0xABCDFFFF},
        {"DBEQ with Z set does not count", {0x57C9, 0x007E}, Z_, 7, 0x1F84, 0, 0, 7},
        {"DBEQ with Z clear counts", {0x57C9, 0x007E}, 0, 7, 0x2000, 0, 0, 6},
        {"DBT never counts", {0x50C9, 0x007E}, 0, 0, 0x1F84, 0, 0, 0},
    };
    case_machine();
    // The size matches the bank's range in the map. The buffer is declared outside the loop so
    // that the pointer stored for bank 1 stays valid for all rows.
    std::vector<uint8_t> bank(0x400);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tm_start(ram_and_bank, ram_and_bank, 0x2000);
        cpu_bankbase[1] = bank.data();
        uint32_t a = 0x1F80;
        for (uint16_t w : r.code) {
            tm_poke16(a, w);
            a += 2;
        }
        // The context is built by hand because quick always starts at 0x1000, and these rows need
        // the code at 0x1F80 and the stack at 0x1800, both inside the RAM region.
        MC68000_Context c{};
        c.regs.S = 1;
        c.regs.IMASK = 7;
        c.regs.SR = static_cast<uint16_t>(sup(r.ccr));
        c.regs.A[7] = 0x1800;
        c.regs.D[1] = r.d1;
        c.regs.PC = 0x1F80;
        MC68000_SetRegs(&c);
        tm_set_opbase(0x1F80);
        // The counter is reset and the hook installed only after the opcode base has been set up,
        // so that setup is not counted. The hook is taken out right after the run, so it cannot
        // act on the next row.
        opbase_calls = 0;
        cpu_setOPbaseoverride(count_opbase);
        MC68000_Execute(1);
        cpu_setOPbaseoverride(nullptr);
        MC68000_GetRegs(&c);
        EXPECT_EQ(c.regs.PC, r.pc);
        // A negative value marks a row where the number of calls is left open.
        if (r.calls >= 0) {
            EXPECT_EQ(opbase_calls, r.calls);
        }
        // A subroutine branch pushes one long, so A7 goes from 0x1800 to 0x17FC and the return
        // address lies there. A zero in the row means that A7 must not have moved.
        if (r.pushed) {
            EXPECT_EQ(c.regs.A[7], 0x17FCu);
            EXPECT_EQ(tm_peek32(0x17FC), r.pushed);
        } else {
            EXPECT_EQ(c.regs.A[7], 0x1800u);
        }
        EXPECT_EQ(c.regs.D[1], r.d1_after);
        // None of these instructions may change a flag, so the entry flags are also the expected
        // ones.
        EXPECT_EQ(ccr_of(c), r.ccr);
    }
}

// ---- division -----------------------------------------------------------------------

TEST(Lines5ToE, Division) {
    // DIVU D1,D0 = 0x80C1, DIVS D1,D0 = 0x81C1; X set on entry throughout.
    const uint32_t x = X_;
    // The quotient goes to the low word and the remainder to the high word: 100 / 7 is 14
    // remainder 2, so D0 is 0x0002000E. A quotient that does not fit 16 bits leaves D0 as it was
    // and sets V. Division truncates toward zero, so -7 / 2 is -3 remainder -1, or 0xFFFFFFFD.
    // Division by zero stacks six bytes: the status word at 0x7FFA and the address of the next
    // instruction at 0x7FFC.
    run_table({
        {"DIVU 100 / 7", {0x80C1}, {{D0, 100}, {D1, 7}, {SR, sup(x)}}, {}, {{D0, 0x0002000E}, {SR, sup(x)}}, {}},
        {"DIVU 0xFFFF / 1: N is bit 15 of the quotient", {0x80C1}, {{D0, 0xFFFF}, {D1, 1}, {SR, sup(x)}}, {},
         {{D0, 0xFFFF}, {SR, sup(x | N_)}}, {}},
        {"DIVU 0x10000 / 1 overflows, D0 and Z kept", {0x80C1}, {{D0, 0x10000}, {D1, 1}, {SR, sup(x | Z_ | C_)}}, {},
         {{D0, 0x10000}, {SR, sup(x | N_ | Z_ | V_)}}, {}},
        {"DIVU: the high word of a Dn divisor does not count", {0x80C1}, {{D0, 5}, {D1, 0x12340000}, {SR, sup(x | N_ | Z_ | V_ | C_)}}, {},
         {{D0, 5}, {SRWORD, 0x2700 | x | N_ | Z_ | V_}}, {}, 5},
        {"DIVS 0x7FFF / 1", {0x81C1}, {{D0, 0x7FFF}, {D1, 1}}, {}, {{D0, 0x7FFF}, {SR, sup(0)}}, {}},
        {"DIVS 0x8000 / 1 overflows", {0x81C1}, {{D0, 0x8000}, {D1, 1}, {SR, sup(Z_)}}, {}, {{D0, 0x8000}, {SR, sup(N_ | V_ | Z_)}}, {}},
        {"DIVS 0xFFFF8000 / 1", {0x81C1}, {{D0, 0xFFFF8000}, {D1, 1}}, {}, {{D0, 0x00008000}, {SR, sup(N_)}}, {}},
        {"DIVS 0xFFFF7FFF / 1 overflows", {0x81C1}, {{D0, 0xFFFF7FFF}, {D1, 1}}, {}, {{D0, 0xFFFF7FFF}, {SR, sup(N_ | V_)}}, {}},
        {"DIVS -7 / 2: the remainder has the dividend's sign", {0x81C1}, {{D0, 0xFFFFFFF9}, {D1, 2}}, {},
         {{D0, 0xFFFFFFFD}, {SR, sup(N_)}}, {}},
        {"DIVS 7 / -2", {0x81C1}, {{D0, 7}, {D1, 0xFFFE}}, {}, {{D0, 0x0001FFFD}, {SR, sup(N_)}}, {}},
        {"DIVS -6 / -3", {0x81C1}, {{D0, 0xFFFFFFFA}, {D1, 0x0000FFFD}}, {}, {{D0, 2}, {SR, sup(0)}}, {}},
        {"DIVS 0 / -1 sets Z", {0x81C1}, {{D0, 0}, {D1, 0xFFFF}, {SR, sup(N_ | V_ | C_)}}, {}, {{D0, 0}, {SR, sup(Z_)}}, {}},
        {"DIVS.W #-1 of 0x80000000 overflows, PC past the word", {0x81FC, 0xFFFF}, {{D0, 0x80000000}, {SR, sup(C_)}}, {},
         {{D0, 0x80000000}, {SR, sup(N_ | V_)}, {PC, 0x1004}}, {}},
        {"DIVU #0: vector 5, the next address stacked, C cleared in the frame", {0x80FC, 0x0000},
         {{D0, 77}, {SR, sup(x | N_ | Z_ | V_ | C_)}}, {},
         {{D0, 77}, {A7, 0x8000 - 6}}, {{0x8000 - 6, 0x2700 | x | N_ | Z_ | V_, 2}, {0x8000 - 4, 0x1004, 4}}, 5},
        {"DIVU (A0)+ by zero: A0 stepped first", {0x80D8}, {{A0, 0x3000}, {D0, 9}}, {{0x3000, 0, 2}},
         {{A0, 0x3002}, {D0, 9}, {A7, 0x8000 - 6}}, {{0x8000 - 4, 0x1002, 4}}, 5},
        {"DIVS by zero likewise", {0x81C1}, {{D0, 0x80000000}, {D1, 0xFFFF0000}}, {}, {{D0, 0x80000000}}, {}, 5},
    });
}

// ---- decimal ------------------------------------------------------------------------

uint32_t to_bcd(unsigned v) { return (v / 10) << 4 | (v % 10); }

// Runs ABCD and SBCD on all pairs of valid two-digit numbers with X and Z both ways, 40000
// combinations, against ordinary decimal arithmetic. V is not checked in this loop.
TEST(Lines5ToE, DecimalOverEveryPair) {
    case_machine();
    for (unsigned s = 0; s < 100; ++s) {
        for (unsigned d = 0; d < 100; ++d) {
            for (unsigned x : {0u, 1u}) {
                for (uint32_t z : {0u, Z_}) {
                    SCOPED_TRACE(::testing::Message() << d << " and " << s << " X " << x << " Z " << z);
                    // In the runs below the upper 24 bits of D0 must survive, and those of D1 are
                    // all ones to show that they take no part.
                    const uint32_t sr = sup((x ? X_ : 0) | z);
                    // ABCD D1,D0 and SBCD D1,D0
                    MC68000_Context c = quick({0xC101}, {{D0, 0x12345600 | to_bcd(d)}, {D1, 0xFFFFFF00 | to_bcd(s)}}, sr);
                    unsigned sum = d + s + x;
                    // For 99 + 1 without X the sum is 100: the stored byte is 0x00, and the
                    // hundred goes to X and C together.
                    uint32_t r = to_bcd(sum % 100);
                    ASSERT_EQ(c.regs.D[0], 0x12345600 | r) << "ABCD";
                    uint32_t ccr = ccr_of(c);
                    ASSERT_EQ(ccr & (X_ | C_), sum >= 100 ? X_ | C_ : 0u) << "ABCD carry";
                    // A nonzero result clears Z and a zero one leaves it as it was. After a chain
                    // over several bytes, Z thus tells whether the whole number was zero.
                    ASSERT_EQ(ccr & Z_, r ? 0u : z) << "ABCD Z is only cleared";
                    // N is simply bit 7 of the decimal byte, so it is set for results from 80 up.
                    ASSERT_EQ(ccr & N_, (r & 0x80) ? N_ : 0u);
                    c = quick({0x8101}, {{D0, 0x12345600 | to_bcd(d)}, {D1, 0xFFFFFF00 | to_bcd(s)}}, sr);
                    // Signed arithmetic is needed here so that a borrow shows as a negative
                    // difference.
                    const int diff = static_cast<int>(d) - static_cast<int>(s) - static_cast<int>(x);
                    // Adding 100 brings the lowest case into range: 0 - 99 - 1 is -100, which
                    // gives a result byte of 0x00 and still counts as a borrow.
                    r = to_bcd(static_cast<unsigned>((diff + 100) % 100));
                    ASSERT_EQ(c.regs.D[0], 0x12345600 | r) << "SBCD";
                    ccr = ccr_of(c);
                    ASSERT_EQ(ccr & (X_ | C_), diff < 0 ? X_ | C_ : 0u) << "SBCD borrow";
                    ASSERT_EQ(ccr & Z_, r ? 0u : z) << "SBCD Z is only cleared";
                }
            }
        }
    }
}

// Adds what the sweep leaves out: V, bytes such as 0xFF and 0xA0 that are not valid decimal, and
// the memory forms. With -(A7),-(A7) each byte moves A7 by 2, so the source is read from 0x7FFE
// and the destination from 0x7FFC, where 15 + 27 = 42 is stored. The SBCD row with X gives 42 - 15
// - 1 = 26.
TEST(Lines5ToE, DecimalEdgeCases) {
    run_table({
        {"ABCD 0x45 + 0x38", {0xC101}, {{D0, 0x38}, {D1, 0x45}, {SR, sup(Z_)}}, {}, {{D0, 0x83}, {SR, sup(N_)}}, {}},
        {"ABCD 0x01 + 0x99 sets V, keeps Z", {0xC101}, {{D0, 0x99}, {D1, 0x01}, {SR, sup(Z_)}}, {},
         {{D0, 0x00}, {SR, sup(X_ | Z_ | V_ | C_)}}, {}},
        {"ABCD 0xFF + 0xFF with X", {0xC101}, {{D0, 0xFF}, {D1, 0xFF}, {SR, sup(X_)}}, {}, {{D0, 0x05}, {SR, sup(0)}}, {}},
        {"ABCD -(A7),-(A7)", {0xCF0F}, {}, {{0x7FFE, 0x15, 1}, {0x7FFC, 0x27, 1}}, {{A7, 0x7FFC}}, {{0x7FFC, 0x42, 1}}},
        {"SBCD 0x01 from 0x00", {0x8101}, {{D0, 0x12345600}, {D1, 0x01}}, {}, {{D0, 0x12345699}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"SBCD 0x01 from 0x80 sets V", {0x8101}, {{D0, 0x80}, {D1, 0x01}}, {}, {{D0, 0x79}, {SR, sup(V_)}}, {}},
        {"SBCD 0x00 from 0xA0", {0x8101}, {{D0, 0xA0}, {D1, 0x00}}, {}, {{D0, 0x40}, {SR, sup(X_ | V_ | C_)}}, {}},
        {"SBCD 0x0A from 0x00", {0x8101}, {{D0, 0x00}, {D1, 0x0A}}, {}, {{D0, 0x90}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"SBCD -(A7),-(A7) with X", {0x8F0F}, {{A7, 0x3000}, {SR, sup(X_)}}, {{0x2FFE, 0x15, 1}, {0x2FFC, 0x42, 1}},
         {{A7, 0x2FFC}}, {{0x2FFC, 0x26, 1}}},
    });
}

// ---- the families' edge cases -------------------------------------------------------

TEST(Lines5ToE, QuickAndMoveq) {
    // A quick value of 8 is written as 0 in the opcode, so 0x5000 adds 8 and takes byte 0xF8 to
    // 0x00 with a carry. On an address register even the word form works on 32 bits and leaves the
    // flags alone: 0xFFFF + 1 is 0x10000. The short address 0x8000 is sign-extended and lands at
    // 0xFF8000 on the 24-bit bus. An illegal opcode stacks its own address, 0x1000, not the next
    // one.
    run_table({
        {"ADDQ.B #8,D0", {0x5000}, {{D0, 0x123456F8}}, {}, {{D0, 0x12345600}, {SR, sup(X_ | Z_ | C_)}}, {}},
        {"ADDQ.B #1,D1 overflows", {0x5201}, {{D1, 0x7F}}, {}, {{D1, 0x80}, {SR, sup(N_ | V_)}}, {}},
        {"ADDQ.W #1,D2 keeps the high word", {0x5242}, {{D2, 0x1234FFFF}}, {}, {{D2, 0x12340000}, {SR, sup(X_ | Z_ | C_)}}, {}},
        {"SUBQ.L #1,D3 from 0", {0x5383}, {{D3, 0}}, {}, {{D3, 0xFFFFFFFF}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"SUBQ.B #1,D4 from 0x80", {0x5304}, {{D4, 0x80}}, {}, {{D4, 0x7F}, {SR, sup(V_)}}, {}},
        {"ADDQ.W #1,A0 uses all 32 bits, no flag", {0x5248}, {{A0, 0xFFFF}, {SR, sup(X_ | N_ | Z_ | V_ | C_)}}, {},
         {{A0, 0x10000}, {SR, sup(X_ | N_ | Z_ | V_ | C_)}}, {}},
        {"SUBQ.L #8,A7", {0x518F}, {{SR, sup(X_)}}, {}, {{A7, 0x7FF8}, {SR, sup(X_)}}, {}},
        {"ADDQ.B #1,(A7)+", {0x521F}, {}, {{0x8000, 0x41, 1}}, {{A7, 0x8002}}, {{0x8000, 0x42, 1}}},
        {"ADDQ.B #1,-(A0)", {0x5220}, {{A0, 0x3001}}, {{0x3000, 0x41, 1}}, {{A0, 0x3000}}, {{0x3000, 0x42, 1}}},
        {"ADDQ.L #4,(0x8000).W", {0x58B8, 0x8000}, {}, {{0xFF8000, 0x10, 4}}, {{PC, 0x1004}}, {{0xFF8000, 0x14, 4}}},
        {"0x5008 is illegal", {0x5008}, {}, {}, {{A7, 0x8000 - 6}}, {{0x8000 - 4, 0x1000, 4}}, 4},
        {"SEQ (A7)+ writes one byte", {0x57DF}, {{SR, sup(Z_)}}, {{0x8000, 0x1234, 2}}, {{A7, 0x8002}}, {{0x8000, 0xFF34, 2}}},
        {"SNE -(A7)", {0x56E7}, {{SR, sup(Z_)}}, {{0x7FFE, 0x1234, 2}}, {{A7, 0x7FFE}}, {{0x7FFE, 0x0034, 2}}},
        {"MOVEQ #-1,D3 keeps X", {0x76FF}, {{SR, sup(X_ | Z_ | V_ | C_)}}, {}, {{D3, 0xFFFFFFFF}, {SR, sup(X_ | N_)}}, {}},
        {"MOVEQ #0,D0", {0x7000}, {{D0, 5}}, {}, {{D0, 0}, {SR, sup(Z_)}}, {}},
        {"MOVEQ #127,D7", {0x7E7F}, {}, {}, {{D7, 0x7F}}, {}},
        {"0x7100 is illegal", {0x7100}, {}, {}, {}, {}, 4},
    });
}

// Samples both directions of each operation. For a byte immediate only the low half of the
// extension word counts: 0xAB80 supplies 0x80, and 0x01 | 0x80 is 0x81. A PC-relative operand is
// measured from its extension word, so 0x1002 + 0x10 reads 0x1012. The memory subtraction takes D1
// from memory: 5 - 7 leaves 0xFFFFFFFE and sets X, N and C.
TEST(Lines5ToE, OrSubCmpEor) {
    run_table({
        {"SUB.B D1,D0", {0x9001}, {{D0, 0x12345600}, {D1, 1}}, {}, {{D0, 0x123456FF}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"SUB.W D1,D0 overflows", {0x9041}, {{D0, 0x8000}, {D1, 1}}, {}, {{D0, 0x7FFF}, {SR, sup(V_)}}, {}},
        {"CMP.L equal keeps X and D0", {0xB081}, {{D0, 5}, {D1, 5}, {SR, sup(X_ | N_ | C_)}}, {}, {{D0, 5}, {SR, sup(X_ | Z_)}}, {}},
        {"SUB.W A0,D0 uses the low word", {0x9048}, {{A0, 0x12340003}, {D0, 0x00010005}}, {}, {{D0, 0x00010002}}, {}},
        {"OR.B #imm,D0", {0x803C, 0xAB80}, {{D0, 0x12345601}, {SR, sup(X_ | V_ | C_)}}, {},
         {{D0, 0x12345681}, {SR, sup(X_ | N_)}, {PC, 0x1004}}, {}},
        {"EOR.B D0,D1", {0xB101}, {{D0, 0xFF}, {D1, 0x123456FF}}, {}, {{D1, 0x12345600}, {SR, sup(Z_)}}, {}},
        {"SUB.L D1,(A0)+", {0x9398}, {{A0, 0x2000}, {D1, 7}}, {{0x2000, 5, 4}}, {{A0, 0x2004}, {SR, sup(X_ | N_ | C_)}},
         {{0x2000, 0xFFFFFFFE, 4}}},
        {"SUB.B D0,-(A7)", {0x9127}, {{D0, 1}}, {{0x7FFE, 0x80, 1}}, {{A7, 0x7FFE}, {SR, sup(V_)}}, {{0x7FFE, 0x7F, 1}}},
        {"CMP.B (A7)+,D0", {0xB01F}, {}, {}, {{A7, 0x8002}}, {}},
        {"CMP.B (A0)+,D0", {0xB018}, {{A0, 0x3000}}, {}, {{A0, 0x3001}}, {}},
        {"CMP.W (d16,PC),D3", {0xB67A, 0x0010}, {{D3, 0x1234}}, {{0x1012, 0x1234, 2}}, {{SR, sup(Z_)}, {PC, 0x1004}}, {}},
        {"OR.W D2,-(A7)", {0x8567}, {{D2, 0x00F0}}, {{0x7FFE, 0x0F00, 2}}, {{A7, 0x7FFE}}, {{0x7FFE, 0x0FF0, 2}}},
        {"0x8140 is illegal", {0x8140}, {}, {}, {}, {}, 4},
        {"0x8188 is illegal", {0x8188}, {}, {}, {}, {}, 4},
        {"OR.B A0,D0 has no handler", {0x8008}, {}, {}, {}, {}, 4},
    });
}

TEST(Lines5ToE, AddressArithmeticAndXChains) {
    // With all five flags set on entry, an address operation that wrongly cleared one would be
    // seen.
    const uint32_t all = X_ | N_ | Z_ | V_ | C_;
    // Where one address register is both source and destination, the rows fix the order: the
    // source steps it first. SUBA.L (A0)+,A0 from 0x1800 reads 0x10 and computes 0x1804 - 0x10 =
    // 0x17F4. Word sources are sign-extended, so ADDA.W with 0x8000 in D1 lowers A0 from 0x10000
    // to 0x8000. The extended rows need X as carry in and expect Z to survive a zero result, as in
    // 0xFFFFFFFF + 0 + X = 0.
    run_table({
        {"SUBA.W D0,A0 sign-extends, no flag", {0x90C0}, {{D0, 0x8000}, {A0, 0}, {SR, sup(all)}}, {}, {{A0, 0x8000}, {SR, sup(all)}}, {}},
        {"SUBA.W A7,A7", {0x9ECF}, {{A7, 0x00018000}}, {}, {{A7, 0x00020000}}, {}},
        {"CMPA.W D1,A1 compares -1 as 32 bits", {0xB2C1}, {{D1, 0xFFFF}, {A1, 0xFFFFFFFF}}, {}, {{SR, sup(Z_)}}, {}},
        {"CMPA.W #0x8000,A0", {0xB0FC, 0x8000}, {{A0, 0x8000}, {SR, sup(X_)}}, {}, {{SR, sup(X_ | C_)}, {PC, 0x1004}}, {}},
        {"CMPA.L takes a long immediate", {0xB1FC, 0x0000, 0x8000}, {{A0, 0x8000}}, {}, {{SR, sup(Z_)}, {PC, 0x1006}}, {}},
        {"SUBA.L (A0)+,A0 uses the stepped A0", {0x91D8}, {{A0, 0x1800}}, {{0x1800, 0x10, 4}}, {{A0, 0x17F4}}, {}},
        {"CMPA.L (A0)+,A0", {0xB1D8}, {{A0, 0x1800}}, {{0x1800, 0x1804, 4}}, {{A0, 0x1804}, {SR, sup(Z_)}}, {}},
        {"SUBX.B D1,D0 with X", {0x9101}, {{D0, 0x11111100}, {D1, 0}, {SR, sup(X_)}}, {}, {{D0, 0x111111FF}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"SUBX.L to zero keeps Z", {0x9181}, {{D0, 5}, {D1, 5}, {SR, sup(Z_)}}, {}, {{D0, 0}, {SR, sup(Z_)}}, {}},
        {"SUBX.W -(A1),-(A0)", {0x9149}, {{A1, 0x3000}, {A0, 0x2000}, {SR, sup(X_)}}, {{0x2FFE, 1, 2}, {0x1FFE, 1, 2}},
         {{A1, 0x2FFE}, {A0, 0x1FFE}, {SR, sup(X_ | N_ | C_)}}, {{0x1FFE, 0xFFFF, 2}}},
        {"CMPM.B (A7)+,(A7)+ reads 0x3000, then 0x3002", {0xBF0F}, {{A7, 0x3000}}, {{0x3000, 0x05, 1}, {0x3002, 0x05, 1}}, {{A7, 0x3004}, {SR, sup(Z_)}}, {}},
        {"CMPM.W (A0)+,(A1)+", {0xB348}, {{A0, 0x3000}, {A1, 0x4000}, {SR, sup(X_)}}, {{0x3000, 2, 2}, {0x4000, 1, 2}},
         {{A0, 0x3002}, {A1, 0x4002}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"CMPM.L (A0)+,(A0)+", {0xB188}, {{A0, 0x3000}}, {{0x3000, 1, 4}, {0x3004, 2, 4}}, {{A0, 0x3008}, {SR, sup(0)}}, {}},
        {"ADDA.W #0xFFFF", {0xD0FC, 0xFFFF}, {{A0, 0x10000}, {SR, sup(all)}}, {}, {{A0, 0xFFFF}, {SR, sup(all)}}, {}},
        {"ADDA.W D1,A0 subtracts 0x8000", {0xD0C1}, {{D1, 0x00018000}, {A0, 0x10000}}, {}, {{A0, 0x8000}}, {}},
        {"ADDA.W (A0)+,A0", {0xD0D8}, {{A0, 0x3000}}, {{0x3000, 0xFFFE, 2}}, {{A0, 0x3000}}, {}},
        {"ADDA.L -(A0),A0", {0xD1E0}, {{A0, 0x3004}}, {{0x3000, 0x10, 4}}, {{A0, 0x3010}}, {}},
        {"ADDX.L with X to 0 keeps Z", {0xD181}, {{D0, 0xFFFFFFFF}, {D1, 0}, {SR, sup(X_)}}, {}, {{D0, 0}, {SR, sup(X_ | C_)}}, {}},
        {"ADDX.L nonzero clears Z", {0xD181}, {{D0, 0xFFFFFFFF}, {D1, 1}, {SR, sup(X_ | Z_)}}, {}, {{D0, 1}, {SR, sup(X_ | C_)}}, {}},
        {"ADDX.B -(A7),-(A7)", {0xDF0F}, {}, {{0x7FFE, 0x01, 1}, {0x7FFC, 0x02, 1}}, {{A7, 0x7FFC}}, {{0x7FFC, 0x03, 1}}},
    });
}

TEST(Lines5ToE, AndMulExgAdd) {
    // Shows which part of a register each size reaches. ADD.W from A3 = 0x00010002 changes only
    // the low word of D0, giving 0x00050007, while ADD.L adds both halves and gives 0x00060007.
    // The multiplies ignore the old high word 0x1234: unsigned, 0xFFFF squared is 0xFFFE0001;
    // signed, it is -1 * -1 = 1. Opcodes such as 0xC008 and 0xC180 fall between the valid forms
    // and must raise vector 4.
    run_table({
        {"AND.B #imm takes the low byte", {0xC03C, 0x1234}, {{D0, 0xFFFFFFFF}}, {}, {{D0, 0xFFFFFF34}, {PC, 0x1004}}, {}},
        {"AND.L #imm takes two words", {0xC0BC, 0x0F0F, 0x0F0F}, {{D0, 0xFFFFFFFF}}, {}, {{D0, 0x0F0F0F0F}, {PC, 0x1006}}, {}},
        {"AND.B D0,(A7)+", {0xC11F}, {{D0, 0x0F}}, {{0x8000, 0x3C, 1}}, {{A7, 0x8002}}, {{0x8000, 0x0C, 1}}},
        {"AND.B D0,-(A1)", {0xC121}, {{D0, 0x0F}, {A1, 0x3001}}, {{0x3000, 0x3C, 1}}, {{A1, 0x3000}}, {{0x3000, 0x0C, 1}}},
        {"AND to 0 keeps X", {0xC001}, {{D0, 0xF0}, {D1, 0x0F}, {SR, sup(X_ | N_ | V_ | C_)}}, {}, {{D0, 0}, {SR, sup(X_ | Z_)}}, {}},
        {"MULU 0xFFFF * 0xFFFF", {0xC0C1}, {{D0, 0x1234FFFF}, {D1, 0xFFFF}}, {}, {{D0, 0xFFFE0001}, {SR, sup(N_)}}, {}},
        {"MULS -1 * -1", {0xC1C1}, {{D0, 0x1234FFFF}, {D1, 0xFFFF}}, {}, {{D0, 1}, {SR, sup(0)}}, {}},
        {"MULS 0x8000 * 0x8000", {0xC1C1}, {{D0, 0x8000}, {D1, 0x8000}}, {}, {{D0, 0x40000000}}, {}},
        {"MULU by 0 sets Z", {0xC0FC, 0x0000}, {{D0, 0x12345678}}, {}, {{D0, 0}, {SR, sup(Z_)}}, {}},
        {"EXG D3,D3", {0xC743}, {{D3, 0x12345678}}, {}, {{D3, 0x12345678}}, {}},
        {"EXG D1,A2", {0xC38A}, {{D1, 0x11111111}, {A2, 0x22222222}}, {}, {{D1, 0x22222222}, {A2, 0x11111111}}, {}},
        {"EXG A1,A2", {0xC34A}, {{A1, 0x11111111}, {A2, 0x22222222}}, {}, {{A1, 0x22222222}, {A2, 0x11111111}}, {}},
        {"EXG D1,D2", {0xC342}, {{D1, 1}, {D2, 2}}, {}, {{D1, 2}, {D2, 1}}, {}},
        {"0xC008 is illegal", {0xC008}, {}, {}, {}, {}, 4},
        {"0xC0C8 is illegal", {0xC0C8}, {}, {}, {}, {}, 4},
        {"0xC180 is illegal", {0xC180}, {}, {}, {}, {}, 4},
        {"ADD.B 0x7F + 1", {0xD001}, {{D0, 0x7F}, {D1, 1}}, {}, {{D0, 0x80}, {SR, sup(N_ | V_)}}, {}},
        {"ADD.B 0xFF + 1 keeps bits 8-31", {0xD001}, {{D0, 0xABCDEFFF}, {D1, 1}}, {}, {{D0, 0xABCDEF00}, {SR, sup(X_ | Z_ | C_)}}, {}},
        {"ADD.L 0x80000000 twice", {0xD081}, {{D0, 0x80000000}, {D1, 0x80000000}}, {}, {{D0, 0}, {SR, sup(X_ | Z_ | V_ | C_)}}, {}},
        {"ADD.W A3,D0 adds the low word", {0xD04B}, {{A3, 0x00010002}, {D0, 0x00050005}}, {}, {{D0, 0x00050007}}, {}},
        {"ADD.L A3,D0 adds all of it", {0xD08B}, {{A3, 0x00010002}, {D0, 0x00050005}}, {}, {{D0, 0x00060007}}, {}},
        {"ADD.B D0,(A7)+", {0xD11F}, {{D0, 1}}, {{0x8000, 1, 1}}, {{A7, 0x8002}}, {{0x8000, 2, 1}}},
        {"ADD.B D0,-(A2)", {0xD122}, {{D0, 1}, {A2, 0x3001}}, {{0x3000, 1, 1}}, {{A2, 0x3000}}, {{0x3000, 2, 1}}},
        {"0xD008 is illegal", {0xD008}, {}, {}, {}, {}, 4},
    });
}

} // namespace
