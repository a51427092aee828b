// Dasm68000, MakeEA and the register lists on hand-picked words.
#include "dasm/m68kdasm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the tables below: the words to decode, the address they are decoded at, the full text
// expected and the length in bytes. A row may hold at most five words, because expect_cases copies
// them into a five-word array without checking.
struct Case {
    std::vector<uint16_t> words; // opcode and the words after it (zeros follow)
    int pc;
    const char* text;
    int length;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Zero-filled, so a short row such as {0x4E75} still gives Dasm68000 four defined words
        // after the opcode. Five words are the longest form in these tables, an opcode with two
        // 32-bit operands.
        std::array<uint16_t, 5> code{};
        std::copy(c.words.begin(), c.words.end(), code.begin());
        char text[DASM68000_LINE];
        int length = Dasm68000(code.data(), text, c.pc);
        char op[8];
        // The opcode goes into the failure message because all rows of a table report from the
        // same source lines.
        snprintf(op, sizeof op, "%04X", code[0]);
        EXPECT_STREQ(text, c.text) << "opcode " << op;
        EXPECT_EQ(length, c.length) << "opcode " << op;
    }
}

// A branch target is the address plus 2 plus the signed displacement, while the text after "*"
// counts from the instruction itself. DBF at 0x3000 with 0xFFFC (-4) goes to 0x3002 - 4 = 0x2FFE,
// shown as "*-$2". MOVEM to -(A7) reads its mask reversed, with bit 15 as D0 and bit 0 as A7, so
// 0xFFFE leaves out A7; from (A7)+ the mask is in normal order and 0x7FFF leaves out A7.
TEST(Dasm68k, ListedEdgeCases) {
    expect_cases({
        {{0x4E75}, 0, "RTS", 2},
        {{0x4E4F}, 0, "TRAP     #$F", 2},
        {{0x4E72, 0x2700}, 0, "STOP", 4},
        {{0x4E74}, 0, "DC.W     $4E74", 2},
        {{0x7001}, 0, "MOVEQ    #$1,D0", 2},
        {{0x70FF}, 0, "MOVEQ    #$-1,D0", 2},
        {{0x7101}, 0, "DC.W     $7101", 2},
        {{0x6000, 0x0010}, 0x1000, "BRA      *+$12 [1012]", 4},
        {{0x66FE}, 0x2000, "BNE.S    *-$0 [2000]", 2},
        {{0x51C8, 0xFFFC}, 0x3000, "DBF      D0,*-$2 [2FFE]", 4},
        {{0x51C8, 0x0010}, 0x3000, "DBF      D0,*+$12 [3012]", 4},
        {{0x48E7, 0xFFFE}, 0, "MOVEM.L  D0-D7/A0-A6,-(A7)", 4},
        {{0x4CDF, 0x7FFF}, 0, "MOVEM.L  (A7)+,D0-D7/A0-A6", 4},
        {{0x48A7, 0x8080}, 0, "MOVEM.W  D0/A0,-(A7)", 4},
        {{0x3028, 0x0004}, 0, "MOVE.W   ($4,A0),D0", 4},
        {{0x3030, 0x1804}, 0, "MOVE.W   ($4,A0,D1.L),D0", 4},
        {{0x3028, 0xFFFC}, 0, "MOVE.W   (-$4,A0),D0", 4},
        {{0x0000, 0x0012}, 0, "ORI.B    #$12,D0", 4},
        {{0x003C, 0x0012}, 0, "ORI      #$12,CCR", 4},
        {{0x1040}, 0, "DC.W     $1040", 2},
        {{0xA000}, 0, "DC.W     $A000", 2},
    });
}

