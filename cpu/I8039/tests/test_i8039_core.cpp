// The frame of the 8039 core: its cpuintf row, reset and register exchange,
// the timer and event counter, and interrupt entry.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cpu/I8039/tests/test_machine.h"

namespace {

using namespace i8039test;

using Row = MachineTest;

// Drives the core through its cpuintf row and its public functions, then compares the register
// record with expected values. Most tests prepare a record, place a few opcodes in memory, and
// step with I8039_Execute(0), which runs exactly one instruction plus any interrupt entry before
// it. The timer and interrupt rules are checked from tables, one case per row, while latching,
// code banks and cause codes have tests of their own. The order of steps matters, because a cause
// raised between two calls is seen only at the start of the next one.
TEST_F(Row, Row4ReachesTheCore) {
    const CpuInterface& row = cpuintf[CPU_I8039];
    EXPECT_EQ(row.int_none, 0);
    EXPECT_EQ(row.int_irq, I8039_CAUSE_EXT);
    EXPECT_EQ(row.int_nmi, I8039_CAUSE_EXT);
    EXPECT_EQ(row.icount, &I8039_ICount);
    poke(0x000, {0x23, 0x42, 0x17}); // MOV A,#42 ; INC A
    row.reset();
    // Execute(1) runs the 2-cycle MOV and reports the overrun.
    EXPECT_EQ(row.execute(1), 2);
    EXPECT_EQ(I8039_ICount, -1);
    EXPECT_EQ(previouspc, 0x000);
    // The loop tests the count at its end, so a slice of 0 still runs the 1-cycle INC A at 0x002.
    EXPECT_EQ(row.execute(0), 1);
    EXPECT_EQ(previouspc, 0x002);
    EXPECT_EQ(row.get_pc(), 0x003);
    I8039_RegisterSet r;
    row.get_regs(&r);
    EXPECT_EQ(r.A, 0x43);
}

TEST_F(Row, ResetSetsTheStartStateAndKeepsTheTimerValue) {
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x456;
    r.A = 0x12;
    // SetRegs derives bank 1 and SP 6 from this value, so the checks of SP and BankOffset after
    // the reset also start from something other than 0.
    r.PSW = 0xF3;
    r.InternalRam[40] = 9;
    r.Bus = 7;
    r.F1 = 1;
    r.PendingCause = -1;
    r.CauseInService = -2;
    r.PrescalerCount = 17;
    r.TimerFlag = 1;
    r.Timer = 0x5A;
    r.TimerOn = r.CounterOn = r.ExtIrqEnable = r.TimerIrqEnable = 1;
    r.CodeBank = r.CodeBankLatch = 0x800;
    r.TimerPending = 1;
    set_registers(r);
    I8039_Reset();
    r = registers();
    EXPECT_EQ(r.PC, 0);
    EXPECT_EQ(r.A, 0);
    EXPECT_EQ(r.SP, 0);
    EXPECT_EQ(r.PSW, 0x08);
    EXPECT_EQ(r.BankOffset, 0);
    EXPECT_EQ(r.InternalRam[40], 0);
    EXPECT_EQ(r.Bus, 0);
    EXPECT_EQ(r.F1, 0);
    EXPECT_EQ(r.PendingCause, 0);
    EXPECT_EQ(r.CauseInService, 0);
    EXPECT_EQ(r.PrescalerCount, 0);
    EXPECT_EQ(r.TimerFlag, 0);
    // The one field expected to keep its value; the others return to their start state.
    EXPECT_EQ(r.Timer, 0x5A);
    EXPECT_EQ(r.TimerOn, 0);
    EXPECT_EQ(r.CounterOn, 0);
    EXPECT_EQ(r.ExtIrqEnable, 0);
    EXPECT_EQ(r.TimerIrqEnable, 0);
    EXPECT_EQ(r.CodeBank, 0);
    EXPECT_EQ(r.CodeBankLatch, 0);
    EXPECT_EQ(r.TimerPending, 0);
}

// The record contradicts itself on purpose. PSW 0x13 has the bank bit set and level 3, so offset
// 24 and SP 6 must replace the given 0 and 11.
TEST_F(Row, SetRegsDerivesBankAndStackFromPsw) {
    I8039_RegisterSet r = reset_registers();
    r.PSW = 0x13;
    r.BankOffset = 0;
    r.SP = 11;
    set_registers(r);
    r = registers();
    EXPECT_EQ(r.BankOffset, 24);
    EXPECT_EQ(r.SP, 6);
}

TEST_F(Row, SetRegsMasksPcAndBanks) {
    I8039_RegisterSet r = reset_registers();
    r.PC = 0xFFFF;
    // Neither value has bit 11 set, so both banks must become 0 although other bits are present.
    // The 0x1A00 used later does have it and must become 0x800.
    r.CodeBank = 0x1234;
    r.CodeBankLatch = 0xF7FF;
    set_registers(r);
    r = registers();
    EXPECT_EQ(r.PC, 0xFFF);
    EXPECT_EQ(r.CodeBank, 0x000);
    EXPECT_EQ(r.CodeBankLatch, 0x000);
    r.CodeBank = r.CodeBankLatch = 0x1A00;
    set_registers(r);
    EXPECT_EQ(registers().CodeBank, 0x800);
    EXPECT_EQ(registers().CodeBankLatch, 0x800);
    I8039_Execute(0); // a NOP at 0xFFF, then the wrap inside the upper bank
    EXPECT_EQ(I8039_GetPC(), 0x800);
}

// ---- Timer and event counter ------------------------------------------------------

struct TimerCheck {
    int after;        // instructions run
    int timer;
    int prescaler;
    int flag;
    int pending;
};

// One row: the starting registers, the program and the T1 levels. The T1 levels are read once per
// instruction here, as none of the programs tests T1 itself.
struct TimerCase {
    const char* name;
    uint8_t timer, timer_on, counter_on, a;
    int prescaler;
    std::vector<uint8_t> bytes; // at 0x100, NOPs after
    std::vector<int> t1;        // T1 reads in turn (the last one stays)
    std::vector<TimerCheck> checks;
};

// GoogleTest calls this to print a parameter, so a failing case shows its name instead of raw
// bytes.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerAndCounter : public MachineTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerAndCounter, AdvanceAfterEachInstruction) {
    const TimerCase& t = GetParam();
    // The last T1 level is not part of the register record, so set_registers could not clear what
    // an earlier test left behind.
    I8039_Execute(0); // T1 reads 0 here, so the last T1 byte starts at 0
    poke(0x100, t.bytes);
    // A row without T1 levels means a line that stays at 0.
    script_port(i8039::PORT_T1, t.t1.empty() ? std::vector<int>{0} : t.t1);
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x100;
    r.A = t.a;
    r.Timer = t.timer;
    r.TimerOn = t.timer_on;
    r.CounterOn = t.counter_on;
    r.PrescalerCount = t.prescaler;
    set_registers(r);
    int done = 0;
    for (const TimerCheck& c : t.checks) {
        // done carries on from check to check, so the rows must list their checks in rising order.
        // With {31, ...} followed by {32, ...}, the second check runs a single instruction.
        while (done < c.after) {
            I8039_Execute(0);
            done++;
        }
        r = registers();
        SCOPED_TRACE("after instruction " + std::to_string(done));
        EXPECT_EQ(r.Timer, c.timer);
        EXPECT_EQ(r.PrescalerCount, c.prescaler);
        EXPECT_EQ(r.TimerFlag, c.flag);
        EXPECT_EQ(r.PendingCause, c.pending);
    }
}

