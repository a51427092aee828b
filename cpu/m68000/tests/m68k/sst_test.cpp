// The 68000 per-instruction suite: each test sets registers and RAM, runs one
// instruction and compares registers and RAM. Differences are allowed only
// where sst-expected.txt lists the test with a class that this harness can
// recognise in the expected outcome.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/m68000/m68000.h"
#include "cpu/m68000/tests/m68k/testmachine.h"

namespace {

using nlohmann::json;

const char* const kSuiteDir = KIVO_TESTDATA "/68000/singlestep/";

std::string gunzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return {};
    std::string out;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    gzclose(f);
    return out;
}

struct Expected {
    std::map<std::string, std::string> cls; // "GROUP INDEX" -> class
    std::set<std::string> groups;
};

const Expected& expected() {
    static const Expected e = [] {
        Expected x;
        std::ifstream in(KIVO_SOURCE_DIR "/cpu/m68000/tests/m68k/sst-expected.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            std::string group, index, cls;
            ls >> group >> index >> cls;
            x.cls[group + " " + index] = cls;
            x.groups.insert(group);
        }
        return x;
    }();
    return e;
}

struct Outcome {
    uint32_t d[8], a[7], usp, ssp, pc, sr;
};

uint32_t u(const json& j) { return j.get<uint32_t>(); }

// Runs one test and describes every difference; empty when it passes.
struct Result {
    std::vector<std::string> diffs;
    unsigned sr_diff = 0;            // bits of SR that differ
    std::set<uint32_t> ram_diff;     // addresses that differ
    std::set<unsigned> dreg_diff;
    bool other_diff = false;         // anything but SR, RAM and data registers
};

Result run_one(const json& t) {
    const json& in = t["initial"];
    const json& fin = t["final"];
    uint8_t* mem = sst_memory();
    for (const json& b : in["ram"]) mem[u(b[0]) & 0xFFFFFF] = static_cast<uint8_t>(u(b[1]));

    MC68000_Context c{};
    for (int i = 0; i < 8; ++i) c.regs.D[i] = u(in["d" + std::to_string(i)]);
    for (int i = 0; i < 7; ++i) c.regs.A[i] = u(in["a" + std::to_string(i)]);
    const uint32_t sr = u(in["sr"]);
    c.regs.SR = static_cast<uint16_t>(sr);
    c.regs.T1 = (sr >> 15) & 1;
    c.regs.S = (sr >> 13) & 1;
    c.regs.X = (sr >> 4) & 1;
    c.regs.IMASK = static_cast<int32_t>((sr >> 8) & 7);
    if (c.regs.S) {
        c.regs.A[7] = u(in["ssp"]);
        c.regs.USP = u(in["usp"]);
    } else {
        c.regs.A[7] = u(in["usp"]);
        c.regs.ISP = u(in["ssp"]);
    }
    c.regs.PC = u(in["pc"]) - 4;
    MC68000_SetRegs(&c);
    sst_set_opbase(c.regs.PC);
    MC68000_Execute(1);
    MC68000_GetRegs(&c);

    Result r;
    auto diff = [&](const std::string& what, uint32_t got, uint32_t want) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s: got %08x want %08x", what.c_str(), got, want);
        r.diffs.push_back(buf);
    };
    for (unsigned i = 0; i < 8; ++i) {
        const uint32_t want = u(fin["d" + std::to_string(i)]);
        if (c.regs.D[i] != want) {
            diff("D" + std::to_string(i), c.regs.D[i], want);
            r.dreg_diff.insert(i);
        }
    }
    for (int i = 0; i < 7; ++i) {
        const uint32_t want = u(fin["a" + std::to_string(i)]);
        if (c.regs.A[i] != want) {
            diff("A" + std::to_string(i), c.regs.A[i], want);
            r.other_diff = true;
        }
    }
    const uint32_t usp = c.regs.S ? c.regs.USP : c.regs.A[7];
    const uint32_t ssp = c.regs.S ? c.regs.A[7] : c.regs.ISP;
    if (usp != u(fin["usp"])) { diff("USP", usp, u(fin["usp"])); r.other_diff = true; }
    if (ssp != u(fin["ssp"])) { diff("SSP", ssp, u(fin["ssp"])); r.other_diff = true; }
    // A STOP that stops fetches nothing more: the suite's pc is then the
    // next instruction's address itself.
    const bool stopped = (c.pending_interrupts & MC68000_STOP_FLAG) != 0;
    const uint32_t want_pc = stopped ? u(fin["pc"]) : u(fin["pc"]) - 4;
    if (c.regs.PC != want_pc) { diff("PC", c.regs.PC, want_pc); r.other_diff = true; }
    const uint32_t got_sr = static_cast<uint32_t>(c.regs.T1 << 15 | c.regs.T0 << 14 | c.regs.S << 13 |
                                                  c.regs.M << 12 | (c.regs.IMASK & 7) << 8 |
                                                  c.regs.X << 4) | (c.regs.SR & 0xF);
    if (got_sr != u(fin["sr"])) {
        diff("SR", got_sr, u(fin["sr"]));
        r.sr_diff = got_sr ^ u(fin["sr"]);
    }
    for (const json& b : fin["ram"]) {
        const uint32_t a = u(b[0]) & 0xFFFFFF;
        if (mem[a] != u(b[1])) {
            diff("RAM " + std::to_string(a), mem[a], u(b[1]));
            r.ram_diff.insert(a);
        }
    }
    for (const json& b : in["ram"]) mem[u(b[0]) & 0xFFFFFF] = 0;
    for (const json& b : fin["ram"]) mem[u(b[0]) & 0xFFFFFF] = 0;
    return r;
}

