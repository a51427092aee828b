// Instruction tables of the 8039 core: data instructions, bus and port
// traffic, jumps and calls, and the opcodes that only log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cpu/I8039/tests/test_machine.h"

namespace {

using namespace i8039test;

// Checks the 8039 core one instruction at a time, mostly from tables of cases. A test pokes opcode
// bytes into program memory, takes a fresh register record, edits it and loads it, calls
// I8039_Execute, then reads the record back to compare it. Port and program reads are judged by
// the order of entries in a shared log, and the idle cut-off by the number of T1 reads. The record
// has to be loaded before execution starts, and a new copy fetched afterwards, because the local
// one does not follow the core.
constexpr uint8_t C = 0x80, AC = 0x40, F0 = 0x20;

// ---- Data instructions ----------------------------------------------------------

struct DataCase {
    const char* name;
    std::vector<uint8_t> bytes; // at 0x100; `steps` instructions run
    uint8_t a;
    uint8_t flags;              // C, AC, F0 before
    uint8_t f1;
    // With @Ri, bit 7 of the register is ignored: R1 = 0xA5 in AddIndirectMasksR1 addresses
    // internal RAM byte 0x25, which is why that row gives ram_at as 0x25.
    uint8_t r0, r1, r7;         // bank 0
    int ram_at;                 // an internal RAM byte given and checked (-1 none)
    uint8_t ram_in;
    uint8_t want_a;
    // In DaaTensOnly, 0x60 + 0x50 leaves 0xB0 with no carry; DA A then adds 0x60, which gives 0x10
    // and sets C. In DaaLowNibble the sum 0x0A becomes 0x10 while AC stays clear, so the
    // adjustment itself must not set AC.
    uint8_t want_flags;         // C, AC, F0 after
    uint8_t want_f1;
    // Compared only when ram_at is not -1. XchdExchangesLowNibbles shows both sides of an
    // exchange: A = 0x12 and RAM = 0x34 end as 0x14 and 0x32, with the high nibbles left where
    // they were.
    uint8_t want_ram;
    int want_pc;
    // The sum over all steps, so an ADD A,# of 2 cycles followed by a DA A of 1 is given as 3.
    int want_cycles;
    int steps = 1;
};

// Makes googletest show the case name in its messages instead of a dump of the struct's bytes.
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class DataInstructions : public MachineTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataInstructions, GiveTheirResultFlagsAndCycles) {
    const DataCase& t = GetParam();
    poke(0x100, t.bytes);
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x100;
    r.A = t.a;
    // Bank bit 0x10 stays clear, so the R0, R1 and R7 used by the opcodes are internal RAM bytes
    // 0, 1 and 7, the ones filled in below.
    r.PSW = 0x08 | t.flags;
    r.F1 = t.f1;
    r.InternalRam[0] = t.r0;
    r.InternalRam[1] = t.r1;
    r.InternalRam[7] = t.r7;
    // Runs after the register bytes are stored, so ram_in wins when ram_at names one of them.
    // IncR7Wraps must therefore give 0xFF both as r7 and as ram_in, or the opcode would start from
    // the wrong value.
    if (t.ram_at >= 0)
        r.InternalRam[t.ram_at] = t.ram_in;
    set_registers(r);
    int cycles = 0;
    for (int i = 0; i < t.steps; i++)
        cycles += I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.A, t.want_a);
    // Only the three flags are compared; the bank and stack level bits of the PSW are outside this
    // table's checks.
    EXPECT_EQ(r.PSW & (C | AC | F0), t.want_flags);
    EXPECT_EQ(r.F1, t.want_f1);
    if (t.ram_at >= 0) {
        EXPECT_EQ(r.InternalRam[t.ram_at], t.want_ram);
    }
    EXPECT_EQ(r.PC, t.want_pc);
    EXPECT_EQ(cycles, t.want_cycles);
}