// These words sit inside the bit pattern of another instruction, so the order in which patterns
// are tested matters. 0x4AFC is also TAS (0x4AC0) with EA 0x3C, yet has to come out as ILLEGAL
// with no operand words. In the index word 0x9004, bit 15 picks an address register, bits 14-12
// give 1, bit 11 clear means .W and the low byte is the displacement 4, hence "A1.W".
TEST(Dasm68k, ListingsThatWouldGoOutOfStepOrMisname) {
    expect_cases({
        {{0x4AFC}, 0, "ILLEGAL", 2},
        {{0x4AD0}, 0, "TAS.B    (A0)", 2},
        {{0x8101}, 0, "SBCD.B   D1,D0", 2},
        {{0x8109}, 0, "SBCD.B   -(A1),-(A0)", 2},
        {{0x8141}, 0, "OR.W     D0,D1", 2}, // not a 68000 instruction: left as its fields say
        {{0x8110}, 0, "OR.B     D0,(A0)", 2},
        {{0xE0D0}, 0, "ASR.W    #1,(A0)", 2},
        {{0xE7F9, 0x00FF, 0xFFF0}, 0, "ROL.W    #1,$FFFFF0", 6},
        {{0x3030, 0x9004}, 0, "MOVE.W   ($4,A0,A1.W),D0", 4},
    });
}

// Words the instruction carries come before its EA's words; MOVE reads the
// source's words and then the destination's.
TEST(Dasm68k, WordOrderAndOperandSizes) {
    // A byte immediate still takes a whole word, of which only the low byte is shown: 0x0600 with
    // 0xFF12 gives "#$12" and length 4. In the first row the immediate takes 0x1234 0x5678 and the
    // address takes 0xABCD 0x0123; swapping the two reads would keep the length at 10 and only the
    // text would tell. MOVEM's mask likewise comes before the displacement.
    expect_cases({
        {{0x00B9, 0x1234, 0x5678, 0xABCD, 0x0123}, 0, "ORI.L    #$12345678,$ABCD0123", 10},
        {{0x0668, 0x8001, 0x0010}, 0, "ADDI.W   #$8001,($10,A0)", 6},
        {{0x0600, 0xFF12}, 0, "ADDI.B   #$12,D0", 4},
        {{0x0C39, 0x00FF, 0x0012, 0x3456}, 0, "CMPI.B   #$FF,$123456", 8},
        {{0x0828, 0x0003, 0x0010}, 0, "BTST     #$3,($10,A0)", 6},
        {{0x08C0, 0xFF1F}, 0, "BSET     #$1F,D0", 4},
        {{0x013C, 0x0005}, 0, "BTST     D0,#$5", 4},
        {{0x48A9, 0x0008, 0x0020}, 0, "MOVEM.W  D3,($20,A1)", 6},
        {{0x4CFB, 0x0003, 0x2806}, 0, "MOVEM.L  ($6,PC,D2.L),D0-D1", 6},
        {{0x23F9, 0x1111, 0x2222, 0x3333, 0x4444}, 0, "MOVE.L   $11112222,$33334444", 10},
        {{0x337C, 0x1234, 0x0008}, 0, "MOVE.W   #$1234,($8,A1)", 6},
        {{0x11BC, 0xFF81, 0x3004}, 0, "MOVE.B   #$81,($4,A0,D3.W)", 6},
        {{0x2C7C, 0x8765, 0x4321}, 0, "MOVEA.L  #$87654321,A6", 6},
        {{0x3049}, 0, "MOVEA.W  A1,A0", 2},
        {{0x33C0, 0x1234, 0x5678}, 0, "MOVE.W   D0,$12345678", 6},
        {{0x31C0, 0x8000}, 0, "MOVE.W   D0,$8000", 4},
        {{0x35C0}, 0, "DC.W     $35C0", 2}, // destination (d16,PC)
        {{0x0308, 0x0008}, 0, "MOVEP.W  ($8,A0),D1", 4},
        {{0x03C8, 0xFFF8}, 0, "MOVEP.L  D1,($FFF8,A0)", 4},
        {{0x0E28, 0x1000, 0x0004}, 0, "MOVES.B  ($4,A0),D1", 6},
        {{0x0E90, 0xF800}, 0, "MOVES.L  A7,(A0)", 4},
        {{0xB1FC, 0x1234, 0x5678}, 0, "CMPA.L   #$12345678,A0", 6},
        {{0xD0FC, 0x8000}, 0, "ADDA.W   #$8000,A0", 4},
        {{0x803C, 0x00FF}, 0, "OR.B     #$FF,D0", 4},
        {{0x81FC, 0xFFFF}, 0, "DIVS.W   #$FFFF,D0", 4},
        {{0x41BC, 0x0005}, 0, "CHK.W    #$5,D0", 4},
        {{0x41FA, 0x0010}, 0, "LEA      ($10,PC),A0", 4},
        {{0x4EB9, 0x0001, 0x2345}, 0, "JSR      $12345", 6},
        {{0x4878, 0x1234}, 0, "PEA      $1234", 4},
        {{0x4A7D}, 0, "TST.W    ", 2}, // mode 7, register 5: no operand text
    });
}

