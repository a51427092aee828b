// The per-instruction suite: 100 tests of each documented opcode, each one
// instruction from a given state to a state taken from a real chip. The
// few differences the core keeps on purpose are listed in sst-expected.txt;
// any other difference fails, and so does an entry that no test needs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/M6502/tests/test_machine.h"

namespace {

using json = nlohmann::json;
using namespace m6502test;

// Each value becomes one instance of the suite and picks the file that load_opcode opens. An
// opcode missing from the list would go untested without a failure of its own, so the size check
// below is what catches a dropped value.
constexpr int kDocumented[] = {
    0x00, 0x01, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x10, 0x11, 0x15, 0x16, 0x18, 0x19,
    0x1D, 0x1E, 0x20, 0x21, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x2E, 0x30, 0x31,
    0x35, 0x36, 0x38, 0x39, 0x3D, 0x3E, 0x40, 0x41, 0x45, 0x46, 0x48, 0x49, 0x4A, 0x4C, 0x4D,
    0x4E, 0x50, 0x51, 0x55, 0x56, 0x58, 0x59, 0x5D, 0x5E, 0x60, 0x61, 0x65, 0x66, 0x68, 0x69,
    0x6A, 0x6C, 0x6D, 0x6E, 0x70, 0x71, 0x75, 0x76, 0x78, 0x79, 0x7D, 0x7E, 0x81, 0x84, 0x85,
    0x86, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x90, 0x91, 0x94, 0x95, 0x96, 0x98, 0x99, 0x9A, 0x9D,
    0xA0, 0xA1, 0xA2, 0xA4, 0xA5, 0xA6, 0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE, 0xB0, 0xB1, 0xB4,
    0xB5, 0xB6, 0xB8, 0xB9, 0xBA, 0xBC, 0xBD, 0xBE, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6, 0xC8, 0xC9,
    0xCA, 0xCC, 0xCD, 0xCE, 0xD0, 0xD1, 0xD5, 0xD6, 0xD8, 0xD9, 0xDD, 0xDE, 0xE0, 0xE1, 0xE4,
    0xE5, 0xE6, 0xE8, 0xE9, 0xEA, 0xEC, 0xED, 0xEE, 0xF0, 0xF1, 0xF5, 0xF6, 0xF8, 0xF9, 0xFD,
    0xFE,
};
static_assert(std::size(kDocumented) == 151);

// ---- Allowed differences -----------------------------------------------------

// What a test changed differently from the chip.
struct Diff {
    bool a = false, x = false, y = false, s = false, pc = false, ram = false;
    // Filled by XOR of the P got and the P wanted: 0x81 against 0x80 leaves 0x01, so only C
    // differs.
    uint8_t p_bits = 0; // P bits that differ
    bool any() const { return a || x || y || s || pc || ram || p_bits; }
};

// One parsed line of the list. It can give leave for A and for bits of P only; allowing_entry
// turns down a difference in X, Y, S, PC or memory whatever the entry says.
struct ExpectedEntry {
    std::vector<int> opcodes;
    std::string condition;    // a condition the harness knows
    bool a = false;           // A may differ
    uint8_t p_bits = 0;       // P bits that may differ
    std::string line;
};

// A name added here also needs its branch in condition_holds, which answers false for a name it
// does not handle; an entry using it would then allow nothing.
const char* const kConditions[] = {"decimal-non-bcd"};

std::vector<ExpectedEntry> parse_expected(const std::string& text) {
    std::vector<ExpectedEntry> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto bar1 = line.find('|');
        // Without a first bar, bar2 becomes npos as well, so the single test below refuses lines
        // with no bar and lines with one.
        const auto bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == std::string::npos)
            throw std::runtime_error("sst-expected: want 'opcodes | condition | fields': " + line);
        ExpectedEntry e;
        e.line = line;
        std::istringstream ops(line.substr(0, bar1));
        std::string word;
        while (ops >> word) {
            std::size_t used = 0;
            int op = -1;
            // std::stoi throws invalid_argument or out_of_range, both of them logic_error. Either
            // leaves op at -1, and the check below turns that into the parser's own error.
            try {
                op = std::stoi(word, &used, 16);
            } catch (const std::logic_error&) {
            }
            // stoi stops at the first character that is no hex digit, and `used` shows what it
            // left: 6G gives 6 with 1 of 2 characters used. ADC is all hex digits and reads as
            // 0xADC, so it is the range test that refuses it.
            if (used != word.size() || op < 0 || op > 0xFF)
                throw std::runtime_error("sst-expected: bad opcode " + word);
            e.opcodes.push_back(op);
        }
        std::istringstream cond(line.substr(bar1 + 1, bar2 - bar1 - 1));
        cond >> e.condition;
        bool known = false;
        for (const char* c : kConditions)
            known |= e.condition == c;
        if (!known)
            throw std::runtime_error("sst-expected: unknown condition '" + e.condition + "'");
        std::istringstream fields(line.substr(bar2 + 1));
        // A line with nothing after its second bar is accepted here and allows no difference at
        // all; EveryEntryIsNeeded then reports it.
        while (fields >> word) {
            // Bits 0x10 and 0x20 of P have no letter, so no entry can allow a difference in them.
            static const struct { const char* name; uint8_t bit; } kFlags[] = {
                {"N", 0x80}, {"V", 0x40}, {"D", 0x08}, {"I", 0x04}, {"Z", 0x02}, {"C", 0x01}};
            bool found = word == "A";
            e.a |= found;
            for (const auto& f : kFlags)
                if (word == f.name) {
                    e.p_bits |= f.bit;
                    found = true;
                }
            if (!found)
                throw std::runtime_error("sst-expected: unknown field " + word);
        }
        if (e.opcodes.empty())
            throw std::runtime_error("sst-expected: no opcodes: " + line);
        entries.push_back(e);
    }
    return entries;
}

