// Interrupt acceptance, reset and the daisy chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "cpu/z80/tests/testmachine.h"

using namespace z80test;

namespace {

// Each test starts with zeroed RAM. As 0x00 is NOP, any address where a test places no code
// executes as a NOP, which many of the expected PC values count on.
class Z80Interrupts : public testing::Test {
protected:
    void SetUp() override {
        machine_start(0, nullptr, nullptr);
        std::memset(ram(), 0, 0x10000);
    }
    void TearDown() override { machine_stop(); }

    // Interrupts are on and the stack is at 0xF000, so a single pushed return address lies at
    // 0xEFFE. The device fields are -1 for "none"; a plain zero would name device 0.
    static Z80_RegisterSet base() {
        Z80_RegisterSet r{};
        r.PC = 0x1000;
        r.SP = 0xF000;
        r.IFF1 = r.IFF2 = 1;
        r.RequestingDevice = r.ServicedDevice = -1;
        return r;
    }
    // Reads a little-endian word; the high byte of a word at 0xFFFF comes from address 0.
    static uint32_t word(uint32_t a) { return ram()[a] | (ram()[(a + 1) & 0xFFFF] << 8); }
};

enum Kind { IRQ, NMI, BOTH };

// The expected values hold for an IRQ alone. What an NMI must do is the same for every row and is
// written out in the test itself.
struct AcceptRow {
    const char* name;
    int im;
    int vector;
    Kind kind;
    int halt;
    uint32_t pc;     // after acceptance and the NOP that follows it
    bool pushed;     // the return address (behind a HALT) is on the stack
    int cycles;      // acceptance, the vector's opcode and that NOP
    int iff2;
    int pending;
};

} // namespace

// Runs each row with an IRQ, an NMI and both. Vector 0xFF in IM 0 is RST 38h: 11 cycles, then 4
// for the NOP at 0x38, which makes 15 and leaves PC at 0x0039. For 0x3E the operand is the byte at
// 0x1000 and the NOP is at 0x1001, so PC ends at 0x1002 after 7 + 4 cycles.
TEST_F(Z80Interrupts, AcceptanceByModeAndKind) {
    const AcceptRow rows[] = {
        {"IM0 FF", 0, 0xFF, IRQ, 0, 0x0039, true, 15, 0, 0},
        {"IM0 FF halted", 0, 0xFF, IRQ, 1, 0x0039, true, 15, 0, 0},
        {"IM0 00", 0, 0x00, IRQ, 0, 0x1001, false, 8, 0, 0},
        {"IM0 00 halted", 0, 0x00, IRQ, 1, 0x1002, false, 8, 0, 0},
        {"IM0 LD A,n takes its operand at PC", 0, 0x3E, IRQ, 0, 0x1002, false, 11, 0, 0},
        {"IM0 LD A,n halted", 0, 0x3E, IRQ, 1, 0x1003, false, 11, 0, 0},
        {"IM1", 1, 0x00, IRQ, 0, 0x0039, true, 15, 0, 0},
        {"IM1 halted", 1, 0x00, IRQ, 1, 0x0039, true, 15, 0, 0},
        {"IM2", 2, 0x34, IRQ, 0, 0x5679, true, 4, 0, 0},
        {"IM2 halted", 2, 0x34, IRQ, 1, 0x5679, true, 4, 0, 0},
    };
    for (const AcceptRow& row : rows) {
        for (Kind kind : {IRQ, NMI, BOTH}) {
            SCOPED_TRACE(std::string(row.name) + (kind == IRQ ? " IRQ" : kind == NMI ? " NMI" : " both"));
            std::memset(ram(), 0, 0x10000);
            // The IM 2 table entry: I = 0x12 and vector 0x34 give address 0x1234, which holds
            // 0x5678. The NOP there moves PC on to 0x5679.
            ram()[0x1234] = 0x78;
            ram()[0x1235] = 0x56;
            Z80_RegisterSet r = base();
            r.IM = row.im;
            r.I = 0x12;
            r.HALT = row.halt;
            // A halted CPU has its PC on the HALT opcode, so the flag and the byte in RAM are set
            // together.
            if (row.halt) ram()[0x1000] = 0x76;
            set_regs(r);
            if (kind != NMI) Z80_Cause_Interrupt(row.vector);
            if (kind != IRQ) Z80_Cause_Interrupt(Z80_CAUSE_NMI);
            // A budget of 0 still takes the interrupt and runs one instruction, so the tests use
            // it as a single step.
            int cycles = Z80_Execute(0);
            Z80_RegisterSet g = get_regs();
            // The return address must lie behind the HALT, or the handler would return into it:
            // 0x1001 when halted, otherwise 0x1000.
            uint32_t ret = 0x1000 + static_cast<uint32_t>(row.halt);
            EXPECT_EQ(g.IFF1, 0);
            EXPECT_EQ(g.HALT, 0);
            if (kind == IRQ) {
                EXPECT_EQ(g.PC, row.pc);
                EXPECT_EQ(cycles, row.cycles);
                EXPECT_EQ(g.IFF2, row.iff2);
                EXPECT_EQ(g.PendingIrqNmi, row.pending);
                EXPECT_EQ(g.SP, row.pushed ? 0xEFFEu : 0xF000u);
            } else {
                // The NMI wins; an IRQ latched with it waits for IFF1.
                EXPECT_EQ(g.PC, 0x0067u);
                EXPECT_EQ(cycles, 4);
                // An NMI clears IFF1 only. IFF2 keeps the old state for RETN to restore.
                EXPECT_EQ(g.IFF2, 1);
                EXPECT_EQ(g.PendingIrqNmi, kind == BOTH ? 1 : 0);
                EXPECT_EQ(g.SP, 0xEFFEu);
            }
            if (kind != IRQ || row.pushed) {
                EXPECT_EQ(word(0xEFFE), ret);
            }
        }
    }
}