uint32_t initial_long(const json& t, uint32_t addr) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t b = 0;
        for (const json& e : t["initial"]["ram"])
            if (u(e[0]) == addr + i) b = u(e[1]);
        v = v << 8 | b;
    }
    return v;
}

// The 68000 raises an address error where this core, which checks no
// alignment, runs on: the outcome is vector 3's handler with a 14-byte frame
// (below a supervisor stack that the instruction may have stepped or popped
// by up to 8 bytes before the fault).
bool is_address_error(const json& t) {
    const uint32_t want_pc = u(t["final"]["pc"]) - 4;
    const int64_t moved = static_cast<int64_t>(u(t["final"]["ssp"])) + 14 -
                          static_cast<int64_t>(u(t["initial"]["ssp"]));
    return want_pc == initial_long(t, 0x00000C) && moved >= -8 && moved <= 8;
}

// LINK A7 stores A7 as already decremented, where the 68000 stores it as it
// was: the pushed long is 4 higher and nothing else differs.
bool is_link_a7(unsigned opcode, const json& t, const Result& r) {
    if (opcode != 0x4E57 || r.other_diff || r.sr_diff || !r.dreg_diff.empty()) return false;
    const uint32_t sp = ((u(t["initial"]["sr"]) >> 13) & 1) ? u(t["initial"]["ssp"]) : u(t["initial"]["usp"]);
    const uint32_t slot = (sp - 4) & 0xFFFFFF;
    for (uint32_t x : r.ram_diff)
        if (((x - slot) & 0xFFFFFF) > 3) return false;
    return true;
}

// CHK leaves Z, V and C as they were, where the 68000 leaves them undefined;
// they may differ in SR and in the SR word it stacks.
bool is_chk_flags(unsigned opcode, const json& t, const Result& r) {
    if ((opcode & 0xF040) != 0x4000 || (opcode & 0x0100) == 0) return false;
    if (r.other_diff || !r.dreg_diff.empty() || (r.sr_diff & ~0x7u)) return false;
    const uint32_t frame_sr_low = (u(t["final"]["ssp"]) + 1) & 0xFFFFFF;
    for (uint32_t a : r.ram_diff)
        if (a != frame_sr_low) return false;
    return true;
}

