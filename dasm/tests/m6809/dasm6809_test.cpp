// Listing lines of the 6809 disassembler, read from the running CPU's
// memory through the machine core's opcode bases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/M6809/tests/machine6809.h"
#include "dasm/6809dasm.h"

using namespace m6809test;

namespace {

// The machine is set up and torn down once per test, not per case, so bytes poked for one case are
// still in memory when the next one runs.
class Dasm6809Test : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }

    // Dasm6809 takes no code pointer, so the bytes must be in memory at pc before the call.
    std::string at(int pc, std::initializer_list<int> bytes, int* length) {
        poke(pc, bytes);
        // Forty characters and the NUL, the most a line may take.
        char buffer[41];
        // Filling with a nonzero character means the end of the string has to come from Dasm6809
        // and cannot be a zero that was already there.
        memset(buffer, 'x', sizeof buffer);
        *length = Dasm6809(buffer, pc);
        return buffer;
    }
};

struct Case {
    int pc;
    // The list only refers to its numbers, which live as long as the cases array; a Case copied
    // out of the array must not outlive it.
    std::initializer_list<int> bytes;
    // Mnemonics are padded to six columns even when no operand follows, so the blanks after "NOP"
    // are part of the expected text. "Illegal Opcode" has no padding.
    const char* text;
    int length;
};

TEST_F(Dasm6809Test, Lines) {
    // Relative targets count from the end of the whole instruction, prefix and postbyte included:
    // LBEQ at $2000 is four bytes long, so offset $0010 gives $2014. A 5-bit index offset is
    // sign-extended and printed as 16 bits: postbyte 0x1F holds -1 and shows $FFFF,X. An 8-bit
    // offset from X, Y, U or S is printed with a sign instead, 0xF0 as -$10. Push lists run from
    // bit 7 down and pull lists from bit 0 up, so mask 0x86 reads PC,B,A for PSHS but A,B,PC for
    // PULS.
    const Case cases[] = {
        {0x1000, {0x12}, "NOP   ", 1},
        {0x1000, {0x86, 0x41}, "LDA   #$41", 2},
        {0x1000, {0x8E, 0x12, 0x34}, "LDX   #$1234", 3},
        {0x1000, {0x96, 0x10}, "LDA   $10", 2},
        {0x1000, {0xB7, 0xAB, 0xCD}, "STA   $ABCD", 3},
        {0x1000, {0x9C, 0x10}, "CPX   $10", 2},
        {0x1000, {0x8C, 0x12, 0x34}, "CMPX  #$1234", 3},
        {0x1000, {0x20, 0xFE}, "BRA   $1000", 2},
        {0x1000, {0x8D, 0x00}, "BSR   $1002", 2},
        {0x1000, {0x17, 0xFF, 0xFD}, "LBSR  $1000", 3},
        {0x2000, {0x10, 0x27, 0x00, 0x10}, "LBEQ  $2014", 4},
        {0x1000, {0x10, 0x3F}, "SWI2  ", 2},
        {0x1000, {0x11, 0x3F}, "SWI3  ", 2},
        {0x1000, {0x10, 0xCE, 0x12, 0x34}, "LDS   #$1234", 4},
        {0x1000, {0x10, 0x9F, 0x20}, "STY   $20", 3},
        {0x1000, {0x11, 0xBC, 0x12, 0x34}, "CMPS  $1234", 4},
        {0x1000, {0x10, 0xAE, 0x84}, "LDY   ,X", 3},
        {0x1000, {0x11, 0xA3, 0xE4}, "CMPU  ,S", 3},
        {0x1000, {0x10, 0x01}, "Illegal Opcode", 2},
        {0x1000, {0x11, 0x8E}, "Illegal Opcode", 2},
        {0x1000, {0x01}, "Illegal Opcode", 1},
        {0x1000, {0x87, 0x00}, "Illegal Opcode", 1},
        {0x1000, {0x10, 0x8F}, "Illegal Opcode", 2},
        // Register lists and transfers.
        {0x1000, {0x34, 0x86}, "PSHS  PC,B,A", 2},
        {0x1000, {0x35, 0x86}, "PULS  A,B,PC ; (PUL? PC=RTS)", 2},
        {0x1000, {0x35, 0xFF}, "PULS  CC,A,B,DP,X,Y,U,PC ; (PUL? PC=RTS)", 2},
        {0x1000, {0x36, 0xFF}, "PSHU  PC,S,Y,X,DP,B,A,CC", 2},
        {0x1000, {0x37, 0x40}, "PULU  S", 2},
        {0x1000, {0x34, 0x00}, "PSHS  ", 2},
        {0x1000, {0x1F, 0x89}, "TFR   A,B", 2},
        {0x1000, {0x1F, 0x67}, "TFR   inv,inv", 2},
        {0x1000, {0x1E, 0x05}, "EXG   D,PC", 2},
        {0x1000, {0x1A, 0x50}, "ORCC  #$50", 2},
        // Indexed operands.
        {0x1000, {0xA6, 0x1F}, "LDA   $FFFF,X", 2},
        {0x1000, {0xA6, 0x05}, "LDA   $0005,X", 2},
        {0x1000, {0xA6, 0x70}, "LDA   $FFF0,S", 2},
        {0x1000, {0xA6, 0x88, 0xF0}, "LDA   -$10,X", 3},
        {0x1000, {0xA6, 0xA8, 0x7F}, "LDA   $7F,Y", 3},
        {0x1000, {0xA6, 0x88, 0x80}, "LDA   -$80,X", 3},
        {0x1000, {0xA6, 0x89, 0x12, 0x34}, "LDA   $1234,X", 4},
        {0x1000, {0xA6, 0xB9, 0xFF, 0xFF}, "LDA   [$FFFF,Y]", 4},
        {0x3000, {0xA6, 0x9C, 0x04}, "LDA   [$0004,PC ; ($3007)]", 3},
        {0x1000, {0xA6, 0x8C, 0xFE}, "LDA   $FFFE,PC ; ($1001)", 3},
        {0x1000, {0xA6, 0xED, 0xFF, 0xFC}, "LDA   $FFFC,PC ; ($1000)", 4},
        {0x1000, {0xA6, 0x8F, 0x12, 0x34}, "LDA   $1234", 4},
        {0x1000, {0xA6, 0x9F, 0x12, 0x34}, "LDA   [$1234]", 4},
        {0x1000, {0xA6, 0x80}, "LDA   ,X+", 2},
        {0x1000, {0xA6, 0xA1}, "LDA   ,Y++", 2},
        {0x1000, {0xA6, 0xC2}, "LDA   ,-U", 2},
        {0x1000, {0xA6, 0xF3}, "LDA   [,--S]", 2},
        {0x1000, {0xA6, 0x84}, "LDA   ,X", 2},
        {0x1000, {0xA6, 0xE5}, "LDA   B,S", 2},
        {0x1000, {0xA6, 0x96}, "LDA   [A,X]", 2},
        {0x1000, {0xA6, 0x8B}, "LDA   D,X", 2},
        {0x1000, {0xA6, 0x87}, "LDA   ", 2},
        {0x1000, {0xA6, 0x9E}, "LDA   []", 2},
        {0x1000, {0x30, 0x01}, "LEAX  $0001,X", 2},
        // Everything is read and counted modulo 64 KB.
        {0xFFFF, {0x8E, 0x12, 0x34}, "LDX   #$1234", 3},
        {0xFFF0, {0x20, 0x10}, "BRA   $0002", 2},
        {0xFFF0, {0xA6, 0x8C, 0x7F}, "LDA   $007F,PC ; ($0072)", 3},
        {0xFFFE, {0xA6, 0x9D, 0x00, 0x10}, "LDA   [$0010,PC ; ($0012)]", 4},
    };
    for (const Case& c : cases) {
        int length = 0;
        // Held as a std::string, so that the comparison with c.text looks at characters and not at
        // pointers.
        std::string text = at(c.pc, c.bytes, &length);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(length, c.length) << c.text;
        // Leave no bytes of this case behind for the next one.
        poke(c.pc, {0, 0, 0, 0});
    }
}