const std::vector<ExpectedEntry>& expected_entries() {
    // Parsed at first use and then kept, so the entries stay where they are and allowing_entry can
    // hand out pointers that the tests compare by address. If parsing throws, the static stays
    // uninitialised and the next call tries again.
    static const std::vector<ExpectedEntry> entries =
        parse_expected(read_file(KIVO_SOURCE_DIR "/cpu/M6502/tests/sst-expected.txt"));
    return entries;
}

bool condition_holds(const std::string& condition, const json& test) {
    if (condition == "decimal-non-bcd") {
        // The operand is the last byte the instruction read.
        const int a = test["initial"]["a"];
        const int p = test["initial"]["p"];
        // Stays -1 when the test has no read cycle, and the condition is then false.
        int operand = -1;
        for (const auto& c : test["cycles"])
            if (c[2] == "read")
                operand = c[1];
        // True when either nibble is above 9: 0x1A and 0xA1 count, 0x99 does not.
        auto non_bcd = [](int v) { return (v & 0x0F) > 9 || (v >> 4) > 9; };
        return (p & 0x08) && operand >= 0 && (non_bcd(a) || non_bcd(operand));
    }
    return false;
}

// The entry that allows this difference, or nullptr.
const ExpectedEntry* allowing_entry(int opcode, const json& test, const Diff& d) {
    for (const auto& e : expected_entries()) {
        bool listed = false;
        for (int op : e.opcodes)
            listed |= op == opcode;
        if (!listed || !condition_holds(e.condition, test))
            continue;
        // All the differences have to fit this one entry; two entries are not combined. With N and
        // C allowed (0x81), a P difference of 0x03 leaves 0x02 after the mask, so the entry is
        // passed over.
        if (d.x || d.y || d.s || d.pc || d.ram || (d.a && !e.a) || (d.p_bits & ~e.p_bits))
            continue;
        return &e;
    }
    return nullptr;
}

// ---- Running one test ----------------------------------------------------------

struct Outcome {
    Diff diff;
    std::string report; // what differed, for the failure message
};

