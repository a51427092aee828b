// Instruction behaviour of the Z80 core, one table per family.
#include <gtest/gtest.h>

#include <cstring>

#include "core/driver.h"
#include "core/memory.h"
#include "cpu/z80/tests/testmachine.h"
#include "cpu/z80/tests/z80_rows.h"

using namespace z80test;

// The core runs an instruction before it tests the budget, so 0 or -5 still executes one NOP. The
// slice goes on while cycles are left, and the overrun is part of the result: PUSH BC costs 11
// against a budget of 10, which leaves icount=-1 and cyc=11.
TEST(Z80Loop, BudgetsAndCosts) {
    // A row holds a name, the program bytes, the starting state, the budget and the expected
    // state; the program sits at 1000 unless the row sets PC. The rows for undefined ED pairs need
    // a budget of 0: they cost nothing, so a budget of 1 would still be unspent and the loop would
    // go on to the next instruction. An ignored DD adds no cycles but does raise R, which is why
    // DD 00 costs 4 like a plain NOP yet has dR=3.
    run_rows({
        {"a budget of 0 still runs one instruction", {0x00, 0x00}, "", 0, "cyc=4 PC=1001 dR=1"},
        {"a negative budget too", {0x00, 0x00}, "", -5, "cyc=4 icount=-9 PC=1001"},
        {"EI runs its follower inside the one instruction", {0xFB, 0x00, 0x00}, "", 0, "cyc=8 PC=1002 dR=2 IFF1=1"},
        {"overrun counts in the result", {0xC5}, "", 10, "cyc=11 icount=-1"},
        {"fetch at FFFF wraps to 0000", {0x01, 0x34, 0x12}, "PC=FFFF", 1, "BC=1234 PC=0002"},
        {"ignored DD before NOP", {0xDD, 0x00}, "", 1, "cyc=4 PC=1002 dR=3"},
        {"DD 76 halts at no extra cost", {0xDD, 0x76}, "", 1, "cyc=4 HALT=1 PC=1001"},
        {"DD 40 is LD B,B", {0xDD, 0x40}, "B=12", 1, "cyc=4 B=12 PC=1002 dR=3"},
        {"a run of prefixes acts as its last", {0xDD, 0xDD, 0x21, 0x34, 0x12}, "", 1, "cyc=14 IX=1234 PC=1005"},
        {"FD DD 21 loads IX", {0xFD, 0xDD, 0x21, 0x34, 0x12}, "", 1, "IX=1234 IY=0000"},
        {"DD ED 44 is NEG", {0xDD, 0xED, 0x44}, "A=01", 1, "A=FF F=93 cyc=8"},
        {"FD DD CB is RLC (IX+d)", {0xFD, 0xDD, 0xCB, 0x05, 0x06}, "IX=2000 [2005]=80", 1, "[2005]=01 cyc=23"},
        {"undefined ED pairs cost nothing", {0xED, 0x00}, "", 0, "cyc=0 PC=1002 dR=2"},
        {"ED 3F", {0xED, 0x3F}, "A=12 F=FF", 0, "cyc=0 PC=1002 A=12 F=FF"},
        {"ED C0", {0xED, 0xC0}, "", 0, "cyc=0 PC=1002"},
        {"ED FD", {0xED, 0xFD}, "", 0, "cyc=0 PC=1002"},
        {"ED 77", {0xED, 0x77}, "", 0, "cyc=0 PC=1002"},
        {"ED FE calls the hook and costs nothing", {0xED, 0xFE}, "", 0, "cyc=0 PC=1002"},
        {"DD CB costs only its page entry", {0xDD, 0xCB, 0x01, 0x46}, "IX=2000", 1, "cyc=20 PC=1004 dR=2"},
        {"CB costs its page entry", {0xCB, 0x06}, "HL=2000", 1, "cyc=15 dR=2"},
        {"R counts on past 2^31", {0x00}, "R=7FFFFFFF RW=80", 1, "R=80000000 LR=80"},
    });
}

