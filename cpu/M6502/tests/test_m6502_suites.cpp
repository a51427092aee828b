// Whole-program suites: the functional test (decimal mode included) and
// nestest with its golden trace, both run through the cpuintf adapters on
// the real memory dispatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "core/tests/testkit.h"
#include "cpu/M6502/tests/test_machine.h"

namespace {

using namespace m6502test;
using FunctionalTest = MachineTest;
using Nestest = MachineTest;
using Scheduler = MachineTest;

TEST_F(FunctionalTest, ReachesTheSuccessLoop) {
    const std::string image =
        read_file(KIVO_TESTDATA "/6502/functional/6502_functional_test.bin");
    ASSERT_EQ(image.size(), 0x10000u);
    start_machine();
    std::memcpy(memory(), image.data(), image.size());
    M6502_RegisterSet r = registers_at(0x0400);
    m6502_SetRegs(&r);

    // The test ends in a JMP * (a trap when it fails). An instruction that
    // leaves PC where it was runs again until the slice is over, so a slice
    // that ends on such an instruction has PC == previouspc.
    long long cycles = 0;
    const long long limit = 200'000'000;
    while (cycles < limit) {
        cycles += m6502_Execute(10000);
        if (m6502_GetPC() == cpu_getpreviouspc())
            break;
    }
    const int pc = m6502_GetPC();
    ASSERT_LT(cycles, limit) << "no JMP * reached";
    EXPECT_EQ(pc, 0x3469) << "stopped in the trap at " << std::hex << pc
                          << " (see 6502_functional_test.a65)";
}

// One line of nestest.log: "C000  4C F5 C5  JMP $C5F5 ... A:00 X:00 Y:00 P:24 SP:FD ...".
struct TraceLine {
    int pc, a, x, y, p, s;
};

bool parse_trace_line(const std::string& line, TraceLine& t) {
    auto field = [&](const char* key, int& v) {
        const auto at = line.find(key);
        if (at == std::string::npos)
            return false;
        return std::sscanf(line.c_str() + at + std::strlen(key), "%x", &v) == 1;
    };
    return std::sscanf(line.c_str(), "%4x", &t.pc) == 1 && field(" A:", t.a) &&
           field(" X:", t.x) && field(" Y:", t.y) && field(" P:", t.p) && field(" SP:", t.s);
}

TEST_F(Nestest, FollowsTheTraceOfTheDocumentedOpcodes) {
    const std::string rom = read_file(KIVO_TESTDATA "/nes/nestest.nes");
    ASSERT_GE(rom.size(), 16u + 0x4000u);
    ASSERT_EQ(rom.compare(0, 4, "NES\x1A"), 0);
    start_machine({.cpu_flags = CPU_FLAG_NO_DECIMAL});
    std::memcpy(memory() + 0x8000, rom.data() + 16, 0x4000);
    std::memcpy(memory() + 0xC000, rom.data() + 16, 0x4000);

    M6502_RegisterSet r = registers_at(0xC000);
    ASSERT_EQ(r.NoDecimal, 1) << "m6502_Reset did not take the slot's no-decimal flag";
    r.P = 0x24;
    r.S = 0xFD;
    r.A = r.X = r.Y = 0;
    m6502_SetRegs(&r);

    std::istringstream log(read_file(KIVO_TESTDATA "/nes/nestest.log"));
    std::string line;
    int number = 0;
    while (number < 5003 && std::getline(log, line)) {
        ++number;
        TraceLine want{};
        ASSERT_TRUE(parse_trace_line(line, want)) << "line " << number << ": " << line;
        m6502_GetRegs(&r);
        const TraceLine got{r.PC, r.A, r.X, r.Y, r.P, r.S};
        if (std::memcmp(&got, &want, sizeof got) != 0) {
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "got  %04X A:%02X X:%02X Y:%02X P:%02X SP:%02X", got.pc, got.a,
                          got.x, got.y, got.p, got.s);
            FAIL() << "before line " << number << "\nwant " << line << "\n" << msg;
        }
        m6502_Execute(1);
    }
    EXPECT_EQ(number, 5003);
    // The test's own verdict: 0 in byte 2 means every documented test passed.
    EXPECT_EQ(memory()[0x0002], 0);
}

TEST_F(Scheduler, AnNmiPerFrameForSixtyFrames) {
    const std::string rom = read_file(M6502_PROGRAMS "/nmi_count.bin");
    ASSERT_EQ(rom.size(), 0x8000u);
    start_machine({.vblank_interrupt = nmi_interrupt, .vblank_interrupts_per_frame = 1});
    std::memcpy(memory() + 0x8000, rom.data(), rom.size());
    double_frames_seen = 0;
    double_frames_to_run = 60; // the screen update double ends the run then
    cpu_run();
    EXPECT_EQ(double_frames_seen, 60);
    EXPECT_EQ(memory()[0x10], 60); // NMIs the handler counted
    EXPECT_EQ(memory()[0x11], 0);  // no IRQ or BRK
}

} // namespace
