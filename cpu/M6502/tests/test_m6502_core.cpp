// The core's own rules, as tables: addressing, the cycle budget, interrupts
// and the status byte on the stack, decimal arithmetic, undocumented
// opcodes, where each byte is fetched from, and banked code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/M6502/tests/test_machine.h"

namespace {

using namespace m6502test;

// One byte at one address. apply() stores such pairs as setup, and StackCase::stack uses the same
// type for the bytes expected afterwards.
struct Poke {
    uint16_t address;
    uint8_t value;
};

// Writes straight into the memory array, past the memory maps, in list order, so a later entry for
// the same address wins.
void apply(const std::vector<Poke>& pokes) {
    for (const Poke& p : pokes)
        memory()[p.address] = p.value;
}

// Masks for the status byte P. Bit 0x40 has no name here: the masked checks leave it out, and only
// rows that compare the whole of P cover it.
constexpr uint8_t P_C = 0x01, P_Z = 0x02, P_I = 0x04, P_D = 0x08, P_B = 0x10, P_R = 0x20,
                  P_N = 0x80;

// ---- Addressing ------------------------------------------------------------------

struct AddressingCase {
    const char* name;
    uint16_t pc;
    // Stored at pc after the pokes, so where the two overlap the code wins.
    std::vector<uint8_t> code;
    uint8_t x, y;
    std::vector<Poke> pokes; // 0x5A marks the right address, 0xA5 a wrong one
    char reg;                // register that receives the byte, or 0
    // The cost of the one instruction, as Run6502 returns it for a budget of 1.
    int cycles;
    uint16_t pc_after;
};

// Where a wrong wrap would find a different byte, the row also plants a decoy. For (zp,X) with
// 0xF0 and X = 0x0F the pointer is at 0x00FF: low byte 0x34 from there, high byte 0x12 from
// 0x0000, giving 0x1234. Taking the high byte from 0x0100 would give 0x9934, which holds 0xA5. A
// branch counts from the address after its two bytes: 0x10F0 + 2 + 0x20 = 0x1112, and 0xFC is -4,
// so 0x0202 becomes 0x01FE.
const AddressingCase kAddressing[] = {
    {"immediate", 0x0200, {0xA9, 0x5A}, 0, 0, {}, 'A', 2, 0x0202},
    {"zero page", 0x0200, {0xA5, 0x80}, 0, 0, {{0x0080, 0x5A}}, 'A', 3, 0x0202},
    {"zp,X wraps in page 0", 0x0200, {0xB5, 0xF0}, 0x20, 0,
     {{0x0010, 0x5A}, {0x0110, 0xA5}}, 'A', 4, 0x0202},
    {"zp,Y wraps in page 0", 0x0200, {0xB6, 0xF0}, 0, 0x20,
     {{0x0010, 0x5A}, {0x0110, 0xA5}}, 'X', 4, 0x0202},
    {"absolute", 0x0200, {0xAD, 0x34, 0x12}, 0, 0, {{0x1234, 0x5A}}, 'A', 4, 0x0203},
    {"abs,X across a page costs nothing more", 0x0200, {0xBD, 0xF0, 0x12}, 0x20, 0,
     {{0x1310, 0x5A}, {0x1210, 0xA5}}, 'A', 4, 0x0203},
    {"abs,Y across a page costs nothing more", 0x0200, {0xB9, 0xF0, 0x12}, 0, 0x20,
     {{0x1310, 0x5A}, {0x1210, 0xA5}}, 'A', 4, 0x0203},
    {"abs,X wraps at 0xFFFF", 0x0200, {0xBD, 0xF0, 0xFF}, 0x20, 0, {{0x0010, 0x5A}}, 'A', 4,
     0x0203},
    {"ORA abs,X keeps its fixed cost", 0x0200, {0x1D, 0xF0, 0x12}, 0x20, 0, {{0x1310, 0x5A}},
     'A', 5, 0x0203},
    {"(zp,X) index wraps in page 0", 0x0200, {0xA1, 0x80}, 0x90, 0,
     {{0x0010, 0x34}, {0x0011, 0x12}, {0x1234, 0x5A}}, 'A', 6, 0x0202},
    {"(zp,X) pointer at 0xFF takes its high byte from 0x00", 0x0200, {0xA1, 0xF0}, 0x0F, 0,
     {{0x00FF, 0x34}, {0x0000, 0x12}, {0x0100, 0x99}, {0x1234, 0x5A}, {0x9934, 0xA5}}, 'A', 6,
     0x0202},
    {"(zp),Y pointer at 0xFF takes its high byte from 0x00", 0x0200, {0xB1, 0xFF}, 0, 0x20,
     {{0x00FF, 0xF0}, {0x0000, 0x12}, {0x0100, 0x99}, {0x1310, 0x5A}, {0x9A10, 0xA5}}, 'A', 5,
     0x0202},
    {"(zp),Y wraps at 0xFFFF", 0x0200, {0xB1, 0x40}, 0, 0x20,
     {{0x0040, 0xF0}, {0x0041, 0xFF}, {0x0010, 0x5A}}, 'A', 5, 0x0202},
    {"operand bytes wrap from 0xFFFF to 0x0000", 0xFFFE, {0xAD, 0x34, 0x12}, 0, 0,
     {{0x1234, 0x5A}}, 'A', 4, 0x0001},
    {"JMP abs", 0x0200, {0x4C, 0x34, 0x12}, 0, 0, {}, 0, 3, 0x1234},
    {"JMP (abs) takes the high byte from the same page", 0x0200, {0x6C, 0xFF, 0x12}, 0, 0,
     {{0x12FF, 0x34}, {0x1200, 0x56}, {0x1300, 0x99}}, 0, 5, 0x5634},
    {"taken branch within a page", 0x0200, {0xF0, 0x04}, 0, 0, {}, 0, 3, 0x0206},
    {"taken branch across a page costs the same", 0x10F0, {0xF0, 0x20}, 0, 0, {}, 0, 3, 0x1112},
    {"taken branch backwards", 0x0200, {0xF0, 0xFC}, 0, 0, {}, 0, 3, 0x01FE},
    {"branch not taken", 0x0200, {0xD0, 0x20}, 0, 0, {}, 0, 2, 0x0202},
    {"branch wraps forwards at 0xFFFF", 0xFFF0, {0xF0, 0x20}, 0, 0, {}, 0, 3, 0x0012},
    {"branch wraps backwards at 0x0000", 0x0002, {0xF0, 0xF0}, 0, 0, {}, 0, 3, 0xFFF4},
    {"fetch wraps from 0xFFFF", 0xFFFF, {0xEA}, 0, 0, {}, 0, 2, 0x0000},
};

using Addressing = MachineTest;

// Runs each row as a single instruction: a budget of 1 is used up by the cheapest one, so the
// return value is that instruction's own cost.
TEST_F(Addressing, EffectiveAddressCyclesAndPc) {
    for (const AddressingCase& c : kAddressing) {
        SCOPED_TRACE(c.name);
        // Started anew for each row, so that a marker left by one row cannot satisfy the next.
        start_machine();
        apply(c.pokes);
        // The row at 0xFFFE has three bytes, and the last of them belongs at 0x0000.
        poke(c.pc, c.code);
        M6502_RegisterSet r = registers_at(c.pc); // P = 0x26: Z set, so BEQ is taken
        r.X = c.x;
        r.Y = c.y;
        EXPECT_EQ(Run6502(&r, 1), c.cycles);
        EXPECT_EQ(r.PC, c.pc_after);
        // Branches, jumps and NOP load nothing; for them only the cost and PC are checked.
        if (c.reg) {
            EXPECT_EQ(c.reg == 'A' ? r.A : r.X, 0x5A);
        }
    }
}

// ---- The cycle budget ----------------------------------------------------------

struct BudgetCase {
    // May be zero or negative; the instruction that uses up the budget still runs to its end.
    int budget;
    int instructions; // NOPs run
    int result;
};

// NOPs cost 2 cycles and the run stops once ICount is no longer above 0. With 9, four NOPs leave
// 1, so a fifth runs and 10 is reported. With 65537, 32768 NOPs leave 1, so one more runs: 65538
// cycles, which is 2 in 16 bits.
const BudgetCase kBudget[] = {
    {0, 1, 2},          // at least one instruction
    {-5, 1, 2},         // the result is budget - ICount, so still 2
    {1, 1, 2},          // the overrun counts
    {9, 5, 10},
    {10, 5, 10},
    {65537, 32769, 2},  // the result is 16 bits
};

using Budget = MachineTest;

TEST_F(Budget, RunsAtLeastOneInstructionAndReportsSixteenBits) {
    for (const BudgetCase& c : kBudget) {
        SCOPED_TRACE(c.budget);
        start_machine();
        // The whole address space is NOPs because the longest row runs from 0x0200 up to 0x8201.
        std::memset(memory(), 0xEA, 0x10000);
        M6502_RegisterSet r = registers_at(0x0200);
        EXPECT_EQ(Run6502(&r, c.budget), c.result);
        EXPECT_EQ(r.PC, static_cast<uint16_t>(0x0200 + c.instructions));
        // ICount keeps the overrun and is not cut to 16 bits: the 65537 row ends at -1, the -5 row
        // at -7.
        EXPECT_EQ(r.ICount, c.budget - 2 * c.instructions);
    }
}

// ---- Interrupts ----------------------------------------------------------------

// Vectors: NMI to 0x0400 (an RTI), IRQ and BRK to 0x0500 (NOPs).
void set_vectors() {
    // Three little-endian vectors in a row: NMI 0x0400, reset 0x0200, IRQ and BRK 0x0500.
    poke(0xFFFA, {0x00, 0x04, 0x00, 0x02, 0x00, 0x05});
    // With an RTI as the whole handler, the step after an NMI entry is already back in the
    // interrupted code.
    poke(0x0400, {0x40});
    poke(0x0500, {0xEA, 0xEA, 0xEA});
}

// A fresh machine with the vectors above, `pokes` applied and `code` at
// 0x0200, and the registers to run it with: P and S as given and the
// requests raised.
M6502_RegisterSet start_at_0200(uint8_t p, uint8_t s, bool irq, bool nmi,
                                const std::vector<uint8_t>& code, const std::vector<Poke>& pokes) {
    // The order matters: pokes may replace what set_vectors() wrote, the code goes over both, and
    // the requests are raised last because they are stored in the record that registers_at()
    // returns.
    start_machine();
    set_vectors();
    apply(pokes);
    poke(0x0200, code);
    M6502_RegisterSet r = registers_at(0x0200);
    r.P = p;
    r.S = s;
    if (irq)
        M6502_Cause_Interrupt(&r, M6502_CAUSE_IRQ);
    if (nmi)
        M6502_Cause_Interrupt(&r, M6502_CAUSE_NMI);
    return r;
}

struct InterruptCase {
    const char* name;
    uint8_t p;
    bool irq, nmi;
    std::vector<uint8_t> code; // at 0x0200
    // A pull adds one to S before it reads, so a row starting with PLP uses 0xFE to read 0x01FF,
    // and a row starting with RTI uses 0xFC to read P from 0x01FD.
    uint8_t s;
    std::vector<Poke> pokes;
    // A step is one instruction plus the interrupt entry that may follow it, so a handler's
    // address shows up before any of the handler has run.
    std::vector<uint16_t> trace; // PC after each Run6502(regs, 1)
    bool irq_left;               // IRQ still waiting at the end
};

// A stack holding P = 0x20 (I clear) and the return address 0x0300.
const std::vector<Poke> kRtiFrame = {
    {0x01FD, 0x20}, {0x01FE, 0x00}, {0x01FF, 0x03}, {0x0300, 0xEA}, {0x0301, 0xEA}};

const InterruptCase kInterrupts[] = {
    {"CLI lets exactly one more instruction run", 0x24, true, false, {0x58, 0xEA, 0xEA}, 0xFF,
     {}, {0x0201, 0x0500}, false},
    {"CLI with I already clear does not delay", 0x20, true, false, {0x58, 0xEA}, 0xFF, {},
     {0x0500}, false},
    {"SEI right after CLI runs and then blocks the IRQ", 0x24, true, false,
     {0x58, 0x78, 0xEA, 0xEA}, 0xFF, {}, {0x0201, 0x0202, 0x0203}, true},
    {"PLP clearing I lets exactly one more instruction run", 0x24, true, false,
     {0x28, 0xEA, 0xEA}, 0xFE, {{0x01FF, 0x20}}, {0x0201, 0x0500}, false},
    {"PLP keeping I set holds the IRQ", 0x24, true, false, {0x28, 0xEA, 0xEA}, 0xFE,
     {{0x01FF, 0x24}}, {0x0201, 0x0202}, true},
    {"RTI restoring I clear lets exactly one more instruction run", 0x24, true, false, {0x40},
     0xFC, kRtiFrame, {0x0300, 0x0500}, false},
    {"RTI delays the IRQ even when I was clear before", 0x20, true, false, {0x40}, 0xFC,
     kRtiFrame, {0x0300, 0x0500}, false},
    {"an IRQ waits while I is set", 0x24, true, false, {0xEA, 0xEA}, 0xFF, {},
     {0x0201, 0x0202}, true},
    {"an NMI is taken whatever I is, after the slice's first instruction", 0x24, false, true,
     {0xEA, 0xEA}, 0xFF, {}, {0x0400}, false},
    {"NMI first, then the IRQ one instruction after the RTI", 0x20, true, true,
     {0xEA, 0xEA, 0xEA}, 0xFF, {}, {0x0400, 0x0201, 0x0500}, false},
    {"a waiting NMI waits out the delay too", 0x24, true, true, {0x58, 0xEA}, 0xFF, {},
     {0x0201, 0x0400}, true},
};

using Interrupts = MachineTest;

// Each step is a separate Run6502 call, so the one-instruction delay has to survive in the record
// from one slice to the next.
TEST_F(Interrupts, TakenWhenTheRulesSay) {
    for (const InterruptCase& c : kInterrupts) {
        SCOPED_TRACE(c.name);
        M6502_RegisterSet r = start_at_0200(c.p, c.s, c.irq, c.nmi, c.code, c.pokes);
        std::vector<uint16_t> trace;
        for (std::size_t i = 0; i < c.trace.size(); ++i) {
            Run6502(&r, 1);
            trace.push_back(r.PC);
        }
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(r.IrqPending, c.irq_left ? 1 : 0);
        // Holds for all rows: one that raises an NMI has its entry within the trace.
        EXPECT_EQ(r.NmiPending, 0);
    }
}

// The 7 cycles of the entry are part of the returned count, on top of the 2 of the NOP. Taking the
// NMI clears only its own request; the IRQ stays pending.
TEST_F(Interrupts, EntryCostsSevenCyclesAndKeepsAWaitingIrq) {
    start_machine();
    set_vectors();
    poke(0x0200, {0xEA});
    M6502_RegisterSet r = registers_at(0x0200);
    M6502_Cause_Interrupt(&r, M6502_CAUSE_IRQ); // I is set: it waits
    M6502_Cause_Interrupt(&r, M6502_CAUSE_NMI);
    EXPECT_EQ(Run6502(&r, 1), 2 + 7);
    EXPECT_EQ(r.PC, 0x0400);
    EXPECT_EQ(r.IrqPending, 1);
    EXPECT_EQ(r.NmiPending, 0);
}

// The code is compared as a whole number. It is not a bit mask, so 3 does not raise both requests,
// and it is not cut to a byte, so 0x101 is not taken for 1.
TEST_F(Interrupts, OnlyTheTwoRequestCodesDoAnything) {
    start_machine();
    M6502_RegisterSet r = registers_at(0x0200);
    // Set to a nonzero value so that a call which cleared the delay would show up, both in the
    // comparison below and after the final clear.
    r.IrqDelay = 1;
    for (int code : {0, 3, -1, 0x101}) {
        M6502_RegisterSet before = r;
        M6502_Cause_Interrupt(&r, code);
        EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0) << code;
    }
    M6502_Cause_Interrupt(&r, M6502_CAUSE_IRQ);
    M6502_Cause_Interrupt(&r, M6502_CAUSE_IRQ); // not counted
    EXPECT_EQ(r.IrqPending, 1);
    M6502_Cause_Interrupt(&r, M6502_CAUSE_NMI);
    EXPECT_EQ(r.NmiPending, 1);
    // Drops both requests at once but leaves a running delay alone.
    M6502_Clear_Pending_Interrupts(&r);
    EXPECT_EQ(r.IrqPending, 0);
    EXPECT_EQ(r.NmiPending, 0);
    EXPECT_EQ(r.IrqDelay, 1);
}