// An index prefix replaces H and L by the halves of IX or IY just in opcodes without a memory
// operand. DD 66 01 reads 2001 through IX and loads the real H, while DD 65 copies IXL to IXH,
// turning 5566 into 6666. The ED rows cover second encodings of NEG and IM, and the ED forms of
// the HL loads and stores, which take 20 cycles.
TEST(Z80Prefixes, IndexPages) {
    run_rows({
        {"DD 66 loads H, not IXH", {0xDD, 0x66, 0x01}, "IX=2000 H=11 [2001]=77", 1, "H=77 IX=2000 cyc=19"},
        {"DD 64 leaves IXH", {0xDD, 0x64}, "IX=5566", 1, "IX=5566 cyc=9"},
        {"DD 65 is LD IXH,IXL", {0xDD, 0x65}, "IX=5566", 1, "IX=6666"},
        {"FD 6C is LD IYL,IYH", {0xFD, 0x6C}, "IY=5566", 1, "IY=5555"},
        {"DD 26 loads IXH", {0xDD, 0x26, 0x9A}, "IX=0011", 1, "IX=9A11 cyc=9"},
        {"ED 4C negates", {0xED, 0x4C}, "A=01", 1, "A=FF F=93"},
        {"ED 6E selects mode 0", {0xED, 0x6E}, "IM=2", 1, "IM=0"},
        {"ED 76 selects mode 1 and does not halt", {0xED, 0x76}, "", 1, "IM=1 HALT=0 PC=1002"},
        {"ED 63 stores HL like 22", {0xED, 0x63, 0x00, 0x30}, "HL=BEEF", 1, "[3000]=EF [3001]=BE cyc=20"},
        {"ED 6B loads HL like 2A", {0xED, 0x6B, 0x00, 0x30}, "[3000]=EF [3001]=BE", 1, "HL=BEEF cyc=20"},
    });
}

// A jump that closes a short idle loop gives up the rest of the slice instead of spinning. JR to
// itself costs 12, so spinning through 1000 would end at 1008; the expected 1000 shows the cut. If
// the target is LD SP or EI, the jump leaves just enough for that instruction: 1000-10-10=980 is
// cut to 10, LD SP spends it, and PC stops at 1003. JR to a NOP gets no such cut, so three rounds
// of 4+12 give 48 against a budget of 40.
TEST(Z80Jumps, ControlFlow) {
    // Relative targets count from the byte after the instruction: JR 80 at 1000 goes to
    // 1002-80=0F82. DJNZ decrements before it tests, so B=0 means 256 rounds, 255 taken at 13
    // cycles and a last one at 8, or 3323. Return addresses and SP wrap at 16 bits, so a CALL at
    // FFFD pushes 0000.
    run_rows({
        {"JP to itself ends the slice", {0xC3, 0x00, 0x10}, "", 1000, "cyc=1000 PC=1000"},
        {"JR to itself ends the slice", {0x18, 0xFE}, "", 1000, "cyc=1000 PC=1000"},
        {"JR to itself with 12 left", {0x18, 0xFE}, "", 12, "cyc=12 icount=0"},
        {"NOP loop ends at the JP", {0x00, 0xC3, 0x00, 0x10}, "", 1000, "cyc=1000 PC=1000"},
        {"LD SP loop keeps exactly its 10", {0x31, 0x00, 0x80, 0xC3, 0x00, 0x10}, "", 1000,
         "cyc=1000 icount=0 PC=1003 SP=8000"},
        {"EI loop with nothing pending keeps 4", {0xFB, 0xC3, 0x00, 0x10}, "IFF1=1", 1000, "cyc=1000 icount=0 PC=1001"},
        {"JR to an EI makes the EI test", {0xFB, 0x18, 0xFD}, "IFF1=1", 1000, "cyc=1000 icount=0 PC=1001"},
        {"JR to a NOP makes no NOP test", {0x00, 0x18, 0xFD}, "", 40, "cyc=48 PC=1000"},
        {"JP cc not taken", {0xC2, 0x00, 0x20}, "F=40", 1, "cyc=10 PC=1003"},
        {"JP cc taken", {0xCA, 0x00, 0x20}, "F=40", 1, "cyc=10 PC=2000"},
        {"JP PE", {0xEA, 0x00, 0x20}, "F=04", 1, "PC=2000"},
        {"JP M not taken", {0xFA, 0x00, 0x20}, "F=7F", 1, "PC=1003"},
        {"CALL cc not taken", {0xC4, 0x00, 0x20}, "F=40", 1, "cyc=10 PC=1003 SP=F000"},
        {"CALL cc taken", {0xDC, 0x00, 0x20}, "F=01", 1, "cyc=17 PC=2000 SP=EFFE [EFFE]=03 [EFFF]=10"},
        {"RET cc not taken", {0xC8}, "F=00", 1, "cyc=5 PC=1001"},
        {"RET cc taken", {0xF0}, "F=00 SP=EFFE [EFFE]=34 [EFFF]=12", 1, "cyc=11 PC=1234 SP=F000"},
        {"RET", {0xC9}, "SP=EFFE [EFFE]=34 [EFFF]=12", 1, "cyc=10 PC=1234"},
        {"CALL at FFFD pushes 0000", {0xCD, 0x00, 0x20}, "PC=FFFD", 1, "cyc=17 [EFFE]=00 [EFFF]=00 PC=2000"},
        {"a push at SP 0001 wraps", {0xC5}, "SP=0001 BC=1234", 1, "[FFFF]=34 [0000]=12 SP=FFFF"},
        {"DJNZ with B=1 falls through", {0x10, 0xFE}, "B=01", 1, "cyc=8 B=00 PC=1002"},
        {"DJNZ with B=0 loops 256 times", {0x10, 0xFE}, "B=00", 3323, "cyc=3323 icount=0 B=00 PC=1002"},
        {"JR backwards", {0x18, 0x80}, "", 1, "cyc=12 PC=0F82"},
        {"JR NC taken", {0x30, 0x10}, "F=00", 1, "cyc=12 PC=1012"},
        {"JR C not taken", {0x38, 0x10}, "F=00", 1, "cyc=7 PC=1002"},
        {"RST 28", {0xEF}, "", 1, "cyc=11 PC=0028 [EFFE]=01 [EFFF]=10"},
        {"JP (HL)", {0xE9}, "HL=4321", 1, "cyc=4 PC=4321"},
        {"JP (IY)", {0xFD, 0xE9}, "IY=4321", 1, "cyc=8 PC=4321"},
    });
}