// name, bytes, A, flags, F1, R0, R1, R7, RAM at, RAM in,
//       A', flags', F1', RAM', PC', cycles
const DataCase kDataCases[] = {
    // ADD sets AC and C from the sum and clears a C that was set.
    {"AddImmediateHalfCarry", {0x03, 0x01}, 0x0F, 0, 0, 0, 0, 0, -1, 0, 0x10, AC, 0, 0, 0x102, 2},
    {"AddImmediateBothCarries", {0x03, 0x01}, 0xFF, 0, 0, 0, 0, 0, -1, 0, 0x00, C | AC, 0, 0, 0x102, 2},
    {"AddClearsOldCarry", {0x03, 0x01}, 0x10, C | AC, 0, 0, 0, 0, -1, 0, 0x11, 0, 0, 0, 0x102, 2},
    {"AddRegister", {0x6F}, 0x80, 0, 0, 0, 0, 0x80, -1, 0, 0x00, C, 0, 0, 0x101, 1},
    {"AddIndirectMasksR1", {0x61}, 0x01, 0, 0, 0, 0xA5, 0, 0x25, 0x02, 0x03, 0, 0, 0x02, 0x101, 1},
    // ADDC adds the C it found.
    {"AddcCarryInOverflows", {0x13, 0x00}, 0xFF, C, 0, 0, 0, 0, -1, 0, 0x00, C | AC, 0, 0, 0x102, 2},
    {"AddcNoCarryIn", {0x13, 0x00}, 0xFF, 0, 0, 0, 0, 0, -1, 0, 0xFF, 0, 0, 0, 0x102, 2},
    {"AddcRegisterHalfCarry", {0x7F}, 0x08, C, 0, 0, 0, 0x07, -1, 0, 0x10, AC, 0, 0, 0x101, 1},
    // DA A after valid BCD sums: ADD then DA A.
    {"DaaLowNibble", {0x03, 0x01, 0x57}, 0x09, 0, 0, 0, 0, 0, -1, 0, 0x10, 0, 0, 0, 0x103, 3, 2},
    {"DaaBothToHundred", {0x03, 0x01, 0x57}, 0x99, 0, 0, 0, 0, 0, -1, 0, 0x00, C, 0, 0, 0x103, 3, 2},
    {"DaaHalfCarry", {0x03, 0x09, 0x57}, 0x09, 0, 0, 0, 0, 0, -1, 0, 0x18, AC, 0, 0, 0x103, 3, 2},
    {"DaaCarryAndHalfCarry", {0x03, 0x99, 0x57}, 0x99, 0, 0, 0, 0, 0, -1, 0, 0x98, C | AC, 0, 0, 0x103, 3, 2},
    {"DaaTensOnly", {0x03, 0x50, 0x57}, 0x60, 0, 0, 0, 0, 0, -1, 0, 0x10, C, 0, 0, 0x103, 3, 2},
    {"DaaOfZeroChangesNothing", {0x57}, 0x00, 0, 0, 0, 0, 0, -1, 0, 0x00, 0, 0, 0, 0x101, 1},
    {"DaaOf99ChangesNothing", {0x57}, 0x99, 0, 0, 0, 0, 0, -1, 0, 0x99, 0, 0, 0, 0x101, 1},
    {"DaaKeepsSetCarry", {0x57}, 0x00, C, 0, 0, 0, 0, -1, 0, 0x60, C, 0, 0, 0x101, 1},
    // Rotates.
    {"RlcCarryIn", {0xF7}, 0x01, C, 0, 0, 0, 0, -1, 0, 0x03, 0, 0, 0, 0x101, 1},
    {"RlcCarryOut", {0xF7}, 0x80, 0, 0, 0, 0, 0, -1, 0, 0x00, C, 0, 0, 0x101, 1},
    {"RrcCarryIn", {0x67}, 0x02, C, 0, 0, 0, 0, -1, 0, 0x81, 0, 0, 0, 0x101, 1},
    {"RlLeavesCarry", {0xE7}, 0x81, 0, 0, 0, 0, 0, -1, 0, 0x03, 0, 0, 0, 0x101, 1},
    {"RrLeavesCarry", {0x77}, 0x81, C, 0, 0, 0, 0, -1, 0, 0xC0, C, 0, 0, 0x101, 1},
    {"Swap", {0x47}, 0x12, 0, 0, 0, 0, 0, -1, 0, 0x21, 0, 0, 0, 0x101, 1},
    // Moves and exchanges through @Ri use Ri & 0x7F.
    {"XchdExchangesLowNibbles", {0x30}, 0x12, 0, 0, 0x20, 0, 0, 0x20, 0x34, 0x14, 0, 0, 0x32, 0x101, 1},
    {"XchIndirect", {0x21}, 0x12, 0, 0, 0, 0x9F, 0, 0x1F, 0x34, 0x34, 0, 0, 0x12, 0x101, 1},
    {"MovIndirectMasks", {0xF1}, 0x00, 0, 0, 0, 0xA5, 0, 0x25, 0x77, 0x77, 0, 0, 0x77, 0x101, 1},
    {"MovIndirectImmediate", {0xB0, 0x5A}, 0x00, 0, 0, 0x7F, 0, 0, 0x7F, 0, 0x00, 0, 0, 0x5A, 0x102, 2},
    {"MovRegisterAIsFree", {0xAF}, 0x42, 0, 0, 0, 0, 0, 7, 0, 0x42, 0, 0, 0x42, 0x101, 0},
    // INC and DEC leave the flags.
    {"IncR7Wraps", {0x1F}, 0x00, C, 0, 0, 0, 0xFF, 7, 0xFF, 0x00, C, 0, 0x00, 0x101, 1},
    {"IncIndirect", {0x10}, 0x00, 0, 0, 0x40, 0, 0, 0x40, 0x09, 0x00, 0, 0, 0x0A, 0x101, 1},
    {"DecAWraps", {0x07}, 0x00, 0, 0, 0, 0, 0, -1, 0, 0xFF, 0, 0, 0, 0x101, 1},
    {"DecR0", {0xC8}, 0x00, AC, 0, 0x01, 0, 0, 0, 0x01, 0x00, AC, 0, 0x00, 0x101, 1},
    // Logic.
    {"AnlImmediate", {0x53, 0x0F}, 0x3C, C, 0, 0, 0, 0, -1, 0, 0x0C, C, 0, 0, 0x102, 2},
    {"OrlRegister", {0x4F}, 0x30, 0, 0, 0, 0, 0x03, -1, 0, 0x33, 0, 0, 0, 0x101, 1},
    {"XrlIndirect", {0xD0}, 0xFF, 0, 0, 0x30, 0, 0, 0x30, 0x0F, 0xF0, 0, 0, 0x0F, 0x101, 1},
    {"CplA", {0x37}, 0x5A, 0, 0, 0, 0, 0, -1, 0, 0xA5, 0, 0, 0, 0x101, 1},
    // Flags.
    {"CplCThenClrF0", {0xA7, 0x85}, 0x00, F0, 0, 0, 0, 0, -1, 0, 0x00, C, 0, 0, 0x102, 2, 2},
    {"CplF0", {0x95}, 0x00, 0, 0, 0, 0, 0, -1, 0, 0x00, F0, 0, 0, 0x101, 1},
    {"CplF1TwiceThenOnce", {0xB5, 0xB5, 0xB5}, 0x00, 0, 0, 0, 0, 0, -1, 0, 0x00, 0, 1, 0, 0x103, 3, 3},
    {"ClrF1", {0xA5}, 0x00, 0, 1, 0, 0, 0, -1, 0, 0x00, 0, 0, 0, 0x101, 1},
    {"ClrC", {0x97}, 0x00, C | AC, 0, 0, 0, 0, -1, 0, 0x00, AC, 0, 0, 0x101, 1},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// characters googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, DataInstructions, ::testing::ValuesIn(kDataCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Psw = MachineTest;

// One value drives two derived fields. In 0x17 the low three bits are 7, which puts SP at 2 * 7 =
// 14, and bit 4 selects bank 1, whose registers start at internal RAM byte 24.
TEST_F(Psw, MovPswASelectsBankAndStackLevelAndReadsBack) {
    poke(0x000, {0xD7, 0xA8, 0xC7}); // MOV PSW,A ; MOV R0,A ; MOV A,PSW
    I8039_RegisterSet r = reset_registers();
    r.A = 0x17;
    // C is set and bit 4 clear beforehand, so the checks below can tell a full replacement of the
    // PSW from a merge with its old bits.
    r.PSW = 0x08 | C;
    set_registers(r);
    I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.BankOffset, 24);
    EXPECT_EQ(r.SP, 14);
    // The exact compare also covers bit 3: it was set before and is clear in 0x17, so it must not
    // be forced back on.
    EXPECT_EQ(r.PSW, 0x17);
    I8039_Execute(0);
    EXPECT_EQ(registers().InternalRam[24], 0x17) << "MOV R0,A did not reach bank 1";
    I8039_Execute(0);
    EXPECT_EQ(registers().A, 0x17);
}