// A count field of 0 in bits 11-9 stands for 8, so 0x5040 adds 8 and 0xE048 shifts by 8. With bit
// 5 set the same field names a data register instead: 0xE3A8 holds 1 there and shifts by D1. The
// memory forms, with size bits 11, shift by one.
TEST(Dasm68k, QuickValuesAndShifts) {
    expect_cases({
        {{0x5040}, 0, "ADDQ.W   #8,D0", 2},
        {{0x5F88}, 0, "SUBQ.L   #7,A0", 2},
        {{0x5210}, 0, "ADDQ.B   #1,(A0)", 2},
        {{0xE048}, 0, "LSR.W    #8,D0", 2},
        {{0xE3A8}, 0, "LSL.L    D1,D0", 2},
        {{0xE500}, 0, "ASL.B    #2,D0", 2},
        {{0xE2D8}, 0, "LSR.W    #1,(A0)+", 2},
        {{0xE4F8, 0x1234}, 0, "ROXR.W   #1,$1234", 4},
        {{0xE8C0}, 0, "DC.W     $E8C0", 2}, // a bit field instruction of later CPUs
    });
}

// The sign shown is that of the displacement, so -2 gives "*-$0" even though the branch goes to
// itself. Targets are 32 bits wide and wrap: BRA at 0 with 0x8000 goes to 2 - 0x8000, printed as
// FFFF8002. In the 0x5xC0 group, EA mode 1 marks a DBcc, which carries a displacement word, and
// other modes an Scc: 0x50C9 is DBT on D1, 0x50C0 is ST on D0.
TEST(Dasm68k, BranchesAndConditions) {
    expect_cases({
        {{0x6000, 0xFFFE}, 0x1000, "BRA      *-$0 [1000]", 4},
        {{0x6000, 0x8000}, 0, "BRA      *-$7FFE [FFFF8002]", 4},
        {{0x60FF}, 0x1000, "BRA.S    *-$FFFFFFFF [1001]", 2},
        {{0x6110}, 0, "BSR.S    *+$12 [12]", 2},
        {{0x6100, 0x7FFE}, 0x10, "BSR      *+$8000 [8010]", 4},
        {{0x6200, 0x0000}, 0x100, "BHI      *+$2 [102]", 4},
        {{0x6480}, 0x200, "BCC.S    *-$7E [182]", 2},
        {{0x6F7E}, 0, "BLE.S    *+$80 [80]", 2},
        {{0x50C9, 0x0000}, 0x10, "DBT      D1,*+$2 [12]", 4},
        {{0x5FCF, 0xFFFE}, 0x40, "DBLE     D7,*-$0 [40]", 4},
        {{0x50C0}, 0, "ST .B    D0", 2},
        {{0x51D8}, 0, "SF .B    (A0)+", 2},
        {{0x57E8, 0x0004}, 0, "SEQ.B    ($4,A0)", 4},
        {{0x7080}, 0, "MOVEQ    #$-80,D0", 2},
        {{0x7E7F}, 0, "MOVEQ    #$7F,D7", 2},
    });
}