// ---- The status byte on the stack ------------------------------------------------

struct StackCase {
    const char* name;
    uint8_t p;
    bool irq, nmi;
    std::vector<uint8_t> code; // at 0x0200
    uint8_t s;
    std::vector<Poke> pokes;
    // Number of one-instruction slices; an interrupt entry happens at the end of the last one.
    int steps;
    // May list just part of what was pushed, and is empty for rows that only pull.
    std::vector<Poke> stack; // bytes expected afterwards
    // The whole register, bits 4 and 5 included.
    uint8_t p_after;
    uint16_t pc_after;
};

// B and bit 5 are settled on the way to and from the stack. Pulling 0xDB drops 0x10 and adds 0x20,
// giving 0xEB. BRK with P = 0x28 pushes 0x38 and the return address 0x0202, then sets I: 0x2C.
// Only the pushed copy is adjusted: the NMI row starts with P = 0x18, pushes 0x28, and the
// register itself just gains I, becoming 0x1C.
const StackCase kStack[] = {
    {"PHP pushes B and bit 5 set", 0x04, false, false, {0x08}, 0xFF, {}, 1,
     {{0x01FF, 0x34}}, 0x04, 0x0201},
    {"PLP keeps B clear and bit 5 set", 0x24, false, false, {0x28}, 0xFE, {{0x01FF, 0xDB}}, 1,
     {}, 0xEB, 0x0201},
    {"PHP after PLP of 0x10 pushes B set, the IRQ after it B clear", 0x24, true, false,
     {0x28, 0x08, 0xEA}, 0xFE, {{0x01FF, 0x10}}, 2,
     {{0x01FF, 0x30}, {0x01FE, 0x02}, {0x01FD, 0x02}, {0x01FC, 0x20}}, 0x24, 0x0500},
    {"BRK pushes B set, returns past its padding byte and leaves D", 0x28, false, false,
     {0x00, 0xFF}, 0xFF, {}, 1, {{0x01FF, 0x02}, {0x01FE, 0x02}, {0x01FD, 0x38}}, 0x2C, 0x0500},
    {"IRQ entry pushes B clear and leaves D", 0x28, true, false, {0xEA}, 0xFF, {}, 1,
     {{0x01FF, 0x02}, {0x01FE, 0x01}, {0x01FD, 0x28}}, 0x2C, 0x0500},
    {"NMI entry pushes B clear and bit 5 set", 0x18, false, true, {0xEA}, 0xFF, {}, 1,
     {{0x01FD, 0x28}}, 0x1C, 0x0400},
    {"RTI keeps B clear and bit 5 set", 0x24, false, false, {0x40}, 0xFC,
     {{0x01FD, 0xDB}, {0x01FE, 0x00}, {0x01FF, 0x03}}, 1, {}, 0xEB, 0x0300},
};

