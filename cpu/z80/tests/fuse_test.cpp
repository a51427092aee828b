// The Fuse Z80 tests: each case runs for its T-state budget; registers, the
// final T-state count, memory changes and port events are compared against
// the checked-in list of differences this core is known to have.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/driver.h"
#include "cpu/z80/tests/expected_diffs.h"
#include "cpu/z80/tests/testmachine.h"

using namespace z80test;

namespace {

// One register snapshot in the layout of the test files, used for both the start and the expected
// end of a case. In the start state tstates is the budget to run for; in the end state it is the
// count at which the run must stop.
struct FuseState {
    uint32_t af, bc, de, hl, af2, bc2, de2, hl2, ix, iy, sp, pc;
    int i, r, iff1, iff2, im, halted, tstates;
};

struct MemBlock {
    int addr;
    std::vector<uint8_t> bytes;
};

struct PortEvent {
    int port, value;
    bool write;
};

struct FuseCase {
    std::string name;
    FuseState in{}, out{};
    std::vector<MemBlock> mem, changes;
    std::vector<PortEvent> ports;
};

bool read_state(std::istream& s, FuseState& st, bool with_memptr) {
    unsigned v[13];
    int n = with_memptr ? 13 : 13;
    for (int k = 0; k < n; ++k)
        if (!(s >> std::hex >> v[k])) return false;
    st.af = v[0]; st.bc = v[1]; st.de = v[2]; st.hl = v[3];
    st.af2 = v[4]; st.bc2 = v[5]; st.de2 = v[6]; st.hl2 = v[7];
    st.ix = v[8]; st.iy = v[9]; st.sp = v[10]; st.pc = v[11];
    unsigned i, r;
    if (!(s >> std::hex >> i >> r)) return false;
    st.i = static_cast<int>(i);
    st.r = static_cast<int>(r);
    // std::hex stays set on the stream, so it must be switched back here, or a count written as 11
    // would be read as 17.
    if (!(s >> std::dec >> st.iff1 >> st.iff2 >> st.im >> st.halted >> st.tstates)) return false;
    return true;
}

// Memory lines "addr b1 b2 ... -1"; a lone -1 ends the list.
bool read_blocks(std::istream& s, std::vector<MemBlock>& out) {
    std::string tok;
    // The outer loop sees only addresses and the final -1, because the inner loop eats the -1 that
    // closes each block. In "1000 3e 01 -1 -1" the first -1 ends the block at 0x1000 and the
    // second ends the list.
    while (s >> tok) {
        if (tok == "-1") return true;
        MemBlock b;
        b.addr = static_cast<int>(std::stoul(tok, nullptr, 16));
        while (s >> tok && tok != "-1") b.bytes.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
        out.push_back(std::move(b));
    }
    // The input ended before the closing -1, so the list is reported as broken.
    return false;
}

// Reads the inputs first, then walks the expected file in step with them: both must name the same
// cases in the same order. A mismatch there gives an empty vector and a broken input case ends the
// list early, so the caller has to check the number of cases.
std::vector<FuseCase> load_cases(const std::string& in_path, const std::string& exp_path) {
    std::vector<FuseCase> cases;
    std::ifstream in(in_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        FuseCase c;
        c.name = trim(line);
        if (!read_state(in, c.in, true) || !read_blocks(in, c.mem)) break;
        std::getline(in, line); // rest of the terminating line
        cases.push_back(std::move(c));
    }
    std::ifstream ex(exp_path);
    size_t k = 0;
    while (k < cases.size() && std::getline(ex, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        FuseCase& c = cases[k++];
        if (trim(line) != c.name) return {};
        // Events are indented; the register line is not.
        std::streampos pos;
        for (;;) {
            // Remembers where each line starts, so that the register line, which is only
            // recognised once it has been read, can be read again by read_state.
            pos = ex.tellg();
            if (!std::getline(ex, line)) return {};
            if (line.empty() || (line[0] != ' ' && line[0] != '\t')) break;
            std::istringstream ev(line);
            int time;
            std::string type, addr, data;
            ev >> time >> type >> addr >> data;
            // Only port reads and writes are kept. Other events are dropped, and so is the time of
            // each event, so the order of port accesses is compared but not their timing.
            if (type == "PR" || type == "PW")
                c.ports.push_back({static_cast<int>(std::stoul(addr, nullptr, 16)),
                                   static_cast<int>(std::stoul(data, nullptr, 16)), type == "PW"});
        }
        ex.seekg(pos);
        if (!read_state(ex, c.out, true)) return {};
        // read_state stops right behind the T-state count. Without this read the loop below would
        // get the empty rest of that line, take it for the closing blank line and load no memory
        // changes.
        std::getline(ex, line);
        // Memory changes until a blank line.
        while (std::getline(ex, line) && line.find_first_not_of(" \t\r") != std::string::npos) {
            std::istringstream ms(line);
            std::vector<MemBlock> one;
            MemBlock b;
            std::string tok;
            ms >> tok;
            b.addr = static_cast<int>(std::stoul(tok, nullptr, 16));
            while (ms >> tok && tok != "-1") b.bytes.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
            c.changes.push_back(std::move(b));
        }
    }
    if (k != cases.size()) return {};
    return cases;
}

// Reads and writes share one log so that their relative order can be checked. It must be cleared
// before each case.
std::vector<PortEvent> port_log;
// A read answers with the high byte of the port address: port 0x1234 gives 0x12. This needs the
// core to pass all 16 address bits.
int fuse_in(int port) {
    int v = (port >> 8) & 0xFF;
    port_log.push_back({port, v, false});
    return v;
}
void fuse_out(int port, int value) { port_log.push_back({port, value & 0xFF, true}); }

} // namespace

TEST(Z80Fuse, EveryCase) {
    DiffList list = load_diffs(KIVO_SOURCE_DIR "/cpu/z80/tests/fuse-expected.txt");
    ASSERT_EQ(list.error, "");
    std::string dir = std::string(KIVO_TESTDATA) + "/z80/fuse/";
    std::vector<FuseCase> cases = load_cases(dir + "tests.in", dir + "tests.expected");
    ASSERT_EQ(cases.size(), 1356u);

    machine_start(CPU_FLAG_16BIT_PORTS, fuse_in, fuse_out);
    std::vector<uint8_t> expect(0x10000);
    int failures = 0;
    for (const FuseCase& c : cases) {
        std::vector<int> bytes = name_bytes(c.name);
        uint8_t* mem = ram();
        std::memset(mem, 0, 0x10000);
        for (const auto& b : c.mem)
            for (size_t j = 0; j < b.bytes.size(); ++j) mem[(b.addr + j) & 0xFFFF] = b.bytes[j];
        // The expected memory is the start memory plus the listed changes, so a write that the
        // case does not list is found too.
        std::memcpy(expect.data(), mem, 0x10000);
        for (const auto& b : c.changes)
            for (size_t j = 0; j < b.bytes.size(); ++j) expect[(b.addr + j) & 0xFFFF] = b.bytes[j];
        port_log.clear();

        Z80_RegisterSet r{};
        r.AF = c.in.af; r.BC = c.in.bc; r.DE = c.in.de; r.HL = c.in.hl;
        r.AF2 = c.in.af2; r.BC2 = c.in.bc2; r.DE2 = c.in.de2; r.HL2 = c.in.hl2;
        r.IX = c.in.ix; r.IY = c.in.iy; r.SP = c.in.sp; r.PC = c.in.pc;
        r.I = c.in.i;
        // R is held in two parts, and both get the start value. The check below takes bits 0-6
        // from R and bit 7 from RWritten.
        r.R = r.RWritten = c.in.r;
        r.IFF1 = c.in.iff1; r.IFF2 = c.in.iff2; r.IM = c.in.im; r.HALT = c.in.halted;
        r.RequestingDevice = r.ServicedDevice = -1;
        set_regs(r);

        int tstates = Z80_Execute(c.in.tstates);
        Z80_RegisterSet g = get_regs();

        std::vector<std::string> bad;
        // The list is asked only after a mismatch, so an entry counts as used only if it excused a
        // real difference. For F the XOR leaves the differing bits: 0x29 against 0x01 gives 0x28,
        // and the matching entries must cover both bits between them.
        auto check = [&](const char* field, uint32_t got, uint32_t want) {
            if (got == want) return;
            if (std::strcmp(field, "f") == 0 ? allowed_f(list, bytes, got ^ want) : allowed(list, bytes, field))
                return;
            char buf[80];
            std::snprintf(buf, sizeof buf, "%s is %04X, expected %04X", field, got, want);
            bad.push_back(buf);
        };
        // A and F are checked apart, so that a flag mask cannot excuse a wrong A.
        check("a", g.AF >> 8, c.out.af >> 8);
        check("f", g.AF & 0xFF, c.out.af & 0xFF);
        check("bc", g.BC, c.out.bc);
        check("de", g.DE, c.out.de);
        check("hl", g.HL, c.out.hl);
        check("af_", g.AF2, c.out.af2);
        check("bc_", g.BC2, c.out.bc2);
        check("de_", g.DE2, c.out.de2);
        check("hl_", g.HL2, c.out.hl2);
        check("ix", g.IX, c.out.ix);
        check("iy", g.IY, c.out.iy);
        check("sp", g.SP, c.out.sp);
        check("pc", g.PC, c.out.pc);
        check("i", static_cast<uint32_t>(g.I), static_cast<uint32_t>(c.out.i));
        check("r", static_cast<uint32_t>((g.R & 0x7F) | (g.RWritten & 0x80)), static_cast<uint32_t>(c.out.r));
        check("iff1", static_cast<uint32_t>(g.IFF1), static_cast<uint32_t>(c.out.iff1));
        check("iff2", static_cast<uint32_t>(g.IFF2), static_cast<uint32_t>(c.out.iff2));
        check("im", static_cast<uint32_t>(g.IM), static_cast<uint32_t>(c.out.im));
        check("halt", static_cast<uint32_t>(g.HALT), static_cast<uint32_t>(c.out.halted));
        check("tstates", static_cast<uint32_t>(tstates), static_cast<uint32_t>(c.out.tstates));
        if (std::memcmp(mem, expect.data(), 0x10000) != 0 && !allowed(list, bytes, "ram")) {
            // memcmp has found a difference, so this search needs no upper bound.
            size_t a = 0;
            while (mem[a] == expect[a]) ++a;
            char buf[80];
            std::snprintf(buf, sizeof buf, "RAM %04zX is %02X, expected %02X", a, mem[a], expect[a]);
            bad.push_back(buf);
        }
        // The sizes are compared first, which keeps the index below inside both vectors.
        bool ports_ok = port_log.size() == c.ports.size();
        for (size_t i = 0; ports_ok && i < port_log.size(); ++i)
            ports_ok = port_log[i].port == c.ports[i].port && port_log[i].value == c.ports[i].value &&
                       port_log[i].write == c.ports[i].write;
        if (!ports_ok && !allowed(list, bytes, "port")) bad.push_back("port events differ");
        // Every failure is counted, but only the first 60 are printed.
        for (auto& b : bad)
            if (++failures <= 60) ADD_FAILURE() << c.name << ": " << b;
    }
    machine_stop();
    EXPECT_EQ(failures, 0);
    // This has to wait until all cases have run, since they set the used marks.
    for (auto& e : list.entries)
        EXPECT_TRUE(e.used) << "fuse-expected.txt:" << e.line << " is needed by no test: " << e.text;
}