TEST_F(Psw, SelRbSwitchesTheRegistersInUse) {
    // SEL RB1 ; MOV R3,#0x11 ; SEL RB0 ; MOV R3,#0x22
    poke(0x000, {0xD5, 0xBB, 0x11, 0xC5, 0xBB, 0x22});
    // Four instructions for six bytes, as each MOV R3,# takes an operand. R3 is byte 24 + 3 = 27
    // in bank 1 and byte 3 in bank 0, so the two writes must land apart.
    for (int i = 0; i < 4; i++)
        I8039_Execute(0);
    const I8039_RegisterSet r = registers();
    EXPECT_EQ(r.InternalRam[27], 0x11);
    EXPECT_EQ(r.InternalRam[3], 0x22);
    EXPECT_EQ(r.PSW & 0x10, 0);
}

TEST_F(Psw, MovATAndMovTAMoveTheTimerOnly) {
    poke(0x000, {0x23, 0x9C, 0x62, 0x27, 0x42}); // MOV A,#9C ; MOV T,A ; CLR A ; MOV A,T
    I8039_RegisterSet r = reset_registers();
    // A nonzero count makes it visible if moving A to or from the timer also resets the prescaler.
    // The CLR A between the two moves ensures that the final 0x9C came out of the timer.
    r.PrescalerCount = 7;
    set_registers(r);
    for (int i = 0; i < 4; i++)
        I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.A, 0x9C);
    EXPECT_EQ(r.Timer, 0x9C);
    EXPECT_EQ(r.PrescalerCount, 7);
}

// ---- Bus and port traffic ----------------------------------------------------------

