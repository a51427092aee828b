// Compares Dasm68000 with objdump over the generated instruction stream:
// the length, the mnemonic and the branch target of every instruction.
#include "dasm/m68kdasm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ListedInsn {
    uint32_t address;
    std::vector<uint16_t> words;
    std::string text; // mnemonic and operands
    std::string raw;  // the whole line, for messages
};

std::vector<uint8_t> read_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "  1a:\t3030 1804                \tmovew %a0@(4,%d1:l),%d0"
bool parse_line(const std::string& line, ListedInsn* out) {
    size_t colon = line.find(":\t");
    if (colon == std::string::npos)
        return false;
    char* end = nullptr;
    out->address = uint32_t(strtoul(line.c_str(), &end, 16));
    if (end != line.c_str() + colon)
        return false;
    size_t hex_end = line.find('\t', colon + 2);
    if (hex_end == std::string::npos)
        return false;
    out->words.clear();
    std::string hex = line.substr(colon + 2, hex_end - colon - 2);
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out->words.push_back(uint16_t(strtoul(hex.substr(i, 4).c_str(), nullptr, 16)));
        i += 4;
    }
    out->text = line.substr(hex_end + 1);
    out->raw = line;
    return !out->words.empty();
}

// Dasm68000's mnemonic field, lower case, without "." and blanks; sized
// tells whether it ends in a size (".B", ".W", ".L"; "ST .B" too).
std::string our_mnemonic(const char* text, bool* sized) {
    std::string out;
    for (char c : std::string(text, strnlen(text, 9)))
        if (c != ' ')
            out += char(tolower(static_cast<unsigned char>(c)));
    size_t n = out.size();
    *sized = n >= 2 && out[n - 2] == '.' && strchr("bwl", out[n - 1]);
    std::string bare;
    for (char c : out)
        if (c != '.')
            bare += c;
    return bare;
}

// Equal, or equal once the side that shows a size drops it while the other
// shows none. objdump shows a size here when its name is ours plus one size
// letter; "s" (a short branch) is never dropped.
bool mnemonics_agree(const std::string& ours, bool sized, const std::string& theirs) {
    if (ours == theirs)
        return true;
    if (sized)
        return ours.substr(0, ours.size() - 1) == theirs;
    return theirs.size() == ours.size() + 1 && strchr("bwl", theirs.back()) &&
           theirs.compare(0, ours.size(), ours) == 0;
}

// objdump's names of BRA, BSR, Bcc and DBcc.
bool is_branch(const std::string& mnemonic) {
    static const char* const conditions[] = {"ra", "sr", "hi", "ls", "cc", "cs", "ne", "eq", "vc",
                                             "vs", "pl", "mi", "ge", "lt", "gt", "le", "t", "f"};
    for (const char* c : conditions) {
        std::string b = std::string("b") + c;
        if (mnemonic == b || mnemonic == b + "s" || mnemonic == b + "w" || mnemonic == "d" + b)
            return true;
    }
    return false;
}

TEST(Dasm68kObjdump, AgreesOnEveryInstructionOfTheStream) {
    std::vector<uint8_t> bytes = read_bytes(M68K_STREAM_BIN);
    ASSERT_FALSE(bytes.empty()) << "no stream bytes in " M68K_STREAM_BIN;
    ASSERT_EQ(bytes.size() % 2, 0u);
    // Each word is made from its two bytes, first byte high; four spare words
    // let the last instruction be decoded without reading past the end.
    std::vector<uint16_t> words(bytes.size() / 2 + 4, 0);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        words[i / 2] = uint16_t(bytes[i] << 8 | bytes[i + 1]);

    std::ifstream listing(M68K_STREAM_LST);
    ASSERT_TRUE(listing) << "cannot read " M68K_STREAM_LST;
    std::string line;
    size_t listed = 0, compared = 0;
    uint32_t expected_address = 0;
    char text[DASM68000_LINE];
    while (std::getline(listing, line)) {
        ListedInsn insn;
        if (!parse_line(line, &insn))
            continue;
        ++listed;
        ASSERT_EQ(insn.text.find(".short"), std::string::npos) << insn.raw;
        ASSERT_EQ(insn.text.find("(bad)"), std::string::npos) << insn.raw;
        ASSERT_EQ(insn.address, expected_address) << "listing skips bytes: " << insn.raw;
        ASSERT_LE(insn.address / 2 + insn.words.size(), bytes.size() / 2) << insn.raw;
        for (size_t k = 0; k < insn.words.size(); ++k)
            ASSERT_EQ(insn.words[k], words[insn.address / 2 + k]) << insn.raw;
        expected_address = insn.address + uint32_t(insn.words.size() * 2);

        int length = Dasm68000(&words[insn.address / 2], text, int(insn.address));
        ++compared;
        std::string theirs = insn.text.substr(0, insn.text.find(' '));
        EXPECT_EQ(length, int(insn.words.size() * 2)) << text << "  vs  " << insn.raw;
        bool sized;
        std::string ours = our_mnemonic(text, &sized);
        EXPECT_TRUE(mnemonics_agree(ours, sized, theirs)) << text << "  vs  " << insn.raw;

        const char* bracket = strchr(text, '[');
        if (bracket || is_branch(theirs)) {
            ASSERT_NE(bracket, nullptr) << text << "  vs  " << insn.raw;
            size_t last = insn.text.find_last_of(" ,");
            uint32_t their_target = uint32_t(strtoul(insn.text.c_str() + last + 1, nullptr, 16));
            uint32_t our_target = uint32_t(strtoul(bracket + 1, nullptr, 16));
            EXPECT_EQ(our_target, their_target) << text << "  vs  " << insn.raw;
        }
    }
    printf("compared %zu instructions\n", compared);
    EXPECT_EQ(compared, listed) << "objdump listed " << listed << " instructions";
    EXPECT_EQ(expected_address, bytes.size()) << "listing ends before the stream";
    EXPECT_GT(compared, 1000u) << "the stream is missing most of its forms";
}

} // namespace
