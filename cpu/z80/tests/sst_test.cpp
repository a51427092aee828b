// SingleStepTests: every opcode file, one instruction per case, against the
// checked-in list of differences this core is known to have.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/driver.h"
#include "cpu/z80/tests/expected_diffs.h"
#include "cpu/z80/tests/testmachine.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace z80test;

namespace {

// One port access. The same type holds what the core did and what the case expects, so the two
// lists can be compared entry by entry, in order.
struct PortEvent {
    int port, value;
    bool write;
};

std::vector<PortEvent> port_log;
std::vector<int> port_reads; // values the test gives to successive reads
// Index of the next value in port_reads; run_case resets it along with both vectors, so nothing
// carries over between cases.
size_t next_read;

// A read beyond the supplied values returns 0xFF and is still logged, so an access the case does
// not expect shows up when the lists are compared.
int sst_in(int port) {
    int v = next_read < port_reads.size() ? port_reads[next_read++] : 0xFF;
    port_log.push_back({port, v, false});
    return v;
}
void sst_out(int port, int value) { port_log.push_back({port, value & 0xFF, true}); }

// Appends the decompressed bytes to out, which the caller passes in empty.
bool read_gzip(const fs::path& p, std::string& out) {
    gzFile f = gzopen(p.c_str(), "rb");
    if (!f) return false;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    // gzread returns 0 at the end of the data and a negative number on error, so a damaged file is
    // not taken for a short one.
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// Joins two byte fields into a register pair: "a" 0x12 and "f" 0x34 give 0x1234.
uint32_t pair(const json& s, const char* hi, const char* lo) {
    return (s.at(hi).get<uint32_t>() << 8) | s.at(lo).get<uint32_t>();
}

// The registers as the suite names them, from a register record.
struct Regs {
    // Order matters: run_case compares two of these by index, so from_record and from_json must
    // list the same fields in the same sequence.
    std::vector<std::pair<std::string, uint32_t>> v;
};

// The suite's "r" is put together from two fields: the low seven bits come from R, bit 7 from
// RWritten. If both start at 0x7F and R counts on to 0x80, the result is 0x00, because the count
// must not carry into bit 7.
Regs from_record(const Z80_RegisterSet& r) {
    return {{{"a", r.AF >> 8},
             {"f", r.AF & 0xFF},
             {"b", r.BC >> 8},
             {"c", r.BC & 0xFF},
             {"d", r.DE >> 8},
             {"e", r.DE & 0xFF},
             {"h", r.HL >> 8},
             {"l", r.HL & 0xFF},
             {"af_", r.AF2},
             {"bc_", r.BC2},
             {"de_", r.DE2},
             {"hl_", r.HL2},
             {"ix", r.IX},
             {"iy", r.IY},
             {"sp", r.SP},
             {"pc", r.PC},
             {"i", static_cast<uint32_t>(r.I)},
             {"r", static_cast<uint32_t>((r.R & 0x7F) | (r.RWritten & 0x80))},
             {"iff1", static_cast<uint32_t>(r.IFF1)},
             {"iff2", static_cast<uint32_t>(r.IFF2)},
             {"im", static_cast<uint32_t>(r.IM)}}};
}

Regs from_json(const json& s) {
    Regs out;
    for (const char* k : {"a", "f", "b", "c", "d", "e", "h", "l", "af_", "bc_", "de_", "hl_", "ix",
                          "iy", "sp", "pc", "i", "r", "iff1", "iff2", "im"})
        out.v.push_back({k, s.at(k).get<uint32_t>()});
    return out;
}

struct Outcome {
    std::vector<std::string> failures;
    void fail(const std::string& name, const std::string& what) {
        // Later failures are dropped to keep the report readable; the first 40 are enough to fail
        // the test.
        if (failures.size() < 40) failures.push_back(name + ": " + what);
    }
};

// Runs one case on the machine the caller has started: loads memory and registers, executes, then
// compares registers, cycles, memory and ports in turn. A mismatch goes to out unless the list
// allows it for these opcode bytes. The caller supplies expect at 0x10000 bytes, and it is reused
// between cases.
void run_case(const json& t, const std::vector<int>& bytes, DiffList& list, Outcome& out,
              std::vector<uint8_t>& expect) {
    const json& in = t.at("initial");
    const json& fin = t.at("final");
    const std::string name = t.at("name").get<std::string>();
    uint8_t* mem = ram();
    std::memset(mem, 0, 0x10000);
    for (const auto& cell : in.at("ram")) mem[cell[0].get<uint32_t>() & 0xFFFF] = cell[1].get<uint8_t>();
    // Starting from the initial image means a byte the final state does not list must be
    // unchanged, so a stray write anywhere in memory is caught.
    std::memcpy(expect.data(), mem, 0x10000);
    for (const auto& cell : fin.at("ram")) expect[cell[0].get<uint32_t>() & 0xFFFF] = cell[1].get<uint8_t>();

    port_log.clear();
    port_reads.clear();
    next_read = 0;
    std::vector<PortEvent> want_ports;
    if (t.contains("ports")) {
        for (const auto& p : t.at("ports")) {
            bool w = p[2].get<std::string>() == "w";
            want_ports.push_back({p[0].get<int>(), p[1].get<int>(), w});
            // Only reads are queued for sst_in; writes are just expected.
            if (!w) port_reads.push_back(p[1].get<int>());
        }
    }

    Z80_RegisterSet r{};
    r.AF = pair(in, "a", "f");
    r.BC = pair(in, "b", "c");
    r.DE = pair(in, "d", "e");
    r.HL = pair(in, "h", "l");
    r.AF2 = in.at("af_").get<uint32_t>();
    r.BC2 = in.at("bc_").get<uint32_t>();
    r.DE2 = in.at("de_").get<uint32_t>();
    r.HL2 = in.at("hl_").get<uint32_t>();
    r.IX = in.at("ix").get<uint32_t>();
    r.IY = in.at("iy").get<uint32_t>();
    r.SP = in.at("sp").get<uint32_t>();
    r.PC = in.at("pc").get<uint32_t>();
    r.I = in.at("i").get<int32_t>();
    // Both fields need the value, since from_record takes bit 7 from RWritten.
    r.R = r.RWritten = in.at("r").get<int32_t>();
    r.IFF1 = in.at("iff1").get<int32_t>();
    r.IFF2 = in.at("iff2").get<int32_t>();
    r.IM = in.at("im").get<int32_t>();
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);

    // A budget of one cycle is used up by the first instruction, which still completes, and the
    // return value is its full cost.
    int cycles = Z80_Execute(1);

    Regs got = from_record(get_regs()), want = from_json(fin);
    for (size_t i = 0; i < got.v.size(); ++i) {
        const auto& [field, g] = got.v[i];
        uint32_t w = want.v[i].second;
        // The list is consulted only for a real difference, so an entry no longer needed stays
        // unused and is reported at the end of a full run.
        if (g == w) continue;
        // Flags are judged by the differing bits: 0x93 against 0x91 passes 0x02.
        if (field == "f" ? allowed_f(list, bytes, g ^ w) : allowed(list, bytes, field)) continue;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s is %04X, expected %04X", field.c_str(), g, w);
        out.fail(name, buf);
    }
    // The suite has one "cycles" element per clock cycle, so the array's length is the expected
    // count.
    int want_cycles = static_cast<int>(t.at("cycles").size());
    if (cycles != want_cycles && !allowed(list, bytes, "cycles"))
        out.fail(name, "took " + std::to_string(cycles) + " cycles, expected " + std::to_string(want_cycles));
    if (std::memcmp(mem, expect.data(), 0x10000) != 0 && !allowed(list, bytes, "ram")) {
        // The scan needs no bound because memcmp has already found a differing byte.
        size_t a = 0;
        while (mem[a] == expect[a]) ++a;
        char buf[96];
        std::snprintf(buf, sizeof buf, "RAM %04zX is %02X, expected %02X", a, mem[a], expect[a]);
        out.fail(name, buf);
    }
    // Sizes are compared first, so the loop's index is valid in both lists; it stops at the first
    // mismatch.
    bool ports_ok = port_log.size() == want_ports.size();
    for (size_t i = 0; ports_ok && i < port_log.size(); ++i)
        ports_ok = port_log[i].port == want_ports[i].port && port_log[i].value == want_ports[i].value &&
                   port_log[i].write == want_ports[i].write;
    if (!ports_ok && !allowed(list, bytes, "port")) {
        std::string what = "ports:";
        for (auto& p : port_log) what += " " + std::string(p.write ? "w" : "r") + std::to_string(p.port) + "=" + std::to_string(p.value);
        what += " expected";
        for (auto& p : want_ports) what += " " + std::string(p.write ? "w" : "r") + std::to_string(p.port) + "=" + std::to_string(p.value);
        out.fail(name, what);
    }
}

} // namespace

