// Names from files, archives and the emulator are printed with their control
// characters and other unprintable bytes as escapes, and are still opened by
// their own bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/printable.h"
#include "platform/tests/zipfixture.h"

namespace {

TEST(PrintedNames, ControlAndNonAsciiBytesShowAsEscapes) {
    const struct {
        std::string raw, shown;
    } cases[] = {
        {"GAME.ROM", "GAME.ROM"},
        {"two words", "two words"},
        {"\x1B[2J", "\\x1B[2J"},
        {"\x1B]0;title\a", "\\x1B]0;title\\x07"},
        {"line\nforged", "line\\x0Aforged"},
        {"tab\tcr\r", "tab\\x09cr\\x0D"},
        {"back\\slash", "back\\x5Cslash"},
        {"del\x7F", "del\\x7F"},
        {"caf\xC3\xA9", "caf\\xC3\\xA9"},
        {std::string("nul\0inside", 10), "nul\\x00inside"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.raw), c.shown) << c.shown;
    // A fixed field ends at its NUL or its size, whichever comes first.
    const char field[8] = {'A', 'B', '\x1B', 'C', 'D', 'E', 'F', 'G'};
    EXPECT_EQ(printable(field, sizeof field), "AB\\x1BCDEFG");
    EXPECT_EQ(printable("AB\0CD", 5), "AB");
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

void write_text(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An archive member whose name would clear the terminal and retitle it: its
// name in the message is escaped; one such member with a short name still
// loads, by its own bytes.
TEST(PrintedNames, AnArchiveMembersNameReachesTheTerminalEscaped) {
    const std::string dir = PRINTED_SCRATCH;
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    const std::string hostile = "\x1B[2J\x1B]0;title\a";
    const std::string long_name = hostile + std::string(40, 'x');
    write_text(dir + "/long.zip", stored_zip({{long_name, "cartridge"}}));
    const std::string stub = std::string("'") + KIVO_STUB + "' --headless --datadir '" + dir + "' coleco '";
    const std::string said = output_of(stub + dir + "/long.zip' 2>&1");
    EXPECT_NE(said.find("the member \\x1B[2J\\x1B]0;title\\x07xxxx"), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1B'), std::string::npos);
    EXPECT_EQ(said.find('\a'), std::string::npos);

    write_text(dir + "/short.zip", stored_zip({{hostile, "cartridge"}}));
    const std::string ran = output_of(stub + dir + "/short.zip' --trace /dev/stdout 2>&1");
    EXPECT_NE(ran.find("9 bytes, CRC-32"), std::string::npos) << ran;
    EXPECT_EQ(ran.find('\x1B'), std::string::npos) << ran;
}

} // namespace