TEST(Z80Loads, LoadsExchangesStack) {
    run_rows({
        {"LD R,A 80 then LD A,R", {0xED, 0x4F, 0xED, 0x5F}, "A=80", 18, "A=82"},
        {"LD R,A 7F then LD A,R", {0xED, 0x4F, 0xED, 0x5F}, "A=7F", 18, "A=01"},
        {"LD A,R shows RWritten's bit 7", {0xED, 0x5F}, "R=FF RW=80 IFF2=0", 1, "A=81 F=80"},
        {"LD A,I with I=0 and IFF2=1", {0xED, 0x57}, "I=00 IFF2=1 F=01", 1, "A=00 F=45"},
        {"LD A,I with I=80 and IFF2=0", {0xED, 0x57}, "I=80 IFF2=0 F=00", 1, "A=80 F=80"},
        {"LD I,A", {0xED, 0x47}, "A=5A", 1, "I=5A cyc=9"},
        {"LD (IX+d),n below zero", {0xDD, 0x36, 0x80, 0x99}, "IX=0010", 1, "[FF90]=99 cyc=19"},
        {"EX (SP),HL at FFFF", {0xE3}, "SP=FFFF HL=1234 [FFFF]=78 [0000]=56", 1,
         "HL=5678 [FFFF]=34 [0000]=12 SP=FFFF cyc=19"},
        {"PUSH AF then POP BC", {0xF5, 0xC1}, "AF=12FF", 21, "BC=12FF SP=F000"},
        {"POP AF loads all of F", {0xF1}, "SP=EFFE [EFFE]=28 [EFFF]=12", 1, "AF=1228"},
        {"DD 64 changes nothing", {0xDD, 0x64}, "IX=1234 AF=5678", 1, "IX=1234 AF=5678 PC=1002 dR=2"},
        {"LD B,B changes nothing", {0x40}, "BC=1234", 1, "BC=1234 PC=1001 dR=1"},
        {"EX AF,AF'", {0x08}, "AF=1234 AF'=5678", 1, "AF=5678 AF'=1234"},
        {"EXX", {0xD9}, "BC=1111 DE=2222 HL=3333 BC'=4444 DE'=5555 HL'=6666", 1,
         "BC=4444 DE=5555 HL=6666 BC'=1111 DE'=2222 HL'=3333"},
        {"LD (nn),SP", {0xED, 0x73, 0xFF, 0xFF}, "SP=1234", 1, "[FFFF]=34 [0000]=12"},
        {"LD A,(nn)", {0x3A, 0x00, 0x30}, "[3000]=42", 1, "A=42 cyc=13"},
        {"LD (IY+d),A", {0xFD, 0x77, 0xFF}, "IY=3000 A=42", 1, "[2FFF]=42"},
        {"LD SP,IX", {0xDD, 0xF9}, "IX=1234", 1, "SP=1234 cyc=10"},
    });
}

