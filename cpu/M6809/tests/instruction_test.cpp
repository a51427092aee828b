// Instruction families beyond the validation tables: flag edge cases, the
// 16-bit compares, memory read-modify-write, register transfers, stack
// instructions, returns, the undocumented immediate stores and branches.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/M6809/tests/machine6809.h"

using namespace m6809test;

namespace {

constexpr uint8_t C = 0x01, V = 0x02, Z = 0x04, N = 0x08, H = 0x20;

// Runs the instruction at 0x1000 once. An instruction that costs nothing
// lets the NOP placed behind it run too; `ran` counts that NOP then.
struct Step {
    M6809_RegisterSet before;
    M6809_RegisterSet after;
    int ran;
};
// Places the program at 0x1000 with the NOP directly behind it and runs the core with a budget of
// one cycle. The budget is used up by the first instruction that costs anything, and the count
// returned is its full cost, for example 11 for MUL. The caller's pc is overwritten, so a register
// set may carry any value there.
Step step(std::initializer_list<int> program, M6809_RegisterSet r) {
    poke(0x1000, program);
    poke(0x1000 + static_cast<int>(program.size()), {0x12});
    r.pc = 0x1000;
    set_regs(r);
    int ran = row().execute(1);
    return {r, regs(), ran};
}

// Registers for tests that care about A, B and CC. The rest is zero, which also makes the direct
// page 0, except S, which points at 0x0800, well away from the program at 0x1000.
M6809_RegisterSet acc(int a, int b, int cc) {
    M6809_RegisterSet r{};
    r.a = static_cast<uint8_t>(a);
    r.b = static_cast<uint8_t>(b);
    r.cc = static_cast<uint8_t>(cc);
    r.s = 0x0800;
    return r;
}

class M6809Instr : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

// Worked rows: 0x7F + 0x01 gives 0x80, with a carry out of the low nibble (H), a sign change (V)
// and a negative result (N). DAA on 0x9A adds 0x66 and reaches 0x100, so A is 0 with Z and C set.
// MUL of 0x0C and 0x0B gives 0x0084, and its C is bit 7 of the low byte, not a carry.
TEST_F(M6809Instr, AccumulatorFlagRules) {
    struct Case {
        const char* what;
        std::initializer_list<int> program;
        int a, b, cc;
        // State expected afterwards. cc_after is the entire register, so a flag the instruction
        // must leave alone has to be listed too, like the V that LSRA keeps.
        int a_after, b_after, cc_after;
        int cycles;
    } cases[] = {
        {"ADDA half carry", {0x8B, 0x08}, 0x08, 0, 0, 0x10, 0, H, 2},
        {"ADDA no half carry", {0x8B, 0x10}, 0x10, 0, H, 0x20, 0, 0, 2},
        {"ADDA overflow", {0x8B, 0x01}, 0x7F, 0, 0, 0x80, 0, N | V | H, 2},
        {"ADDA carry out", {0x8B, 0x80}, 0x80, 0, 0, 0x00, 0, Z | V | C, 2},
        {"ADCA carry into half", {0x89, 0x07}, 0x08, 0, C, 0x10, 0, H, 2},
        {"ADCA no carry in", {0x89, 0x00}, 0x0F, 0, 0, 0x0F, 0, 0, 2},
        {"ADCB carry in wraps", {0xC9, 0xFF}, 0, 0x00, C, 0, 0x00, Z | C | H, 2},
        {"SUBA keeps H set", {0x80, 0x01}, 0x00, 0, H, 0xFF, 0, H | N | C, 2},
        {"SUBA keeps H clear", {0x80, 0x01}, 0x00, 0, 0, 0xFF, 0, N | C, 2},
        {"SUBA overflow", {0x80, 0x01}, 0x80, 0, 0, 0x7F, 0, V, 2},
        {"SBCA borrow in", {0x82, 0x00}, 0x00, 0, C, 0xFF, 0, N | C, 2},
        {"CMPA keeps A", {0x81, 0x42}, 0x42, 0, N | C, 0x42, 0, Z, 2},
        {"NEGA 0x80", {0x40}, 0x80, 0, 0, 0x80, 0, N | V | C, 2},
        {"NEGA 0", {0x40}, 0x00, 0, C, 0x00, 0, Z, 2},
        {"NEGB 1", {0x50}, 0, 0x01, 0, 0, 0xFF, N | C, 2},
        {"ASLA 0x40", {0x48}, 0x40, 0, 0, 0x80, 0, N | V, 2},
        {"ASLA 0xC0", {0x48}, 0xC0, 0, 0, 0x80, 0, N | C, 2},
        {"ROLA carry in", {0x49}, 0x80, 0, C, 0x01, 0, V | C, 2},
        {"DECA 0x80", {0x4A}, 0x80, 0, C, 0x7F, 0, V | C, 2},
        {"DECA 1", {0x4A}, 0x01, 0, 0, 0x00, 0, Z, 2},
        {"INCA 0x7F", {0x4C}, 0x7F, 0, C, 0x80, 0, N | V | C, 2},
        {"INCB 0xFF", {0x5C}, 0, 0xFF, 0, 0, 0x00, Z, 2},
        {"LSRA 1 leaves V", {0x44}, 0x01, 0, V | N, 0x00, 0, Z | C | V, 2},
        {"RORA carry in", {0x46}, 0x01, 0, C | V, 0x80, 0, N | C | V, 2},
        {"ASRA keeps sign and V", {0x47}, 0x81, 0, V, 0xC0, 0, N | C | V, 2},
        {"COMA", {0x43}, 0x00, 0, V, 0xFF, 0, N | C, 2},
        {"CLRA", {0x4F}, 0x55, 0, N | V | C | H, 0x00, 0, Z | H, 2},
        {"TSTA leaves C", {0x4D}, 0x00, 0, V | C, 0x00, 0, Z | C, 2},
        {"DAA 0x99 + 0x01", {0x19}, 0x9A, 0, 0, 0x00, 0, Z | C, 2},
        {"DAA never clears C", {0x19}, 0x12, 0, C | V, 0x72, 0, C, 2},
        {"DAA half carry", {0x19}, 0x10, 0, H, 0x16, 0, H, 2},
        {"MUL 0x10 x 0x10", {0x3D}, 0x10, 0x10, Z | C, 0x01, 0x00, 0, 11},
        {"MUL 0x0C x 0x0B", {0x3D}, 0x0C, 0x0B, 0, 0x00, 0x84, C, 11},
        {"MUL by 0 keeps N and V", {0x3D}, 0x00, 0x55, N | V, 0x00, 0x00, N | V | Z, 11},
        {"SEX 0x80", {0x1D}, 0x00, 0x80, V | C, 0xFF, 0x80, N | C, 2},
        {"SEX 0", {0x1D}, 0x77, 0x00, N, 0x00, 0x00, Z, 2},
        {"ANDA clears V", {0x84, 0xF0}, 0x8F, 0, V | C, 0x80, 0, N | C, 2},
        {"ORCC", {0x1A, 0x55}, 0, 0, 0x02, 0, 0, 0x57, 3},
        {"ANDCC", {0x1C, 0xAF}, 0, 0, 0xFF, 0, 0, 0xAF, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Step s = step(c.program, acc(c.a, c.b, c.cc));
        EXPECT_EQ(s.after.a, c.a_after);
        EXPECT_EQ(s.after.b, c.b_after);
        EXPECT_EQ(s.after.cc, c.cc_after);
        EXPECT_EQ(s.ran, c.cycles);
    }
}

// The compares subtract without storing, so the flags are the result. 0x8000 - 0x0001 overflows to
// 0x7FFF without a borrow and sets V alone. 0x7FFF - 0xFFFF gives 0x8000 with a borrow, hence N, V
// and C.
TEST_F(M6809Instr, SixteenBitCompares) {
    // The order matters: the value indexes regs16 below.
    enum Reg { D, X, Y, U, S };
    struct Case {
        std::initializer_list<int> program;
        Reg reg;
        // What the register holds before the compare; the operand it is compared with comes from
        // the program bytes or from memory.
        int value;
        int cc_after;
        int cycles;
    } cases[] = {
        {{0x8C, 0x12, 0x34}, X, 0x1234, Z, 4},
        {{0x8C, 0x00, 0x01}, X, 0x0000, N | C, 4},
        {{0x8C, 0x00, 0x01}, X, 0x8000, V, 4},
        {{0x8C, 0xFF, 0xFF}, X, 0x7FFF, N | V | C, 4},
        {{0x10, 0x8C, 0x12, 0x34}, Y, 0x1234, Z, 5},
        {{0x10, 0x8C, 0x00, 0x01}, Y, 0x8000, V, 5},
        {{0x11, 0x83, 0x00, 0x01}, U, 0x0000, N | C, 5},
        {{0x11, 0x83, 0x80, 0x00}, U, 0x0001, N | V | C, 5},
        {{0x11, 0x8C, 0x40, 0x00}, S, 0x4000, Z, 5},
        {{0x11, 0x8C, 0x00, 0x02}, S, 0x0001, N | C, 5},
        {{0x10, 0x83, 0x00, 0x01}, D, 0x8000, V, 5},
        // Direct and extended operands, high byte first.
        {{0x9C, 0x20}, X, 0xABCD, Z, 6},
        {{0x10, 0xBC, 0x00, 0x20}, Y, 0xABCE, 0, 8},
    };
    // The word that both memory rows compare with: the direct row reaches it through direct page 0
    // and offset 0x20, the extended row through the full address 0x0020.
    poke(0x0020, {0xAB, 0xCD});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reg " << c.reg << " value " << std::hex << c.value);
        M6809_RegisterSet r = acc(0, 0, 0);
        // D has no field of its own in the register set, so its slot is null and the branch below
        // splits the value into A and B instead. Adding a register to the enum needs an entry here
        // at the same position.
        uint16_t* regs16[] = {nullptr, &r.x, &r.y, &r.u, &r.s};
        if (c.reg == D) { r.a = static_cast<uint8_t>(c.value >> 8); r.b = static_cast<uint8_t>(c.value); }
        else *regs16[c.reg] = static_cast<uint16_t>(c.value);
        Step s = step(c.program, r);
        EXPECT_EQ(s.after.cc, c.cc_after);
        EXPECT_EQ(s.ran, c.cycles);
        // PC and CC are meant to change, so they are taken over from the result; what the
        // comparison then still finds is a register the compare should have left alone.
        r.pc = s.after.pc;
        r.cc = s.after.cc;
        EXPECT_TRUE(same_regs(r, s.after)) << "a register changed";
    }
}

// Memory forms read the operand once and write the result once; TST only
// reads and CLR only writes.
TEST_F(M6809Instr, MemoryReadModifyWrite) {
    // Replaces the plain setup of the fixture with the probe maps, so that accesses to the operand
    // at 0xC010 are recorded in probe_log.
    setup(probe_map_r, probe_map_w);
    struct Case {
        const char* what;
        std::initializer_list<int> program;
        int before;
        // Which accesses the instruction may make to its operand; they decide what the expected
        // log below contains.
        bool reads, writes;
        int after;
        int cc_after;
        int cycles;
    } cases[] = {
        {"NEG extended", {0x70, 0xC0, 0x10}, 0x01, true, true, 0xFF, N | C, 7},
        {"ASL extended", {0x78, 0xC0, 0x10}, 0x81, true, true, 0x02, V | C, 7},
        {"INC direct", {0x0C, 0x10}, 0x7F, true, true, 0x80, N | V, 6},
        {"DEC indexed", {0x6A, 0x84}, 0x00, true, true, 0xFF, N, 6},
        {"COM indexed", {0x63, 0x84}, 0x0F, true, true, 0xF0, N | C, 6},
        {"ROR direct", {0x06, 0x10}, 0x02, true, true, 0x01, 0, 6},
        {"TST extended", {0x7D, 0xC0, 0x10}, 0x80, true, false, 0x80, N, 7},
        {"CLR extended", {0x7F, 0xC0, 0x10}, 0x55, false, true, 0x00, Z, 7},
        {"CLR direct", {0x0F, 0x10}, 0x55, false, true, 0x00, Z, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mem[0xC010] = static_cast<unsigned char>(c.before);
        probe_log.clear();
        M6809_RegisterSet r = acc(0, 0, 0);
        // DP and X are chosen so that the three addressing modes meet at one operand: direct 0x10
        // in page 0xC0, postbyte 0x84 (,X) and extended 0xC010 all name address 0xC010.
        r.dp = 0xC0;
        r.x = 0xC010;
        Step s = step(c.program, r);
        // The whole log is compared, so a second read, a write back by TST, a read by CLR or a
        // write ahead of the read would fail even if the final byte is right.
        std::vector<Access> want;
        if (c.reads) want.push_back({false, 0xC010, c.before});
        if (c.writes) want.push_back({true, 0xC010, c.after});
        EXPECT_EQ(probe_log, want);
        EXPECT_EQ(mem[0xC010], c.after);
        EXPECT_EQ(s.after.cc, c.cc_after);
        EXPECT_EQ(s.ran, c.cycles);
    }
}

// Every TFR and EXG code pair (PC excepted, which jumps): the values of the
// registers named, zero-extended or cut to the low byte, 0 for codes that
// name no register, and writes to them dropped.
TEST_F(M6809Instr, TransferAndExchangeMatrix) {
    // The registers hold distinct values, so a transfer from the wrong source shows up in the
    // result. The fields run PC, U, S, X, Y, DP, A, B, CC, which is not the order of the register
    // codes.
    const M6809_RegisterSet start{0x1000, 0x7788, 0x99AA, 0x3344, 0x5566, 0xBB, 0x11, 0x22, 0x0F, 0};
    // Value of each code in `start`, and whether the code is 16 bits wide.
    const int value[16] = {0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0x1002, 0, 0,
                           0x11,   0x22,   0x0F,   0xBB,   0,      0,      0, 0};
    // Looks up a register by its code in the postbyte. PC (code 5) and the codes without a
    // register give -1.
    auto read = [](const M6809_RegisterSet& r, int code) -> int {
        switch (code) {
        case 0: return (r.a << 8) | r.b;
        case 1: return r.x;
        case 2: return r.y;
        case 3: return r.u;
        case 4: return r.s;
        case 8: return r.a;
        case 9: return r.b;
        case 10: return r.cc;
        case 11: return r.dp;
        default: return -1;
        }
    };
    // Cuts a value to the width of the destination: codes below 8 are 16 bits wide, the others 8.
    // X = 0x3344 sent to B arrives as 0x44, while A = 0x11 sent to X stays 0x0011.
    auto fit = [](int v, int code) { return code < 8 ? v & 0xFFFF : v & 0xFF; };
    // Codes whose contents can be checked after the transfer; PC is left out because it is tested
    // separately at the end.
    auto real = [](int code) { return code <= 4 || (code >= 8 && code <= 11); };
    // D is A and B joined, so writing D changes both halves and writing either half changes D. A
    // and B do not overlap each other.
    auto overlap = [](int a, int b) {
        return a == b || (a == 0 && (b == 8 || b == 9)) || (b == 0 && (a == 8 || a == 9));
    };
    for (int exg = 0; exg < 2; exg++) {
        for (int first = 0; first < 16; first++) {
            for (int second = 0; second < 16; second++) {
                // With PC as the destination the next address would no longer be 0x1002, which the
                // loop expects for every pair.
                if (first == 5 || second == 5) continue;
                SCOPED_TRACE(testing::Message() << (exg ? "EXG " : "TFR ") << first << "," << second);
                // The source code sits in the high nibble of the postbyte and the destination in
                // the low one, so 0x19 is X to B.
                Step s = step({exg ? 0x1E : 0x1F, (first << 4) | second}, start);
                EXPECT_EQ(s.after.pc, 0x1002);
                EXPECT_EQ(s.ran, exg ? 8 : 7);
                std::vector<int> written;
                if (real(second)) {
                    written.push_back(second);
                    EXPECT_EQ(read(s.after, second), fit(value[first], second));
                }
                // EXG also sends the second value to the first register. For EXG D,A that writes
                // 0x0011 to D, and then A receives the low byte of the old D, 0x22. D ends as
                // 0x2211, so only the second register can be compared with the table.
                if (exg && real(first)) {
                    written.push_back(first);
                    // The second write wins where the two overlap.
                    if (!real(second) || !overlap(first, second)) {
                        EXPECT_EQ(read(s.after, first), fit(value[second], first));
                    }
                }
                // Registers outside the written set must keep their start value. After a write to
                // A this skips A and D but still checks B.
                for (int code : {0, 1, 2, 3, 4, 8, 9, 10, 11}) {
                    bool touched = false;
                    for (int w : written) touched |= overlap(code, w);
                    if (!touched) {
                        EXPECT_EQ(read(s.after, code), value[code]) << "code " << code;
                    }
                }
            }
        }
    }
    // A few pairs with literal results, so that the value table and the helpers above are not the
    // sole judge of the matrix.
    struct Edge {
        int post;
        M6809_RegisterSet in;
        int x_after, b_after;
    } edges[] = {
        {0x89, start, 0x3344, 0x11},         // TFR A,B
        {0x81, start, 0x0011, 0x22},         // TFR A,X: zero-extended
        {0x19, start, 0x3344, 0x44},         // TFR X,B: low byte
        {0x61, start, 0x0000, 0x22},         // TFR with no register: 0
    };
    for (const Edge& e : edges) {
        Step s = step({0x1F, e.post}, e.in);
        EXPECT_EQ(s.after.x, e.x_after) << std::hex << e.post;
        EXPECT_EQ(s.after.b, e.b_after) << std::hex << e.post;
    }
    // EXG X with code 6: X becomes 0, the write to code 6 is dropped.
    Step s = step({0x1E, 0x16}, start);
    EXPECT_EQ(s.after.x, 0);
    // PC as source and as destination.
    s = step({0x1F, 0x51}, start);
    // PC as a source is the address behind the two-byte instruction, not its own address.
    EXPECT_EQ(s.after.x, 0x1002);
    s = step({0x1F, 0x15}, start);
    EXPECT_EQ(s.after.pc, 0x3344);
    s = step({0x1E, 0x15}, start);
    EXPECT_EQ(s.after.pc, 0x3344);
    // In the exchange X receives that same 0x1002, the PC from before the jump to 0x3344.
    EXPECT_EQ(s.after.x, 0x1002);
}

// Postbyte 0xFF selects everything: four 8-bit and four 16-bit registers, twelve bytes, which
// takes the pointer from 0x1000 to 0x0FF4. CC ends up at the lowest address and PC at the highest,
// with the high byte of each word first.
TEST_F(M6809Instr, PushAndPullEveryRegister) {
    // The stack starts at 0x1000, directly below the program. Pushing decrements first, so the
    // bytes end at 0x0FFF and the instruction is not overwritten.
    const M6809_RegisterSet start{0x1000, 0x7788, 0x1000, 0x3344, 0x5566, 0xBB, 0x11, 0x22, 0x0F, 0};
    for (int user = 0; user < 2; user++) {
        SCOPED_TRACE(user ? "PSHU/PULU" : "PSHS/PULS");
        M6809_RegisterSet in = start;
        if (user) std::swap(in.s, in.u);  // U = 0x1000, S = 0x7788
        Step s = step({user ? 0x36 : 0x34, 0xFF}, in);
        EXPECT_EQ(s.ran, 5);
        const int sp = user ? s.after.u : s.after.s;
        EXPECT_EQ(sp, 0x0FF4);
        const int other = 0x7788; // the stack pointer that bit 6 names
        const int want[12] = {0x0F, 0x11, 0x22, 0xBB, 0x33, 0x44, 0x55, 0x66,
                              other >> 8, other & 0xFF, 0x10, 0x02};
        for (int k = 0; k < 12; k++) EXPECT_EQ(mem[0x0FF4 + k], want[k]) << "byte " << k;

        // Pull everything back over scrambled registers.
        M6809_RegisterSet scrambled{0x2000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (user) scrambled.u = 0x0FF4; else scrambled.s = 0x0FF4;
        // The pull runs from 0x2000, so the 0x1002 checked below can only come from the stack; had
        // PC not been pulled it would be 0x2002.
        poke(0x2000, {user ? 0x37 : 0x35, 0xFF});
        set_regs(scrambled);
        EXPECT_EQ(row().execute(1), 5);
        M6809_RegisterSet r = regs();
        EXPECT_EQ(user ? r.u : r.s, 0x1000);
        EXPECT_EQ(user ? r.s : r.u, 0x7788);
        EXPECT_EQ(r.pc, 0x1002);
        EXPECT_EQ(r.x, 0x3344);
        EXPECT_EQ(r.y, 0x5566);
        EXPECT_EQ(r.dp, 0xBB);
        EXPECT_EQ(r.a, 0x11);
        EXPECT_EQ(r.b, 0x22);
        EXPECT_EQ(r.cc, 0x0F);
    }
}

// DP 0x23 turns the direct operand 0x45 into 0x2345, and X supplies the indexed target 0x3344.
// Branch offsets count from the next instruction: BSR goes to 0x1002 + 0x10, LBSR to 0x1003 +
// 0x1000. RTI takes three bytes (CC and PC) when the pulled CC has E clear, and twelve when it is
// set.
TEST_F(M6809Instr, ReturnsAndJumps) {
    struct Case {
        const char* what;
        std::initializer_list<int> program;
        std::initializer_list<int> stack; // bytes at 0x0800
        int pc_after, s_after, cycles;
    } cases[] = {
        {"RTI, E clear", {0x3B}, {0x01, 0x23, 0x45}, 0x2345, 0x0803, 6},
        {"RTI, E set", {0x3B}, {0x81, 0xA1, 0xB2, 0xC3, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x23, 0x45},
         0x2345, 0x080C, 15},
        {"RTS", {0x39}, {0x23, 0x45}, 0x2345, 0x0802, 5},
        {"JMP direct", {0x0E, 0x45}, {}, 0x2345, 0x0800, 3},
        {"JMP indexed", {0x6E, 0x84}, {}, 0x3344, 0x0800, 3},
        {"JMP extended", {0x7E, 0x23, 0x45}, {}, 0x2345, 0x0800, 4},
        {"BSR", {0x8D, 0x10}, {}, 0x1012, 0x07FE, 7},
        {"LBSR", {0x17, 0x10, 0x00}, {}, 0x2003, 0x07FE, 9},
        {"JSR extended", {0xBD, 0x23, 0x45}, {}, 0x2345, 0x07FE, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        poke(0x0800, c.stack);
        M6809_RegisterSet r{0, 0, 0x0800, 0x3344, 0, 0x23, 0, 0, 0x50, 0};
        Step s = step(c.program, r);
        EXPECT_EQ(s.after.pc, c.pc_after);
        EXPECT_EQ(s.after.s, c.s_after);
        EXPECT_EQ(s.ran, c.cycles);
        // In this table a final S of 0x07FE marks the calls, which push two bytes. The word there
        // must be the address behind the call, 0x1002 for BSR and 0x1003 for the three-byte forms.
        if (c.s_after == 0x07FE) {
            EXPECT_EQ(peek16(0x07FE), 0x1000 + static_cast<int>(c.program.size()));
        }
    }
    // RTI with E restores every register.
    poke(0x0800, {0x81, 0xA1, 0xB2, 0xC3, 0x11, 0x12, 0x22, 0x23, 0x33, 0x34, 0x23, 0x45});
    // The two halves of each word differ here, so swapped bytes would be noticed.
    Step s = step({0x3B}, M6809_RegisterSet{0, 0, 0x0800, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(s.after.cc, 0x81);
    EXPECT_EQ(s.after.a, 0xA1);
    EXPECT_EQ(s.after.b, 0xB2);
    EXPECT_EQ(s.after.dp, 0xC3);
    EXPECT_EQ(s.after.x, 0x1112);
    EXPECT_EQ(s.after.y, 0x2223);
    EXPECT_EQ(s.after.u, 0x3334);
}

// Each form pushes the full twelve-byte frame, taking S from 0x0800 to 0x07F4, and jumps through
// its own vector. The one at 0xFFFA also masks interrupts: 0xD0 is E plus F and I, while the other
// two leave just E.
TEST_F(M6809Instr, SoftwareInterrupts) {
    struct Case {
        std::initializer_list<int> program;
        int vector;
        int cc_after;
        int cycles;
    } cases[] = {
        {{0x3F}, 0xFFFA, 0xD0, 19},
        {{0x10, 0x3F}, 0xFFF4, 0x80, 20},
        {{0x11, 0x3F}, 0xFFF2, 0x80, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vector);
        poke(c.vector, {0x40, 0x00});
        M6809_RegisterSet r{0, 0x6666, 0x0800, 0x4444, 0x5555, 0x33, 0x11, 0x22, 0x00, 0};
        Step s = step(c.program, r);
        EXPECT_EQ(s.after.pc, 0x4000);
        EXPECT_EQ(s.after.cc, c.cc_after);
        EXPECT_EQ(s.ran, c.cycles);
        EXPECT_EQ(s.after.s, 0x07F4);
        EXPECT_EQ(mem[0x07F4], 0x80);
        EXPECT_EQ(peek16(0x07FE), 0x1000 + static_cast<int>(c.program.size()));
    }
}

// The undocumented immediate forms of the stores write the register over
// their own operand bytes and carry on behind them.
TEST_F(M6809Instr, StoreImmediateForms) {
    struct Case {
        std::initializer_list<int> opcode;
        std::initializer_list<int> written;
        int cc_after;
        int cost;
    } cases[] = {
        {{0x87}, {0x55}, 0, 2},
        {{0xC7}, {0x80}, N, 2},
        {{0x8F}, {0x00, 0x00}, Z, 0},
        {{0xCD}, {0x55, 0x80}, 0, 0},
        {{0xCF}, {0x81, 0x82}, N, 3},
        {{0x10, 0x8F}, {0x91, 0x92}, N, 0},
        {{0x10, 0xCF}, {0x08, 0x00}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << *c.opcode.begin() << " "
                                        << *(c.opcode.end() - 1));
        setup();
        // The operand starts behind the one or two opcode bytes, and `end` is the first byte after
        // what gets stored. For 0x10 0x8F these are 0x1002 and 0x1004.
        const int at = 0x1000 + static_cast<int>(c.opcode.size());
        const int end = at + static_cast<int>(c.written.size());
        poke(0x1000, c.opcode);
        // The filler matches none of the stored values, so a store that does not happen is seen.
        // In the one-byte forms the second filler byte is where the NOP belongs, so the NOP has to
        // be placed afterwards.
        poke(at, {0xEE, 0xEE});
        poke(end, {0x12});
        // V starts out set and is absent from every expected CC, which shows that the stores clear
        // it. X is 0 for the row that expects Z.
        set_regs({0x1000, 0x8182, 0x0800, 0x0000, 0x9192, 0, 0x55, 0x80, V, 0});
        int ran = row().execute(1);
        int k = 0;
        for (int b : c.written) EXPECT_EQ(mem[at + k++], b);
        EXPECT_EQ(regs().cc, c.cc_after);
        // Those that cost nothing let the NOP behind them run as well.
        EXPECT_EQ(ran, c.cost ? c.cost : 2);
        // When the NOP ran as well, PC is one further: 0x8F stores at 0x1001 and 0x1002, and the
        // NOP at 0x1003 leaves PC at 0x1004.
        EXPECT_EQ(regs().pc, c.cost ? end : end + 1);
    }
}

// Each condition against all 16 values of NZVC: the bit of the mask for
// value (N << 3 | Z << 2 | V << 1 | C) says whether the branch is taken.
TEST_F(M6809Instr, BranchConditions) {
    // Conditions come in pairs, the odd one being the complement of the even one before it.
    // Condition 2 is 0x0505, bits 0, 2, 8 and 10: the values in which both Z and C are clear.
    const int taken_mask[16] = {
        0xFFFF, 0x0000, 0x0505, 0xFAFA, 0x5555, 0xAAAA, 0x0F0F, 0xF0F0,
        0x3333, 0xCCCC, 0x00FF, 0xFF00, 0xCC33, 0x33CC, 0x0C03, 0xF3FC,
    };
    for (int cond = 0; cond < 16; cond++) {
        for (int flags = 0; flags < 16; flags++) {
            SCOPED_TRACE(testing::Message() << "condition " << cond << " NZVC " << flags);
            const bool taken = (taken_mask[cond] >> flags) & 1;
            // N, Z, V and C are the low four bits of CC in the same order as the mask index, so
            // `flags` can be used as CC directly.
            Step s = step({0x20 + cond, 0x10}, acc(0, 0, flags));
            EXPECT_EQ(s.after.pc, taken ? 0x1012 : 0x1002);
            EXPECT_EQ(s.ran, 3);
            // Condition 0 has a long form of its own, opcode 0x16 without a prefix, and is three
            // bytes long. The others put 0x10 before the short opcode and take four, so the base
            // of the offset differs.
            if (cond == 0) s = step({0x16, 0x10, 0x00}, acc(0, 0, flags));
            else s = step({0x10, 0x20 + cond, 0x10, 0x00}, acc(0, 0, flags));
            const int end = cond == 0 ? 0x1003 : 0x1004;
            EXPECT_EQ(s.after.pc, taken ? end + 0x1000 : end);
            // The expected cost depends on the condition and not on whether the branch is taken.
            EXPECT_EQ(s.ran, cond == 0 || cond == 1 ? 5 : 6);
            // Backwards.
            s = step({0x20 + cond, 0x80}, acc(0, 0, flags));
            // The offset byte is signed: 0x80 is -128, and 0x1002 - 0x80 is 0x0F82.
            EXPECT_EQ(s.after.pc, taken ? 0x0F82 : 0x1002);
        }
    }
}

} // namespace
