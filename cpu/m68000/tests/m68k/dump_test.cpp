// The register dump and the one-line listing: exact lines, one per operand
// form, and the state they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "cpu/m68000/m68kcore.h"
#include "cpu/m68000/m68kdump.h"
#include "cpu/m68000/tests/m68k/cpucase.h"

using namespace m68k;

namespace {

// Feeds hand-assembled words to the disassembler and the register dump, captures what they print
// and compares it character for character. list_one sets up machine, registers and code for one
// row, then returns the printed text with the address the listing stopped at, so a test checks
// both the wording and the instruction length. The last two tests prepare their own state, since
// one needs a smaller memory map and the other a known value in each register.
struct Listing {
    std::string text;
    uint32_t next;
};

// Puts the words at address and lists one instruction there with the given
// registers; PC stays at 0x1000 for the run.
Listing list_one(uint32_t address, std::vector<uint16_t> words, std::vector<RegVal> rv = {}, uint32_t ccr = 0) {
    case_machine();
    MC68000_Context c{};
    c.regs.A[7] = 0x8000;
    c.regs.PC = 0x1000;
    c.regs.S = 1;
    c.regs.IMASK = 7;
    // SR repeats what S and IMASK say: bit 13 is S and bits 10-8 hold mask 7. The flags in ccr
    // travel only through this word.
    c.regs.SR = static_cast<uint16_t>(0x2700 | ccr);
    for (const RegVal& r : rv) {
        // A register number above A7 matches neither test and is dropped silently, so flags have
        // to be passed through ccr.
        if (r.reg <= D7) c.regs.D[r.reg] = r.value;
        else if (r.reg <= A7) c.regs.A[r.reg - A0] = r.value;
    }
    MC68000_SetRegs(&c);
    tm_set_opbase(0x1000);
    uint32_t a = address;
    for (uint16_t w : words) {
        tm_poke16(a, w);
        a += 2;
    }
    Listing l{};
    ::testing::internal::CaptureStdout();
    MC68000_disasm(address, &l.next, 1);
    l.text = ::testing::internal::GetCapturedStdout();
    return l;
}

TEST(Listing, KnownLines) {
    struct Row {
        uint32_t at;
        std::vector<uint16_t> words;
        std::vector<RegVal> regs;
        uint32_t ccr;
        const char* text;
        uint32_t next;
    };
    // Branch targets count from the word after the opcode: 0x2000 + 2 + 6 = 0x2008, and for DBF
    // 0x3002 - 4 = 0x2ffe. The two BNE rows differ only in Z (ccr 0x04), which turns TRUE into
    // FALSE. Quick forms list under the general name with their data widened, so 0x7081 gives
    // MOVE.L #$ffffff81.
    const Row rows[] = {
        {0x1000, {0x4E75}, {}, 0, "00001000: RTS   \n", 0x1002},
        {0x2000, {0x6600, 0x0006}, {}, 0, "00002000: BNE.W #$0006 == 00002008 (TRUE)\n", 0x2004},
        {0x2000, {0x6600, 0x0006}, {}, 0x04, "00002000: BNE.W #$0006 == 00002008 (FALSE)\n", 0x2004},
        {0x0000, {0x7081}, {}, 0, "00000000: MOVE.L #$ffffff81,D0\n", 0x0002},
        {0x3000, {0xA123}, {}, 0, "00003000: ILLEGAL   \n", 0x3002},
        {0x3000, {0xF000}, {}, 0, "00003000: ILLEGAL   \n", 0x3002},
        {0x3000, {0x4AFC}, {}, 0, "00003000: ILLEGAL   \n", 0x3002},
        {0x3000, {0x60FE}, {}, 0, "00003000: BT .B #$fffffffe == 00003000 (TRUE)\n", 0x3002},
        {0x3000, {0x51C9, 0xFFFC}, {}, 0, "00003000: DBF .W D1,#$fffc == 00002ffe (FALSE)\n", 0x3004},
        {0x3000, {0x6100, 0x0010}, {}, 0, "00003000: BSR.W #$0010 == 00003012\n", 0x3004},
        {0x3000, {0x5E48}, {}, 0, "00003000: ADDA.W #$00000007,A0\n", 0x3002},
    };
    for (const Row& r : rows) {
        const Listing l = list_one(r.at, r.words, r.regs, r.ccr);
        EXPECT_EQ(l.text, r.text);
        EXPECT_EQ(l.next, r.next) << r.text;
    }
}

// One line per addressing mode, through the source of MOVE.<size> <ea>,D0 or
// its destination.
TEST(Listing, EveryOperandForm) {
    struct Row {
        std::vector<uint16_t> words;
        const char* text;
    };
    const std::vector<RegVal> regs = {{A0, 0x1000}, {D1, 4}, {A2, 0x00FF0000}};
    // The address after == is worked out from the registers above, with A1 left at 0. Brief form:
    // 0x1000 + 4 - 2 = 0x1002. Full form: 0x1000 + 4 + 16 = 0x1014. Word 0x11E2 suppresses both
    // base and index, so only -1 - 2 = 0xfffffffd remains although D1 is still printed.
    const Row rows[] = {
        {{0x3001}, "MOVE.W D1,D0"},
        {{0x3009}, "MOVE.W A1,D0"},
        {{0x3010}, "MOVE.W (A0),D0"},
        {{0x3018}, "MOVE.W (A0)+,D0"},
        {{0x3020}, "MOVE.W -(A0),D0"},
        {{0x3028, 0xFFFE}, "MOVE.W (A0,$fffe) == $00000ffe,D0"},
        {{0x3030, 0x10FE}, "MOVE.W (A0, D1.W*1, $fffffffe) == $00001002,D0"},
        {{0x3032, 0x9A02}, "MOVE.W (A2, A1.L*2, $02) == $00ff0002,D0"},
        {{0x3030, 0x1120, 0x0010}, "MOVE.W (A0, D1.W*1+16)+0 == $00001014,D0"},
        {{0x3030, 0x11E2, 0xFFFF, 0xFFFE}, "MOVE.W (D1.W*1+-1)+-2 == $fffffffd,D0"},
        {{0x3038, 0x8000}, "MOVE.W $00008000,D0"},
        {{0x3039, 0x0012, 0x3456}, "MOVE.W $00123456,D0"},
        {{0x303A, 0x0010}, "MOVE.W (PC,$0010) == $00004012,D0"},
        {{0x303B, 0x1004}, "MOVE.W (PC, D1.W*1, $04) == $0000400a,D0"},
        {{0x103C, 0x12AB}, "MOVE.B #$ab,D0"},
        {{0x303C, 0x1234}, "MOVE.W #$1234,D0"},
        {{0x203C, 0x1234, 0x5678}, "MOVE.L #$12345678,D0"},
        {{0x0880, 0x0003}, "BCLR.L #$0003,D0"},
    };
    for (const Row& r : rows) {
        const Listing l = list_one(0x4000, r.words, regs);
        EXPECT_EQ(l.text, std::string("00004000: ") + r.text + "\n");
        // Catches a form that prints correctly but consumes too many or too few extension words.
        EXPECT_EQ(l.next, 0x4000 + 2 * r.words.size()) << r.text;
    }
}

TEST(Listing, LeavesTheStateAndReadsOutsideEveryImageThroughTheBus) {
    // RAM over 0-0x7FFF only: 0x900000 is unmapped and lists as zeros.
    static const MemoryMapEntry ram32k[] = {
        {0x000000, 0x007FFF, MAP_RAM, nullptr, nullptr},
        {MAP_END, 0, MAP_NOP, nullptr, nullptr},
    };
    case_machine();
    tm_start(ram32k, ram32k, 0x8000);
    // Reset loads the stack pointer from address 0 and PC from address 4, so both must be in place
    // before MC68000_Reset.
    tm_poke32(0, 0x8000);
    tm_poke32(4, 0x1000);
    tm_poke16(0x1000, 0x4E71);
    MC68000_Reset();
    // Zeroed first because the memcmp below covers the whole structure, padding included.
    MC68000_Context before{};
    MC68000_GetRegs(&before);
    const uint8_t* base = OP_ROM;
    uint32_t next = 0;
    ::testing::internal::CaptureStdout();
    // Zero words decode as a four-byte OR.B, so two of them end at 0x900008.
    MC68000_disasm(0x900000, &next, 2);
    // Also covers a null next pointer. The reset vector's bytes are 00 00 80 00, so the word at
    // address 1 is 0x0080 and lists as #$80.
    MC68000_disasm(0xFFFFFFFF, nullptr, 1);
    const std::string text = ::testing::internal::GetCapturedStdout();
    // The last one's immediate word wraps to address 1, the reset vector's.
    EXPECT_EQ(text, "00900000: OR.B #$00,D0\n00900004: OR.B #$00,D0\nffffffff: OR.B #$80,D0\n");
    EXPECT_EQ(next, 0x900008u);
    MC68000_Context after{};
    MC68000_GetRegs(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(OP_ROM, base);
}

TEST(Dump, PrintsEveryRegisterAndStoresA7) {
    case_machine();
    MC68000_Context c{};
    for (int i = 0; i < 8; ++i) c.regs.D[i] = 0x11111111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; ++i) c.regs.A[i] = 0x1000u + static_cast<uint32_t>(i);
    c.regs.A[7] = 0x7FF0;
    // Differs from A7 on purpose: with S=1 and M=0 the dump must store A7 here first and print
    // 00007ff0, not 00001234.
    c.regs.ISP = 0x1234;
    c.regs.USP = 0x7000;
    c.regs.S = 1;
    c.regs.IMASK = 7;
    c.regs.SR = 0x2704;
    c.regs.PC = 0x1000;
    MC68000_SetRegs(&c);
    tm_set_opbase(0x1000);
    tm_poke16(0x1000, 0x4E75);
    ::testing::internal::CaptureStdout();
    m68k_dumpstate();
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text,
              "D0: 00000000 D1: 11111111 D2: 22222222 D3: 33333333 \n"
              "D4: 44444444 D5: 55555555 D6: 66666666 D7: 77777777 \n"
              "A0: 00001000 A1: 00001001 A2: 00001002 A3: 00001003 \n"
              "A4: 00001004 A5: 00001005 A6: 00001006 A7: 00007ff0 \n"
              "USP=00007000 ISP=00007ff0 MSP=00000000 VBR=00000000 SR=00002704\n"
              "T=00 S=1 M=0 N=0 Z=1 V=0 C=0 IMASK=7\n"
              "FP0: 0 FP1: 0 FP2: 0 FP3: 0 \n"
              "FP4: 0 FP5: 0 FP6: 0 FP7: 0 \n"
              "N=0 Z=0 I=0 NAN=0\n"
              "00001000: RTS   \n"
              "Next PC = 0x1002\n");
    MC68000_GetRegs(&c);
    EXPECT_EQ(c.regs.ISP, c.regs.A[7]);
}

} // namespace
