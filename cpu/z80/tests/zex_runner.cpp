/*
 * Runs a CP/M program from a byte vector on the test machine. zex_run places the program and two
 * short stubs in memory, then executes slices until zex_out sees the end port or the T-state limit
 * is reached. The stubs' port writes are how the program reaches the host. zex_out works through
 * the file-scope out and done, so runs cannot overlap.
 */
#include "cpu/z80/tests/zex_runner.h"

#include <cstdio>
#include <cstring>

#include "cpu/z80/Z80.h"
#include "cpu/z80/tests/testmachine.h"

namespace z80test {

namespace {

constexpr uint32_t kLoad = 0x0100;
constexpr uint32_t kBdos = 0xFE00;
constexpr uint32_t kTable = 0x013A; // the program's list of test groups

std::string* out;
bool done;

// Port 0xFF carries a BDOS call: the function number is in C, the character in E or the string
// address in DE. Other functions print nothing.
void zex_out(int port, int) {
    Z80_RegisterSet r;
    Z80_GetRegs(&r);
    if ((port & 0xFF) == 0xFE) {
        // The program jumped to 0: end the run with this slice.
        done = true;
        Z80_ICount = 0;
        return;
    }
    if ((port & 0xFF) != 0xFF) return;
    switch (r.BC & 0xFF) {
    case 2:
        *out += static_cast<char>(r.DE & 0xFF);
        break;
    case 9: {
        const uint8_t* mem = ram();
        // A string without its '$' stops at the top of memory.
        for (uint32_t a = r.DE & 0xFFFF; a < 0x10000 && mem[a] != '$'; ++a) *out += static_cast<char>(mem[a]);
        break;
    }
    }
}

// Reads a word low byte first at a memory address, so 0x013A is file offset 0x3A. Past the end it
// gives 0, which also ends the count in zex_groups.
uint32_t word_at(const std::vector<uint8_t>& p, uint32_t addr) {
    size_t o = addr - kLoad;
    return o + 1 < p.size() ? p[o] | (p[o + 1] << 8) : 0;
}

} // namespace

std::string zex_default_program() { return std::string(KIVO_Z80_TESTDATA) + "/z80/zex/zexdoc.com"; }

bool zex_load(const std::string& path, std::vector<uint8_t>& program) {
    program.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        program.insert(program.end(), buf, buf + n);
        // The limit is 0xFE00 - 0x0100 = 0xFD00 bytes; reading on would not change the result.
        if (program.size() > kBdos - kLoad) break;
    }
    std::fclose(f);
    return !program.empty() && program.size() <= kBdos - kLoad;
}

int zex_groups(const std::vector<uint8_t>& program) {
    int n = 0;
    while (word_at(program, kTable + 2 * n) != 0) ++n;
    return n;
}

ZexRun zex_run(const std::vector<uint8_t>& program, int group, uint64_t max_tstates, int slice) {
    ZexRun run;
    out = &run.output;
    done = false;
    machine_start(0, nullptr, zex_out);
    uint8_t* mem = ram();
    std::memset(mem, 0, 0x10000);
    std::memcpy(mem + kLoad, program.data(), program.size());
    const uint8_t low[] = {0xD3, 0xFE, 0x76, 0x00, 0x00, 0xC3, kBdos & 0xFF, kBdos >> 8};
    std::memcpy(mem, low, sizeof low);
    const uint8_t bdos[] = {0xD3, 0xFF, 0xC9};
    std::memcpy(mem + kBdos, bdos, sizeof bdos);
    // Moves the chosen entry to the front with a zero word behind it, so the table ends after one
    // group. A negative group leaves the table whole.
    if (group >= 0) {
        uint32_t entry = word_at(program, kTable + 2 * group);
        mem[kTable] = entry & 0xFF;
        mem[kTable + 1] = entry >> 8;
        mem[kTable + 2] = mem[kTable + 3] = 0;
    }
    Z80_RegisterSet r{};
    r.PC = kLoad;
    // The stack grows down from just below the BDOS stub.
    r.SP = kBdos;
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);
    while (!done && run.tstates < max_tstates) run.tstates += static_cast<uint64_t>(Z80_Execute(slice));
    // The limit is tested between slices, so tstates can go past max_tstates.
    run.finished = done;
    machine_stop();
    return run;
}

} // namespace z80test