using Stack = MachineTest;

// The stack bytes are checked after all steps, so a row can follow several pushes: in the PLP,
// PHP, IRQ row the PHP byte is at 0x01FF and the three entry bytes lie below it.
TEST_F(Stack, StatusBytesPushedAndPulled) {
    for (const StackCase& c : kStack) {
        SCOPED_TRACE(c.name);
        M6502_RegisterSet r = start_at_0200(c.p, c.s, c.irq, c.nmi, c.code, c.pokes);
        for (int i = 0; i < c.steps; ++i)
            Run6502(&r, 1);
        for (const Poke& b : c.stack)
            EXPECT_EQ(memory()[b.address], b.value) << std::hex << b.address;
        EXPECT_EQ(r.P, c.p_after);
        EXPECT_EQ(r.PC, c.pc_after);
    }
}

// JSR at 0x0200 pushes 0x0202, the address of its own third byte, and RTS adds one to reach
// 0x0203. Code that reads its return address from the stack sees this value, so the pair must
// agree on it.
TEST_F(Stack, JsrPushesItsLastByteAndRtsAddsOne) {
    start_machine();
    poke(0x0200, {0x20, 0x00, 0x03});
    poke(0x0300, {0x60});
    M6502_RegisterSet r = registers_at(0x0200);
    EXPECT_EQ(Run6502(&r, 1), 6);
    EXPECT_EQ(r.PC, 0x0300);
    EXPECT_EQ(r.S, 0xFD);
    EXPECT_EQ(memory()[0x01FF], 0x02); // high byte first
    EXPECT_EQ(memory()[0x01FE], 0x02);
    Run6502(&r, 1);
    EXPECT_EQ(r.PC, 0x0203);
    EXPECT_EQ(r.S, 0xFF);
}