// The bytes a decimal instruction works on, from the test's registers (the
// register forms) or its bus record (the memory forms).
std::vector<uint32_t> decimal_operands(unsigned opcode, const json& t) {
    std::vector<uint32_t> ops;
    const json& in = t["initial"];
    if ((opcode & 0xFFC0) == 0x4800) {
        if (((opcode >> 3) & 7) == 0) {
            ops.push_back(u(in["d" + std::to_string(opcode & 7)]) & 0xFF);
            return ops;
        }
    } else if ((opcode & 8) == 0) {
        ops.push_back(u(in["d" + std::to_string(opcode & 7)]) & 0xFF);
        ops.push_back(u(in["d" + std::to_string((opcode >> 9) & 7)]) & 0xFF);
        return ops;
    }
    for (const json& tr : t["transactions"])
        if (tr[0] == "r" && tr[4] == ".b")
            // The record gives the word address; the strobes pick the half.
            ops.push_back(u(tr[6]) ? (u(tr[5]) >> 8) & 0xFF : u(tr[5]) & 0xFF);
    return ops;
}

bool is_decimal(unsigned opcode) {
    return (opcode & 0xFFC0) == 0x4800 || (opcode & 0xF1F0) == 0x8100 || (opcode & 0xF1F0) == 0xC100;
}

// NBCD, ABCD and SBCD leave V as they set it (undefined on the 68000); with a
// digit above 9 their result and its flags follow the core's own steps too.
bool is_decimal_flags(unsigned opcode, const json& t, const Result& r) {
    if (!is_decimal(opcode) || r.other_diff) return false;
    bool bad_digit = false;
    for (uint32_t b : decimal_operands(opcode, t)) bad_digit |= (b & 0x0F) > 9 || (b & 0xF0) > 0x90;
    if (!bad_digit) return r.sr_diff == 0x2 && r.ram_diff.empty() && r.dreg_diff.empty();
    return (r.sr_diff & ~0x1Fu) == 0;
}

// DIVU and DIVS: overflow leaves N and Z undefined, and a zero divide N, Z
// and V; they may differ in SR and in the SR word a zero divide stacks.
bool is_div_flags(unsigned opcode, const json& t, const Result& r) {
    if ((opcode & 0xF0C0) != 0x80C0) return false;
    const bool zero_divide = u(t["final"]["pc"]) - 4 == initial_long(t, 0x000014);
    const unsigned undefined = zero_divide ? 0xEu : 0xCu;
    if (r.other_diff || !r.dreg_diff.empty() || (r.sr_diff & ~undefined)) return false;
    const uint32_t frame_sr_low = (u(t["final"]["ssp"]) + 1) & 0xFFFFFF;
    for (uint32_t a : r.ram_diff)
        if (a != frame_sr_low) return false;
    return true;
}

class SingleStep : public ::testing::TestWithParam<std::string> {};