TEST_F(Z80Interrupts, LdAIInsideAnIrqHandlerSeesInterruptsOff) {
    ram()[0x0038] = 0xED;
    ram()[0x0039] = 0x57;
    Z80_RegisterSet r = base();
    r.IM = 1;
    set_regs(r);
    Z80_Cause_Interrupt(0xFF);
    EXPECT_EQ(Z80_Execute(0), 11 + 9);
    EXPECT_EQ(get_regs().AF & 0x04, 0u);
}

// The IRQ has already cleared both flip-flops when the NMI arrives. RETN copies IFF2 back to IFF1,
// and that must give 0 here, or the IRQ handler would become interruptible.
TEST_F(Z80Interrupts, NmiInsideAnIrqHandlerLeavesInterruptsOffAtRetn) {
    ram()[0x0066] = 0xED;
    ram()[0x0067] = 0x45; // RETN
    Z80_RegisterSet r = base();
    r.IM = 1;
    set_regs(r);
    Z80_Cause_Interrupt(0xFF);
    Z80_Execute(0); // into the handler at 0x38
    Z80_Cause_Interrupt(Z80_CAUSE_NMI);
    Z80_Execute(0); // NMI, then its RETN
    Z80_RegisterSet g = get_regs();
    EXPECT_EQ(g.PC, 0x0039u); // back in the IRQ handler, after its first NOP
    EXPECT_EQ(g.IFF1, 0);
    EXPECT_EQ(g.IFF2, 0);
}

TEST_F(Z80Interrupts, IrqWaitingBeforeEiIsTakenAfterTheFollowingInstruction) {
    const uint8_t prog[] = {0xFB, 0x3C, 0x3C}; // EI; INC A; INC A
    std::memcpy(ram() + 0x1000, prog, sizeof prog);
    Z80_RegisterSet r = base();
    r.IFF1 = r.IFF2 = 0;
    r.IM = 1;
    set_regs(r);
    Z80_Cause_Interrupt(0xFF);
    // One step covers EI and the instruction behind it, as EI holds interrupts off for that long.
    // So A is 1, PC is 0x1002 and the IRQ is still pending; the next step takes it.
    Z80_Execute(0);
    EXPECT_EQ(get_regs().AF >> 8, 1u);
    EXPECT_EQ(get_regs().PC, 0x1002u);
    EXPECT_EQ(get_regs().PendingIrqNmi, 1);
    Z80_Execute(0);
    EXPECT_EQ(get_regs().PC, 0x0039u);
    EXPECT_EQ(word(0xEFFE), 0x1002u);
}