// A repeating opcode runs one step per pass and moves PC back onto itself, at 21 cycles a repeated
// step and 16 for the last. LDIR with BC=3 thus takes 21+21+16=58. The counter drops before it is
// tested, so BC=0 becomes FFFF and repeats. LDIR clears H, P/V and N and keeps the rest, turning
// F=FF into E9.
TEST(Z80Block, TransferSearchPorts) {
    // Input puts B on the high port lines before the decrement, output after it: INIR with B=1
    // reads 0140, while OTIR with B=2 writes 0110 and then 0010. CPIR with a budget of 22 has 1
    // cycle left after its first step, so the second still runs and the total is 21+16=37.
    run_rows({
        {"LDIR with BC=3", {0xED, 0xB0}, "BC=0003 HL=2000 DE=3000 F=FF [2000]=11 [2001]=22 [2002]=33", 58,
         "cyc=58 BC=0000 F=E9 [3000]=11 [3001]=22 [3002]=33 HL=2003 DE=3003 PC=1002"},
        {"LDIR with BC=0 starts a 64K copy", {0xED, 0xB0}, "BC=0000 HL=2000 DE=3000", 1,
         "cyc=21 BC=FFFF PC=1000 dR=2 PPC=1000"},
        {"LDD", {0xED, 0xA8}, "BC=0001 HL=2000 DE=3000 F=00 [2000]=5A", 1, "[3000]=5A HL=1FFF DE=2FFF BC=0000 F=00"},
        {"CPIR stops on a match", {0xED, 0xB1}, "A=22 BC=0005 HL=2000 F=00 [2000]=11 [2001]=22", 22,
         "HL=2002 BC=0003 F=46 PC=1002 cyc=37"},
        {"CPI half borrow", {0xED, 0xA1}, "A=10 BC=0001 HL=2000 F=01 [2000]=01", 1, "F=13 BC=0000"},
        {"INIR with B=1 reads port 01xx", {0xED, 0xB2}, "B=01 C=40 HL=2000 F=01 in=5A", 1,
         "io=r0140 [2000]=5A B=00 F=43 cyc=16 PC=1002"},
        {"INI keeps carry", {0xED, 0xA2}, "B=05 C=40 HL=2000 F=FF in=5A", 1, "io=r0540 B=04 F=03"},
        {"IND", {0xED, 0xAA}, "B=02 C=40 HL=2000 F=00", 1, "io=r0240 HL=1FFF B=01 F=02"},
        {"INIR with B=0 runs 256 steps", {0xED, 0xB2}, "B=00 C=40 HL=2000", 21 * 255 + 16,
         "B=00 HL=2100 PC=1002 F=42"},
        {"OTIR with B=2", {0xED, 0xB3}, "B=02 C=10 HL=2000 [2000]=05 [2001]=06", 37,
         "io=\"w0110=05 w0010=06\" B=00 F=42"},
        {"OUTD keeps carry", {0xED, 0xAB}, "B=01 C=10 HL=2000 F=01 [2000]=07", 1, "io=w0010=07 HL=1FFF F=43"},
        {"IN A,(n) puts A on the high lines", {0xDB, 0x34}, "A=12 in=AB", 1, "io=r1234 A=AB cyc=11"},
        {"OUT (n),A", {0xD3, 0x34}, "A=12", 1, "io=w1234=12"},
        {"IN F,(C) with 0", {0xED, 0x70}, "BC=1234 F=01 A=77", 1, "io=r1234 F=45 A=77"},
        {"IN B,(C)", {0xED, 0x40}, "BC=1234 F=00 in=80", 1, "B=80 F=80"},
        {"OUT (C),0", {0xED, 0x71}, "BC=1234", 1, "io=w1234=00"},
        {"OUT (C),A", {0xED, 0x79}, "BC=1234 A=99", 1, "io=w1234=99 cyc=12"},
    });
}

TEST(Z80Block, LdirResumesAcrossCalls) {
    machine_start(0, nullptr, nullptr);
    uint8_t* mem = ram();
    std::memset(mem, 0, 0x10000);
    mem[0x1000] = 0xED;
    mem[0x1001] = 0xB0;
    for (int i = 0; i < 4; ++i) mem[0x2000 + i] = static_cast<uint8_t>(0xA0 + i);
    Z80_RegisterSet r{};
    r.PC = 0x1000;
    r.HL = 0x2000;
    r.DE = 0x3000;
    r.BC = 4;
    // The zeros left by r{} would also be the index of the first DeviceState slot; -1 names no
    // device.
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);
    // The first step leaves 30-21=9 cycles, so a second one starts and overruns by 12.
    EXPECT_EQ(Z80_Execute(30), 42); // two steps
    // PC is back on the ED byte and BC holds the remaining count, so the next call resumes the
    // copy from the registers alone.
    EXPECT_EQ(get_regs().PC, 0x1000u);
    EXPECT_EQ(get_regs().BC, 2u);
    // The earlier overrun of 12 is not charged here: from 18 cycles the slice would end after one
    // step of 21, but 30 also admits the final step of 16.
    EXPECT_EQ(Z80_Execute(30), 21 + 16);
    EXPECT_EQ(get_regs().PC, 0x1002u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mem[0x3000 + i], 0xA0 + i);
    machine_stop();
}