TEST_F(Stack, PointerWrapsInPageOne) {
    start_machine();
    // PHA, PLA, PLA.
    poke(0x0200, {0x48, 0x68, 0x68});
    M6502_RegisterSet r = registers_at(0x0200);
    r.S = 0x00;
    r.A = 0x77;
    // Read by the second PLA, after S has gone from 0x00 to 0x01. Its top bit lets the test see
    // that PLA sets N.
    memory()[0x0101] = 0x80;
    Run6502(&r, 1); // PHA writes 0x0100, S wraps to 0xFF
    EXPECT_EQ(memory()[0x0100], 0x77);
    EXPECT_EQ(r.S, 0xFF);
    Run6502(&r, 1); // PLA: S wraps to 0x00 and reads 0x0100
    EXPECT_EQ(r.A, 0x77);
    EXPECT_EQ(r.S, 0x00);
    Run6502(&r, 1);
    EXPECT_EQ(r.A, 0x80);
    EXPECT_EQ(r.P & (P_N | P_Z), P_N);
}

// ---- Decimal arithmetic -------------------------------------------------------------

int to_bcd(int v) { return ((v / 10) << 4) | (v % 10); }

// A and P after the arithmetic instruction.
struct Arith {
    uint8_t a, p;
};

// SED (or CLD), then ADC or SBC #operand, from A and the carry given.
Arith run_arith(bool sbc, bool decimal, uint8_t a, uint8_t operand, bool carry) {
    // Rewrites the code at 0x0200 on each call but starts no machine, so callers must have done
    // that; one machine then serves thousands of calls.
    poke(0x0200, {static_cast<uint8_t>(decimal ? 0xF8 : 0xD8),
                  static_cast<uint8_t>(sbc ? 0xE9 : 0x69), operand});
    M6502_RegisterSet r = registers_at(0x0200);
    r.A = a;
    // D starts clear and is set only by the SED that runs first. N, Z and V start clear too, so
    // the flags returned come from the arithmetic.
    r.P = static_cast<uint8_t>(P_R | (carry ? P_C : 0));
    // One call per instruction; SED and CLD leave the carry alone, so it reaches the ADC or SBC as
    // given.
    Run6502(&r, 1);
    Run6502(&r, 1);
    return {r.A, r.P};
}