Outcome run_one(const json& test) {
    const json& in = test["initial"];
    const json& out = test["final"];
    unsigned char* mem = memory();
    for (const auto& cell : in["ram"])
        mem[cell[0].get<int>()] = cell[1].get<uint8_t>();

    // The reset inside registers_at settles the fields that the test does not name; the test's own
    // registers then go on top.
    M6502_RegisterSet r = registers_at(in["pc"].get<uint16_t>());
    r.A = in["a"];
    r.X = in["x"];
    r.Y = in["y"];
    r.S = in["s"];
    r.P = in["p"];
    Run6502(&r, 1);

    Outcome o;
    std::ostringstream rep;
    auto reg = [&](const char* name, int got, int want, bool& flag) {
        if (got != want) {
            flag = true;
            rep << ' ' << name << " got " << got << " want " << want;
        }
    };
    reg("a", r.A, out["a"], o.diff.a);
    reg("x", r.X, out["x"], o.diff.x);
    reg("y", r.Y, out["y"], o.diff.y);
    reg("s", r.S, out["s"], o.diff.s);
    reg("pc", r.PC, out["pc"], o.diff.pc);
    o.diff.p_bits = static_cast<uint8_t>(r.P ^ out["p"].get<int>());
    if (o.diff.p_bits)
        rep << " p got " << int(r.P) << " want " << out["p"].get<int>();
    for (const auto& cell : out["ram"]) {
        const int addr = cell[0];
        if (mem[addr] != cell[1].get<int>()) {
            o.diff.ram = true;
            rep << " ram[" << addr << "] got " << int(mem[addr]) << " want " << cell[1].get<int>();
        }
    }
    // Leave memory clean for the next test.
    for (const auto& cell : in["ram"])
        mem[cell[0].get<int>()] = 0;
    // The instruction may have written cells that the initial list does not name, so the final
    // list is cleared too. The tests of an opcode share one machine, and leftover bytes would
    // reach the next one.
    for (const auto& cell : out["ram"])
        mem[cell[0].get<int>()] = 0;
    o.report = rep.str();
    return o;
}

json load_opcode(int opcode) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/6502/singlestep/%02x.json.gz", KIVO_TESTDATA, opcode);
    return json::parse(read_file(path));
}

using SstExpected = MachineTest;

class Sst : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { start_machine(); }
    void TearDown() override { stop_machine(); }
};

std::string opcode_name(const ::testing::TestParamInfo<int>& info) {
    // Google Test wants parameter names made of letters, digits and underscores and unique in the
    // suite, which "op" with two hex digits gives.
    char name[8];
    std::snprintf(name, sizeof name, "op%02X", info.param);
    return name;
}

TEST_P(Sst, MatchesTheChip) {
    const int opcode = GetParam();
    const json tests = load_opcode(opcode);
    // A file cut short would otherwise pass with fewer tests run.
    ASSERT_EQ(tests.size(), 100u);
    for (const auto& test : tests) {
        const Outcome o = run_one(test);
        if (o.diff.any() && !allowing_entry(opcode, test, o.diff))
            ADD_FAILURE() << test["name"].get<std::string>() << ":" << o.report;
    }
}

INSTANTIATE_TEST_SUITE_P(Documented, Sst, ::testing::ValuesIn(kDocumented), opcode_name);

// An entry that no test needs hides nothing and must go.
TEST_F(SstExpected, EveryEntryIsNeeded) {
    start_machine();
    for (const auto& e : expected_entries()) {
        // Counted over all opcodes of the line, so one opcode that needs the entry is enough to
        // keep it.
        int needed = 0;
        for (int opcode : e.opcodes)
            for (const auto& test : load_opcode(opcode)) {
                const Outcome o = run_one(test);
                // The pointer comparison credits the entry that allowing_entry picked, which is
                // the first that fits. A duplicate further down gets no count and is reported.
                if (o.diff.any() && allowing_entry(opcode, test, o.diff) == &e)
                    ++needed;
            }
        EXPECT_GT(needed, 0) << "no test needs: " << e.line;
    }
}

TEST(SstExpectedFile, MalformedLinesAreRefused) {
    // Each line breaks one rule and is valid otherwise, so a check that gets lost shows up as the
    // line that no longer throws.
    const char* const bad[] = {
        "69 | decimal-non-bcd",                // no fields
        "69 | no-such-condition | A",          // unknown condition
        "6G | decimal-non-bcd | A",            // not an opcode
        "ADC | decimal-non-bcd | A",           // not an opcode
        "169 | decimal-non-bcd | A",           // out of range
        "69 | decimal-non-bcd | Q",            // unknown field
        " | decimal-non-bcd | A",              // no opcode
    };
    for (const char* line : bad)
        EXPECT_THROW(parse_expected(line), std::runtime_error) << line;
    const auto ok = parse_expected("# comment\n69 E9 | decimal-non-bcd | A N C\n");
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0].opcodes, (std::vector<int>{0x69, 0xE9}));
    EXPECT_TRUE(ok[0].a);
    EXPECT_EQ(ok[0].p_bits, 0x81);
}

} // namespace