// F is S=80, Z=40, H=10, P/V=04, N=02 and C=01, with 20 and 08 as the undocumented bits 5 and 3.
// Add, subtract and logic results leave those two clear: CP 20 with A=10 gives F0 inside, yet F is
// 83. DAA does copy them from its result: 15 with H set becomes 1B, whose bit 3 and even parity
// make F=0C. CPL, SCF and CCF keep the old ones, and CCF moves the old carry into H.
TEST(Z80Arithmetic, EightBit) {
    run_rows({
        {"SUB A", {0x97}, "A=5A F=FF", 1, "A=00 F=42"},
        {"XOR A", {0xAF}, "A=5A F=FF", 1, "A=00 F=44"},
        {"CP A", {0xBF}, "A=5A F=FF", 1, "A=5A F=42"},
        {"SBC A,A with carry", {0x9F}, "A=12 F=01", 1, "A=FF F=93"},
        {"SBC A,A without carry", {0x9F}, "A=12 F=00", 1, "A=00 F=42"},
        {"ADD A,B overflow", {0x80}, "A=7F B=01 F=00", 1, "A=80 F=94"},
        {"ADD A,n to zero", {0xC6, 0x01}, "A=FF F=00", 1, "A=00 F=51"},
        {"ADC A,B with carry", {0x88}, "A=FF B=00 F=01", 1, "A=00 F=51"},
        {"CP n does not copy bits 5 and 3", {0xFE, 0x20}, "A=10 F=00", 1, "A=10 F=83"},
        {"INC A overflow keeps carry", {0x3C}, "A=7F F=01", 1, "A=80 F=95"},
        {"DEC A from 80", {0x3D}, "A=80 F=00", 1, "A=7F F=16"},
        {"DEC A to zero", {0x3D}, "A=01 F=01", 1, "A=00 F=43"},
        {"INC (IX+d) below", {0xDD, 0x34, 0x80}, "IX=1000 F=00 [0F80]=7F", 1, "[0F80]=80 F=94 cyc=23"},
        {"DEC (HL) from 00", {0x35}, "HL=2000 F=00 [2000]=00", 1, "[2000]=FF F=92 cyc=11"},
        {"ADD A,(IY+d) wraps", {0xFD, 0x86, 0x20}, "IY=FFF0 A=01 [0010]=02", 1, "A=03"},
        {"NEG of 80", {0xED, 0x44}, "A=80", 1, "A=80 F=87"},
        {"NEG of 00", {0xED, 0x44}, "A=00", 1, "A=00 F=42"},
        {"NEG of 01", {0xED, 0x44}, "A=01", 1, "A=FF F=93"},
        {"AND B", {0xA0}, "A=F0 B=0F", 1, "A=00 F=54"},
        {"XOR B", {0xA8}, "A=0F B=F0", 1, "A=FF F=84"},
        {"OR C parity", {0xB1}, "A=01 C=02 F=FF", 1, "A=03 F=04"},
        {"SUB IXL", {0xDD, 0x95}, "A=10 IX=0011", 1, "A=FF F=93 cyc=9"},
        {"CPL", {0x2F}, "A=00 F=00", 1, "A=FF F=12"},
        {"CPL keeps bits 5 and 3", {0x2F}, "A=0F F=28", 1, "A=F0 F=3A"},
        {"SCF", {0x37}, "F=FF", 1, "F=ED"},
        {"CCF with carry", {0x3F}, "F=01", 1, "F=10"},
        {"CCF without carry", {0x3F}, "F=00", 1, "F=01"},
        {"CCF from FF", {0x3F}, "F=FF", 1, "F=FC"},
        {"DAA 9A", {0x27}, "A=9A F=00", 1, "A=00 F=55"},
        {"DAA 0F", {0x27}, "A=0F F=00", 1, "A=15 F=10"},
        {"DAA 15 with H copies bit 3", {0x27}, "A=15 F=10", 1, "A=1B F=0C"},
        {"DAA FF after subtraction", {0x27}, "A=FF F=12", 1, "A=99 F=8F"},
        {"DAA 00 after subtraction", {0x27}, "A=00 F=12", 1, "A=FA F=BE"},
    });
    // These eight ED opcodes, eight apart, all decode as NEG.
    for (int op : {0x44, 0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C}) {
        // The rows share one name, so the trace tells which opcode failed; it prints in decimal,
        // 68 for 44.
        SCOPED_TRACE(op);
        run_rows({{"NEG mirror", {0xED, static_cast<uint8_t>(op)}, "A=01", 1, "A=FF F=93 cyc=8"}});
    }
}