TEST_F(Z80Interrupts, EiLoopWithAnIrqPendingMakesNoCutOff) {
    const uint8_t prog[] = {0xFB, 0xC3, 0x00, 0x10}; // EI; JP 1000
    std::memcpy(ram() + 0x1000, prog, sizeof prog);
    Z80_RegisterSet r = base();
    r.IFF1 = r.IFF2 = 0;
    r.IM = 1;
    set_regs(r);
    Z80_Cause_Interrupt(0xFF);
    // EI runs the JP (no cut-off: something is pending), then the IRQ is
    // taken and the NOP at 0x38 runs.
    int cycles = Z80_Execute(20);
    // EI and JP use 14 of the 20 cycles, so the run goes on with the acceptance and a NOP and ends
    // at 29. The JP had already gone back to 0x1000, which is therefore the address pushed.
    EXPECT_EQ(cycles, 4 + 10 + 11 + 4);
    EXPECT_EQ(get_regs().PC, 0x0039u);
    EXPECT_EQ(word(0xEFFE), 0x1000u);
}

// Interrupts are off throughout, so the latch can be examined without an IRQ being taken.
TEST_F(Z80Interrupts, LatchingRules) {
    Z80_RegisterSet r = base();
    r.IFF1 = r.IFF2 = 0;
    set_regs(r);
    Z80_Cause_Interrupt(Z80_CAUSE_NONE);
    EXPECT_EQ(get_regs().PendingIrqNmi, 0);
    Z80_Cause_Interrupt(0x12);
    Z80_Cause_Interrupt(0x34); // a second IRQ overwrites the vector
    EXPECT_EQ(get_regs().IrqVector, 0x34);
    ram()[0x1000] = 0xF3; // DI does not drop the latch
    Z80_Execute(0);
    EXPECT_EQ(get_regs().PendingIrqNmi, 1);
    Z80_Cause_Interrupt(Z80_CAUSE_IRQ); // -1000 without a chain: vector 0x18
    EXPECT_EQ(get_regs().IrqVector, 0x18);
    // Clearing drops only the pending mark; the last vector stays in its field.
    Z80_Clear_Pending_Interrupts();
    EXPECT_EQ(get_regs().PendingIrqNmi, 0);
    EXPECT_EQ(get_regs().IrqVector, 0x18);
    // 0 is an IRQ with data byte 0, not "nothing".
    Z80_Cause_Interrupt(0);
    EXPECT_EQ(get_regs().PendingIrqNmi, 1);
    EXPECT_EQ(get_regs().IrqVector, 0);
}

TEST_F(Z80Interrupts, NmiFirstThenTheIrqAfterRetn) {
    ram()[0x0066] = 0x00;
    ram()[0x0067] = 0xED;
    ram()[0x0068] = 0x45; // NOP; RETN
    Z80_RegisterSet r = base();
    r.IM = 1;
    set_regs(r);
    Z80_Cause_Interrupt(0xFF);
    Z80_Cause_Interrupt(Z80_CAUSE_NMI);
    // The NMI is taken and the NOP at 0x66 runs. IFF1 is now 0, so the IRQ stays latched until
    // RETN copies the 1 in IFF2 back; the step after RETN then takes it.
    Z80_Execute(0);
    Z80_RegisterSet g = get_regs();
    EXPECT_EQ(g.PC, 0x0067u);
    EXPECT_EQ(g.IFF1, 0);
    EXPECT_EQ(g.IFF2, 1);
    EXPECT_EQ(g.PendingIrqNmi, 1);
    Z80_Execute(0); // RETN
    EXPECT_EQ(get_regs().PC, 0x1000u);
    EXPECT_EQ(get_regs().IFF1, 1);
    Z80_Execute(0);
    EXPECT_EQ(get_regs().PC, 0x0039u);
    EXPECT_EQ(word(0xEFFE), 0x1000u);
}

// Registers are filled with non-zero values first, so that the zeros checked afterwards must come
// from the reset.
TEST_F(Z80Interrupts, ResetState) {
    Z80_RegisterSet r = base();
    r.AF = r.BC = r.HL = 0x1234;
    r.IM = 2;
    r.R = 0x55;
    set_regs(r);
    Z80_Reset(nullptr);
    Z80_RegisterSet g = get_regs();
    EXPECT_EQ(g.SP, 0xF000u);
    EXPECT_EQ(g.PC, 0u);
    EXPECT_EQ(g.AF | g.BC | g.DE | g.HL | g.IX | g.IY, 0u);
    EXPECT_EQ(g.IM, 0);
    EXPECT_EQ(g.IFF1 | g.IFF2 | g.HALT | g.I, 0);
    EXPECT_EQ(g.R, 0); // cleared, as the chip does
    EXPECT_EQ(g.RequestingDevice, -1);
    EXPECT_EQ(g.ServicedDevice, -1);
    // Latched, but not taken until EI and the instruction after it.
    const uint8_t prog[] = {0x00, 0xFB, 0x00, 0x00};
    // The first step runs the NOP at 0, the second EI and the NOP behind it, giving PC 3. The
    // third takes the IRQ: reset has selected IM 0, so 0xFF acts as RST 38h, and the NOP there
    // leaves PC at 0x39.
    std::memcpy(ram(), prog, sizeof prog);
    Z80_Cause_Interrupt(0xFF);
    Z80_Execute(0);
    EXPECT_EQ(get_regs().PC, 1u);
    Z80_Execute(0);
    EXPECT_EQ(get_regs().PC, 3u);
    Z80_Execute(0);
    EXPECT_EQ(get_regs().PC, 0x39u);
}

