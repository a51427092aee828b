// nestest as a cartridge: its automatic mode from 0xC000, compared with the
// golden trace up to the last documented opcode.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/cpuintrf.h"
#include "core/memory.h"
#include "cpu/M6502/m6502.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/fixture.h"

namespace {

// Counts lines of the log from 1. The state on this last line is still compared, but its
// instruction is not executed.
constexpr int LAST_DOCUMENTED_LINE = 5003;

struct TraceLine {
    // Plain ints rather than bytes, so that -1 can mark a register the line does not show.
    int pc, a, x, y, p, sp;
};

bool parse(const std::string& line, TraceLine& t) {
    // Reads the two hex digits after a label, so " A:5F" gives 0x5F. The leading space in each
    // label keeps " P:" from matching inside "SP:".
    auto field = [&](const char* name) {
        const size_t at = line.find(name);
        return at == std::string::npos ? -1 : std::stoi(line.substr(at + std::strlen(name), 2), nullptr, 16);
    };
    if (line.size() < 4) return false;
    t.pc = std::stoi(line.substr(0, 4), nullptr, 16);
    t.a = field(" A:");
    t.x = field(" X:");
    t.y = field(" Y:");
    t.p = field(" P:");
    t.sp = field(" SP:");
    return t.a >= 0 && t.x >= 0 && t.y >= 0 && t.p >= 0 && t.sp >= 0;
}

TEST(Nestest, TheCartridgeRunsTheDocumentedOpcodesAsTheTraceSays) {
    std::ifstream rom(KIVO_TESTDATA "/nes/nestest.nes", std::ios::binary);
    std::ifstream log(KIVO_TESTDATA "/nes/nestest.log");
    ASSERT_TRUE(rom && log) << "nestest.nes and nestest.log in " KIVO_TESTDATA "/nes";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(rom)), std::istreambuf_iterator<char>());
    ASSERT_EQ(nestest::start(image), 0);
    EXPECT_EQ(Mapper, 0);
    EXPECT_EQ(PRG_Rom, 1);
    // One PRG bank: 0x8000 and 0xC000 show the same bytes.
    EXPECT_EQ(cpu_readmem16(0x8000), cpu_readmem16(0xC000));
    EXPECT_EQ(cpu_readmem16(0xBFFF), cpu_readmem16(0xFFFF));

    m6502_Reset();
    M6502_RegisterSet r;
    m6502_GetRegs(&r);
    r.PC = 0xC000;
    // Interrupt disable (0x04) plus the unused bit 5 (0x20), to agree with the first trace line.
    r.P = 0x24;
    r.S = 0xFD;
    r.A = r.X = r.Y = 0;
    m6502_SetRegs(&r);
    update_opbase16(0xC000);

    std::string text;
    // Each trace line holds the registers before its instruction runs, so the comparison comes
    // first and the step after it.
    for (int n = 1; n <= LAST_DOCUMENTED_LINE && std::getline(log, text); n++) {
        TraceLine t{};
        ASSERT_TRUE(parse(text, t)) << "line " << n;
        m6502_GetRegs(&r);
        const TraceLine got{r.PC, r.A, r.X, r.Y, r.P, r.S};
        // The chip has no B bit; bit 4 of P is not compared.
        ASSERT_TRUE(got.pc == t.pc && got.a == t.a && got.x == t.x && got.y == t.y &&
                    (got.p & ~0x10) == (t.p & ~0x10) && got.sp == t.sp)
            << "line " << n << ": " << text << "\n got PC:" << std::hex << got.pc << " A:" << got.a
            << " X:" << got.x << " Y:" << got.y << " P:" << got.p << " SP:" << got.sp;
        // A budget of one cycle runs one whole instruction, which keeps the CPU level with the
        // log.
        if (n < LAST_DOCUMENTED_LINE) m6502_Execute(1);
    }
    // nestest leaves its error code for the documented opcodes here; zero means none failed.
    EXPECT_EQ(cpu_readmem16(0x0002), 0x00);
    nestest::stop();
}

} // namespace
