// SingleStepTests 8086: one test per file of captures, each capture run for
// one instruction from its initial state and compared with its final state.
// Differences are allowed only as sst-expected.txt lists them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/I86/i86.h"
#include "cpu/I86/tests/testmachine.h"

namespace {

using nlohmann::json;

// Read while `registered` below is being initialized, so it has to stay above it: within one
// source file such objects are set up in order of definition.
const std::string suite_dir = std::string(KIVO_TESTDATA) + "/8086/singlestep/";

// Returns an empty string when the file cannot be opened; run_file turns that into a failure.
std::string read_gzip(const std::string& path) {
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return out;
}

const json& metadata() {
    // Parsed on the first call, which comes before main through runnable_files, and kept for the
    // whole run. file_entry can therefore hand out pointers into it.
    static const json m = [] {
        std::ifstream in(suite_dir + "metadata.json");
        return in ? json::parse(in) : json::object();
    }();
    return m;
}

bool runnable_status(const json& e) {
    // An entry without a status is one that keeps its statuses per reg field, so on its own it
    // counts as not runnable.
    if (!e.contains("status")) return false;
    const std::string s = e["status"];
    return s == "normal" || s == "fpu";
}

// Segment overrides, LOCK and the two repeat prefixes; run_file skips these to find the opcode
// byte.
bool is_prefix(int b) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

// The file's metadata entry: the reg field's where the file is split by it.
// For files that mix reg fields the entry depends on the test (nullptr here).
const json* file_entry(const std::string& file) {
    const json& ops = metadata()["opcodes"];
    // The first two characters are the opcode in hex and what follows the dot is the reg field:
    // "80.3" gives "80" and "3", while "F6" has no reg part.
    std::string op = file.substr(0, 2);
    if (!ops.contains(op)) return nullptr;
    const json& e = ops[op];
    if (file.size() > 3) return &e["reg"][file.substr(3)];
    return e.contains("reg") ? nullptr : &e;
}

// The names of the files that have tests to run.
bool file_exists(const std::string& name) {
    std::FILE* f = std::fopen((suite_dir + name + ".json.gz").c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

std::vector<std::string> runnable_files() {
    std::vector<std::string> out;
    const json& ops = metadata()["opcodes"];
    for (auto it = ops.begin(); it != ops.end(); ++it) {
        const std::string& op = it.key();
        const json& e = it.value();
        // An opcode whose status depends on the reg field may have one file for all fields, one
        // file per field, or both; each file that exists is considered.
        if (e.contains("reg") && !e.contains("status")) {
            if (file_exists(op)) {
                bool any = false;
                // One runnable reg field is enough to take a mixed file. run_file then skips the
                // captures of the other fields one by one.
                for (auto r = e["reg"].begin(); r != e["reg"].end(); ++r) any |= runnable_status(*r);
                if (any) out.push_back(op);
            }
            for (int r = 0; r < 8; r++) {
                std::string name = op + "." + std::to_string(r);
                if (file_exists(name) && runnable_status(e["reg"][std::to_string(r)])) out.push_back(name);
            }
        } else if (runnable_status(e) && file_exists(op)) {
            out.push_back(op);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- expected differences

struct Allowed {
    // One line of sst-expected.txt. A difference is forgiven when the file, the condition and the
    // field all match and no bit outside the field's mask differs.
    std::set<std::string> files;
    std::map<std::string, unsigned> fields; // field -> bits allowed to differ
    std::string condition;
    std::string text;
    // Raised by allowed(); EveryEntryIsNeeded fails on an entry where it is still 0.
    int used = 0;
};

std::string trim(const std::string& s) {
    // The carriage return is stripped at the end only, so lines ending in CR LF read the same as
    // lines ending in LF.
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Reads entries of four parts separated by semicolons: files, fields, condition and a remark. The
// remark is kept only within the full text of the line.
std::vector<Allowed> load_allowed() {
    std::vector<Allowed> out;
    std::ifstream in(std::string(KIVO_SOURCE_DIR) + "/cpu/I86/tests/sst-expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::vector<std::string> parts;
        std::stringstream ss(line);
        std::string part;
        while (std::getline(ss, part, ';')) parts.push_back(trim(part));
        // The remark cannot be left out: a line that ends at its third semicolon splits into three
        // parts and is rejected. A rejected line fails the test and the rest are still read.
        if (parts.size() != 4) {
            ADD_FAILURE() << "malformed entry: " << line;
            continue;
        }
        Allowed a;
        std::stringstream files(parts[0]), fields(parts[1]);
        std::string w;
        while (files >> w) a.files.insert(w);
        while (fields >> w) {
            size_t colon = w.find(':');
            // "FLAGS:0x0010" allows just that bit, while a bare "FLAGS" allows all 16. Base 0 lets
            // the mask be written in hex or decimal.
            unsigned mask = colon == std::string::npos ? 0xFFFF : std::stoul(w.substr(colon + 1), nullptr, 0);
            a.fields[w.substr(0, colon)] = mask;
        }
        a.condition = parts[2];
        a.text = line;
        out.push_back(a);
    }
    return out;
}

// ---------------------------------------------------------------- running one capture

struct Difference {
    // An upper-case register name, "FLAGS", "pushed-flags" or "RAM"; the names in sst-expected.txt
    // are compared with these as they stand.
    std::string field;
    unsigned bits; // expected ^ actual
    // The address in hex for a memory byte, empty for registers and FLAGS.
    std::string detail;
};

struct Capture {
    int opcode_index = 0; // index of the opcode byte in "bytes"
    int opcode = 0;
    // The byte after the opcode, taken whether or not the opcode has a ModRM byte; 0 when the
    // capture ends at the opcode.
    int modrm = 0;
    bool rep = false;
    // Worked out from the expected state, not from what the core did: in F6 and F7 files, SP six
    // lower than at the start. The difference wraps, so 0x0002 to 0xFFFC counts.
    bool divide_error = false;
};

// The order is shared with get_field and with the pointer table in run_file; changing one of the
// three alone would compare the wrong registers.
const char* const reg_names[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di",
                                 "es", "cs", "ss", "ds", "ip"};

unsigned get_field(const I86_RegisterSet& r, int i) {
    const uint16_t v[] = {r.AX, r.CX, r.DX, r.BX, r.SP, r.BP, r.SI, r.DI, r.ES, r.CS, r.SS, r.DS};
    return i < 12 ? v[i] : static_cast<unsigned>(r.IP);
}

bool condition_holds(const std::string& c, const Capture& cap) {
    if (c == "always") return true;
    if (c == "divide-error") return cap.divide_error;
    if (c == "no-divide-error-after-rep") return cap.rep && !cap.divide_error;
    // The reg field is bits 3 to 5 of the ModRM byte: 0xE0 gives 4 and holds, 0xD8 gives 3 and
    // does not.
    if (c == "reg4-7") return ((cap.modrm >> 3) & 7) >= 4;
    // A misspelt condition fails the test and forgives nothing.
    ADD_FAILURE() << "unknown condition " << c;
    return false;
}

std::string upper(std::string s) {
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    for (auto& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Whether an entry allows this difference; counts the use.
bool allowed(std::vector<Allowed>& list, const std::string& file, const Capture& cap,
             const Difference& d) {
    // The first entry that fits takes the credit and ends the search. A later entry that covers
    // the same difference is not counted, so a duplicate shows up as unused.
    for (auto& a : list) {
        if (!a.files.count(file) || !condition_holds(a.condition, cap)) continue;
        for (auto& [name, mask] : a.fields) {
            std::string f = name;
            unsigned m = mask;
            // "quotient" stands for AX, narrowed to AL in the F6 files, where the quotient is a
            // byte. A difference in AH there is still a failure.
            if (name == "quotient") {
                f = "AX";
                m &= file[1] == '6' ? 0x00FF : 0xFFFF;
            }
            // One entry must cover every differing bit. With mask 0x0010, bits 0x0010 pass and
            // 0x0011 do not, and two entries are not combined.
            if (f == d.field && (d.bits & ~m) == 0) {
                a.used++;
                return true;
            }
        }
    }
    return false;
}

struct FileResult {
    int run = 0;
    std::vector<std::string> failures;
};

// Needs an open test machine whose memory is zero. It puts the memory back to zero after each
// capture, so the next capture or file can start on the same machine.
FileResult run_file(const std::string& file, std::vector<Allowed>& list) {
    FileResult res;
    std::string text = read_gzip(suite_dir + file + ".json.gz");
    if (text.empty()) {
        res.failures.push_back("cannot read " + file);
        return res;
    }
    json tests = json::parse(text);
    const json& ops = metadata()["opcodes"];
    const json* fixed = file_entry(file);
    uint8_t* ram = testmachine::ram();
    auto& writes = testmachine::writes();

    for (const json& t : tests) {
        Capture cap;
        const auto& bytes = t["bytes"];
        // Prefixes may come in any number and order, so the opcode's place is found by stepping
        // over them.
        while (cap.opcode_index < static_cast<int>(bytes.size()) && is_prefix(bytes[cap.opcode_index])) {
            int b = bytes[cap.opcode_index];
            if (b == 0xF2 || b == 0xF3) cap.rep = true;
            cap.opcode_index++;
        }
        cap.opcode = bytes[cap.opcode_index];
        if (cap.opcode_index + 1 < static_cast<int>(bytes.size())) cap.modrm = bytes[cap.opcode_index + 1];
        const json* entry = fixed;
        // The file mixes reg fields, so this capture's own ModRM byte picks the entry.
        if (!entry) entry = &ops[file.substr(0, 2)]["reg"][std::to_string((cap.modrm >> 3) & 7)];
        // Leaves before memory is touched, so there is nothing to clear, and before the count, so
        // a file with only skipped captures fails the check that run is above 0.
        if (!runnable_status(*entry)) continue;
        // 0x0FD5 keeps the nine flags of the 8086, CF to OF, and drops the unused bits. The
        // metadata can take out more for an opcode; without a mask of its own, all nine are
        // compared.
        unsigned flags_mask = 0x0FD5 & (entry->contains("flags-mask") ? (*entry)["flags-mask"].get<unsigned>() : 0xFFFF);
        res.run++;

        const json& ini = t["initial"];
        const json& fin = t["final"];
        std::map<uint32_t, uint8_t> initial_ram;
        for (const auto& cell : ini["ram"]) {
            uint32_t a = cell[0];
            ram[a & 0xFFFFF] = cell[1];
            // Kept for the check of stray writes below, which needs the value a byte had before
            // the run.
            initial_ram[a & 0xFFFFF] = cell[1];
        }
        const json& ir = ini["regs"];
        I86_RegisterSet in{};
        in.AX = ir["ax"]; in.BX = ir["bx"]; in.CX = ir["cx"]; in.DX = ir["dx"];
        in.SP = ir["sp"]; in.BP = ir["bp"]; in.SI = ir["si"]; in.DI = ir["di"];
        in.ES = ir["es"]; in.CS = ir["cs"]; in.SS = ir["ss"]; in.DS = ir["ds"];
        in.IP = ir["ip"];
        in.FLAGS = ir["flags"];
        in.pending = 0;
        // Emptied after the memory is filled and before the run, so the log holds only this
        // capture's writes.
        writes.clear();
        testmachine::enter();
        i86_Reset();
        i86_SetRegs(&in);
        i86_Execute(1);
        I86_RegisterSet out{};
        i86_GetRegs(&out);

        // The final state need not name each register; one that is absent is expected to keep its
        // initial value.
        I86_RegisterSet want = in;
        const json& fr = fin["regs"];
        uint16_t* const wv[] = {&want.AX, &want.CX, &want.DX, &want.BX, &want.SP, &want.BP,
                                &want.SI, &want.DI, &want.ES, &want.CS, &want.SS, &want.DS};
        for (int i = 0; i < 12; i++)
            if (fr.contains(reg_names[i])) *wv[i] = fr[reg_names[i]];
        if (fr.contains("ip")) want.IP = fr["ip"];
        if (fr.contains("flags")) want.FLAGS = fr["flags"];

        // The chip entered interrupt 0: three words pushed, CS:IP from vector 0.
        if ((file.rfind("F6", 0) == 0 || file.rfind("F7", 0) == 0) &&
            static_cast<uint16_t>(in.SP - 6) == want.SP)
            cap.divide_error = true;

        std::vector<Difference> diffs;
        for (int i = 0; i < 13; i++) {
            unsigned e = get_field(want, i), a = get_field(out, i);
            if (e != a) diffs.push_back({upper(reg_names[i]), e ^ a, ""});
        }
        if ((want.FLAGS ^ out.FLAGS) & flags_mask)
            diffs.push_back({"FLAGS", (want.FLAGS ^ out.FLAGS) & flags_mask, ""});

        // An interrupt pushes FLAGS first, so its word lies just below the initial SP. Each byte's
        // offset wraps on its own: with SP = 0x0001 the low byte is at 0xFFFF and the high byte at
        // 0x0000.
        uint32_t flags_at = (in.SS * 16u + static_cast<uint16_t>(in.SP - 2)) & 0xFFFFF;
        uint32_t flags_hi = (in.SS * 16u + static_cast<uint16_t>(in.SP - 1)) & 0xFFFFF;
        std::map<uint32_t, uint8_t> final_ram;
        for (const auto& cell : fin["ram"]) final_ram[static_cast<uint32_t>(cell[0]) & 0xFFFFF] = cell[1];
        auto check_byte = [&](uint32_t a, uint8_t expected) {
            uint8_t actual = ram[a];
            if (actual == expected) return;
            char where[32];
            std::snprintf(where, sizeof where, "%05X", a);
            if (a == flags_at) diffs.push_back({"pushed-flags", static_cast<unsigned>(expected ^ actual), where});
            else if (a == flags_hi) diffs.push_back({"pushed-flags", static_cast<unsigned>(expected ^ actual) << 8, where});
            else diffs.push_back({"RAM", static_cast<unsigned>(expected ^ actual), where});
        };
        for (auto& [a, v] : final_ram) check_byte(a, v);
        // A write to an address the final state does not list must leave the byte as it was: its
        // initial value, or 0 if the capture never set it.
        for (uint32_t a : writes) {
            if (final_ram.count(a)) continue;
            auto it = initial_ram.find(a);
            check_byte(a, it == initial_ram.end() ? 0 : it->second);
        }

        std::string failure;
        // All differences of a capture go through allowed(), and those left over are joined into
        // one failure.
        for (const auto& d : diffs) {
            if (allowed(list, file, cap, d)) continue;
            char line[160];
            std::snprintf(line, sizeof line, " %s%s%s differs in bits %04X;", d.field.c_str(),
                          d.detail.empty() ? "" : "@", d.detail.c_str(), d.bits);
            failure += line;
        }
        if (!failure.empty()) {
            int number = t.contains("test_num") ? t["test_num"].get<int>() : t.value("idx", -1);
            res.failures.push_back(t.value("name", std::string("?")) + " (test " + std::to_string(number) +
                                   "):" + failure);
        }

        // Initial cells, final cells and logged writes together cover what the capture touched.
        // Clearing them keeps the rule that unlisted memory is 0, which the stray-write check
        // depends on.
        for (auto& [a, v] : initial_ram) ram[a] = 0;
        for (auto& [a, v] : final_ram) ram[a] = 0;
        for (uint32_t a : writes) ram[a] = 0;
    }
    return res;
}

class SingleStepFile : public ::testing::Test {
public:
    explicit SingleStepFile(std::string file) : file_(std::move(file)) {}
    // Written out by hand because the tests are registered at run time, where the TEST macros
    // cannot name them.
    void TestBody() override {
        testmachine::open();
        std::vector<Allowed> list = load_allowed();
        FileResult r = run_file(file_, list);
        // A file in which no capture ran must not pass as a success.
        EXPECT_GT(r.run, 0);
        // Shows the first 20 failures; the check below still fails on the full number.
        for (size_t i = 0; i < r.failures.size() && i < 20; i++) ADD_FAILURE() << r.failures[i];
        EXPECT_EQ(r.failures.size(), 0u) << "of " << r.run << " captures";
        RecordProperty("captures", r.run);
        testmachine::close();
    }

private:
    std::string file_;
};

// One test per file, named after it (80.3 becomes SingleStep.op80_3).
const bool registered = [] {
    // Runs before main, since GoogleTest needs its tests registered before it starts running them.
    auto files = runnable_files();
    if (files.empty()) files.push_back("missing-suite");
    for (const std::string& f : files) {
        std::string name = "op" + f;
        std::replace(name.begin(), name.end(), '.', '_');
        // A dash in a test name would clash with GoogleTest's filter syntax, where it starts the
        // excluded patterns.
        std::replace(name.begin(), name.end(), '-', '_');
        ::testing::RegisterTest("SingleStep", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [f]() -> ::testing::Test* { return new SingleStepFile(f); });
    }
    return true;
}();

// Every allowed difference must still be needed: an entry that no capture
// uses hides nothing and would hide a future fault.
TEST(SingleStepExpected, EveryEntryIsNeeded) {
    testmachine::open();
    std::vector<Allowed> list = load_allowed();
    ASSERT_FALSE(list.empty());
    std::set<std::string> files;
    for (auto& a : list) files.insert(a.files.begin(), a.files.end());
    // One list is shared by all the files, so an entry naming several files needs a use in just
    // one of them. The results are dropped here, as each file's own test reports its failures.
    for (auto& f : files) run_file(f, list);
    for (auto& a : list) EXPECT_GT(a.used, 0) << "unused entry: " << a.text;
    testmachine::close();
}

} // namespace
