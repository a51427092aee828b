#include "dasm/6808dasm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cpu/m6808/tests/asm_source.h"

namespace {

struct Case {
    std::vector<uint8_t> bytes;
    int pc;
    const char* text;
    int length;
};

std::string disassemble(const std::vector<uint8_t>& bytes, int pc, int* length) {
    uint8_t code[3] = {0, 0, 0};
    std::memcpy(code, bytes.data(), bytes.size() < 3 ? bytes.size() : 3);
    char buffer[32];
    *length = Dasm6808(code, buffer, pc);
    return buffer;
}

TEST(Dasm6808, Forms) {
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
        EXPECT_EQ(disassemble(c.bytes, c.pc, &length), c.text) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(length, c.length) << c.text;
    }
}

// Each opcode, given exactly the bytes it claims and nothing beyond (the
// sanitizer build sees any read past them), writes a bounded line.
TEST(Dasm6808, ReadsOnlyItsOwnBytesAndBoundsTheLine) {
    for (int op = 0; op < 256; op++) {
        auto three = std::make_unique<uint8_t[]>(3);
        three[0] = static_cast<uint8_t>(op);
        three[1] = 0xFF;
        three[2] = 0xFF;
        char buffer[64];
        std::memset(buffer, 0x55, sizeof buffer);
        const int length = Dasm6808(three.get(), buffer, 0xFFFF);
        ASSERT_GE(length, 1) << op;
        ASSERT_LE(length, 3) << op;
        const size_t chars = std::strlen(buffer);
        EXPECT_LE(chars, 17u) << op;
        for (size_t i = chars + 1; i < sizeof buffer; i++) ASSERT_EQ(buffer[i], 0x55) << op;

        auto exact = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
        std::memcpy(exact.get(), three.get(), static_cast<size_t>(length));
        char again[64];
        EXPECT_EQ(Dasm6808(exact.get(), again, 0xFFFF), length) << op;
        EXPECT_STREQ(again, buffer) << op;
    }
}

// Names this disassembler prints that the assembler spells otherwise.
const std::map<std::string, std::string> aliases = {
    {"lda", "ldaa"}, {"ldb", "ldab"}, {"sta", "staa"}, {"stb", "stab"},
    {"ora", "oraa"}, {"orb", "orab"}, {"cmpx", "cpx"},
};

std::string assembler_name(const std::string& mnemonic) {
    auto it = aliases.find(mnemonic);
    return it == aliases.end() ? mnemonic : it->second;
}

struct Stream {
    std::vector<uint8_t> image;
    int origin = 0;
    std::vector<std::pair<int, std::string>> lines; // address, source mnemonic
    int end = 0;
};

Stream load_stream() {
    Stream s;
    s.image = asm_source::read_binary(OPS_BIN);
    auto symbols = asm_source::read_symbols(OPS_SYM);
    for (const auto& line : asm_source::read_labelled_lines(OPS_SOURCE)) {
        if (line.label == "ops_end") s.end = symbols.at(line.label);
        else s.lines.emplace_back(symbols.at(line.label), line.mnemonic);
    }
    s.origin = s.lines.empty() ? 0 : s.lines.front().first;
    return s;
}

TEST(Dasm6808, WalksTheOpcodeStream) {
    const Stream s = load_stream();
    ASSERT_EQ(s.lines.size(), 233u);
    int pc = s.origin;
    for (const auto& [address, mnemonic] : s.lines) {
        ASSERT_EQ(pc, address) << "out of step before the " << mnemonic << " line";
        char buffer[32];
        pc += Dasm6808(&s.image[static_cast<size_t>(pc - s.origin)], buffer, pc);
        std::string printed(buffer, std::strcspn(buffer, " "));
        EXPECT_EQ(assembler_name(printed), mnemonic) << "at " << std::hex << address;
    }
    EXPECT_EQ(pc, s.end);
}

// The opcodes listed as illegal are exactly those the stream leaves out,
// which are the CPU's undefined ones.
TEST(Dasm6808, IllegalIsExactlyTheUndefinedSet) {
    const Stream s = load_stream();
    std::set<int> defined;
    for (const auto& line : s.lines)
        defined.insert(s.image[static_cast<size_t>(line.first - s.origin)]);
    ASSERT_EQ(defined.size(), s.lines.size()); // each opcode once
    for (int op = 0; op < 256; op++) {
        uint8_t code[3] = {static_cast<uint8_t>(op), 0, 0};
        char buffer[32];
        Dasm6808(code, buffer, 0);
        EXPECT_EQ(std::string(buffer) == "illegal", defined.count(op) == 0) << std::hex << op;
    }
}

} // namespace