TEST(Dasm68k, ControlGroupAndStatusRegisters) {
    expect_cases({
        {{0x4E40}, 0, "TRAP     #$0", 2},
        {{0x4E56, 0xFFF8}, 0, "LINK     A6,#$FFF8", 4},
        {{0x4E5E}, 0, "UNLK     A6", 2},
        {{0x4E63}, 0, "MOVE     A3,USP", 2},
        {{0x4E6B}, 0, "MOVE     USP,A3", 2},
        {{0x4E70}, 0, "RESET", 2},
        {{0x4E71}, 0, "NOP", 2},
        {{0x4E73}, 0, "RTE", 2},
        {{0x4E76}, 0, "TRAPV", 2},
        {{0x4E77}, 0, "RTR", 2},
        {{0x4E7A, 0x8801}, 0, "MOVEC    VBR,A0", 4},
        {{0x4E7B, 0x1000}, 0, "MOVEC    D1,SFC", 4},
        {{0x4E7A, 0x0001}, 0, "MOVEC    DFC,D0", 4},
        {{0x4E7B, 0xF800}, 0, "MOVEC    A7,USP", 4},
        {{0x4E7A, 0x0002}, 0, "MOVEC    ???,D0", 4},
        {{0x40E7}, 0, "MOVE     SR,-(A7)", 2},
        {{0x42C0}, 0, "MOVE     CCR,D0", 2},
        {{0x44FC, 0x0012}, 0, "MOVE     #$12,CCR", 4},
        {{0x46FC, 0x2700}, 0, "MOVE     #$2700,SR", 4},
        {{0x007C, 0x2700}, 0, "ORI      #$2700,SR", 4},
        {{0x023C, 0x00FE}, 0, "ANDI     #$FE,CCR", 4},
        {{0x0A7C, 0x8000}, 0, "EORI     #$8000,SR", 4},
        {{0x0A3C, 0xFF01}, 0, "EORI     #$1,CCR", 4},
        {{0x4841}, 0, "SWAP     D1", 2},
        {{0x4881}, 0, "EXT.W    D1", 2},
        {{0x48C1}, 0, "EXT.L    D1", 2},
        {{0x4800}, 0, "NBCD.B   D0", 2},
        {{0x4ED0}, 0, "JMP      (A0)", 2},
    });
}

// With bit 8 set, these groups reuse EA modes 0 and 1, which make no sense as a memory
// destination, for register pairs and predecrement pairs. So 0x9141 (mode 0) is SUBX while 0x9150
// (mode 2) is a plain SUB to memory. EXG takes some of those slots in the AND group, but 0xC180 is
// none of them and stays AND.L.
TEST(Dasm68k, RegisterToRegisterForms) {
    expect_cases({
        {{0xC109}, 0, "ABCD.B   -(A1),-(A0)", 2},
        {{0xC300}, 0, "ABCD.B   D0,D1", 2},
        {{0xC141}, 0, "EXG      D0,D1", 2},
        {{0xC34A}, 0, "EXG      A1,A2", 2},
        {{0xC189}, 0, "EXG      D0,A1", 2},
        {{0xC180}, 0, "AND.L    D0,D0", 2},
        {{0x9141}, 0, "SUBX.W   D1,D0", 2},
        {{0xD389}, 0, "ADDX.L   -(A1),-(A1)", 2},
        {{0x9150}, 0, "SUB.W    D0,(A0)", 2},
        {{0xD048}, 0, "ADD.W    A0,D0", 2},
        {{0xB308}, 0, "CMPM.B   (A0)+,(A1)+", 2},
        {{0xB141}, 0, "EOR.W    D0,D1", 2},
        {{0xB0C8}, 0, "CMPA.W   A0,A0", 2},
        {{0x91C8}, 0, "SUBA.L   A0,A0", 2},
        {{0xC0C1}, 0, "MULU.W   D1,D0", 2},
        {{0xC1C1}, 0, "MULS.W   D1,D0", 2},
        {{0x80C1}, 0, "DIVU.W   D1,D0", 2},
        {{0x4280}, 0, "CLR.L    D0", 2},
        {{0x4458}, 0, "NEG.W    (A0)+", 2},
        {{0x4098}, 0, "NEGX.L   (A0)+", 2},
        {{0x4620}, 0, "NOT.B    -(A0)", 2},
    });
}