// The longest line fits the 41-byte buffer, whatever the bytes.
TEST_F(Dasm6809Test, NoLineIsLongerThanFortyCharacters) {
    size_t longest = 0;
    // Page 0x00 stands for no prefix byte; 0x10 and 0x11 select the two extended opcode pages.
    for (int page : {0x00, 0x10, 0x11}) {
        for (int op = 0; op < 256; op++) {
            // The byte after the opcode takes every value because it can be an indexed postbyte or
            // a register mask, and both decide how long the operand text gets.
            for (int post = 0; post < 256; post++) {
                // As signed bytes these are 0, 127, -128 and -1, which covers both signs and both
                // extremes of an offset without trying all 65536 pairs.
                for (int fill : {0x00, 0x7F, 0x80, 0xFF}) {
                    int k = 0x1000;
                    if (page) mem[k++] = static_cast<unsigned char>(page);
                    mem[k++] = static_cast<unsigned char>(op);
                    mem[k++] = static_cast<unsigned char>(post);
                    mem[k++] = static_cast<unsigned char>(fill);
                    mem[k++] = static_cast<unsigned char>(fill);
                    // Larger than the 41 bytes a caller needs, so a line somewhat too long is
                    // reported by the length check below and does not overrun the buffer first.
                    char buffer[64];
                    memset(buffer, 0, sizeof buffer);
                    Dasm6809(buffer, 0x1000);
                    size_t n = strlen(buffer);
                    ASSERT_LE(n, 40u) << buffer;
                    longest = std::max(longest, n);
                }
            }
        }
    }
    // The limit has to be reached as well as kept, which shows that 41 bytes is the exact need.
    // PULS with mask 0xFF gets there: 6 columns of mnemonic, 18 for "CC,A,B,DP,X,Y,U,PC" and 16
    // for the " ; (PUL? PC=RTS)" note make 40.
    EXPECT_EQ(longest, 40u);
}

} // namespace