// Program memory at 0x200-0x3FF answers through a handler that logs each
// read as 'm'; the rest is plain RAM.
int logged_program_read(int offset) {
    // The offset counts from the start of the mapped range, so 0x200 is added to log the full
    // program address. Opcode fetches do not come through here: JMPP sits at 0x2FF inside the
    // range, yet its row expects just the table read at 0x305.
    port_log().push_back({'m', 0x200 + offset, memory()[0x200 + offset]});
    return memory()[0x200 + offset];
}
const MemoryMapEntry kLoggedProgramMap[] = {
    {0x000, 0x1FF, MAP_RAM, nullptr, nullptr},
    {0x200, 0x3FF, MemoryHandler(logged_program_read), nullptr, nullptr},
    {0x400, 0xFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

struct BusCase {
    const char* name;
    int at;
    std::vector<uint8_t> bytes;
    uint8_t a;
    uint8_t r0, r1;
    // Loaded into both CodeBank and its latch. Movp3ReadsPage3WhateverTheBank sets it to 0x800 and
    // runs at 0x850, yet the expected read is at 0x310, not in the upper bank.
    uint16_t code_bank;
    // Pairs of a port and the values its reads are to return. Values may be wider than a byte:
    // InP1KeepsTheLowByte scripts 0x1A5, which is logged whole while A receives 0xA5.
    std::vector<std::pair<int, std::vector<int>>> reads; // port scripts
    std::vector<std::pair<int, uint8_t>> memory;         // program bytes
    // Entries hold a kind, an address and a value, where the kind is 'r' for a port read, 'w' for
    // a port write and 'm' for a read through the program handler.
    std::vector<PortAccess> want_log;
    uint8_t want_a;
    int want_pc;
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

// Starts the machine itself rather than deriving from MachineTest, because the logging map has to
// be passed in at the start.
class Bus : public ::testing::TestWithParam<BusCase> {
  protected:
    void SetUp() override { start_machine({.readmem = kLoggedProgramMap}); }
    void TearDown() override { stop_machine(); }
};

TEST_P(Bus, ReadsAndWritesInOrder) {
    const BusCase& t = GetParam();
    poke(t.at, t.bytes);
    // These bytes are table data for MOVP, MOVP3 and JMPP. MOVP at 0x1FF with A = 0x10 reads
    // 0x210, since the page comes from the PC after the opcode; JMPP at 0x2FF with A = 5 reads
    // 0x40 from 0x305 and lands on 0x340.
    for (auto [address, value] : t.memory)
        memory()[address] = value;
    for (const auto& [port, values] : t.reads)
        script_port(port, values);
    I8039_RegisterSet r = reset_registers();
    r.PC = t.at;
    r.A = t.a;
    r.InternalRam[0] = t.r0;
    r.InternalRam[1] = t.r1;
    r.CodeBank = r.CodeBankLatch = t.code_bank;
    set_registers(r);
    I8039_Execute(0);
    // Comparing the whole log catches a missing, extra or misplaced access. A port AND must read
    // first and then write: 0x3C read from P1 with the operand 0xF0 gives a write of 0x30.
    EXPECT_EQ(port_log(), t.want_log);
    EXPECT_EQ(registers().A, t.want_a);
    // Also settles the instruction length. ANLD and ORLD advance by one byte, while ANL and ORL
    // with an immediate advance by two.
    EXPECT_EQ(registers().PC, t.want_pc);
}

const BusCase kBusCases[] = {
    {"MovpReadsThePageAfterTheOpcode", 0x1FF, {0xA3}, 0x10, 0, 0, 0, {}, {{0x210, 0x77}},
     {{'m', 0x210, 0x77}}, 0x77, 0x200},
    {"Movp3ReadsPage3WhateverTheBank", 0x850, {0xE3}, 0x10, 0, 0, 0x800, {}, {{0x310, 0x66}},
     {{'m', 0x310, 0x66}}, 0x66, 0x851},
    {"JmppReadsItsTableFromTheNextPage", 0x2FF, {0xB3}, 0x05, 0, 0, 0, {}, {{0x305, 0x40}},
     {{'m', 0x305, 0x40}}, 0x05, 0x340},
    {"MovxReadsTheWholeR1", 0x100, {0x81}, 0x00, 0, 0xA5, 0, {{0xA5, {0x3C}}}, {},
     {{'r', 0xA5, 0x3C}}, 0x3C, 0x101},
    {"MovxWritesTheWholeR0", 0x100, {0x90}, 0x5A, 0x80, 0, 0, {}, {}, {{'w', 0x80, 0x5A}}, 0x5A,
     0x101},
    {"InP1KeepsTheLowByte", 0x100, {0x09}, 0x00, 0, 0, 0, {{0x101, {0x1A5}}}, {},
     {{'r', 0x101, 0x1A5}}, 0xA5, 0x101},
    {"InP2", 0x100, {0x0A}, 0x00, 0, 0, 0, {{0x102, {0x42}}}, {}, {{'r', 0x102, 0x42}}, 0x42,
     0x101},
    {"InsBus", 0x100, {0x08}, 0x00, 0, 0, 0, {{0x120, {0x24}}}, {}, {{'r', 0x120, 0x24}}, 0x24,
     0x101},
    {"OutlP1", 0x100, {0x39}, 0x12, 0, 0, 0, {}, {}, {{'w', 0x101, 0x12}}, 0x12, 0x101},
    {"OutlP2", 0x100, {0x3A}, 0x34, 0, 0, 0, {}, {}, {{'w', 0x102, 0x34}}, 0x34, 0x101},
    {"OutlBus", 0x100, {0x02}, 0x56, 0, 0, 0, {}, {}, {{'w', 0x120, 0x56}}, 0x56, 0x101},
    {"AnlP1CombinesWithWhatThePortReads", 0x100, {0x99, 0xF0}, 0x00, 0, 0, 0, {{0x101, {0x3C}}},
     {}, {{'r', 0x101, 0x3C}, {'w', 0x101, 0x30}}, 0x00, 0x102},
    {"AnlP2", 0x100, {0x9A, 0x0F}, 0x00, 0, 0, 0, {{0x102, {0x3C}}}, {},
     {{'r', 0x102, 0x3C}, {'w', 0x102, 0x0C}}, 0x00, 0x102},
    {"AnlBus", 0x100, {0x98, 0x81}, 0x00, 0, 0, 0, {{0x120, {0xFF}}}, {},
     {{'r', 0x120, 0xFF}, {'w', 0x120, 0x81}}, 0x00, 0x102},
    {"OrlP1", 0x100, {0x89, 0x01}, 0x00, 0, 0, 0, {{0x101, {0x30}}}, {},
     {{'r', 0x101, 0x30}, {'w', 0x101, 0x31}}, 0x00, 0x102},
    {"OrlP2", 0x100, {0x8A, 0x0F}, 0x00, 0, 0, 0, {{0x102, {0x30}}}, {},
     {{'r', 0x102, 0x30}, {'w', 0x102, 0x3F}}, 0x00, 0x102},
    {"OrlBus", 0x100, {0x88, 0x80}, 0x00, 0, 0, 0, {{0x120, {0x01}}}, {},
     {{'r', 0x120, 0x01}, {'w', 0x120, 0x81}}, 0x00, 0x102},
    {"MovdReadsAWholeByte", 0x100, {0x0E}, 0x00, 0, 0, 0, {{0x106, {0xAB}}}, {},
     {{'r', 0x106, 0xAB}}, 0xAB, 0x101},
    {"MovdWritesAWholeByte", 0x100, {0x3F}, 0xCD, 0, 0, 0, {}, {}, {{'w', 0x107, 0xCD}}, 0xCD,
     0x101},
    {"AnldHasNoOperandByte", 0x100, {0x9D}, 0x0F, 0, 0, 0, {{0x105, {0x3C}}}, {},
     {{'r', 0x105, 0x3C}, {'w', 0x105, 0x0C}}, 0x0F, 0x101},
    {"OrldHasNoOperandByte", 0x100, {0x8C}, 0xF0, 0, 0, 0, {{0x104, {0x0C}}}, {},
     {{'r', 0x104, 0x0C}, {'w', 0x104, 0xFC}}, 0xF0, 0x101},
};

INSTANTIATE_TEST_SUITE_P(Table, Bus, ::testing::ValuesIn(kBusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Jumps ---------------------------------------------------------------------------

struct JumpCase {
    const char* name;
    int at;
    std::vector<uint8_t> bytes;
    int steps;            // instructions, each run with I8039_Execute(0)
    // From here on the fields have defaults, so a row names only what its case depends on.
    // Designated initializers must keep the order of these declarations.
    uint8_t a = 0;
    uint8_t flags = 0;    // C, F0
    uint8_t f1 = 0;
    uint8_t r0 = 0;
    uint8_t timer_flag = 0;
    // A nonzero value puts the core inside an interrupt routine. With -1, SEL MB1 leaves CodeBank
    // at 0 and the following JMP goes to 0x020; outside a routine the same bytes reach 0x820.
    int cause_in_service = 0;
    // Values for T0 reads; an empty list leaves the port unscripted. Only the low byte counts for
    // the jump: 0x100 reads as low, so JNT0 is taken.
    std::vector<int> t0 = {};
    std::vector<int> t1 = {};
    int want_pc = 0;
    // In this and the next two fields -1 means not checked, because 0 is a result that some rows
    // expect.
    int want_r0 = -1;
    int want_timer_flag = -1;
    int want_code_bank = -1;
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class Jumps : public MachineTest, public ::testing::WithParamInterface<JumpCase> {};

// A conditional jump takes its page from the address after both its bytes: from 0x1FE the operand
// 0x40 leads to 0x240. That address wraps within the 2 KB bank, so from 0x7FE the target is 0x040
// and from 0xFFE it is 0x840. JMP instead carries page bits in its opcode: 0xA4 gives page 5,
// hence 0x533.
TEST_P(Jumps, GoWhereTheyShould) {
    const JumpCase& t = GetParam();
    poke(t.at, t.bytes);
    if (!t.t0.empty())
        script_port(i8039::PORT_T0, t.t0);
    if (!t.t1.empty())
        script_port(i8039::PORT_T1, t.t1);
    I8039_RegisterSet r = reset_registers();
    r.PC = t.at;
    r.A = t.a;
    r.PSW = 0x08 | t.flags;
    r.F1 = t.f1;
    r.InternalRam[0] = t.r0;
    r.TimerFlag = t.timer_flag;
    r.CauseInService = t.cause_in_service;
    set_registers(r);
    for (int i = 0; i < t.steps; i++)
        I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.PC, t.want_pc);
    if (t.want_r0 >= 0) {
        // DJNZ decrements before it tests: 1 becomes 0 and falls through, while 0 wraps to 0xFF
        // and jumps.
        EXPECT_EQ(r.InternalRam[0], t.want_r0);
    }
    if (t.want_timer_flag >= 0) {
        // The JTF row needs two steps to show the clearing: the first jumps from 0x100 to 0x110,
        // and the second, finding the flag at 0, falls through to 0x112.
        EXPECT_EQ(r.TimerFlag, t.want_timer_flag);
    }
    if (t.want_code_bank >= 0) {
        EXPECT_EQ(r.CodeBank, t.want_code_bank);
    }
}

const JumpCase kJumpCases[] = {
    {.name = "JmpCarriesPageBits", .at = 0x100, .bytes = {0xA4, 0x33}, .steps = 1, .want_pc = 0x533},
    {.name = "CondJumpAtPageEndUsesNextPage", .at = 0x1FE, .bytes = {0xF6, 0x40}, .steps = 1,
     .flags = C, .want_pc = 0x240},
    {.name = "CondJumpAtPageEndNotTaken", .at = 0x1FE, .bytes = {0xF6, 0x40}, .steps = 1,
     .want_pc = 0x200},
    {.name = "CondJumpAtBankEndWrapsToPage0", .at = 0x7FE, .bytes = {0x96, 0x40}, .steps = 1,
     .a = 1, .want_pc = 0x040},
    {.name = "CondJumpAtUpperBankEndWrapsTo800", .at = 0xFFE, .bytes = {0xC6, 0x40}, .steps = 1,
     .want_pc = 0x840},
    {.name = "SelMb1ThenJmp", .at = 0x000, .bytes = {0xF5, 0x04, 0x20}, .steps = 2,
     .want_pc = 0x820, .want_code_bank = 0x800},
    {.name = "SelMb1DuringInterruptOnlyLatches", .at = 0x000, .bytes = {0xF5, 0x04, 0x20},
     .steps = 2, .cause_in_service = -1, .want_pc = 0x020, .want_code_bank = 0},
    {.name = "SelMb1ThenCall", .at = 0x000, .bytes = {0xF5, 0x34, 0x20}, .steps = 2,
     .want_pc = 0x920},
    {.name = "DjnzOneFallsThrough", .at = 0x100, .bytes = {0xE8, 0x00}, .steps = 1, .r0 = 1,
     .want_pc = 0x102, .want_r0 = 0},
    {.name = "DjnzZeroJumps", .at = 0x100, .bytes = {0xE8, 0x00}, .steps = 1, .r0 = 0,
     .want_pc = 0x100, .want_r0 = 0xFF},
    {.name = "JtfJumpsAndClearsThenFallsThrough", .at = 0x100,
     .bytes = {0x16, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x16, 0x00}, .steps = 2,
     .timer_flag = 1, .want_pc = 0x112, .want_timer_flag = 0},
    {.name = "Jb3Set", .at = 0x100, .bytes = {0x72, 0x80}, .steps = 1, .a = 0x08, .want_pc = 0x180},
    {.name = "Jb3Clear", .at = 0x100, .bytes = {0x72, 0x80}, .steps = 1, .a = 0xF7,
     .want_pc = 0x102},
    {.name = "Jb7", .at = 0x100, .bytes = {0xF2, 0x80}, .steps = 1, .a = 0x80, .want_pc = 0x180},
    {.name = "JncWithCarry", .at = 0x100, .bytes = {0xE6, 0x80}, .steps = 1, .flags = C,
     .want_pc = 0x102},
    {.name = "JzOnZero", .at = 0x100, .bytes = {0xC6, 0x80}, .steps = 1, .want_pc = 0x180},
    {.name = "JnzOnZero", .at = 0x100, .bytes = {0x96, 0x80}, .steps = 1, .want_pc = 0x102},
    {.name = "Jf0", .at = 0x100, .bytes = {0xB6, 0x80}, .steps = 1, .flags = F0, .want_pc = 0x180},
    {.name = "Jf1", .at = 0x100, .bytes = {0x76, 0x80}, .steps = 1, .f1 = 1, .want_pc = 0x180},
    {.name = "Jt0High", .at = 0x100, .bytes = {0x36, 0x80}, .steps = 1, .t0 = {1},
     .want_pc = 0x180},
    {.name = "Jnt0HighBitsOnly", .at = 0x100, .bytes = {0x26, 0x80}, .steps = 1, .t0 = {0x100},
     .want_pc = 0x180},
    {.name = "Jt1High", .at = 0x100, .bytes = {0x56, 0x80}, .steps = 1, .t1 = {1},
     .want_pc = 0x180},
    {.name = "Jnt1High", .at = 0x100, .bytes = {0x46, 0x80}, .steps = 1, .t1 = {1},
     .want_pc = 0x102},
};

INSTANTIATE_TEST_SUITE_P(Table, Jumps, ::testing::ValuesIn(kJumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The idle cut-off: the instructions a 100-cycle slice runs (one T1 read
// after each) show whether it ended early.
struct IdleCase {
    const char* name;
    int at;                  // where the bytes go
    std::vector<uint8_t> bytes;
    int start;               // PC
    // Without a cut-off the count follows from the cycles: the page 1 loop of 2-cycle JMPs fits 50
    // times into 100. CLR A plus JMP takes 3 cycles, so 33 rounds use 99 cycles in 66
    // instructions, and one more CLR A makes 67.
    int want_instructions;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleCutOff : public MachineTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleCutOff, EndsTheSliceOnlyForPage0WaitLoops) {
    const IdleCase& t = GetParam();
    poke(t.at, t.bytes);
    I8039_RegisterSet r = reset_registers();
    r.PC = t.start;
    set_registers(r);
    // A slice that is cut short still reports all its cycles as used, so the return value alone
    // cannot reveal the cut-off; the T1 reads do that.
    EXPECT_EQ(I8039_Execute(100), 100);
    EXPECT_EQ(t1_reads(), t.want_instructions);
    EXPECT_EQ(I8039_ICount, 0);
}

const IdleCase kIdleCases[] = {
    {"JmpOntoItself", 0x005, {0x04, 0x05}, 0x005, 1},
    {"JmpOntoANopBeforeIt", 0x005, {0x00, 0x04, 0x05}, 0x005, 2},
    {"JmpOntoItselfAtZero", 0x000, {0x04, 0x00}, 0x000, 1},
    {"Page1JmpLoops", 0x105, {0x24, 0x05}, 0x105, 50},
    {"JmpOntoAnInstructionBeforeIt", 0x005, {0x27, 0x04, 0x05}, 0x005, 67},
};

INSTANTIATE_TEST_SUITE_P(Table, IdleCutOff, ::testing::ValuesIn(kIdleCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Images = MachineTest;

// Opcodes come from OP_ROM, JMP's address byte too; every other operand
// from OP_RAM.
TEST_F(Images, OpcodesAndJmpAddressFromRomOperandsFromRam) {
    // Starts as all zeros, which are NOPs, so an opcode wrongly fetched from this image would do
    // nothing and the final registers would differ.
    std::vector<unsigned char> ram_image(MEMORY_SIZE, 0);
    // ROM: MOV A,#11 ; JMP 0x033      RAM: same opcodes, different operands
    poke(0x000, {0x23, 0x11, 0x04, 0x33});
    poke(0x033, {0x14, 0x50});         // CALL (ROM says 0x50)
    ram_image[0x000] = 0x00;
    // MOV A,# must load this 0x22 and not the 0x11 in ROM, whereas the 0x44 at 0x003 must be
    // ignored in favour of the ROM's JMP address 0x33.
    ram_image[0x001] = 0x22;
    ram_image[0x002] = 0x00;
    ram_image[0x003] = 0x44;
    // The operand of the CALL at 0x033. It sends the PC to 0x060, and the return address 0x035
    // leaves 0x35 in the first stack byte.
    ram_image[0x034] = 0x60;
    OP_RAM = ram_image.data();
    for (int i = 0; i < 3; i++)
        I8039_Execute(0);
    const I8039_RegisterSet r = registers();
    EXPECT_EQ(r.A, 0x22);
    EXPECT_EQ(r.PC, 0x060);
    EXPECT_EQ(r.InternalRam[8], 0x35);
    // Must come before ram_image is destroyed at the end of the test, or OP_RAM would be left
    // pointing at freed memory.
    OP_RAM = OP_ROM;
}

using Stack = MachineTest;

TEST_F(Stack, CallRetAndRetr) {
    // 0x123: CALL 0x050            0x050: CPL C ; SEL RB1 ; RET
    // 0x125: CALL 0x060            0x060: CPL C ; SEL RB1 ; RETR
    poke(0x123, {0x14, 0x50, 0x14, 0x60});
    poke(0x050, {0xA7, 0xD5, 0x83});
    poke(0x060, {0xA7, 0xD5, 0x93});
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x123;
    // F0 is set so that the high PSW bits are not all zero when the call stacks them.
    r.PSW = 0x08 | F0;
    set_registers(r);
    I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.InternalRam[8], 0x25);
    // The second byte of a stack level joins PSW bits 4-7 with bits 8-11 of the return address:
    // 0x20 from F0 and 0x01 from 0x125 make 0x21.
    EXPECT_EQ(r.InternalRam[9], F0 | 0x01);
    // SP counts bytes and the low PSW bits count levels, so one call moves SP by 2 and the PSW
    // field by 1.
    EXPECT_EQ(r.SP, 2);
    EXPECT_EQ(r.PSW & 7, 1);
    EXPECT_EQ(r.PC, 0x050);

    for (int i = 0; i < 3; i++)
        I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.PC, 0x125);
    EXPECT_EQ(r.SP, 0);
    // The routine set C and the bank bit after the call, and RET pulls only the return address and
    // the level, so both changes outlive it.
    EXPECT_EQ(r.PSW, 0x08 | C | F0 | 0x10) << "RET must keep PSW bits 4-7";
    EXPECT_EQ(r.BankOffset, 24);

    // The second call stacks C and BS set; the routine flips C and RETR
    // brings both back.
    for (int i = 0; i < 4; i++)
        I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.PC, 0x127);
    // CPL C had cleared C inside the routine, so finding it set again shows that RETR took the
    // high PSW bits from the stack.
    EXPECT_EQ(r.PSW, 0x08 | C | F0 | 0x10);
    EXPECT_EQ(r.BankOffset, 24);
}

// Here the bank really differs between caller and routine, unlike in the test above, where bank 1
// was already in use at the second call.
TEST_F(Stack, RetrRestoresTheBankSelectedBeforeTheCall) {
    // 0x000: CALL 0x040            0x040: SEL RB1 ; RETR
    poke(0x000, {0x14, 0x40});
    poke(0x040, {0xD5, 0x93});
    for (int i = 0; i < 3; i++)
        I8039_Execute(0);
    const I8039_RegisterSet r = registers();
    EXPECT_EQ(r.PC, 0x002);
    EXPECT_EQ(r.PSW & 0x10, 0);
    // BankOffset is held apart from the PSW, so restoring the PSW bit is not enough; later
    // register opcodes would otherwise still use bank 1.
    EXPECT_EQ(r.BankOffset, 0);
}

// ---- Opcodes that only log -------------------------------------------------------------

struct LogCase {
    uint8_t opcode;
    int cycles;
    const char* kind;
    // 0x011 for a one-byte opcode at 0x010, and 0x012 for 0x86, whose second byte is skipped.
    int next_pc;
};

// The cast is needed because a uint8_t would be streamed as a character, not as a number.
void PrintTo(const LogCase& c, std::ostream* os) { *os << static_cast<int>(c.opcode); }

class LoggingOpcodes : public MachineTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LoggingOpcodes, LogTheirLineAndGoOn) {
    const LogCase& t = GetParam();
    ErrorLogCapture log;
    poke(0x010, {t.opcode, 0x00});
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x010;
    r.A = 0x5A;
    set_registers(r);
    // Read back from the core instead of reusing r, so that an adjustment made while loading the
    // record is not mistaken for an effect of the opcode.
    const I8039_RegisterSet before = registers();
    EXPECT_EQ(I8039_Execute(0), t.cycles);
    char want[96];
    std::snprintf(want, sizeof want, "I8039:  PC = 0010,  %s opcode = %02x\n", t.kind, t.opcode);
    EXPECT_EQ(log.text(), want);
    I8039_RegisterSet after = registers();
    EXPECT_EQ(after.PC, t.next_pc);
    // The PC has been checked by now; making it equal lets one byte compare cover the rest of the
    // record, including A, the flags and internal RAM.
    after.PC = before.PC;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "only PC may change";
}

// Builds the table in code because the illegal opcodes share all but their number; 0x22 alone is
// charged 0 cycles instead of 1.
std::vector<LogCase> logging_cases() {
    std::vector<LogCase> cases;
    for (int op : {0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66, 0x73, 0x82, 0x87, 0x8B,
                   0x9B, 0xA2, 0xA6, 0xB7, 0xC0, 0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3})
        cases.push_back({static_cast<uint8_t>(op), op == 0x22 ? 0 : 1, "Illegal", 0x011});
    cases.push_back({0x86, 2, "Unimplemented", 0x012}); // JNI: its address byte is skipped
    cases.push_back({0x75, 1, "Unimplemented", 0x011}); // ENT0 CLK
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, LoggingOpcodes, ::testing::ValuesIn(logging_cases()),
                         [](const auto& info) {
                             char name[8];
                             // Two hex digits give names such as Op0B, distinct for distinct
                             // opcodes; with the terminator they take 5 of the 8 bytes.
                             std::snprintf(name, sizeof name, "Op%02X", info.param.opcode);
                             return std::string(name);
                         });

// A plain TEST_F on the parameterised fixture has no parameter, so GetParam must not be called in
// it.
TEST_F(LoggingOpcodes, AfterAWrapTheLineNamesTheOpcodesOwnAddress) {
    ErrorLogCapture log;
    poke(0x7FF, {0x01});
    I8039_RegisterSet r = reset_registers();
    r.PC = 0x7FF;
    set_registers(r);
    I8039_Execute(0);
    // The PC has already wrapped to 0x000 when the instruction ends, so the line must give 07ff,
    // the address the opcode was fetched from, and not one worked out by subtracting 1 from the
    // new PC.
    EXPECT_EQ(log.text(), "I8039:  PC = 07ff,  Illegal opcode = 01\n");
    EXPECT_EQ(registers().PC, 0x000);
}

} // namespace
