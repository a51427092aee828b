// Runs the data tables of the 6809 validation program cputest.txt (validated
// on a real EF6809P) on the core. Each routine's own loading and operating
// instructions are hand-assembled with ,X+ / ,X++ addressing over the table
// as it sits in memory; the harness then does the checks the source does
// after them (result and CC under the routine's mask).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/M6809/tests/machine6809.h"

using namespace m6809test;

namespace {

// Where the routine leaves its result. NONE means the row's expected result, if it has one, is
// skipped and only the flags are compared.
enum Result { NONE, REG_A, REG_B, REG_D };

// A table row is laid out as input bytes, expected result, expected CC. The program must read the
// inputs in that order through X and stop short of the result. TDAA, for instance, has rows of
// five: the value for A, the AND mask, the OR mask, the adjusted A and the CC.
struct Routine {
    const char* name;
    const char* table;
    std::vector<int> program;  // runs with X at the row; ends before BRA *
    Result result;
    int result_bytes;  // bytes of the expected result (also when skipped)
    int cc_mask;
    int row_bytes;
};

// Sets CC as the source does before DAA, ADC, SBC, ROR and ROL:
// TFR CC,B ; ANDB ,X+ ; ORB ,X+ ; TFR B,CC.
#define MASK_CC 0x1F, 0xA9, 0xE4, 0x80, 0xEA, 0x80, 0x1F, 0x9A

// Routines that use MASK_CC keep their operand and result in A, because the macro overwrites B. A
// table may serve several routines, as TBTST does for TTST, TLD and TST; each of them runs over
// all its rows.
const std::vector<Routine> routines = {
    {"TMUL", "TBMUL", {0xEC, 0x81, 0x3D}, REG_D, 2, 0x05, 5},
    {"TSEX", "TBSEX", {0xE6, 0x80, 0x1D}, REG_D, 2, 0x0C, 4},
    {"TTST", "TBTST", {0xA6, 0x80, 0x4D}, NONE, 0, 0x0E, 2},
    {"TLD", "TBTST", {0xA6, 0x80}, NONE, 0, 0x0E, 2},
    {"TST", "TBTST", {0xA6, 0x80, 0xB7, 0x80, 0x00}, NONE, 0, 0x0E, 2},
    {"TLDD", "TBLDD", {0xEC, 0x81}, NONE, 0, 0x0E, 3},
    {"TSTD", "TBLDD", {0xEC, 0x81, 0xFD, 0x80, 0x00}, NONE, 0, 0x0E, 3},
    {"TLEA", "TBLEA", {0x10, 0xAE, 0x81, 0x31, 0xA4}, NONE, 0, 0x04, 3},
    {"TBIT", "TBBIT", {0xA6, 0x80, 0xA5, 0x80}, NONE, 0, 0x0E, 3},
    {"TDAA", "TBDAA", {0xA6, 0x80, MASK_CC, 0x19}, REG_A, 1, 0x0D, 5},
    {"TNEG", "TBNEG", {0xA6, 0x80, 0x40}, REG_A, 1, 0x0F, 3},
    {"TCOM", "TBCOM", {0xA6, 0x80, 0x43}, REG_A, 1, 0x0F, 3},
    {"TLSR", "TBLSR", {0xA6, 0x80, 0x44}, REG_A, 1, 0x0F, 3},
    {"TLSL", "TBLSL", {0xA6, 0x80, 0x48}, REG_A, 1, 0x0F, 3},
    {"TASR", "TBASR", {0xA6, 0x80, 0x47}, REG_A, 1, 0x0D, 3},
    {"TROR", "TBROR", {0xA6, 0x80, MASK_CC, 0x46}, REG_A, 1, 0x0D, 5},
    {"TROL", "TBROL", {0xA6, 0x80, MASK_CC, 0x49}, REG_A, 1, 0x0D, 5},
    {"TDEC", "TBDEC", {0xA6, 0x80, 0x4A}, REG_A, 1, 0x0E, 3},
    {"TINC", "TBINC", {0xA6, 0x80, 0x4C}, REG_A, 1, 0x0E, 3},
    {"TCLR", "TBCLR", {0xA6, 0x80, 0x4F}, REG_A, 1, 0x0F, 3},
    {"TADDD", "TBADDD", {0xEC, 0x81, 0xE3, 0x81}, REG_D, 2, 0x0F, 7},
    {"TADD", "TBADD", {0xE6, 0x80, 0xEB, 0x80}, REG_B, 1, 0x2F, 4},
    {"TADC", "TBADC", {0xA6, 0x80, MASK_CC, 0xA9, 0x80}, REG_A, 1, 0x2F, 6},
    {"TCMP", "TBSUB", {0xE6, 0x80, 0xE1, 0x80}, NONE, 1, 0x0F, 4},
    {"TSUB", "TBSUB", {0xE6, 0x80, 0xE0, 0x80}, REG_B, 1, 0x0F, 4},
    {"TSBC", "TBSBC", {0xA6, 0x80, MASK_CC, 0xA2, 0x80}, REG_A, 1, 0x0F, 6},
    {"TSUBD", "TBSUBD", {0xEC, 0x81, 0xA3, 0x81}, REG_D, 2, 0x0F, 7},
    // The source runs SUBD here by mistake; CMPD's flags are SUBD's.
    {"TCMPD", "TBSUBD", {0xEC, 0x81, 0x10, 0xA3, 0x81}, NONE, 2, 0x0F, 7},
};

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    // A string of blanks gives npos for both searches, so the return tests b before doing
    // arithmetic with it. Stripping \r lets files with CRLF line ends parse the same way.
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The FCB/FDB bytes from the line labelled `label` up to the next FCC line.
// Fails the test (and returns nothing) on a value it cannot read.
std::vector<int> table_bytes(const std::vector<std::string>& lines, const std::string& label) {
    std::vector<int> bytes;
    bool inside = false;
    for (const std::string& raw : lines) {
        if (raw.empty() || raw[0] == '*') continue;
        std::istringstream in(raw);
        std::string first, op, operands;
        // A label starts in the first column. Without one, the first word of the line is already
        // the operation.
        bool labelled = raw[0] != ' ' && raw[0] != '\t';
        if (labelled) in >> first;
        in >> op >> operands;
        if (!inside) {
            // The label's own line falls through, since it can carry the first values of the
            // table.
            if (labelled && first == label) inside = true;
            else continue;
        }
        if (op == "FCC") return bytes;
        if (op.empty()) continue;
        int size = op == "FCB" ? 1 : op == "FDB" ? 2 : 0;
        if (size == 0) {
            ADD_FAILURE() << label << ": unexpected line in the table: " << raw;
            return {};
        }
        // The operand field was read as one blank-delimited word, so a remark after it is never
        // taken for a value.
        std::istringstream values(operands);
        std::string v;
        while (std::getline(values, v, ',')) {
            v = trim(v);
            // A value is $ and at most two hex digits for FCB or four for FDB, which keeps it
            // within its size.
            if (v.size() < 2 || v[0] != '$' || v.size() > 1 + 2 * static_cast<size_t>(size)) {
                ADD_FAILURE() << label << ": cannot read value '" << v << "'";
                return {};
            }
            int value = static_cast<int>(std::stoul(v.substr(1), nullptr, 16));
            // FDB words go high byte first, the order in which the 6809 reads them: $1234 becomes
            // 12 34, and $5 becomes 00 05.
            if (size == 2) bytes.push_back(value >> 8);
            bytes.push_back(value & 0xFF);
        }
    }
    ADD_FAILURE() << label << ": table not found or not ended by an FCC line";
    return {};
}

// Names one column, "result" or "flags", of one routine. It carries no row, so an entry excuses
// differences in that column for every row of the routine.
struct Entry {
    std::string routine, column;
    bool operator<(const Entry& o) const {
        return routine != o.routine ? routine < o.routine : column < o.column;
    }
};

// An entry with an unknown column fails here but is still inserted. If the file cannot be opened
// the set stays empty, and no difference is excused.
std::set<Entry> read_expected() {
    std::set<Entry> entries;
    std::ifstream in(KIVO_SOURCE_DIR "/cpu/M6809/tests/cputest-expected.txt");
    EXPECT_TRUE(in) << "cannot open cputest-expected.txt";
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Entry e;
        fields >> e.routine >> e.column;
        EXPECT_TRUE(e.column == "result" || e.column == "flags") << "bad entry: " << line;
        entries.insert(e);
    }
    return entries;
}