// ---------------------------------------------------------------------------
// Daisy chain

namespace {

// The device callbacks write to this log in the order they are called. It outlives a single test,
// so a test that compares it has to clear it first.
std::vector<std::string> calls;
// What dev_ack returns for each device; a test sets it before the acknowledge can happen.
int ack_result[4];

void dev_reset(int p) { calls.push_back("reset " + std::to_string(p)); }
int dev_ack(int p) {
    calls.push_back("ack " + std::to_string(p));
    return ack_result[p];
}
// Records SP at the moment of the call, which shows whether the return address is still on the
// stack.
void dev_reti(int p) {
    Z80_RegisterSet r;
    Z80_GetRegs(&r);
    // Called before the return address is popped.
    calls.push_back("reti " + std::to_string(p) + " sp " + std::to_string(r.SP));
}

// An entry's last member is the number its callbacks receive, and -1 ends the table. Later entries
// have the higher priority: device 1 wins over device 0. The third entry also covers a device
// without a reset callback.
const Z80_DaisyEntry chain3[] = {
    {dev_reset, dev_ack, dev_reti, 0},
    {dev_reset, dev_ack, dev_reti, 1},
    {nullptr, dev_ack, dev_reti, 2},
    {nullptr, nullptr, nullptr, -1},
};
// Five devices, one more than the core is expected to copy.
const Z80_DaisyEntry chain6[] = {
    {dev_reset, dev_ack, dev_reti, 0}, {dev_reset, dev_ack, dev_reti, 1},
    {dev_reset, dev_ack, dev_reti, 2}, {dev_reset, dev_ack, dev_reti, 3},
    {dev_reset, dev_ack, dev_reti, 4}, {nullptr, nullptr, nullptr, -1},
};
// There are no reset callbacks here, so Z80_Reset adds nothing to the log and the acknowledge and
// return calls can be compared alone.
const Z80_DaisyEntry chain2[] = {
    {nullptr, dev_ack, dev_reti, 0},
    {nullptr, dev_ack, dev_reti, 1},
    {nullptr, nullptr, nullptr, -1},
};

// The reports are sent in order, and the other three fields describe the state after the last one;
// -1 means no device.
struct DaisyRow {
    const char* name;
    std::vector<std::pair<int, int>> reports; // device, state
    int requesting, serviced, pending;
};

} // namespace

TEST_F(Z80Interrupts, DaisyReportRules) {
    const DaisyRow rows[] = {
        {"one request", {{0, DAISY_REQUEST}}, 0, -1, 1},
        {"the highest request wins", {{0, DAISY_REQUEST}, {1, DAISY_REQUEST}}, 1, -1, 1},
        {"a higher device in service masks", {{2, DAISY_IN_SERVICE}, {0, DAISY_REQUEST}}, -1, 2, 0},
        {"a request above the one in service", {{1, DAISY_IN_SERVICE}, {2, DAISY_REQUEST}}, 2, 1, 1},
        {"in service sees its own request", {{1, DAISY_IN_SERVICE | DAISY_REQUEST}}, 1, 1, 1},
        {"the highest in service", {{0, DAISY_IN_SERVICE}, {2, DAISY_IN_SERVICE}}, -1, 2, 0},
        {"a withdrawn request", {{0, DAISY_REQUEST}, {0, 0}}, -1, -1, 0},
        {"the same state twice", {{0, DAISY_REQUEST}, {0, DAISY_REQUEST}}, 0, -1, 1},
    };
    for (const DaisyRow& row : rows) {
        SCOPED_TRACE(row.name);
        Z80_Reset(chain3);
        // A report carries the device number above bit 7 and its state bits below. A device in
        // service blocks requests from lower ones: with 2 in service, a request from 0 leaves
        // nothing pending, while a request from 2 gets past device 1.
        for (auto [dev, state] : row.reports) Z80_Cause_Interrupt(dev << 8 | state);
        Z80_RegisterSet g = get_regs();
        EXPECT_EQ(g.RequestingDevice, row.requesting);
        EXPECT_EQ(g.ServicedDevice, row.serviced);
        EXPECT_EQ(g.PendingIrqNmi, row.pending);
    }
}