TEST(Dasm68k, UndecodableWordsGiveDcW) {
    const uint16_t ops[] = {0x00C0, 0x02C0, 0x04C0, 0x06C0, 0x0AC0, 0x0CC0, 0x0EC0, 0x4100,
                            0x4140, 0x4F40, 0x4C00, 0x4C40, 0x4E00, 0x4E3F, 0x4E74, 0x4E78,
                            0x4E79, 0x4E7C, 0x4E7F, 0x1040, 0x15C0, 0x3FC0, 0x7101, 0xA000,
                            0xAFFF, 0xE8C0, 0xEFFF, 0xF000, 0xFFFF};
    for (uint16_t op : ops) {
        // The following words are nonzero and could pass for operands, so a decoder that consumed
        // one before giving up would return more than 2.
        std::array<uint16_t, 5> code{op, 0x1234, 0x5678, 0x9ABC, 0xDEF0};
        char text[DASM68000_LINE], expected[DASM68000_LINE];
        // %X does not pad, so 0x00C0 is expected as "$C0", not "$00C0".
        snprintf(expected, sizeof expected, "DC.W     $%X", op);
        EXPECT_EQ(Dasm68000(code.data(), text, 0), 2) << expected;
        EXPECT_STREQ(text, expected);
    }
}

// ea is the low six bits of an opcode, mode in bits 5-3 and register in bits 2-0: 0x2D is mode 5,
// register 5, so "(d16,A5)". used counts bytes taken from ext, two for an extension word.
struct EaCase {
    int ea;
    std::array<uint16_t, 2> ext;
    int size; // 0: the same text and length for sizes 1, 2 and 4
    const char* text;
    int used;
};

TEST(Dasm68kEffectiveAddress, EveryModeAndSize) {
    // Displacements are shown signed, so 0xFFFC becomes -$4, but an absolute short address is
    // shown as its bare word, 0x8000 and not FFFF8000. An immediate depends on size: from 0xFF12
    // 0x3456 come $12, $FF12 and $FF123456, using 2, 2 and 4 bytes. Mode 7 with registers 5 to 7
    // yields empty text and takes no words.
    const EaCase cases[] = {
        {0x00, {}, 0, "D0", 0},
        {0x07, {}, 0, "D7", 0},
        {0x09, {}, 0, "A1", 0},
        {0x12, {}, 0, "(A2)", 0},
        {0x1B, {}, 0, "(A3)+", 0},
        {0x24, {}, 0, "-(A4)", 0},
        {0x2D, {0x0000}, 0, "($0,A5)", 2},
        {0x2D, {0x7FFF}, 0, "($7FFF,A5)", 2},
        {0x2D, {0xFFFC}, 0, "(-$4,A5)", 2},
        {0x2D, {0x8000}, 0, "(-$8000,A5)", 2},
        {0x36, {0x0000}, 0, "($0,A6,D0.W)", 2},
        {0x36, {0x1804}, 0, "($4,A6,D1.L)", 2},
        {0x36, {0x90FC}, 0, "(-$4,A6,A1.W)", 2},
        {0x36, {0xF880}, 0, "(-$80,A6,A7.L)", 2},
        {0x36, {0x707F}, 0, "($7F,A6,D7.W)", 2},
        {0x38, {0x8000}, 0, "$8000", 2},
        {0x39, {0x00FF, 0xFFF0}, 0, "$FFFFF0", 4},
        {0x39, {0xFFFF, 0xFFFF}, 0, "$FFFFFFFF", 4},
        {0x3A, {0x0010}, 0, "($10,PC)", 2},
        {0x3A, {0xFFFA}, 0, "(-$6,PC)", 2},
        {0x3A, {0x0000}, 0, "($0,PC)", 2},
        {0x3B, {0x2806}, 0, "($6,PC,D2.L)", 2},
        {0x3B, {0xC0FC}, 0, "(-$4,PC,A4.W)", 2},
        {0x3B, {0x0000}, 0, "($0,PC,D0.W)", 2},
        {0x3C, {0xFF12, 0x3456}, 1, "#$12", 2},
        {0x3C, {0xFF12, 0x3456}, 2, "#$FF12", 2},
        {0x3C, {0xFF12, 0x3456}, 4, "#$FF123456", 4},
        {0x3C, {0x0000, 0x0000}, 4, "#$0", 4},
        {0x3D, {0x1234}, 0, "", 0},
        {0x3E, {0x1234}, 0, "", 0},
        {0x3F, {0x1234}, 0, "", 0},
    };
    for (const EaCase& c : cases) {
        for (int size : {1, 2, 4}) {
            if (c.size && c.size != size)
                continue;
            // Starts at -1 so that a call which never sets it fails, even for the modes that
            // expect 0.
            int used = -1;
            const char* text = MakeEA(c.ea, c.ext.data(), size, &used);
            EXPECT_STREQ(text, c.text) << "ea " << c.ea << " size " << size;
            EXPECT_EQ(used, c.used) << "ea " << c.ea << " size " << size;
        }
    }
}