// ADD leaves S, Z and P/V as they were, takes H from bit 11 and C from bit 15, and clears bits 5
// and 3: 0FFF+0001 with F=FF keeps C4 and adds H for D4. FFFF+0001 therefore gives 0000 without
// setting Z. ADC and SBC set the flags from the whole 16-bit result, so 7FFF+0+carry=8000 yields
// S, H and V, or 94. INC and DEC of a pair leave F alone.
TEST(Z80Arithmetic, SixteenBit) {
    run_rows({
        {"ADD HL,BC half carry", {0x09}, "HL=0FFF BC=0001 F=FF", 1, "HL=1000 F=D4 cyc=11"},
        {"ADD HL,DE to zero keeps Z", {0x19}, "HL=FFFF DE=0001 F=00", 1, "HL=0000 F=11"},
        {"ADD IY,SP", {0xFD, 0x39}, "IY=0800 SP=0800 F=28", 1, "IY=1000 F=10 cyc=15"},
        {"ADD IX,IX", {0xDD, 0x29}, "IX=8000 F=FF", 1, "IX=0000 F=C5"},
        {"ADC HL,BC overflow", {0xED, 0x4A}, "HL=7FFF BC=0000 F=01", 1, "HL=8000 F=94 cyc=15"},
        {"ADC HL,HL", {0xED, 0x6A}, "HL=8000 F=00", 1, "HL=0000 F=45"},
        {"ADC HL,DE", {0xED, 0x5A}, "HL=0000 DE=FFFF F=01", 1, "HL=0000 F=51"},
        {"SBC HL,DE", {0xED, 0x52}, "HL=0000 DE=0001 F=00", 1, "HL=FFFF F=93"},
        {"SBC HL,BC overflow", {0xED, 0x42}, "HL=8000 BC=0001 F=00", 1, "HL=7FFF F=16"},
        {"SBC HL,SP", {0xED, 0x72}, "HL=0000 SP=FFFF F=01", 1, "HL=0000 F=53"},
        {"SBC HL,HL with carry", {0xED, 0x62}, "HL=1234 F=FF", 1, "HL=FFFF F=93"},
        {"SBC HL,HL without carry", {0xED, 0x62}, "HL=1234 F=FE", 1, "HL=0000 F=42"},
        {"INC SP wraps", {0x33}, "SP=FFFF F=A5", 1, "SP=0000 F=A5 cyc=6"},
        {"DEC BC wraps", {0x0B}, "BC=0000", 1, "BC=FFFF"},
        {"INC IX", {0xDD, 0x23}, "IX=FFFF", 1, "IX=0000 cyc=10"},
    });
}