TEST_F(Z80Interrupts, DaisyResetCopiesAtMostFour) {
    calls.clear();
    Z80_Reset(chain6);
    EXPECT_EQ(get_regs().DaisyCount, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"reset 0", "reset 1", "reset 2", "reset 3"}));
}

TEST_F(Z80Interrupts, DaisyReportOutsideTheChainChangesNothing) {
    Z80_Reset(chain2);
    // A valid request comes first, so that there is a requesting device and a pending mark which a
    // bad report could disturb. The two bad ones try a number past the end and a negative one.
    Z80_Cause_Interrupt(1 << 8 | DAISY_REQUEST);
    Z80_RegisterSet before = get_regs();
    Z80_Cause_Interrupt(7 << 8 | DAISY_REQUEST);
    Z80_Cause_Interrupt(-5 << 8 | DAISY_REQUEST);
    Z80_RegisterSet after = get_regs();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// In IM 0 a device may answer with a whole instruction: 0xCD4000 is opcode 0xCD with address
// 0x4000, so PC is 0x4001 after the NOP there. CALL pushes the return address and leaves SP at
// 0xEFFE; JP pushes nothing and SP stays at 0xF000.
TEST_F(Z80Interrupts, DaisyAcknowledgeAndReturn) {
    struct Row {
        const char* name;
        int im;
        int ack;
        uint32_t pc; // after acceptance (and the NOP there)
        bool pushed;
    } rows[] = {
        {"IM 2 vector from the device", 2, 0x34, 0x5679, true},
        {"IM 0 CALL form", 0, 0xCD4000, 0x4001, true},
        {"IM 0 JP form", 0, 0xC34000, 0x4001, false},
        {"IM 0 single opcode", 0, 0xFF, 0x0039, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(ram(), 0, 0x10000);
        ram()[0x1234] = 0x78;
        ram()[0x1235] = 0x56;
        calls.clear();
        Z80_Reset(chain2);
        // Starts from the current registers and not from base(), because the set also holds the
        // chain's device states and count, which base() would give as zero. SP is left as the
        // reset set it.
        Z80_RegisterSet r = get_regs();
        r.PC = 0x1000;
        r.IFF1 = r.IFF2 = 1;
        r.IM = row.im;
        r.I = 0x12;
        set_regs(r);
        ack_result[1] = row.ack;
        Z80_Cause_Interrupt(1 << 8 | DAISY_REQUEST);
        Z80_Execute(0);
        Z80_RegisterSet g = get_regs();
        EXPECT_EQ(g.PC, row.pc);
        EXPECT_EQ(g.SP, row.pushed ? 0xEFFEu : 0xF000u);
        EXPECT_EQ(calls, std::vector<std::string>{"ack 1"});
        // The device's request stays until it reports a new state itself.
        EXPECT_EQ(g.PendingIrqNmi, 1);
        EXPECT_EQ(g.DeviceState[1], DAISY_REQUEST);
    }

    // RETI calls the return callback of the device in service, then pops.
    calls.clear();
    std::memset(ram(), 0, 0x10000);
    Z80_Reset(chain2);
    Z80_Cause_Interrupt(0 << 8 | DAISY_IN_SERVICE);
    Z80_RegisterSet r = get_regs();
    r.PC = 0x1000;
    r.SP = 0xEFFE;
    // The stack holds 0x2000 as the return address, and the code at 0x1000 is RETI (ED 4D).
    ram()[0xEFFE] = 0x00;
    ram()[0xEFFF] = 0x20;
    ram()[0x1000] = 0xED;
    ram()[0x1001] = 0x4D;
    set_regs(r);
    EXPECT_EQ(Z80_Execute(1), 14);
    // SP is still 0xEFFE in the callback; after the pop it would be 0xF000.
    EXPECT_EQ(calls, std::vector<std::string>{"reti 0 sp " + std::to_string(0xEFFE)});
    EXPECT_EQ(get_regs().PC, 0x2000u);
    EXPECT_EQ(get_regs().DeviceState[0], DAISY_IN_SERVICE); // the core changes no state itself
}
