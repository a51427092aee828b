// The 6805 core on a test machine whose every access goes through the
// machine core's dispatch: RAM over 0x000-0x0FF, ROM over 0x100-0x7FF, and a
// handler over 0xF800-0xFFFF that records any access reaching it.
#include "cpu/m6805/m6805.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/tests/testkit.h"
#include "cpu/m6808/tests/asm_source.h"
#include "cpu/tests/one_cpu_fixture.h"

namespace {

std::vector<int> high_accesses;
// The offset counts from the start of the map entry, so 0xF800 is added back to record the CPU
// address. Most tests end by requiring that the list is empty.
int high_r(int offset) {
    high_accesses.push_back(0xF800 + offset);
    return 0;
}
void high_w(int offset, int) { high_accesses.push_back(0xF800 + offset); }

const MemoryMapEntry m6805_read[] = {
    {0x000, 0x0FF, MAP_RAM, nullptr, nullptr},
    {0x100, 0x7FF, MAP_ROM, nullptr, nullptr},
    {0xF800, 0xFFFF, high_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry m6805_write[] = {
    {0x000, 0x0FF, MAP_RAM, nullptr, nullptr},
    {0x100, 0x7FF, MAP_ROM, nullptr, nullptr},
    {0xF800, 0xFFFF, high_w, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
// The whole 11-bit space writable, for cases that place code and data
// anywhere in it.
const MemoryMapEntry low_ram[] = {
    {0x000, 0x7FF, MAP_RAM, nullptr, nullptr},
    {0xF800, 0xFFFF, high_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry low_ram_w[] = {
    {0x000, 0x7FF, MAP_RAM, nullptr, nullptr},
    {0xF800, 0xFFFF, high_w, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// The stack page behind a handler, and everything above a short region
// behind another, for the accessor choice.
std::vector<int> stack_writes;
// Holds what the CPU reads at 0x400 and above under short_read, indexed by CPU address, so the
// reset vector goes at 0x7FE here and not in the region.
uint8_t upper[0x10000];
int stack_r(int offset) { return offset; }
// Records the address and stores nothing, so a push that goes through the dispatch shows in
// stack_writes but leaves the region's bytes unchanged.
void stack_w(int offset, int) { stack_writes.push_back(0x60 + offset); }
int upper_r(int offset) { return upper[0x400 + offset]; }
void upper_w(int, int) {}
const MemoryMapEntry short_read[] = {
    {0x000, 0x05F, MAP_RAM, nullptr, nullptr},
    {0x060, 0x07F, stack_r, nullptr, nullptr},
    {0x080, 0x3FF, MAP_RAM, nullptr, nullptr},
    {0x400, 0xFFFF, upper_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry short_write[] = {
    {0x000, 0x05F, MAP_RAM, nullptr, nullptr},
    {0x060, 0x07F, stack_w, nullptr, nullptr},
    {0x080, 0x3FF, MAP_RAM, nullptr, nullptr},
    {0x400, 0xFFFF, upper_w, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// The core keeps its own flag constants in an unnamed namespace, so the tests spell them out
// again.
constexpr uint8_t C = 0x01, Z = 0x02, N = 0x04, I = 0x08, H = 0x10;
constexpr uint8_t FIXED = 0xE0;

int max_pc_seen;
// Serves as the per-frame interrupt callback: notes the highest PC reported so far, then hands on
// the result of interrupt().
int irq_recording_pc() {
    max_pc_seen = std::max(max_pc_seen, m6805_GetPC());
    return interrupt();
}

class M6805 : public cputest::OneCpuTest {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        machine.reset();
        // The flags are a global that outlives the machine, so a test that asked for the fast
        // stack must not pass that on to the next one.
        m6805_Flags = 0;
    }

    void boot(const MemoryMapEntry* rd = m6805_read, const MemoryMapEntry* wr = m6805_write,
              int region_size = 0x10000, int (*vblank)() = nullptr) {
        boot_cpu(CPU_M6805, rd, wr, region_size, vblank);
        // Cleared after booting, so accesses made while the machine is set up do not count against
        // the test.
        high_accesses.clear();
    }

    static M6805_RegisterSet regs() {
        M6805_RegisterSet r{};
        m6805_GetRegs(&r);
        return r;
    }
    // Replaces the whole register set, pending requests included. Leaving out the last argument
    // therefore drops any request left by an earlier case.
    static void set_regs(int pc, int s, int x, int a, int cc, int pending = 0) {
        M6805_RegisterSet r{};
        r.pc = static_cast<uint16_t>(pc);
        r.s = static_cast<uint8_t>(s);
        r.x = static_cast<uint8_t>(x);
        r.a = static_cast<uint8_t>(a);
        r.cc = static_cast<uint8_t>(cc);
        r.pending_interrupts = pending;
        m6805_SetRegs(&r);
    }
};

// ---- Flags and the bit branches ----------------------------------------------------

struct FlagCase {
    const char* name;
    std::vector<int> code;
    // The registers before the instruction; the next line holds A and CC expected after it. X is
    // an input only and is not compared.
    int a, x, cc;
    int want_a, want_cc;
};

TEST_F(M6805, FlagRules) {
    // Starting flags are chosen to show what must survive as well as what must change: the AND
    // case enters with H and C set and has to keep both, and INC from 0xFF must leave C as it was.
    const FlagCase cases[] = {
        {"clra", {0x4F}, 0x55, 0, FIXED | N | C, 0x00, FIXED | Z},
        {"tsta keeps c", {0x4D}, 0x80, 0, FIXED | C, 0x80, FIXED | N | C},
        {"coma", {0x43}, 0x0F, 0, FIXED, 0xF0, FIXED | N | C},
        {"and", {0xA4, 0x0F}, 0xF0, 0, FIXED | H | C, 0x00, FIXED | H | Z | C},
        {"nega 80", {0x40}, 0x80, 0, FIXED, 0x80, FIXED | N | C},
        {"nega 00", {0x40}, 0x00, 0, FIXED | C, 0x00, FIXED | Z},
        {"sub 0-1", {0xA0, 0x01}, 0x00, 0, FIXED, 0xFF, FIXED | N | C},
        {"sbc borrow", {0xA2, 0x05}, 0x10, 0, FIXED | C, 0x0A, FIXED},
        {"cmp", {0xA1, 0x10}, 0x10, 0, FIXED | N | C, 0x10, FIXED | Z},
        {"cpx", {0xA3, 0x20}, 0x00, 0x10, FIXED, 0x00, FIXED | N | C},
        {"add 0f+1", {0xAB, 0x01}, 0x0F, 0, FIXED, 0x10, FIXED | H},
        {"add ff+1", {0xAB, 0x01}, 0xFF, 0, FIXED, 0x00, FIXED | H | Z | C},
        {"adc carry", {0xA9, 0x00}, 0x41, 0, FIXED | C, 0x42, FIXED},
        {"lsra 01", {0x44}, 0x01, 0, FIXED | N, 0x00, FIXED | Z | C},
        {"asra 81", {0x47}, 0x81, 0, FIXED, 0xC0, FIXED | N | C},
        {"rora c", {0x46}, 0x02, 0, FIXED | C, 0x81, FIXED | N},
        {"lsla 80", {0x48}, 0x80, 0, FIXED, 0x00, FIXED | Z | C},
        {"rola c", {0x49}, 0x40, 0, FIXED | C, 0x81, FIXED | N},
        {"inca ff", {0x4C}, 0xFF, 0, FIXED | C, 0x00, FIXED | Z | C},
        {"inca 7f", {0x4C}, 0x7F, 0, FIXED, 0x80, FIXED | N},
        {"deca 80", {0x4A}, 0x80, 0, FIXED | N, 0x7F, FIXED},
        {"deca 01", {0x4A}, 0x01, 0, FIXED | C, 0x00, FIXED | Z | C},
    };
    for (const FlagCase& c : cases) {
        std::vector<int> code = c.code;
        // A branch to itself follows the tested instruction. It changes neither A nor the flags,
        // so running on into it would not disturb the result.
        code.push_back(0x20);
        code.push_back(0xFE);
        for (size_t i = 0; i < code.size(); i++) mem[0x100 + i] = static_cast<uint8_t>(code[i]);
        set_regs(0x100, 0x7F, c.x, c.a, c.cc);
        // A budget of 1 runs a single instruction, since every opcode in the table costs at least
        // 2 cycles.
        m6805_execute(1);
        EXPECT_EQ(regs().a, c.want_a) << c.name;
        EXPECT_EQ(regs().cc, c.want_cc) << c.name << std::hex << " cc " << int(regs().cc);
    }
}

TEST_F(M6805, BitBranchesCopyTheTestedBitIntoC) {
    struct Case {
        int op, value, cc;
        bool taken;
    } cases[] = {
        {0x00, 0x01, FIXED, true},     // BRSET0, bit 1
        {0x00, 0xFE, FIXED | C, false}, // BRSET0, bit 0
        {0x01, 0xFE, FIXED | C, true},  // BRCLR0, bit 0
        {0x01, 0x01, FIXED, false},     // BRCLR0, bit 1
        {0x0E, 0x80, FIXED, true},      // BRSET7
        {0x0F, 0x7F, FIXED | C, true},  // BRCLR7
    };
    for (const Case& c : cases) {
        mem[0x20] = static_cast<uint8_t>(c.value);
        // The branch takes three bytes, so it falls through to 0x103 and, with offset 0x10, is
        // taken to 0x113. A branch to itself waits at both places.
        poke(mem, 0x100, {c.op, 0x20, 0x10, 0x20, 0xFE});
        poke(mem, 0x113, {0x20, 0xFE});
        set_regs(0x100, 0x7F, 0, 0, c.cc);
        // The cost is 10 cycles whether or not the branch is taken.
        EXPECT_EQ(m6805_execute(1), 10);
        // The bit number is taken from the opcode as in the core: 0x0E >> 1 is 7, so BRSET7 tests
        // the top bit of the value.
        const bool bit = (c.value >> ((c.op >> 1) & 7)) & 1;
        EXPECT_EQ(regs().pc, c.taken ? 0x113 : 0x103) << std::hex << c.op << " " << c.value;
        EXPECT_EQ(regs().cc, (c.cc & ~C) | (bit ? C : 0)) << std::hex << c.op << " " << c.value;
    }
    // BSET and BCLR: read, change one bit, write back; flags untouched.
    mem[0x20] = 0x00;
    poke(mem, 0x100, {0x1A, 0x20, 0x11, 0x20});
    mem[0x20] = 0x01;
    // C starts set so that a change to it would show. 0x1A sets bit 5, turning 0x01 into 0x21, and
    // 0x11 then clears bit 0, leaving 0x20.
    set_regs(0x100, 0x7F, 0, 0, FIXED | C);
    m6805_execute(1);
    EXPECT_EQ(mem[0x20], 0x21);
    m6805_execute(1);
    EXPECT_EQ(mem[0x20], 0x20);
    EXPECT_EQ(regs().cc, FIXED | C);
}

TEST_F(M6805, BitBranchToItselfIdlesOnlyWhenItFallsThrough) {
    mem[0x20] = 0x01;
    poke(mem, 0x100, {0x00, 0x20, 0xFD, 0x9D}); // BRSET0 $20,*
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    // Each pass costs 10, so the budget goes 25, 15, 5, -5 and the fourth pass ends it at 40.
    EXPECT_EQ(m6805_execute(35), 40); // taken every pass: runs the budget out
    EXPECT_EQ(regs().pc, 0x100);
    mem[0x20] = 0x00;
    // PC is still 0x100 from the run above. The budget is zeroed inside the instruction and its 10
    // cycles are charged afterwards, hence 1000 + 10.
    EXPECT_EQ(m6805_execute(1000), 1000 + 10); // falls through: the slice ends
    EXPECT_EQ(regs().pc, 0x103);
}

TEST_F(M6805, BilAndBihReadTheRequestMaskedOrNot) {
    struct Case {
        int op, pending, cc;
        bool taken;
    } cases[] = {
        {0x2E, M6805_PENDING_IRQ, FIXED | I, true},
        {0x2E, 0, FIXED | I, false},
        {0x2F, 0, FIXED, true},
        {0x2F, M6805_PENDING_IRQ, FIXED | I, false},
    };
    for (const Case& c : cases) {
        poke(mem, 0x100, {c.op, 0x10, 0x20, 0xFE});
        poke(mem, 0x112, {0x20, 0xFE});
        set_regs(0x100, 0x7F, 0, 0, c.cc, c.pending);
        m6805_execute(1);
        EXPECT_EQ(regs().pc, c.taken ? 0x112 : 0x102) << std::hex << c.op;
    }
}

// ---- Addressing -----------------------------------------------------------------------

TEST_F(M6805, AddressesStayInElevenBits) {
    // Makes 0x100-0x7FF writable as well, since the default map has ROM there.
    boot(low_ram, low_ram_w);
    mem[0x234] = 0x77;
    // 0x1234 cut to 11 bits is 0x234, where the value was placed.
    poke(mem, 0x100, {0xC6, 0x12, 0x34}); // LDA $1234
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    m6805_execute(1);
    EXPECT_EQ(regs().a, 0x77);

    // 0x7FF + 2 is 0x801, which wraps to 0x001.
    poke(mem, 0x100, {0xD7, 0x07, 0xFF}); // STA $07FF,X with X = 2
    set_regs(0x100, 0x7F, 0x02, 0x5A, FIXED);
    m6805_execute(1);
    EXPECT_EQ(mem[0x001], 0x5A);

    mem[0x1FE] = 0x66;
    // The sum is 0x1FE: an 8-bit offset plus X runs on past 0xFF and does not wrap within the
    // first 256 bytes.
    poke(mem, 0x100, {0xE6, 0xFF}); // LDA $FF,X with X = 0xFF
    set_regs(0x100, 0x7F, 0xFF, 0, FIXED);
    m6805_execute(1);
    EXPECT_EQ(regs().a, 0x66);

    // JMP keeps the whole address; the fetch masks it.
    poke(mem, 0x100, {0xCC, 0x12, 0x34});
    poke(mem, 0x234, {0xA6, 0x99}); // LDA #$99
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    m6805_execute(1);
    // The counter keeps 0x1234 while the next fetch reads 0x234, and it goes on to 0x1236 after
    // the two-byte load.
    EXPECT_EQ(regs().pc, 0x1234);
    m6805_execute(1);
    EXPECT_EQ(regs().a, 0x99);
    EXPECT_EQ(regs().pc, 0x1236);

    // Past 0x7FF the fetch comes from 0x000.
    mem[0x7FF] = 0x9D; // NOP
    poke(mem, 0x000, {0xA6, 0x42});
    set_regs(0x7FF, 0x7F, 0, 0, FIXED);
    m6805_execute(1);
    EXPECT_EQ(regs().pc, 0x800);
    m6805_execute(1);
    EXPECT_EQ(regs().a, 0x42);

    // LSL of memory 0x80: one read, one write of the 8-bit result.
    mem[0x40] = 0x80;
    poke(mem, 0x100, {0x38, 0x40});
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    m6805_execute(1);
    EXPECT_EQ(mem[0x40], 0x00);
    EXPECT_EQ(regs().cc, FIXED | Z | C);
    EXPECT_TRUE(high_accesses.empty());
}

// ---- Stack -----------------------------------------------------------------------------

TEST_F(M6805, InterruptFrameAndItsWrap) {
    struct Case {
        int s;
        int at[5]; // PC low, PC high, X, A, CC
        int final_s;
    } cases[] = {
        {0x7F, {0x7F, 0x7E, 0x7D, 0x7C, 0x7B}, 0x7A},
        {0x61, {0x61, 0x60, 0x7F, 0x7E, 0x7D}, 0x7C},
    };
    // The IRQ vector at 0x7FA leads to a lone RTI, so one call enters the interrupt and returns
    // from it.
    vector(0x7FA, 0x200);
    poke(mem, 0x200, {0x80}); // RTI
    for (const Case& c : cases) {
        // Fills 0x5F to 0x80, the 32 stack bytes and one guard byte on each side, to show any
        // write outside the stack.
        std::memset(mem + 0x5F, 0xEE, 0x22);
        poke(mem, 0x123, {0x9D});
        set_regs(0x123, c.s, 0x34, 0x12, FIXED | H, M6805_PENDING_IRQ);
        // The entry and the RTI happen in the same pass of the loop, so even a budget of 1 covers
        // both: 11 + 9 = 20.
        EXPECT_EQ(m6805_execute(1), 11 + 9); // entry, then the RTI
        EXPECT_EQ(regs().pc, 0xF923);
        EXPECT_EQ(m6805_GetPC(), 0x123);
        EXPECT_EQ(regs().s, c.s);
        EXPECT_EQ(regs().cc, FIXED | H);
        const int want[] = {0x23, 0xF9, 0x34, 0x12, FIXED | H};
        for (int i = 0; i < 5; i++) EXPECT_EQ(mem[c.at[i]], want[i]) << std::hex << c.s << " " << i;
        EXPECT_EQ(mem[0x5F], 0xEE);
        EXPECT_EQ(mem[0x80], 0xEE);
        // And the entry alone.
        set_regs(0x123, c.s, 0x34, 0x12, FIXED, M6805_PENDING_IRQ);
        // With the RTI replaced by a branch to itself the frame stays stacked, so S shows the five
        // pushes: 0x7F goes to 0x7A, and 0x61 wraps round to 0x7C.
        poke(mem, 0x200, {0x20, 0xFE});
        m6805_execute(1);
        EXPECT_EQ(regs().s, c.final_s);
        EXPECT_EQ(regs().cc, FIXED | I);
        poke(mem, 0x200, {0x80});
    }
}

TEST_F(M6805, CallsStackLowByteFirstAndWrapInTheirPage) {
    poke(mem, 0x100, {0xCD, 0x02, 0x00}); // JSR $0200
    poke(mem, 0x200, {0x81});             // RTS
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    m6805_execute(1);
    // The return address is 0x103, after the three-byte JSR. Its low byte is pushed first and so
    // lies at the higher address.
    EXPECT_EQ(mem[0x7F], 0x03);
    EXPECT_EQ(mem[0x7E], 0x01);
    EXPECT_EQ(regs().s, 0x7D);
    m6805_execute(1);
    EXPECT_EQ(regs().pc, 0x103);
    EXPECT_EQ(regs().s, 0x7F);

    // RSP, whatever S was.
    poke(mem, 0x100, {0x9C});
    set_regs(0x100, 0x63, 0, 0, FIXED);
    m6805_execute(1);
    EXPECT_EQ(regs().s, 0x7F);

    // Forty nested BSRs go round the 32 bytes and never leave them.
    mem[0x5F] = 0x5A;
    // Guard bytes just below and just above the stack.
    mem[0x80] = 0xA5;
    // Offset 0 makes each BSR call the instruction right after it, so the calls nest without
    // returning. Forty of them push 80 bytes, two and a half times round the stack.
    for (int i = 0; i < 40; i++) poke(mem, 0x200 + 2 * i, {0xAD, 0x00});
    poke(mem, 0x200 + 80, {0x20, 0xFE});
    set_regs(0x200, 0x7F, 0, 0, FIXED);
    for (int i = 0; i < 40; i++) m6805_execute(1);
    EXPECT_EQ(regs().pc, 0x200 + 80);
    // 0x7F - 80 is 0x2F, whose low five bits are 0x0F, so S ends at 0x6F.
    EXPECT_EQ(regs().s, ((0x7F - 80) & 0x1F) | 0x60);
    EXPECT_EQ(mem[0x5F], 0x5A);
    EXPECT_EQ(mem[0x80], 0xA5);
}

// ---- Interrupts ---------------------------------------------------------------------------

TEST_F(M6805, InterruptRequests) {
    struct Case {
        const char* name;
        int code, cc;
        bool entered;
        int pending_after;
    } cases[] = {
        {"irq", 1, FIXED, true, 0},
        {"irq masked", 1, FIXED | I, false, 1},
        {"nmi code", -1, FIXED, true, ~1},
        {"nmi code masked", -1, FIXED | I, false, -1},
        {"none", 0, FIXED, false, 0},
    };
    vector(0x7FA, 0x200);
    poke(mem, 0x200, {0x9D}); // NOP: 2
    poke(mem, 0x100, {0x9D});
    for (const Case& c : cases) {
        // Also zeroes the pending bits, so the code raised next is the only request.
        set_regs(0x100, 0x7F, 0, 0, c.cc);
        m6805_Cause_Interrupt(c.code);
        const int ran = m6805_execute(1);
        EXPECT_EQ(ran, c.entered ? 11 + 2 : 2) << c.name;
        EXPECT_EQ(m6805_GetPC(), c.entered ? 0x201 : 0x101) << c.name;
        EXPECT_EQ(regs().pending_interrupts, c.pending_after) << c.name;
    }
    // A masked request is entered before the first instruction after CLI.
    poke(mem, 0x100, {0x9A, 0x9D}); // CLI; NOP
    set_regs(0x100, 0x7F, 0, 0, FIXED | I);
    m6805_Cause_Interrupt(1);
    EXPECT_EQ(m6805_execute(1), 2);
    EXPECT_EQ(m6805_execute(1), 13);
    EXPECT_EQ(m6805_GetPC(), 0x201);
    // The NOP is at 0x101, stacked as 0xF901.
    EXPECT_EQ(mem[0x7F], 0x01); // stacked PC: the NOP after CLI
    EXPECT_EQ(mem[0x7E], 0xF9);
    // Clear drops only the request bit.
    set_regs(0x100, 0x7F, 0, 0, FIXED | I, -1);
    m6805_Clear_Pending_Interrupts();
    EXPECT_EQ(regs().pending_interrupts, ~1);
}

TEST_F(M6805, ResetAndRegisterRecord) {
    vector(0x7FE, 0x345);
    // Every register starts away from its reset value. Pending starts at 7, and since reset drops
    // only the request bit, 6 must remain.
    set_regs(0x100, 0x65, 0x12, 0x34, FIXED | C, 0x6 | M6805_PENDING_IRQ);
    m6805_reset();
    M6805_RegisterSet r = regs();
    EXPECT_EQ(r.pc, 0x345);
    EXPECT_EQ(r.s, 0x7F);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.cc, FIXED | I);
    EXPECT_EQ(r.pending_interrupts, 0x6);

    // PC, S, X, A and pending come back as given. CC does not: the fixed top bits turn 0x03 into
    // 0xE3.
    set_regs(0xF923, 0x70, 0xAB, 0xCD, 0x03, 5);
    r = regs();
    EXPECT_EQ(r.pc, 0xF923);
    EXPECT_EQ(r.s, 0x70);
    EXPECT_EQ(r.x, 0xAB);
    EXPECT_EQ(r.a, 0xCD);
    EXPECT_EQ(r.cc, FIXED | 0x03);
    EXPECT_EQ(r.pending_interrupts, 5);
    // 0xF923 cut to 11 bits; the record above still holds all 16.
    EXPECT_EQ(m6805_GetPC(), 0x123);
}

// ---- Execute loop --------------------------------------------------------------------------

TEST_F(M6805, ExecuteRunsAtLeastOneInstructionAndLogsUndefinedOnes) {
    poke(mem, 0x100, {0x9D});
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    // The budget is tested after the instruction, so even a slice of 0 runs one NOP.
    EXPECT_EQ(m6805_execute(0), 2);

    poke(mem, 0x100, {0x42, 0x9D}); // undefined (MUL on later parts): 0 cycles
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    // The undefined opcode uses no cycles, so the loop goes on to the NOP and PC ends at 0x102.
    EXPECT_EQ(m6805_execute(1), 2);
    EXPECT_EQ(regs().pc, 0x102);
    EXPECT_EQ(log_lines("M6805: illegal opcode\n"), 1);

    poke(mem, 0x100, {0x20, 0xFE});
    set_regs(0x100, 0x7F, 0, 0, FIXED);
    // The self-branch zeroes the budget and is then charged its own 4 cycles.
    EXPECT_EQ(m6805_execute(1000), 1004);
}

TEST_F(M6805, CoreRejectsExactlyTheOpcodesTheStreamLeavesOut) {
    const std::set<int> defined =
        asm_source::read_op_stream(OPS_BIN, OPS_SYM, OPS_SOURCE).opcodes();
    ASSERT_EQ(defined.size(), 207u);
    for (int op = 0; op < 256; op++) {
        // Jumps and vectors land on a NOP too: a vector filled with 0x9D reads as 0x9D9D, which is
        // fetched at 0x59D. The NOP ends the slice, so an undefined opcode is logged exactly once.
        std::memset(mem, 0x9D, 0x800); // NOP wherever the opcode leads
        mem[0x100] = static_cast<uint8_t>(op);
        set_regs(0x100, 0x7F, 0x20, 0, FIXED | I);
        // The log gathers across runs, so it is emptied before each opcode to count that one
        // alone.
        machine->clear_log();
        m6805_execute(1);
        EXPECT_EQ(log_lines("M6805: illegal opcode\n"), defined.count(op) ? 0 : 1) << std::hex << op;
    }
}

TEST_F(M6805, ZeroCostProgramsStillEndTheSlice) {
    // 0x31 is undefined and 0x21 is a branch that is not taken; both have 0 in the cycle table.
    // Filling all 0x800 bytes keeps PC among them as its fetches wrap.
    for (int fill : {0x31, 0x21}) {
        std::memset(mem, fill, 0x800);
        set_regs(0x100, 0x7F, 0, 0, FIXED | I);
        EXPECT_EQ(m6805_execute(10000), 10000) << std::hex << fill;
        // The idle count is local to each call, so a second slice from the same state must end the
        // same way.
        EXPECT_EQ(m6805_execute(10000), 10000) << std::hex << fill;
    }
    EXPECT_TRUE(high_accesses.empty());
}

TEST_F(M6805, FastStackOnlyOverAWholeElevenBitRegion) {
    // Addresses from 0x400 up are read through upper_r, so the vector that reset fetches must be
    // placed in this array.
    upper[0x7FE] = 0x01; // reset vector 0x100
    upper[0x7FF] = 0x00;
    // The first region stops short of the 0x800 bytes the fast stack needs; the second just covers
    // them.
    for (int region_size : {0x400, 0x800}) {
        boot(short_read, short_write, region_size);
        m6805_Flags = M6805_FAST_STACK;
        // Booting happened before the flag was set, so a second reset is needed for the core to
        // choose its accessors again.
        m6805_reset();
        stack_writes.clear();
        poke(mem, 0x100, {0xAD, 0x00}); // BSR to the next byte
        set_regs(0x100, 0x7F, 0, 0, FIXED | I);
        m6805_execute(1);
        if (region_size < 0x800) {
            // The two pushes of the return address went through the map's handler, at 0x7F and
            // then 0x7E.
            EXPECT_EQ(stack_writes, (std::vector<int>{0x7F, 0x7E})) << "slow stack expected";
        } else {
            EXPECT_TRUE(stack_writes.empty()) << "fast stack expected";
            // The bytes of return address 0x102 are in the region although the map has a handler
            // there, so the pushes went round the dispatch.
            EXPECT_EQ(mem[0x7F], 0x02);
            EXPECT_EQ(mem[0x7E], 0x01);
        }
    }
}

// ---- The test program ------------------------------------------------------------------------

uint16_t crc16_arc(const uint8_t* data, int length) {
    // Starts from 0 and takes the bits of each byte lowest first, shifting right with the reversed
    // polynomial 0xA001. Zero length gives 0.
    uint16_t crc = 0;
    for (int i = 0; i < length; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

TEST_F(M6805, ProgramRunsThroughRowSixToItsEnd) {
    const auto image = asm_source::read_binary(PROG_BIN);
    const auto symbols = asm_source::read_symbols(PROG_SYM);
    // Loaded at 0x100, the image runs to 0x7FF and so brings its own interrupt and reset vectors.
    ASSERT_EQ(image.size(), 0x700u);
    std::memcpy(mem + 0x100, image.data(), image.size());
    // The program is driven through the interface table instead of the m6805 functions, so the
    // table's entries are tested too.
    const CpuInterface& row = cpuintf[CPU_M6805];
    row.reset();
    const int done = symbols.at("done");
    const int wait_line = symbols.at("wait_line");
    bool irq_sent = false;
    // The limit of 1000 slices makes a program that never reaches its end fail the check below,
    // not hang the test.
    for (int slice = 0; slice < 1000 && row.get_pc() != done; slice++) {
        row.execute(200);
        // PC is sampled only between slices, so the request goes out once a slice ends at
        // wait_line. The flag keeps it to a single interrupt.
        if (row.get_pc() == wait_line && !irq_sent) {
            row.cause_interrupt(row.int_irq);
            irq_sent = true;
        }
    }
    ASSERT_TRUE(irq_sent);
    ASSERT_EQ(row.get_pc(), done);

    // Bits 3 (BRSET) and 0 (BRCLR) of 08 00 FF F7 08 09 00 0F, first bit highest.
    const int port[] = {0x08, 0x00, 0xFF, 0xF7, 0x08, 0x09, 0x00, 0x0F};
    // Works out the expected bytes from the list: the bit 3 values give 10101101, or 0xAD, and the
    // bit 0 values give 00110101, or 0x35.
    int bits3 = 0, bits0 = 0;
    for (int p : port) {
        bits3 = (bits3 << 1) | ((p >> 3) & 1);
        bits0 = (bits0 << 1) | (p & 1);
    }
    EXPECT_EQ(mem[0x18], bits3);
    EXPECT_EQ(mem[0x19], bits0);

    // Symbols are CPU addresses, while the image begins at 0x100, so that base is taken off to
    // index it.
    const uint16_t crc = crc16_arc(&image[symbols.at("table") - 0x100], 64);
    EXPECT_EQ(mem[0x1A] << 8 | mem[0x1B], crc);

    EXPECT_EQ(mem[0x1E], 1);
    EXPECT_EQ(mem[0x5F], 0xA5);
    EXPECT_EQ(mem[0x80], 0xA5);

    const int ret_here = symbols.at("ret_here");
    EXPECT_EQ(mem[0x20] << 8 | mem[0x21], ret_here);

    const int after_swi = symbols.at("after_swi");
    // In rising address order a frame reads CC, A, X, PC high, PC low. SWI stacks PC as counted,
    // so its high byte appears unchanged here.
    const int swi_frame[] = {FIXED | I, 0x12, 0x34, after_swi >> 8, after_swi & 0xFF};
    for (int i = 0; i < 5; i++) EXPECT_EQ(mem[0x22 + i], swi_frame[i]) << "swi " << i;
    const int after_cli = symbols.at("after_cli");
    const int irq_frame[] = {FIXED, 0x56, 0x78, (after_cli >> 8) | 0xF8, after_cli & 0xFF};
    for (int i = 0; i < 5; i++) EXPECT_EQ(mem[0x27 + i], irq_frame[i]) << "irq " << i;
    EXPECT_EQ(mem[0x2C], 1);
    EXPECT_EQ(mem[0x2D], 1);
    EXPECT_EQ(mem[0x2E], 0x56);
    EXPECT_EQ(mem[0x2F], 0x78);
    EXPECT_TRUE(high_accesses.empty());
}

// ---- The opcode stream -------------------------------------------------------------------------

TEST_F(M6805, EachInstructionOfTheStreamEndsOnTheNextLabel) {
    const auto stream = asm_source::read_op_stream(OPS_BIN, OPS_SYM, OPS_SOURCE);
    const auto& image = stream.image;
    const auto& lines = stream.lines;
    const int origin = stream.origin;
    ASSERT_EQ(lines.size(), 208u); // 207 opcodes and the end label
    // The last line is the end label, which has no instruction of its own and serves only as the
    // address after the last one.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        std::memset(mem, 0, 0x800);
        // Reloaded for every instruction, since the previous round overwrote the bytes at its next
        // label and may have stored elsewhere.
        std::memcpy(mem + origin, image.data(), image.size());
        const int at = stream.address(i);
        const int next = stream.address(i + 1);
        const int op = mem[at];
        // A branch to itself holds PC on the next label, even after an instruction that costs 0
        // cycles and lets the loop run on.
        poke(mem, next, {0x20, 0xFE});
        int x = 0x20;
        // Indexed jumps and calls need an X that makes base plus X equal the next label. The check
        // below confirms that it fits in a byte.
        if (op == 0xDC || op == 0xDD) x = next - (mem[at + 1] << 8 | mem[at + 2]);
        if (op == 0xEC || op == 0xED) x = next - mem[at + 1];
        if (op == 0xFC || op == 0xFD) x = next;
        ASSERT_TRUE(x >= 0 && x <= 0xFF) << lines[i].label;
        int s = 0x7F;
        if (op == 0x81) { // RTS
            // Sets up the stack as a call would have left it: two bytes used, the high byte at
            // 0x7E and the low byte at 0x7F.
            s = 0x7D;
            mem[0x7E] = static_cast<uint8_t>(next >> 8);
            mem[0x7F] = static_cast<uint8_t>(next);
        }
        if (op == 0x80) { // RTI: CC, A, X, PC
            s = 0x7A;
            const int frame[] = {FIXED | I, 0, 0x20, next >> 8, next & 0xFF};
            for (int k = 0; k < 5; k++) mem[0x7B + k] = static_cast<uint8_t>(frame[k]);
        }
        vector(0x7FC, next); // SWI
        set_regs(at, s, x, 0, FIXED | I);
        m6805_execute(1);
        EXPECT_EQ(regs().pc, next) << lines[i].label << " " << lines[i].mnemonic;
    }
    EXPECT_TRUE(high_accesses.empty());
}

// ---- Under the scheduler -------------------------------------------------------------------------

TEST_F(M6805, SchedulerDeliversOneIrqPerFrameToABihLoop) {
    boot(m6805_read, m6805_write, 0x10000, irq_recording_pc);
    // BIH repeats at 0x101 until a request is pending. CLI then unmasks it, so the interrupt is
    // entered before the BRA, and RTI comes back to that BRA. Its offset 0xFA is -6, from 0x106 to
    // 0x100.
    poke(mem, 0x100, {0x9B, 0x2F, 0xFE, 0x9A, 0x20, 0xFA}); // SEI; BIH *; CLI; BRA start
    poke(mem, 0x180, {0x3C, 0x10, 0x80});                   // INC $10; RTI
    vector(0x7FA, 0x180);
    vector(0x7FE, 0x100);
    max_pc_seen = 0;
    double_frames_to_run = 60;
    cpu_run();
    double_frames_to_run = 0;
    // The handler adds one to this byte on each entry, so a lost or doubled interrupt would change
    // the total.
    EXPECT_EQ(mem[0x10], 60);
    // The first interrupt stacks 0xF904, so after its RTI the counter itself runs at 0xF900 and
    // above. The limit holds because m6805_GetPC reports only the low 11 bits.
    EXPECT_LE(max_pc_seen, 0x7FF);
    EXPECT_EQ(machine->log().find("op-code execute on mapped i/o"), std::string::npos);
    EXPECT_TRUE(high_accesses.empty());
}

} // namespace