constexpr int PROGRAM = 0x1000;
constexpr int TABLE = 0x2000;

} // namespace

TEST(M6809Cputest, DataTablesMatchTheCore) {
    const std::string path = KIVO_TESTDATA "/6809/cputest.txt";
    std::ifstream file(path);
    ASSERT_TRUE(file) << "cannot open " << path;
    std::vector<std::string> lines;
    for (std::string l; std::getline(file, l);) lines.push_back(l);

    const std::set<Entry> expected = read_expected();
    std::set<Entry> used;
    std::set<std::string> tables;
    int runs = 0;

    setup();
    for (const Routine& r : routines) {
        SCOPED_TRACE(r.name);
        std::vector<int> bytes = table_bytes(lines, r.table);
        ASSERT_FALSE(bytes.empty()) << r.table;
        ASSERT_EQ(bytes.size() % r.row_bytes, 0u) << r.table << " does not split into rows";
        tables.insert(r.table);
        for (size_t i = 0; i < bytes.size(); i++) mem[TABLE + i] = static_cast<unsigned char>(bytes[i]);
        // What is left of the row after the result and the one CC byte. TADC has 6 - 1 - 1 = 4
        // inputs, so its result is at offset 4 and its CC at offset 5.
        const int inputs = r.row_bytes - r.result_bytes - 1;

        for (size_t first = 0; first < bytes.size(); first += r.row_bytes) {
            int at = TABLE + static_cast<int>(first);
            for (size_t k = 0; k < r.program.size(); k++) mem[PROGRAM + k] = static_cast<unsigned char>(r.program[k]);
            // BRA to itself ends the slice early and changes no flag or data register, so the
            // state read back is the one the last instruction of the program left.
            poke(PROGRAM + static_cast<int>(r.program.size()), {0x20, 0xFE});
            // Every row starts with all registers, CC and the pending word at zero, so nothing
            // carries over from the row before.
            M6809_RegisterSet s{};
            s.pc = PROGRAM;
            s.x = static_cast<uint16_t>(at);
            s.s = 0x7000;
            set_regs(s);
            row().execute(1000);
            M6809_RegisterSet out = regs();
            runs++;

            std::ostringstream where;
            where << r.table << " row " << first / r.row_bytes << " (input";
            for (int k = 0; k < inputs; k++) {
                char hex[4];
                // A blank, two digits and the terminator fill hex exactly; table_bytes returns
                // only values up to FF.
                snprintf(hex, sizeof hex, " %02X", bytes[first + k]);
                where << hex;
            }
            where << ")";
            // X must have stopped at the expected result. For the first TADC row that is 0x2004;
            // another value means that the program and the row layout disagree.
            ASSERT_EQ(out.x, at + inputs) << where.str() << ": inputs not consumed";

            int want_result = 0;
            for (int k = 0; k < r.result_bytes; k++) want_result = (want_result << 8) | bytes[first + inputs + k];
            int want_cc = bytes[first + r.row_bytes - 1];
            // NONE also takes the D branch, but its value is never compared.
            int got = r.result == REG_A ? out.a : r.result == REG_B ? out.b : (out.a << 8) | out.b;

            // A mismatch passes only if it is listed, and is then recorded in used for the check
            // after the loop. A match records nothing.
            auto check = [&](const char* column, int have, int want) {
                if (have == want) return;
                Entry e{r.name, column};
                if (expected.count(e)) {
                    used.insert(e);
                    return;
                }
                ADD_FAILURE() << where.str() << ": " << column << " " << std::hex << have
                              << ", the table has " << want;
            };
            if (r.result != NONE) check("result", got, want_result);
            // Both sides are masked, so flags outside cc_mask cannot fail a row. TMUL compares
            // just Z and C, mask 0x05.
            check("flags", out.cc & r.cc_mask, want_cc & r.cc_mask);
        }
    }
    teardown();

    // A listed difference that no longer occurs fails too, so the list has to shrink when the core
    // comes to agree with the table.
    for (const Entry& e : expected)
        EXPECT_TRUE(used.count(e)) << "expected difference not needed by any row: " << e.routine
                                   << " " << e.column;
    // These totals catch a routine, table or row that silently drops out, and must be updated when
    // the list changes. Rows of a shared table count once for each routine that runs them.
    EXPECT_EQ(routines.size(), 28u);
    EXPECT_EQ(tables.size(), 23u);
    EXPECT_EQ(runs, 479);
}
