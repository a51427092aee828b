// ZEXDOC, one test per group: each run patches the program's group table to
// hold that group alone and compares the printed text byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cpu/z80/tests/zex_runner.h"

using namespace z80test;

namespace {

const std::string kDir = std::string(KIVO_TESTDATA) + "/z80/zex/";

std::vector<std::string> expected_lines() {
    std::ifstream in(kDir + "zexdoc.expected.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\n\r", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end + 2 - pos));
        pos = end + 2;
    }
    return lines;
}

// The groups the sanitizer build leaves out: together they are most of the
// program's running time.
bool too_slow_for_sanitizers(const std::string& line) {
    for (const char* name : {"aluop a,<b,c,d,e,h,l,(hl),a>", "aluop a,<ixh,ixl,iyh,iyl>",
                             "aluop a,(<ix,iy>+1)"})
        if (line.rfind(name, 0) == 0) return true;
    return false;
}

class ZexDoc : public testing::TestWithParam<int> {};

TEST_P(ZexDoc, GroupPasses) {
    std::vector<std::string> lines = expected_lines();
    ASSERT_EQ(lines.size(), 69u); // title, 67 groups, "Tests complete"
    int group = GetParam();
    const std::string& line = lines[1 + group];
#ifdef KIVO_Z80_SANITIZED
    if (too_slow_for_sanitizers(line)) GTEST_SKIP() << "left to the default build";
#else
    (void)too_slow_for_sanitizers;
#endif
    std::vector<uint8_t> program;
    ASSERT_TRUE(zex_load(kDir + "zexdoc.com", program));
    ASSERT_EQ(zex_groups(program), 67);
    ZexRun run = zex_run(program, group, 100'000'000'000ull);
    EXPECT_TRUE(run.finished) << "stopped after " << run.tstates << " T-states";
    EXPECT_EQ(run.output, lines[0] + line + lines.back());
}

INSTANTIATE_TEST_SUITE_P(Groups, ZexDoc, testing::Range(0, 67));

} // namespace