TEST_P(SingleStep, Group) {
    const std::string group = GetParam();
    const std::string text = gunzip(kSuiteDir + group + ".json.gz");
    ASSERT_FALSE(text.empty()) << "cannot read " << group;
    const json tests = json::parse(text);
    sst_machine_start();
    const Expected& ex = expected();
    std::set<std::string> used;
    for (const json& t : tests) {
        const unsigned opcode = u(t["initial"]["prefetch"][0]);
        const std::string name = t["name"].get<std::string>();
        const std::string key = group + " " + name.substr(0, name.find(' '));
        const Result r = run_one(t);
        auto it = ex.cls.find(key);
        if (r.diffs.empty()) {
            EXPECT_TRUE(it == ex.cls.end()) << key << " passes but is listed as " << it->second;
            continue;
        }
        std::string all;
        for (const std::string& d : r.diffs) all += "\n  " + d;
        if (it == ex.cls.end()) {
            // KIVO_SST_PROPOSE prints the class each unlisted difference
            // would fit, as a line for the list, instead of failing.
            if (std::getenv("KIVO_SST_PROPOSE")) {
                const char* cls = is_address_error(t)          ? "address-error"
                                  : is_chk_flags(opcode, t, r) ? "chk-flags"
                                  : is_decimal_flags(opcode, t, r) ? "decimal"
                                  : is_div_flags(opcode, t, r) ? "div-flags"
                                  : is_link_a7(opcode, t, r)   ? "link-a7"
                                                               : nullptr;
                if (cls) {
                    std::printf("%s %s\n", key.c_str(), cls);
                    continue;
                }
            }
            ADD_FAILURE() << name << all;
            continue;
        }
        used.insert(key);
        const std::string& cls = it->second;
        const bool ok = cls == "address-error" ? is_address_error(t)
                        : cls == "chk-flags"   ? is_chk_flags(opcode, t, r)
                        : cls == "decimal"     ? is_decimal_flags(opcode, t, r)
                        : cls == "div-flags"   ? is_div_flags(opcode, t, r)
                        : cls == "link-a7"     ? is_link_a7(opcode, t, r)
                                               : false;
        EXPECT_TRUE(ok) << name << " is listed as " << cls << " but differs otherwise:" << all;
    }
    for (const auto& [key, cls] : ex.cls) {
        if (key.compare(0, group.size() + 1, group + " ") == 0) {
            EXPECT_TRUE(used.count(key)) << key << " (" << cls << ") is listed but no test needs it";
        }
    }
}

std::vector<std::string> groups() {
    std::vector<std::string> g;
    for (const char* n :
         {"ABCD", "ADD.b", "ADD.l", "ADD.w", "ADDA.l", "ADDA.w", "ADDX.b", "ADDX.l", "ADDX.w",
          "AND.b", "AND.l", "AND.w", "ANDItoCCR", "ANDItoSR", "ASL.b", "ASL.l", "ASL.w", "ASR.b",
          "ASR.l", "ASR.w", "BCHG", "BCLR", "BSET", "BSR", "BTST", "Bcc", "CHK", "CLR.b",
          "CLR.l", "CLR.w", "CMP.b", "CMP.l", "CMP.w", "CMPA.l", "CMPA.w", "DBcc", "DIVS",
          "DIVU", "EOR.b", "EOR.l", "EOR.w", "EORItoCCR", "EORItoSR", "EXG", "EXT.l", "EXT.w",
          "ILLEGAL_LINEA", "ILLEGAL_LINEF", "JMP", "JSR", "LEA", "LINK", "LSL.b", "LSL.l",
          "LSL.w", "LSR.b", "LSR.l", "LSR.w", "MOVE.b", "MOVE.l", "MOVE.q", "MOVE.w",
          "MOVEA.l", "MOVEA.w", "MOVEM.l", "MOVEM.w", "MOVEP.l", "MOVEP.w", "MOVEfromSR",
          "MOVEfromUSP", "MOVEtoCCR", "MOVEtoSR", "MOVEtoUSP", "MULS", "MULU", "NBCD", "NEG.b",
          "NEG.l", "NEG.w", "NEGX.b", "NEGX.l", "NEGX.w", "NOP", "NOT.b", "NOT.l", "NOT.w",
          "OR.b", "OR.l", "OR.w", "ORItoCCR", "ORItoSR", "PEA", "RESET", "ROL.b", "ROL.l",
          "ROL.w", "ROR.b", "ROR.l", "ROR.w", "ROXL.b", "ROXL.l", "ROXL.w", "ROXR.b", "ROXR.l",
          "ROXR.w", "RTE", "RTR", "RTS", "SBCD", "STOP", "SUB.b", "SUB.l", "SUB.w", "SUBA.l",
          "SUBA.w", "SUBX.b", "SUBX.l", "SUBX.w", "Scc", "SWAP", "TAS", "TRAP", "TRAPV",
          "TST.b", "TST.l", "TST.w", "UNLINK"})
        g.emplace_back(n);
    return g;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param;
    for (char& ch : s)
        if (ch == '.') ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Suite, SingleStep, ::testing::ValuesIn(groups()), test_name);

} // namespace