// A source and a destination can be held at once; the third call reuses the
// first buffer.
TEST(Dasm68kEffectiveAddress, TwoResultsStayValid) {
    const uint16_t ext[2] = {0x0004, 0x0008};
    int used;
    const char* first = MakeEA(0x28, ext, 2, &used);
    // The second call starts one word later, so its index word is 0x0008: D0.W with displacement
    // 8.
    const char* second = MakeEA(0x31, ext + 1, 2, &used);
    EXPECT_STREQ(first, "($4,A0)");
    EXPECT_STREQ(second, "($8,A1,D0.W)");
    const char* third = MakeEA(0x02, ext, 2, &used);
    // Both sides are plain char pointers, so this compares addresses, not text. After the third
    // call, first reads "D2".
    EXPECT_EQ(third, first);
    EXPECT_STREQ(second, "($8,A1,D0.W)");
}

// The reversed reading gives bit n the register that the normal one gives bit 15 - n, so mask
// 0x0001 is D0 in one and A7 in the other.
struct ListCase {
    uint16_t mask;
    const char* normal;   // MakeRegList
    const char* reversed; // MakeRevRegList of the same mask
};

TEST(Dasm68kRegisterList, Layouts) {
    // Neighbouring registers join into a run even when there are only two, but a run never crosses
    // from D7 to A0: 0x0180 is "D7/A0" and 0xFFFF stays two runs. 0xDBDB reads the same from both
    // ends, so both functions give the same list.
    const ListCase cases[] = {
        {0x0000, "", ""},
        {0x0001, "D0", "A7"},
        {0x0080, "D7", "A0"},
        {0x0100, "A0", "D7"},
        {0x8000, "A7", "D0"},
        {0x00F0, "D4-D7", "A0-A3"},
        {0xE000, "A5-A7", "D0-D2"},
        {0x0180, "D7/A0", "D7/A0"},
        {0x0F0F, "D0-D3/A0-A3", "D4-D7/A4-A7"},
        {0xFFFF, "D0-D7/A0-A7", "D0-D7/A0-A7"},
        {0xFFFE, "D1-D7/A0-A7", "D0-D7/A0-A6"},
        {0x5555, "D0/D2/D4/D6/A0/A2/A4/A6", "D1/D3/D5/D7/A1/A3/A5/A7"},
        {0x8080, "D7/A7", "D0/A0"},
        {0xDBDB, "D0-D1/D3-D4/D6-D7/A0-A1/A3-A4/A6-A7", "D0-D1/D3-D4/D6-D7/A0-A1/A3-A4/A6-A7"},
    };
    for (const ListCase& c : cases) {
        char text[DASM68000_LINE];
        // The filler makes a write beyond the terminator visible; end[1] below must still hold it
        // after the first call.
        memset(text, '#', sizeof text);
        char* end = MakeRegList(text, c.mask);
        EXPECT_STREQ(text, c.normal) << std::hex << c.mask;
        // The return value points at the terminator, where a caller can go on appending. For mask
        // 0 that is the start of the buffer.
        EXPECT_EQ(end, text + strlen(c.normal));
        EXPECT_EQ(end[1], '#') << "wrote past the list's NUL";
        end = MakeRevRegList(text, c.mask);
        EXPECT_STREQ(text, c.reversed) << std::hex << c.mask;
        EXPECT_EQ(end, text + strlen(c.reversed));
    }
}

