/*
 * Checks Dasm6805 against hand-written lines and against the opcode stream assembled from the CPU
 * core's test source. For the stream walk both sides are brought to one spelling: assembler_name
 * rewrites the printed mnemonic and source_name the source line, and the two results must be
 * equal. Bit instructions need this most, because the disassembler joins the bit number to the
 * name while the assembler takes it as an operand.
 */
#include "dasm/6805dasm.h"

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
    const char* text;
    int length;
};

TEST(Dasm6805, Forms) {
    // Mnemonics are padded to seven columns, one more than "brclr1" needs. The bit branches are
    // three bytes long, so their offset counts from pc + 3: brset7 at $07f0 with 0x7F goes to
    // 0x07F0 + 3 + 0x7F = $0872. Two-byte branches count from pc + 2.
    const Case cases[] = {
        {{0x03, 0x10, 0xFD}, 0x0200, "brclr1 $10,$0200", 3}, // bit test and branch
        {{0x0E, 0x20, 0x7F}, 0x07F0, "brset7 $20,$0872", 3},
        {{0x14, 0x20}, 0, "bset2  $20", 2},                   // bit set
        {{0x1F, 0xFF}, 0, "bclr7  $ff", 2},
        {{0xAD, 0x10}, 0x0300, "bsr    $0312", 2},            // relative
        {{0x20, 0x80}, 0x0010, "bra    $ff92", 2},            // wraps below 0
        {{0x2F, 0xFE}, 0x0400, "bih    $0400", 2},
        {{0xF6}, 0, "lda    (x)", 1},                         // indexed, no offset
        {{0xE6, 0x80}, 0, "lda    (x+$80)", 2},               // 8-bit offset
        {{0xD6, 0x01, 0x00}, 0, "lda    (x+$0100)", 3},       // 16-bit offset
        {{0x78}, 0, "asl    (x)", 1},
        {{0x60, 0x05}, 0, "neg    (x+$05)", 2},
        {{0xAE, 0x12}, 0, "ldx    #$12", 2},                  // immediate is one byte
        {{0xA3, 0xFF}, 0, "cpx    #$ff", 2},
        {{0xB7, 0x20}, 0, "sta    $20", 2},                   // direct
        {{0x30, 0x20}, 0, "neg    $20", 2},
        {{0xCC, 0x01, 0x23}, 0, "jmp    $0123", 3},           // extended
        {{0x48}, 0, "asla", 1},
        {{0x9C}, 0, "rsp", 1},
        {{0x42}, 0, "illegal", 1},
        // JMP with 8-bit and no offset lives at 0xEC and 0xFC only.
        {{0x6E, 0x10}, 0, "illegal", 1},
        {{0x7E}, 0, "illegal", 1},
    };
    for (const Case& c : cases) {
        uint8_t code[3] = {0, 0, 0};
        // The copy is not clamped, so a case must list at most three bytes, the size of code.
        // Bytes left out stay 0.
        std::memcpy(code, c.bytes.data(), c.bytes.size());
        char buffer[32];
        const int length = Dasm6805(code, buffer, c.pc);
        EXPECT_STREQ(buffer, c.text) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(Dasm6805, ReadsOnlyItsOwnBytesAndBoundsTheLine) {
    dasmtest::expect_reads_only_own_bytes(Dasm6805);
}

// Here the printed name carries the accumulator letter and the assembler's does not, the reverse
// of the 6808 table.
const std::map<std::string, std::string> aliases = {
    {"suba", "sub"}, {"cmpa", "cmp"}, {"sbca", "sbc"}, {"anda", "and"},
    {"bita", "bit"}, {"eora", "eor"}, {"adca", "adc"}, {"adda", "add"},
};

// The assembler writes the bit number as the first operand: "brset 3,".
std::string assembler_name(const std::string& mnemonic) {
    for (const char* bit_op : {"brset", "brclr", "bset", "bclr"}) {
        const size_t n = std::strlen(bit_op);
        // Exactly one character may follow the name, the bit digit: "brset3" becomes "brset 3,".
        // Anything else falls through to the alias table.
        if (mnemonic.size() == n + 1 && mnemonic.compare(0, n, bit_op) == 0)
            return std::string(bit_op) + " " + mnemonic.back() + ",";
    }
    auto it = aliases.find(mnemonic);
    return it == aliases.end() ? mnemonic : it->second;
}

// The first two characters of the operand are the bit digit and its comma, so "brset" with an
// operand starting "3," gives "brset 3,", the same form assembler_name produces. The address after
// them is not compared.
std::string source_name(const asm_source::Line& line) {
    for (const char* bit_op : {"brset", "brclr", "bset", "bclr"})
        if (line.mnemonic == bit_op) return line.mnemonic + " " + line.operand.substr(0, 2);
    return line.mnemonic;
}

asm_source::OpStream load_stream() {
    return asm_source::read_op_stream(OPS_BIN, OPS_SYM, OPS_SOURCE);
}

TEST(Dasm6805, WalksTheOpcodeStream) {
    dasmtest::expect_walks_stream(load_stream(), 207u, Dasm6805, source_name, assembler_name);
}

// With 207 opcodes defined, 256 - 207 = 49 must print "illegal".
TEST(Dasm6805, IllegalIsExactlyTheUndefinedSet) {
    dasmtest::expect_illegal_is_undefined(load_stream(), Dasm6805);
}

} // namespace