struct DecimalCase {
    const char* name;
    bool sbc;
    uint8_t a, operand;
    // Carry in. For SBC a set carry means no borrow.
    bool carry;
    uint8_t a_after, nzc_after; // N, Z and C of P
};

// The flags do not all follow the decimal result. For 0x99 + 0x01 the binary sum is 0x9A, so Z
// stays clear although A ends as 0x00. The low digits carry into the high one, 9 + 1 = 0xA, whose
// top bit gives N before the digit is corrected to 0 with a carry out. For 0x40 - 0x13 with the
// carry clear one more is taken off: 0x26.
const DecimalCase kDecimal[] = {
    {"ADC 0x99 + 0x01: Z from the binary sum, N from the high digit", false, 0x99, 0x01,
     false, 0x00, P_N | P_C},
    {"SBC 0x00 - 0x01", true, 0x00, 0x01, true, 0x99, P_N},
    {"ADC 0x58 + 0x46 + C", false, 0x58, 0x46, true, 0x05, P_N | P_C},
    {"ADC 0x00 + 0x00: Z set", false, 0x00, 0x00, false, 0x00, P_Z},
    {"SBC 0x46 - 0x12", true, 0x46, 0x12, true, 0x34, P_C},
    {"SBC 0x40 - 0x13 - borrow", true, 0x40, 0x13, false, 0x26, P_C},
    {"ADC 0x50 + 0x50: Z from the binary sum, N from the high digit", false, 0x50, 0x50,
     false, 0x00, P_N | P_C},
};

using Decimal = MachineTest;

TEST_F(Decimal, KnownCases) {
    start_machine();
    for (const DecimalCase& c : kDecimal) {
        SCOPED_TRACE(c.name);
        const Arith got = run_arith(c.sbc, true, c.a, c.operand, c.carry);
        EXPECT_EQ(got.a, c.a_after);
        // V is masked out: the table says nothing about it.
        EXPECT_EQ(got.p & (P_N | P_Z | P_C), c.nzc_after);
    }
}

// Checks 20,000 operand and carry combinations for ADC and as many for SBC against plain integer
// arithmetic. ASSERT stops at the first mismatch instead of printing thousands. N, Z and V are
// left out, since only A and the carry follow from the decimal value.
TEST_F(Decimal, EveryBcdPairWithCarryInAndOut) {
    start_machine();
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            for (int carry = 0; carry < 2; ++carry) {
                const int sum = x + y + carry;
                Arith got = run_arith(false, true, to_bcd(x), to_bcd(y), carry);
                ASSERT_EQ(got.a, to_bcd(sum % 100)) << x << " + " << y << " + " << carry;
                ASSERT_EQ(got.p & P_C, sum >= 100 ? P_C : 0) << x << " + " << y << " + " << carry;
                // 0 - 1 with the carry clear is -2, which wraps to 98, so A is 0x98 and the carry
                // is clear. The lowest value, 0 - 99 - 1 = -100, still gives 0 after adding 100.
                const int diff = x - y - (1 - carry);
                got = run_arith(true, true, to_bcd(x), to_bcd(y), carry);
                ASSERT_EQ(got.a, to_bcd((diff + 100) % 100)) << x << " - " << y << " c " << carry;
                ASSERT_EQ(got.p & P_C, diff >= 0 ? P_C : 0) << x << " - " << y << " c " << carry;
            }
}

// Uses the same operands as the decimal test, now as plain bytes: 0x99 + 0x01 must give 0x9A, not
// 0x00. D is checked as well, because SED must still set it even though the arithmetic ignores it.
TEST_F(Decimal, NoDecimalFlagGivesBinaryResultsWithDSet) {
    start_machine({.cpu_flags = CPU_FLAG_NO_DECIMAL});
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            for (int carry = 0; carry < 2; ++carry) {
                const int a = to_bcd(x), b = to_bcd(y);
                const int sum = a + b + carry;
                Arith got = run_arith(false, true, a, b, carry);
                ASSERT_EQ(got.a, sum & 0xFF) << a << " + " << b << " + " << carry;
                ASSERT_EQ(got.p & (P_C | P_D), (sum > 0xFF ? P_C : 0) | P_D);
                const int diff = a - b - (1 - carry);
                got = run_arith(true, true, a, b, carry);
                // Masking gives the two's complement byte: 0x00 - 0x01 with the carry set is -1,
                // so 0xFF.
                ASSERT_EQ(got.a, diff & 0xFF) << a << " - " << b << " c " << carry;
                ASSERT_EQ(got.p & (P_C | P_D), (diff >= 0 ? P_C : 0) | P_D);
            }
}

// The byte comes from the slot's flag when the machine starts, and a later Reset6502 must not lose
// it, or ADC and SBC would turn decimal again.
TEST_F(Decimal, ResetKeepsTheNoDecimalByte) {
    start_machine({.cpu_flags = CPU_FLAG_NO_DECIMAL});
    M6502_RegisterSet r = registers_at(0x0200);
    EXPECT_EQ(r.NoDecimal, 1);
    Reset6502(&r);
    EXPECT_EQ(r.NoDecimal, 1);
    // Starting again without the flag has to bring the byte back to 0; it does not stick from the
    // previous machine.
    start_machine();
    EXPECT_EQ(registers_at(0x0200).NoDecimal, 0);
}

// ---- Undocumented opcodes ------------------------------------------------------------

struct BadOp {
    uint8_t op;
    int length; // the chip's
    int cycles; // the fixed cost table's
};