TEST(Z80SingleStep, EveryOpcodeFile) {
    DiffList list = load_diffs(KIVO_SOURCE_DIR "/cpu/z80/tests/sst-expected.txt");
    ASSERT_EQ(list.error, "");
    fs::path dir = fs::path(KIVO_TESTDATA) / "z80" / "singlestep";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().string().ends_with(".json.gz")) files.push_back(e.path());
    // Directory order is unspecified; sorting fixes the order of failures and which files a step
    // above 1 picks.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 1604u);

    // The sanitizer build takes every eighth file: the whole set there would
    // cost minutes and finds nothing the default build does not.
#ifdef KIVO_Z80_SANITIZED
    const size_t step = 8;
#else
    const size_t step = 1;
#endif

    // With this flag the handlers get the full 16-bit port number, which the expected events are
    // compared against.
    machine_start(CPU_FLAG_16BIT_PORTS, sst_in, sst_out);
    std::vector<uint8_t> expect(0x10000);
    Outcome out;
    size_t cases = 0;
    for (size_t i = 0; i < files.size(); i += step) {
        std::string text;
        ASSERT_TRUE(read_gzip(files[i], text)) << files[i];
        json doc = json::parse(text);
        std::string stem = files[i].filename().string();
        // Drops the eight characters of ".json.gz", leaving the opcode bytes that name the file.
        stem = stem.substr(0, stem.size() - 8);
        std::vector<int> bytes = name_bytes(stem);
        ASSERT_FALSE(bytes.empty()) << stem;
        ASSERT_EQ(doc.size(), 50u) << stem;
        for (const auto& t : doc) {
            run_case(t, bytes, list, out, expect);
            ++cases;
        }
    }
    machine_stop();
    for (auto& f : out.failures) ADD_FAILURE() << f;
    EXPECT_GT(cases, 0u);
    // With a larger step, an entry may belong to a skipped file, so being unused would prove
    // nothing.
    if (step == 1) {
        for (auto& e : list.entries)
            EXPECT_TRUE(e.used) << "sst-expected.txt:" << e.line << " is needed by no test: " << e.text;
    }
}