// Builds an odd cycle count: STRT T takes 1 cycle and each MOV A,#n takes 2. After 16 instructions
// the prescaler holds 1 + 15 * 2 = 31, and the next one makes 33, which is one tick with 1 left
// over.
std::vector<uint8_t> strt_t_then_movs(int movs) {
    std::vector<uint8_t> bytes = {0x55};
    for (int i = 0; i < movs; i++)
        bytes.insert(bytes.end(), {0x23, 0x00});
    return bytes;
}

// name, Timer, TimerOn, CounterOn, A, PrescalerCount, bytes, T1, checks
const TimerCase kTimerCases[] = {
    {"StrtTAfterResetCountsEvery32Cycles", 0, 0, 0, 0, 0, {0x55}, {},
     {{1, 0, 1, 0, 0}, {31, 0, 31, 0, 0}, {32, 1, 0, 0, 0}, {63, 1, 31, 0, 0}, {64, 2, 0, 0, 0}}},
    {"TwoCycleInstructionsCarryTheRemainder", 0, 0, 0, 0, 0, strt_t_then_movs(16), {},
     {{16, 0, 31, 0, 0}, {17, 1, 1, 0, 0}}},
    {"FullTurnSetsTheFlagBeforeTheNextInstruction", 0, 0, 0, 0, 0, {0x55}, {},
     {{8191, 0xFF, 31, 0, 0}, {8192, 0, 0, 0, I8039_CAUSE_TIMER}, {8193, 0, 1, 1, 0}}},
    {"OverflowRaisesTheTimerCause", 0xFF, 1, 0, 0, 31, {}, {},
     {{1, 0, 0, 0, I8039_CAUSE_TIMER}, {2, 0, 1, 1, 0}}},
    {"BothIncrementsInOneInstructionTimerCauseWins", 0xFE, 1, 1, 0, 30, {}, {1, 0},
     {{1, 0xFE, 31, 0, 0}, {2, 0, 0, 0, I8039_CAUSE_TIMER}}},
    {"StopTcntHoldsTimerAndPrescaler", 5, 1, 1, 0, 10, {0x65}, {1, 0},
     {{1, 5, 10, 0, 0}, {40, 5, 10, 0, 0}}},
    {"MovTALeavesThePrescaler", 0, 1, 0, 0x80, 10, {0x62}, {}, {{1, 0x80, 11, 0, 0}}},
    {"ZeroCostOpcodesFeedNothing", 0, 1, 0, 0, 10, {0xA8, 0xAF, 0x22}, {},
     {{3, 0, 10, 0, 0}, {4, 0, 11, 0, 0}}},
    {"CounterCountsOneFallingEdgeOf010", 0, 0, 1, 0, 0, {}, {0, 1, 0}, {{3, 1, 0, 0, 0}}},
    {"CounterCountsTwoFallingEdgesOf1010", 0, 0, 1, 0, 0, {}, {1, 0, 1, 0},
     {{1, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 1, 0, 0, 0}, {4, 2, 0, 0, 0}}},
    {"CounterOffCountsNothing", 0, 0, 0, 0, 0, {}, {1, 0, 1, 0}, {{4, 0, 0, 0, 0}}},
    {"CounterOverflowRaisesTheCounterCause", 0xFF, 0, 1, 0, 0, {}, {1, 0},
     {{2, 0, 0, 0, I8039_CAUSE_COUNTER}, {3, 0, 0, 1, 0}}},
    {"StrtCntCountsBesideTheTimer", 0, 1, 0, 0, 0, {0x45}, {1, 0}, {{2, 1, 2, 0, 0}}},
};