// Lengths matter even though the opcodes do nothing: with a wrong one the next instruction would
// be fetched from the middle of an operand.
const BadOp kBadOps[] = {
    // JAM bytes and the undocumented xA: one byte.
    {0x02, 1, 2}, {0x12, 1, 2}, {0x1A, 1, 2}, {0x22, 1, 2}, {0x32, 1, 2}, {0x3A, 1, 2},
    {0x42, 1, 2}, {0x52, 1, 2}, {0x5A, 1, 2}, {0x62, 1, 2}, {0x72, 1, 2}, {0x7A, 1, 2},
    {0x92, 1, 2}, {0xB2, 1, 2}, {0xD2, 1, 2}, {0xDA, 1, 2}, {0xF2, 1, 2}, {0xFA, 1, 2},
    // Two bytes.
    {0x03, 2, 8}, {0x04, 2, 3}, {0x07, 2, 5}, {0x0B, 2, 2}, {0x13, 2, 8}, {0x14, 2, 4},
    {0x17, 2, 6}, {0x23, 2, 8}, {0x27, 2, 5}, {0x2B, 2, 2}, {0x33, 2, 8}, {0x34, 2, 4},
    {0x37, 2, 6}, {0x43, 2, 8}, {0x44, 2, 3}, {0x47, 2, 5}, {0x4B, 2, 2}, {0x53, 2, 8},
    {0x54, 2, 4}, {0x57, 2, 6}, {0x63, 2, 8}, {0x64, 2, 3}, {0x67, 2, 5}, {0x6B, 2, 2},
    {0x73, 2, 8}, {0x74, 2, 4}, {0x77, 2, 6}, {0x80, 2, 2}, {0x82, 2, 2}, {0x83, 2, 6},
    {0x87, 2, 3}, {0x89, 2, 2}, {0x8B, 2, 2}, {0x93, 2, 6}, {0x97, 2, 4}, {0xA3, 2, 6},
    {0xA7, 2, 3}, {0xAB, 2, 2}, {0xB3, 2, 5}, {0xB7, 2, 4}, {0xC2, 2, 2}, {0xC3, 2, 8},
    {0xC7, 2, 5}, {0xCB, 2, 2}, {0xD3, 2, 8}, {0xD4, 2, 4}, {0xD7, 2, 6}, {0xE2, 2, 2},
    {0xE3, 2, 8}, {0xE7, 2, 5}, {0xEB, 2, 2}, {0xF3, 2, 8}, {0xF4, 2, 4}, {0xF7, 2, 6},
    // Three bytes.
    {0x0C, 3, 4}, {0x0F, 3, 6}, {0x1B, 3, 7}, {0x1C, 3, 5}, {0x1F, 3, 7}, {0x2F, 3, 6},
    {0x3B, 3, 7}, {0x3C, 3, 5}, {0x3F, 3, 7}, {0x4F, 3, 6}, {0x5B, 3, 7}, {0x5C, 3, 5},
    {0x5F, 3, 7}, {0x6F, 3, 6}, {0x7B, 3, 7}, {0x7C, 3, 5}, {0x7F, 3, 7}, {0x8F, 3, 4},
    {0x9B, 3, 5}, {0x9C, 3, 5}, {0x9E, 3, 5}, {0x9F, 3, 5}, {0xAF, 3, 4}, {0xBB, 3, 5},
    {0xBF, 3, 4}, {0xCF, 3, 6}, {0xDB, 3, 7}, {0xDC, 3, 5}, {0xDF, 3, 7}, {0xEF, 3, 6},
    {0xFB, 3, 7}, {0xFC, 3, 5}, {0xFF, 3, 7},
};
// The 6502 documents 151 of the 256 opcodes, which leaves 105. A row dropped or added by mistake
// stops the build.
static_assert(sizeof kBadOps / sizeof kBadOps[0] == 105);

using Undocumented = MachineTest;

TEST_F(Undocumented, TakeTheirLengthAndCostAndChangeNothing) {
    start_machine();
    ErrorLogCapture log;
    for (const BadOp& b : kBadOps) {
        // The cast makes the opcode print as a number; a uint8_t would print as a character.
        SCOPED_TRACE(testing::Message() << std::hex << int(b.op));
        // Operand bytes that would do damage if used: a pointer into the
        // stack, an address in page 0.
        poke(0x0200, {b.op, 0xFE, 0x01, 0xEA});
        // Taken after the code is in place, so the comparison at the end covers all 64 KB, code
        // included.
        std::vector<uint8_t> before(memory(), memory() + 0x10000);
        M6502_RegisterSet r = registers_at(0x0200);
        // A, X, Y and S get different nonzero values, and P has N, V, Z and C set, so a stray
        // load, transfer or flag update is likely to show.
        r.A = 0x81;
        r.X = 0x42;
        r.Y = 0x24;
        r.S = 0xF0;
        r.P = 0xE3;
        const M6502_RegisterSet start = r;
        EXPECT_EQ(Run6502(&r, 1), b.cycles);
        EXPECT_EQ(r.PC, 0x0200 + b.length);
        EXPECT_EQ(r.A, start.A);
        EXPECT_EQ(r.X, start.X);
        EXPECT_EQ(r.Y, start.Y);
        EXPECT_EQ(r.S, start.S);
        EXPECT_EQ(r.P, start.P);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), memory())) << "memory changed";
        char line[80];
        std::snprintf(line, sizeof line, "M6502 Unrecognized instruction: $%02X at PC=$0200\n",
                      b.op);
        // Exactly one line is expected per opcode, although a single capture serves the whole
        // loop.
        EXPECT_EQ(log.text(), line);
    }
}