// The one-byte accumulator rotates change just H, N and C, so RLCA on 80 with F=FF ends at ED; the
// CB forms compute S, Z and parity afresh. SLL shifts a 1 into bit 0, turning 00 into 01. In the
// DD CB and FD CB forms the low three opcode bits also name a register that receives the result,
// and there 4 means the real H, not IXH. RLD and RRD move nibbles between A and (HL) and keep
// carry.
TEST(Z80Rotates, ShiftsAndNibbles) {
    run_rows({
        {"RLCA", {0x07}, "A=80 F=FF", 1, "A=01 F=ED"},
        {"RLA", {0x17}, "A=80 F=00", 1, "A=00 F=01"},
        {"RRCA keeps bits 5 and 3", {0x0F}, "A=01 F=28", 1, "A=80 F=29"},
        {"RRA", {0x1F}, "A=01 F=01", 1, "A=80 F=01"},
        {"RLC B", {0xCB, 0x00}, "B=80 F=00", 1, "B=01 F=01 cyc=8"},
        {"SLL B from 00", {0xCB, 0x30}, "B=00 F=FF", 1, "B=01 F=00"},
        {"SLL B from 80", {0xCB, 0x30}, "B=80 F=00", 1, "B=01 F=01"},
        {"SRA B", {0xCB, 0x28}, "B=81", 1, "B=C0 F=85"},
        {"SRL A", {0xCB, 0x3F}, "A=01", 1, "A=00 F=45"},
        {"RL (HL)", {0xCB, 0x16}, "HL=2000 F=00 [2000]=80", 1, "[2000]=00 F=45 cyc=15"},
        {"RR C", {0xCB, 0x19}, "C=01 F=00", 1, "C=00 F=45"},
        {"RLC (IX+5) copied to B", {0xDD, 0xCB, 0x05, 0x00}, "IX=2000 [2005]=80", 1,
         "B=01 [2005]=01 F=01 cyc=23 PC=1004"},
        {"SRL (IY-1) copied to H", {0xFD, 0xCB, 0xFF, 0x3C}, "IY=3000 HL=1234 [2FFF]=02", 1,
         "HL=0134 [2FFF]=01 F=00"},
        {"SLA (IX-16) wraps to 0000", {0xDD, 0xCB, 0xF0, 0x26}, "IX=0010 [0000]=FF", 1, "[0000]=FE F=81"},
        {"RLD", {0xED, 0x6F}, "A=12 HL=2000 F=01 [2000]=34", 1, "[2000]=42 A=13 F=01 cyc=18"},
        {"RRD", {0xED, 0x67}, "A=12 HL=2000 F=00 [2000]=34", 1, "[2000]=23 A=14 F=04"},
        {"RLD with F0", {0xED, 0x6F}, "A=F0 HL=2000 F=00 [2000]=0F", 1, "[2000]=F0 A=F0 F=84"},
    });
}

// BIT sets H, clears N, keeps C, and reports S just for a set bit 7: BIT 7 of 80 with F=FF gives
// 91, but BIT 3 of FF gives 11. The indexed copy form loads the whole byte read, 08 in the row for
// B, not the tested bit. RES and SET leave F alone. Displacements are signed and the address
// wraps, so FFF0+20 is 0010.
TEST(Z80Bits, BitResSet) {
    run_rows({
        {"BIT 7,A set", {0xCB, 0x7F}, "A=80 F=FF", 1, "F=91"},
        {"BIT 7,A clear", {0xCB, 0x7F}, "A=00 F=FF", 1, "F=51"},
        {"BIT 0,B", {0xCB, 0x40}, "B=01 F=FE", 1, "F=10"},
        {"BIT 3,C", {0xCB, 0x59}, "C=FF F=FF", 1, "F=11"},
        {"BIT 2,(HL)", {0xCB, 0x56}, "HL=2000 [2000]=00 F=00", 1, "F=50 cyc=12"},
        {"BIT 3,(IX+d) changes only F", {0xDD, 0xCB, 0x02, 0x5E}, "IX=2000 BC=1234 [2002]=08 F=00", 1,
         "F=10 BC=1234 [2002]=08 PC=1004 dR=2 cyc=20"},
        {"BIT copy form loads B", {0xDD, 0xCB, 0x02, 0x58}, "IX=2000 BC=1234 [2002]=08 F=00", 1,
         "F=10 B=08 [2002]=08 cyc=20"},
        {"RES 0,(IX+d) copied to A", {0xDD, 0xCB, 0x01, 0x87}, "IX=2000 A=00 [2001]=FF F=A5", 1,
         "A=FE [2001]=FE F=A5 cyc=23"},
        {"SET 5,(IY+d)", {0xFD, 0xCB, 0x00, 0xEE}, "IY=2000 [2000]=00 F=00", 1, "[2000]=20 F=00"},
        {"RES 7,(IY+d) copied to L", {0xFD, 0xCB, 0x00, 0xBD}, "IY=2000 [2000]=FF HL=0000", 1, "L=7F [2000]=7F"},
        {"SET 0,B keeps F", {0xCB, 0xC0}, "B=00 F=5A", 1, "B=01 F=5A"},
        {"RES 4,(HL) keeps F", {0xCB, 0xA6}, "HL=2000 [2000]=FF F=C3", 1, "[2000]=EF F=C3 cyc=15"},
        {"displacement FE", {0xDD, 0xCB, 0xFE, 0xC6}, "IX=0005", 1, "[0003]=01"},
        {"displacement 20 wraps", {0xDD, 0xCB, 0x20, 0xC6}, "IX=FFF0", 1, "[0010]=01"},
        {"DD CB across the top of memory", {0xDD, 0xCB, 0x00, 0xC6}, "PC=FFFD IX=3000", 1, "[3000]=01 PC=0001"},
        {"CB raises R by 2", {0xCB, 0x00}, "", 1, "dR=2"},
    });
}