// The row name becomes part of the test name, so names must be unique and limited to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TimerAndCounter, ::testing::ValuesIn(kTimerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Interrupts -------------------------------------------------------------------

constexpr uint8_t C = 0x80, F0 = 0x20;

// What should become of one request. With both want_ fields false the request is lost: not entered
// now and not kept for later.
struct IrqCase {
    const char* name;
    int cause;
    int enabled;
    int in_service;
    bool want_entered;
    bool want_latched;
};

void PrintTo(const IrqCase& c, std::ostream* os) { *os << c.name; }

class Interrupts : public MachineTest, public ::testing::WithParamInterface<IrqCase> {};

TEST_P(Interrupts, AreEnteredLatchedOrLost) {
    const IrqCase& t = GetParam();
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x123; // NOPs everywhere
    r.PSW = 0x08 | C | F0;
    // Only the enable bit that belongs to the cause is set, so an entry through the wrong one
    // would show up as a failure.
    if (t.cause == I8039_CAUSE_EXT)
        r.ExtIrqEnable = t.enabled;
    else
        r.TimerIrqEnable = t.enabled;
    r.CauseInService = t.in_service;
    set_registers(r);
    I8039_Cause_Interrupt(t.cause);
    // Takes or drops the cause, then runs one NOP, at the vector if the interrupt was entered and
    // at 0x123 if not.
    const int cycles = I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.PendingCause, 0);
    // The flag follows the overflow and not the interrupt, so it is expected even in the disabled
    // and latched rows.
    EXPECT_EQ(r.TimerFlag, t.cause == I8039_CAUSE_EXT ? 0 : 1);
    EXPECT_EQ(r.TimerPending, t.want_latched ? 1 : 0);
    if (t.want_entered) {
        const int vector = t.cause == I8039_CAUSE_EXT ? 3 : 7;
        // Two cycles for the entry and one for the NOP at the vector, which also explains PC at
        // vector + 1.
        EXPECT_EQ(cycles, 3);
        EXPECT_EQ(r.PC, vector + 1);
        EXPECT_EQ(r.InternalRam[8], 0x23);
        // The flags 0xA0 share this byte with the upper bits of the return address 0x123, giving
        // 0xA1.
        EXPECT_EQ(r.InternalRam[9], C | F0 | 0x01);
        EXPECT_EQ(r.SP, 2);
        EXPECT_EQ(r.PSW, 0x08 | C | F0 | 1);
        EXPECT_EQ(r.CauseInService, t.cause == I8039_CAUSE_EXT ? -1 : -2);
    } else {
        // Only the NOP was charged, and the untouched stack shows that no return address was
        // pushed.
        EXPECT_EQ(cycles, 1);
        EXPECT_EQ(r.PC, 0x124);
        EXPECT_EQ(r.SP, 0);
        EXPECT_EQ(r.InternalRam[8], 0);
        EXPECT_EQ(r.CauseInService, t.in_service);
    }
}