// An undocumented opcode still ends like any other instruction: its 2 cycles are followed by the
// NMI entry's 7. The pushed return address shows that PC had already moved past its one byte.
TEST_F(Undocumented, TheInterruptCheckStillRuns) {
    start_machine();
    set_vectors();
    poke(0x0200, {0x02});
    M6502_RegisterSet r = registers_at(0x0200);
    M6502_Cause_Interrupt(&r, M6502_CAUSE_NMI);
    EXPECT_EQ(Run6502(&r, 1), 2 + 7);
    EXPECT_EQ(r.PC, 0x0400);
    EXPECT_EQ(memory()[0x01FE], 0x01); // return address 0x0201
}

// With ReportBadOps set, the message goes to standard output and carries OwnerId in hexadecimal,
// which tells several CPUs apart. The PC it names is that of the opcode, 0xFFFF, while execution
// goes on at 0x0002.
TEST_F(Undocumented, ReportedOnStandardOutputWhenAsked) {
    start_machine();
    poke(0xFFFF, {0xFF}); // three bytes at the top: PC wraps past 0xFFFF
    M6502_RegisterSet r = registers_at(0xFFFF);
    r.ReportBadOps = 1;
    r.OwnerId = 0x1234AB;
    // Capturing has to begin before the instruction runs, as that is when the line is printed.
    testing::internal::CaptureStdout();
    Run6502(&r, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[M6502 1234AB] Unrecognized instruction: $FF at PC=$FFFF\n");
    EXPECT_EQ(r.PC, 0x0002);
}

// The logged address is 0x1234 + 1, because PC has already passed the opcode when the message is
// written.
TEST_F(Undocumented, BrkIsLoggedWithTheByteAfterIt) {
    start_machine();
    ErrorLogCapture log;
    poke(0x1234, {0x00});
    M6502_RegisterSet r = registers_at(0x1234);
    Run6502(&r, 1);
    EXPECT_EQ(log.text(), "BRK executed, pc: 1235\n");
}

// ---- Where each byte comes from -------------------------------------------------------

TEST_F(MachineTest, OpcodesFromOpRomOperandsFromOpRamDataThroughTheDispatch) {
    start_machine();
    std::vector<uint8_t> opcodes(0x10000, 0xEA); // what OP_ROM sees
    std::memset(memory(), 0xFF, 0x10000);        // RAM: every opcode here is a bad one
    // From here opcodes and RAM are two different images of the same addresses, so each fetch
    // shows which one it used.
    ROM = opcodes.data();
    // LDA #$42; JMP ($0300); at 0x0600 LDA $10.
    opcodes[0x0200] = 0xA9;
    memory()[0x0201] = 0x42;
    // A decoy: if the operand came from the opcode image, A would be 0x99.
    opcodes[0x0201] = 0x99;
    opcodes[0x0202] = 0x6C;
    poke(0x0203, {0x00, 0x03});
    // Decoys again: with these operand bytes the JMP would look for its pointer at 0x7777.
    opcodes[0x0203] = 0x77;
    opcodes[0x0204] = 0x77;
    poke(0x0300, {0x00, 0x06});
    // Reading the pointer from the opcode image would jump to 0x0900 instead of 0x0600.
    opcodes[0x0300] = 0x00;
    opcodes[0x0301] = 0x09;
    opcodes[0x0600] = 0xA5;
    memory()[0x0601] = 0x10;
    memory()[0x0010] = 0x5A;
    // LDA $10 must give RAM's 0x5A; this 0xA5 would show a data read from the opcode image.
    opcodes[0x0010] = 0xA5;

    ophw = 0xFF; // re-point the opcode bases at the first check
    M6502_RegisterSet r = registers_at(0x0200);
    Run6502(&r, 1);
    EXPECT_EQ(r.A, 0x42);
    Run6502(&r, 1);
    EXPECT_EQ(r.PC, 0x0600);
    Run6502(&r, 1);
    EXPECT_EQ(r.A, 0x5A);
    EXPECT_EQ(r.PC, 0x0602);
}

// A device that counts its reads and writes.
int device_reads, device_writes, device_last_write;
// The fixed 0x7F makes the written values predictable: INC turns it into 0x80, and ROR with the
// carry clear into 0x3F.
int device_r(int) {
    ++device_reads;
    return 0x7F;
}
void device_w(int, int data) {
    ++device_writes;
    device_last_write = data;
}
// The device range comes before the RAM entry that spans the whole space, and the cases rely on
// the earlier entry winning where the two overlap.
const MemoryMapEntry kDeviceRead[] = {
    {0x4000, 0x40FF, device_r, nullptr, nullptr},
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry kDeviceWrite[] = {
    {0x4000, 0x40FF, device_w, nullptr, nullptr},
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

struct AccessCase {
    const char* name;
    std::vector<uint8_t> code;
    // last_write is -1 when nothing is written, a value no data byte can have.
    int reads, writes, last_write;
};

// On a real device a read can have side effects, so an extra one matters. The JMP row expects two
// reads, one for each byte of the pointer at 0x4000.
const AccessCase kAccess[] = {
    {"LDA abs reads once", {0xAD, 0x00, 0x40}, 1, 0, -1},
    {"STA abs does not read", {0x8D, 0x00, 0x40}, 0, 1, 0x00},
    {"STA (zp),Y does not read its target", {0x91, 0x10}, 0, 1, 0x00},
    {"INC abs reads once and writes once", {0xEE, 0x00, 0x40}, 1, 1, 0x80},
    {"ROR abs,X reads once and writes once", {0x7E, 0x00, 0x40}, 1, 1, 0x3F},
    {"JMP (abs) reads its target through the dispatch", {0x6C, 0x00, 0x40}, 2, 0, -1},
};

TEST_F(MachineTest, OneReadAndOneWritePerReadModifyWrite) {
    for (const AccessCase& c : kAccess) {
        SCOPED_TRACE(c.name);
        start_machine({.readmem = kDeviceRead, .writemem = kDeviceWrite});
        // The pointer to 0x4000 used by the STA (zp),Y row.
        poke(0x0010, {0x00, 0x40});
        poke(0x0200, c.code);
        // Cleared just before the run, so only accesses made by the instruction itself are
        // counted.
        device_reads = device_writes = 0;
        device_last_write = -1;
        M6502_RegisterSet r = registers_at(0x0200);
        r.A = 0;
        r.X = 0;
        r.Y = 0;
        // The carry is clear, so ROR shifts a 0 into the top bit: 0x7F becomes 0x3F.
        r.P = P_R;
        Run6502(&r, 1);
        EXPECT_EQ(device_reads, c.reads);
        EXPECT_EQ(device_writes, c.writes);
        EXPECT_EQ(device_last_write, c.last_write);
    }
}

// ---- Reset ---------------------------------------------------------------------------

const MemoryMapEntry kBank4Read[] = {
    {0xE000, 0xFFFF, MAP_BANK4, nullptr, nullptr},
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// RAM and the bank hold different reset vectors, 0x0300 and 0xE010, so PC shows which one was
// read. The bank covers 0xE000 to 0xFFFF, which puts address 0xFFFC at offset 0x1FFC.
TEST_F(MachineTest, ResetTakesItsVectorThroughTheDispatchAndKeepsTheOwnerFields) {
    start_machine({.readmem = kBank4Read});
    std::vector<uint8_t> bank(0x2000, 0xEA);
    bank[0x1FFC] = 0x10; // the vector, as a bank of the NES holds it
    bank[0x1FFD] = 0xE0;
    bank[0x0010] = 0xA9; // LDA #$42 at 0xE010
    bank[0x0011] = 0x42;
    memory()[0xFFFC] = 0x00; // what RAM would give
    memory()[0xFFFD] = 0x03;
    cpu_bankbase[4] = bank.data();

    M6502_RegisterSet r{};
    // Filled with a nonzero pattern so that a field Reset6502 forgot to write would show. The four
    // fields it must keep then get known values.
    std::memset(&r, 0x5A, sizeof r);
    r.ICount = 1234;
    r.OwnerId = 77;
    r.ReportBadOps = 1;
    r.NoDecimal = 1;
    Reset6502(&r);
    EXPECT_EQ(r.PC, 0xE010);
    EXPECT_EQ(r.A, 0);
    EXPECT_EQ(r.X, 0);
    EXPECT_EQ(r.Y, 0);
    EXPECT_EQ(r.P, 0x26);
    EXPECT_EQ(r.S, 0xFF);
    EXPECT_EQ(r.IrqPending, 0);
    EXPECT_EQ(r.NmiPending, 0);
    EXPECT_EQ(r.IrqDelay, 0);
    EXPECT_EQ(r.ICount, 1234);
    EXPECT_EQ(r.OwnerId, 77);
    EXPECT_EQ(r.ReportBadOps, 1);
    EXPECT_EQ(r.NoDecimal, 1);
    // The opcode base now points into the bank.
    EXPECT_EQ(ophw, 4);
    r.NoDecimal = 0;
    r.ReportBadOps = 0;
    // Runs the LDA at 0xE010, which shows that the opcode fetch, and not just the vector read,
    // goes to the bank.
    Run6502(&r, 1);
    EXPECT_EQ(r.A, 0x42);
}

// ---- Banked code ---------------------------------------------------------------------

const MemoryMapEntry kBankedRead[] = {
    {0x8000, 0x9FFF, MAP_BANK1, nullptr, nullptr},
    {0xA000, 0xBFFF, MAP_BANK2, nullptr, nullptr},
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

struct BankCase {
    const char* name;
    uint16_t pc;
    std::vector<uint8_t> code; // at pc, in the first bank
    uint8_t a_after;           // 0x42 from the second bank, 0x99 past the first
};

// The branch goes to 0x9FF0 + 2 + 0x1E = 0xA010, offset 0x10 in the second bank, where LDA #$42
// lies. The NOP at 0x9FFF simply runs on to 0xA000; no jump re-checks the bank, so the fetch reads
// offset 0x2000 from the start of the first bank and finds LDA #$99.
const BankCase kBanks[] = {
    {"a taken branch into the next block fetches from its bank", 0x9FF0, {0xF0, 0x1E}, 0x42},
    {"running on across the block edge keeps the old bank in the slice", 0x9FFF, {0xEA}, 0x99},
};

// A budget of 4 fits both rows: the branch costs 3 and the NOP 2, so the LDA behind either still
// starts, and its 2 cycles then end the slice.
TEST_F(MachineTest, BranchIntoTheNextBankBlock) {
    for (const BankCase& c : kBanks) {
        SCOPED_TRACE(c.name);
        start_machine({.readmem = kBankedRead});
        // Two 8 KB banks far apart in one arena. Past the end of the first
        // lies LDA #$99, where a stale opcode base would fetch from.
        std::vector<uint8_t> arena(0x10000, 0xEA);
        uint8_t* first = arena.data();
        uint8_t* second = arena.data() + 0x8000;
        // Covers the 8 KB past the first bank with LDA #$99 at each even offset, so a stale base
        // would give 0x99 for 0xA000 as well as for 0xA010. It ends well below the second bank at
        // 0x8000.
        for (int i = 0x2000; i < 0x4000; i += 2) {
            first[i] = 0xA9;
            first[i + 1] = 0x99;
        }
        std::memcpy(first + (c.pc - 0x8000), c.code.data(), c.code.size());
        // The second bank has LDA #$42 at both entry points, so the row that runs on would end
        // with 0x42 if the base were refreshed at the block edge.
        second[0x0000] = 0xA9;
        second[0x0001] = 0x42;
        second[0x0010] = 0xA9;
        second[0x0011] = 0x42;
        cpu_bankbase[1] = first;
        cpu_bankbase[2] = second;
        M6502_RegisterSet r = registers_at(c.pc);
        // Both instructions in one slice: every slice starts with the check.
        Run6502(&r, 4);
        EXPECT_EQ(r.A, c.a_after);
    }
}

} // namespace