// Reads a list back into its mask, and checks that every run is as long as it
// can be within its bank.
uint16_t parse_list(const std::string& list, bool* maximal) {
    uint16_t mask = 0;
    *maximal = true;
    // -2 keeps a list that opens with D0 from looking like a continuation: D0 is register 0, and a
    // start value of -1 would make it the successor of a previous run.
    int previous_last = -2;
    for (size_t i = 0; i < list.size();) {
        char kind = list[i];
        // Relies on an item being a bank letter and one digit, optionally followed by "-", the
        // letter again and a digit.
        int first = list[i + 1] - '0', last = first;
        i += 2;
        if (i < list.size() && list[i] == '-') {
            EXPECT_EQ(list[i + 1], kind) << list;
            last = list[i + 2] - '0';
            // A run has to cover at least two registers, so "D3-D3" is not accepted as maximal.
            if (last <= first)
                *maximal = false;
            i += 3;
        }
        int base = kind == 'A' ? 8 : 0;
        // Registers count 0 to 15 across both banks. "D0/D1" fails because 1 follows 0 and should
        // have been one run; "D7/A0" passes although 8 follows 7, because A0 opens the second
        // bank.
        if (base + first == previous_last + 1 && (first != 0 || base == 0))
            *maximal = false;
        for (int r = first; r <= last; ++r)
            mask |= uint16_t(1u << (base + r));
        previous_last = base + last;
        if (i < list.size()) {
            EXPECT_EQ(list[i], '/') << list;
            ++i;
        }
    }
    return mask;
}

TEST(Dasm68kRegisterList, EveryMaskReadsBack) {
    for (unsigned mask = 0; mask < 0x10000; ++mask) {
        char text[DASM68000_LINE];
        MakeRegList(text, uint16_t(mask));
        // The longest list has three pairs in both banks, as mask 0xDBDB gives: 17 characters a
        // bank plus the slash between them, 35 in all.
        ASSERT_LE(strlen(text), 35u);
        bool maximal;
        // Reading the text back needs no table of 65536 expected strings: equal masks show that no
        // register is lost or added, and maximal that the shortest form was chosen.
        ASSERT_EQ(parse_list(text, &maximal), mask) << text;
        ASSERT_TRUE(maximal) << text;
    }
}

// Every opcode word, followed by extension words of 0x0000, 0xFFFF and
// 0x8000, in a heap block of exactly five words so that the sanitizer sees a
// sixth read. The text must not depend on any word past the length.
TEST(Dasm68kBadInput, EveryOpcodeWordStaysInBounds) {
    auto code = std::make_unique<uint16_t[]>(5);
    auto text = std::make_unique<char[]>(DASM68000_LINE);
    auto again = std::make_unique<char[]>(DASM68000_LINE);
    const uint16_t fills[] = {0x0000, 0xFFFF, 0x8000};
    for (unsigned op = 0; op < 0x10000; ++op) {
        for (uint16_t fill : fills) {
            code[0] = uint16_t(op);
            for (int i = 1; i < 5; ++i)
                code[i] = fill;
            int length = Dasm68000(code.get(), text.get(), 0x1000);
            // Even and within 2 to 10 means one to five words, the size of the block.
            ASSERT_TRUE(length >= 2 && length <= 10 && length % 2 == 0)
                << std::hex << op << " length " << length;
            // strnlen stops at the buffer's size, so a missing terminator fails the check instead
            // of running off the block.
            ASSERT_LT(strnlen(text.get(), DASM68000_LINE), 64u) << std::hex << op;
            if (strncmp(text.get(), "DC.W", 4) == 0) {
                char expected[DASM68000_LINE];
                snprintf(expected, sizeof expected, "DC.W     $%X", op);
                ASSERT_STREQ(text.get(), expected);
                ASSERT_EQ(length, 2) << std::hex << op;
            }
            // Only the words beyond the reported length change, and the XOR alters them for all
            // three fills: 0x0000 becomes 0x5A5A and 0x8000 becomes 0xDA5A. At length 10 nothing
            // is left to change.
            for (int i = length / 2; i < 5; ++i)
                code[i] = uint16_t(fill ^ 0x5A5A);
            // The address has to be the same as in the first decode, since branch texts contain
            // their target.
            ASSERT_EQ(Dasm68000(code.get(), again.get(), 0x1000), length) << std::hex << op;
            ASSERT_STREQ(again.get(), text.get()) << "reads past its length: " << std::hex << op;
        }
    }
}

} // namespace