// name, cause, enabled, in service, entered, latched
const IrqCase kIrqCases[] = {
    {"ExtEntered", -1, 1, 0, true, false},
    {"ExtDisabledLost", -1, 0, 0, false, false},
    {"ExtDuringTimerLost", -1, 1, -2, false, false},
    {"ExtDuringExtLost", -1, 1, -1, false, false},
    {"TimerEntered", -2, 1, 0, true, false},
    {"TimerDisabledLost", -2, 0, 0, false, false},
    {"TimerDuringExtLatched", -2, 1, -1, false, true},
    {"TimerDisabledDuringExtLost", -2, 0, -1, false, false},
    {"CounterEntered", -3, 1, 0, true, false},
    {"CounterDisabledLost", -3, 0, 0, false, false},
    {"CounterDuringTimerLatched", -3, 1, -2, false, true},
    {"CounterDisabledDuringTimerLost", -3, 0, -2, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, Interrupts, ::testing::ValuesIn(kIrqCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LatchedTimer : public MachineTest {
  protected:
    // Enters the external routine at 3 (JMP 0x040) from 0x123 and raises a
    // timer cause inside it.
    void enter_external_then_raise_timer() {
        // JMP 0x040 leaves the vector area at once, as only four bytes lie between the external
        // vector at 3 and the timer vector at 7.
        poke(0x003, {0x04, 0x40});
        I8039_RegisterSet r = reset_registers();
        r.PC = 0x123;
        r.ExtIrqEnable = r.TimerIrqEnable = 1;
        set_registers(r);
        I8039_Cause_Interrupt(I8039_CAUSE_EXT);
        I8039_Execute(0); // entry and the JMP
        I8039_Cause_Interrupt(I8039_CAUSE_TIMER);
        // Runs the first instruction at 0x040, so a test must place one there that leaves the
        // service active; both use a NOP.
        I8039_Execute(0);
        // An ASSERT_ macro returns from the current function only, so a failure here ends this
        // helper and not the calling test.
        ASSERT_EQ(registers().TimerPending, 1);
        ASSERT_EQ(registers().CauseInService, -1);
    }
};

TEST_F(LatchedTimer, IsEnteredRightAfterRetr) {
    poke(0x040, {0x00, 0x93}); // NOP ; RETR
    enter_external_then_raise_timer();
    // Runs RETR. The latched request is not entered by this call, since it is looked at before an
    // instruction and the service was still active then.
    I8039_Execute(0);
    EXPECT_EQ(I8039_GetPC(), 0x123);
    // Entry with 2 cycles plus the NOP at 7. The main program did not advance in between, so 0x123
    // is pushed a second time.
    EXPECT_EQ(I8039_Execute(0), 3);
    const I8039_RegisterSet r = registers();
    EXPECT_EQ(r.PC, 0x008);
    EXPECT_EQ(r.CauseInService, -2);
    EXPECT_EQ(r.TimerPending, 0);
    EXPECT_EQ(r.InternalRam[8], 0x23);
}

TEST_F(LatchedTimer, IsCancelledByDisTcnti) {
    // EN TCNTI after DIS TCNTI matters: with the interrupt still disabled, the missing entry would
    // not prove that the latch was cleared.
    poke(0x040, {0x00, 0x35, 0x25, 0x93}); // NOP ; DIS TCNTI ; EN TCNTI ; RETR
    enter_external_then_raise_timer();
    I8039_Execute(0);
    EXPECT_EQ(registers().TimerPending, 0);
    I8039_Execute(0);
    I8039_Execute(0);
    // One cycle means a plain NOP at 0x123 with no entry before it.
    EXPECT_EQ(I8039_Execute(0), 1);
    EXPECT_EQ(registers().PC, 0x124);
    EXPECT_EQ(registers().CauseInService, 0);
}

using CodeBankAroundAnInterrupt = MachineTest;

TEST_F(CodeBankAroundAnInterrupt, RoutineRunsInBank0AndRetrRestores) {
    poke(0x007, {0xF5, 0x04, 0x50}); // SEL MB1 ; JMP 0x050
    poke(0x050, {0x93});             // RETR
    I8039_RegisterSet r = reset_registers();
    // Bit 11 of this address has to travel through the stack, while the bank for later jumps
    // returns through CodeBankLatch.
    r.PC = 0x923;
    r.CodeBank = r.CodeBankLatch = 0x800;
    r.TimerIrqEnable = 1;
    set_registers(r);
    I8039_Cause_Interrupt(I8039_CAUSE_TIMER);
    // Entry and SEL MB1. While in service, SEL MB1 may change only the latch, so CodeBank must
    // still read 0.
    I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.CodeBank, 0);
    EXPECT_EQ(r.CodeBankLatch, 0x800);
    I8039_Execute(0);
    EXPECT_EQ(registers().PC, 0x050) << "JMP inside the routine must stay in bank 0";
    I8039_Execute(0);
    r = registers();
    // The stacked nibble 9 restores the upper half of memory, independently of the CodeBank value
    // checked next.
    EXPECT_EQ(r.PC, 0x923);
    EXPECT_EQ(r.CodeBank, 0x800);
    EXPECT_EQ(r.CauseInService, 0);
}

using CauseCodes = MachineTest;

TEST_F(CauseCodes, ZeroIsIgnoredAndUnknownCodesAreDropped) {
    I8039_RegisterSet r = reset_registers();
    r.ExtIrqEnable = r.TimerIrqEnable = 1;
    set_registers(r);
    I8039_Cause_Interrupt(I8039_CAUSE_EXT);
    // A zero must not erase the external request already waiting.
    I8039_Cause_Interrupt(0);
    EXPECT_EQ(registers().PendingCause, I8039_CAUSE_EXT);
    I8039_Clear_Pending_Interrupts();
    EXPECT_EQ(registers().PendingCause, 0);
    // The code matches no known cause, so the next call drops it and runs just one NOP: 1 cycle,
    // PC 1, nothing pushed and no TimerFlag.
    I8039_Cause_Interrupt(5);
    EXPECT_EQ(I8039_Execute(0), 1);
    r = registers();
    EXPECT_EQ(r.PendingCause, 0);
    EXPECT_EQ(r.PC, 1);
    EXPECT_EQ(r.SP, 0);
    EXPECT_EQ(r.TimerFlag, 0);
}

TEST_F(CauseCodes, InterruptEntriesLogWhileErrorlogIsOpen) {
    ErrorLogCapture log;
    I8039_RegisterSet r = reset_registers();
    r.ExtIrqEnable = r.TimerIrqEnable = 1;
    set_registers(r);
    // Runs in the same call as the external entry and ends the service, so the counter request
    // that follows is entered and logged instead of latched.
    poke(0x003, {0x93}); // RETR
    I8039_Cause_Interrupt(I8039_CAUSE_EXT);
    I8039_Execute(0);
    I8039_Cause_Interrupt(I8039_CAUSE_COUNTER);
    I8039_Execute(0);
    // A counter cause is served by the timer path, so it logs the timer message.
    EXPECT_EQ(log.text(), "I8039:  EXT INTERRUPT\nI8039:  TIMER INTERRUPT\n");
}

} // namespace