// A memory form writes once even when the byte does not change.
TEST(Z80Bits, MemoryFormsAlwaysWrite) {
    machine_start(0, nullptr, nullptr);
    uint8_t* mem = ram();
    // In order: SET 0,(HL), RES 0,(HL) and SET 0,(IX+0).
    for (auto prog : {std::vector<uint8_t>{0xCB, 0xC6}, std::vector<uint8_t>{0xCB, 0x86},
                      std::vector<uint8_t>{0xDD, 0xCB, 0x00, 0xC6}}) {
        std::memset(mem, 0, 0x10000);
        std::memcpy(mem + 0x1000, prog.data(), prog.size());
        // The byte starts out as the operation would leave it, so a core that skipped an unchanged
        // store would fail. In the DD program prog[1] is CB, which rightly falls to the SET case.
        mem[0x2000] = prog[1] == 0x86 ? 0x00 : 0x01;
        Z80_RegisterSet r{};
        r.PC = 0x1000;
        // HL and IX share the address, so one setup serves the plain and the indexed program.
        r.HL = r.IX = 0x2000;
        r.RequestingDevice = r.ServicedDevice = -1;
        set_regs(r);
        // 0x2000 is behind the test machine's counting write handler.
        int before = writes_at(0x2000);
        Z80_Execute(1);
        // The counter runs on from pass to pass, so the difference is compared. The cast makes a
        // failure print a number instead of a character.
        EXPECT_EQ(writes_at(0x2000) - before, 1) << int(prog[1]);
    }
    machine_stop();
}

// EI with IFF1 clear sets both flip-flops and runs the next instruction within the same step, so
// no interrupt can come between them. With EI EI the second finds IFF1 already set and pulls in no
// follower, ending at 8 cycles and PC=1002. HALT keeps PC on its own address and takes the rest of
// the slice. RETN restores IFF1 from IFF2; RETI changes neither.
TEST(Z80Control, EiDiHalt) {
    run_rows({
        {"EI with IFF1=1 only sets IFF2", {0xFB, 0x00}, "IFF1=1 IFF2=0", 0, "IFF1=1 IFF2=1 cyc=4 PC=1001"},
        {"EI with IFF1=0 runs the next instruction", {0xFB, 0x3C}, "A=00", 0, "A=01 IFF1=1 IFF2=1 cyc=8 dR=2 PC=1002 PPC=1001"},
        {"EI EI runs one extra", {0xFB, 0xFB, 0x00}, "", 0, "cyc=8 PC=1002"},
        {"DI", {0xF3}, "IFF1=1 IFF2=1", 1, "IFF1=0 IFF2=0"},
        {"HALT uses up the slice", {0x76}, "", 100, "cyc=100 HALT=1 PC=1000"},
        {"HALT again ends at once", {0x76}, "HALT=1", 100, "cyc=100 HALT=1 PC=1000"},
        {"IM 2", {0xED, 0x5E}, "", 1, "IM=2"},
        {"RETN copies IFF2", {0xED, 0x45}, "IFF1=0 IFF2=1 SP=EFFE [EFFE]=00 [EFFF]=20", 1, "IFF1=1 PC=2000 cyc=14"},
        {"RETI leaves the flip-flops", {0xED, 0x4D}, "IFF1=0 IFF2=1 SP=EFFE [EFFE]=00 [EFFF]=20", 1, "IFF1=0 IFF2=1 PC=2000 cyc=14"},
    });
}

TEST(Z80Control, RegisterDumpText) {
    machine_start(0, nullptr, nullptr);
    uint8_t* mem = ram();
    std::memset(mem, 0, 0x10000);
    // Twenty bytes make the ten words of the dump; the last four land at 0000 to 0003, so the
    // stack read must wrap too.
    for (int i = 0; i < 20; ++i) mem[(0xFFF0 + i) & 0xFFFF] = static_cast<uint8_t>(i); // wraps past FFFF
    Z80_RegisterSet r{};
    r.AF = 0x1234;
    r.HL = 0xABCD;
    r.PC = 0x0100;
    r.SP = 0xFFF0;
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);
    testing::internal::CaptureStdout();
    Z80_RegisterDump();
    // Words print low byte first in memory, so bytes 00 01 show as 0100, and the ninth word, 1110,
    // comes from address 0000. The space after the last word is part of the expected text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AF:1234 HL:ABCD DE:0000 BC:0000 PC:0100 SP:FFF0 IX:0000 IY:0000\n"
              "STACK: 0100 0302 0504 0706 0908 0B0A 0D0C 0F0E 1110 1312 \n");
    machine_stop();
}
