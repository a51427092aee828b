/*
 * Checks Dasm6808 against hand-written lines and against the opcode stream assembled for the CPU
 * core's tests. The hand-written cases go through disassemble, which pads the bytes and hands back
 * text and length for comparison. The other tests pass Dasm6808 to the shared checks in dasmtest;
 * for the stream walk, the alias table first turns each printed name into the assembler's
 * spelling. No test depends on another having run.
 */
#include "dasm/6808dasm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cpu/m6808/tests/asm_source.h"
#include "dasm/tests/byte_dasm_checks.h"

namespace {

struct Case {
    std::vector<uint8_t> bytes;
    int pc;
    // The whole line, blanks included: a mnemonic with an operand is padded to five columns, while
    // one without, such as "mul", has nothing after it.
    const char* text;
    int length;
};

// Bytes not given stay 0, so a case may list fewer than three. The text is copied into the
// returned string before buffer goes out of scope.
std::string disassemble(const std::vector<uint8_t>& bytes, int pc, int* length) {
    uint8_t code[3] = {0, 0, 0};
    std::memcpy(code, bytes.data(), bytes.size() < 3 ? bytes.size() : 3);
    char buffer[32];
    *length = Dasm6808(code, buffer, pc);
    return buffer;
}

TEST(Dasm6808, Forms) {
    // Branch offsets are signed and count from the next instruction: bsr at $0010 with 0x80 goes
    // to 0x0010 + 2 - 128 = -110, printed modulo 64 KB as $ff92.
    const Case cases[] = {
        {{0x86, 0x41}, 0, "lda  #$41", 2},              // 8-bit immediate
        {{0xCE, 0x12, 0x34}, 0, "ldx  #$1234", 3},      // 16-bit immediate by x
        {{0x8E, 0xAB, 0xCD}, 0, "lds  #$abcd", 3},      // ... by s, lower-case hex
        {{0x83, 0x00, 0x01}, 0, "subd #$0001", 3},      // ... by d
        {{0x87, 0x55}, 0, "sta  #$55", 2},              // store-immediate, one byte
        {{0x61, 0x0F, 0x20}, 0, "aim  #$0f,(x+$20)", 3}, // mask form, indexed
        {{0x71, 0x0F, 0x10}, 0, "aim  #$0f,$10", 3},     // mask form, direct
        {{0x7B, 0x80, 0xFF}, 0, "tim  #$80,$ff", 3},
        {{0xA6, 0x10}, 0, "lda  (x+$10)", 2},            // indexed
        {{0x96, 0x20}, 0, "lda  $20", 2},                // direct
        {{0x9D, 0x82}, 0, "jsr  $82", 2},
        {{0xB6, 0x40, 0x00}, 0, "lda  $4000", 3},        // extended
        {{0x27, 0xFE}, 0x0100, "beq  $0100", 2},         // branch to itself
        {{0x20, 0x7F}, 0x1000, "bra  $1081", 2},
        {{0x8D, 0x80}, 0x0010, "bsr  $ff92", 2},         // wraps below 0
        {{0x26, 0x10}, 0xFFF8, "bne  $000a", 2},         // wraps above 0xffff
        {{0x01}, 0, "illegal", 1},
        {{0x3D}, 0, "mul", 1},
        {{0x18}, 0, "xgdx", 1},
        // Texts that named the wrong instruction.
        {{0xCC, 0x12, 0x34}, 0, "ldd  #$1234", 3},
        {{0x3E}, 0, "wai", 1},
        {{0x0F}, 0, "sei", 1},
    };
    for (const Case& c : cases) {
        int length = 0;
        // The cast makes a failing opcode print as a hex number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(disassemble(c.bytes, c.pc, &length), c.text) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(Dasm6808, ReadsOnlyItsOwnBytesAndBoundsTheLine) {
    dasmtest::expect_reads_only_own_bytes(Dasm6808);
}

// Names this disassembler prints that the assembler spells otherwise.
const std::map<std::string, std::string> aliases = {
    {"lda", "ldaa"}, {"ldb", "ldab"}, {"sta", "staa"}, {"stb", "stab"},
    {"ora", "oraa"}, {"orb", "orab"}, {"cmpx", "cpx"},
};

// A name without an entry passes unchanged, so only differing spellings belong in the table.
std::string assembler_name(const std::string& mnemonic) {
    auto it = aliases.find(mnemonic);
    return it == aliases.end() ? mnemonic : it->second;
}

asm_source::OpStream load_stream() {
    return asm_source::read_op_stream(OPS_BIN, OPS_SYM, OPS_SOURCE);
}

TEST(Dasm6808, WalksTheOpcodeStream) {
    dasmtest::expect_walks_stream(
        load_stream(), 233u, Dasm6808,
        [](const asm_source::Line& line) { return line.mnemonic; }, assembler_name);
}

// The stream's 233 instructions use each opcode once, which leaves 256 - 233 = 23 that must print
// "illegal".
TEST(Dasm6808, IllegalIsExactlyTheUndefinedSet) {
    dasmtest::expect_illegal_is_undefined(load_stream(), Dasm6808);
}

} // namespace
