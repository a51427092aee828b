// Whole programs: one under the scheduler with its timer, counter and
// external interrupts, and bad programs that must neither hang nor reach
// outside the 4 KB of program memory or the internal RAM.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/tests/testkit.h"
#include "cpu/I8039/tests/test_machine.h"

namespace {

using namespace i8039test;

// ---- Port handlers of the scheduled program ------------------------------------

// T1 answers 1 for four reads, then 0 for four, and so on; a write to P2
// starts the pattern and its count again. P1 logs each marker.
struct Marker {
    int value;
    int cycles;   // cpu_gettotalcycles() at the write
    int t1_reads; // T1 reads since the last P2 write
    int frame;
    int previous_pc; // cpu_getpreviouspc() at the write
};
std::vector<Marker> markers;
int pattern_reads = 0;
int p2_writes = 0;
void (*on_p1_write)() = nullptr;

int t1_pattern_r(int) { return (pattern_reads++ / 4) % 2 == 0 ? 1 : 0; }
void p2_w(int, int) {
    pattern_reads = 0;
    p2_writes++;
}
void p1_w(int, int data) {
    markers.push_back(
        {data, cpu_gettotalcycles(), pattern_reads, double_frames_seen, cpu_getpreviouspc()});
    if (on_p1_write)
        on_p1_write();
}

const PortMapEntry kProgramReadPorts[] = {
    {0x110, 0x110, nullptr},
    {0x111, 0x111, MemoryHandler(t1_pattern_r)},
    {MAP_END, 0, nullptr},
};
const PortMapEntry kProgramWritePorts[] = {
    {0x101, 0x101, MemoryHandler(p1_w)},
    {0x102, 0x102, MemoryHandler(p2_w)},
    {MAP_END, 0, nullptr},
};

class Scheduled : public ::testing::Test {
  protected:
    void SetUp() override {
        markers.clear();
        pattern_reads = 0;
        p2_writes = 0;
        on_p1_write = nullptr;
        start_machine({.readport = kProgramReadPorts,
                       .writeport = kProgramWritePorts,
                       .vblank_interrupt = interrupt,
                       .vblank_interrupts_per_frame = 1});
        double_frames_seen = 0;
    }
    void TearDown() override {
        double_frames_to_run = 0;
        on_p1_write = nullptr;
        stop_machine();
    }
};

// Internal RAM counters of the three routines.
constexpr int TCOUNT = 0x30, CCOUNT = 0x31, ECOUNT = 0x32;

const std::vector<uint8_t> kProgram = {
    /* 000 */ 0x04, 0x10, //       JMP  start
    /* 002 */ 0x00,       //       NOP
    /* 003 */ 0x04, 0x60, //       JMP  ext_isr
    /* 005 */ 0x00, 0x00, //       NOP ; NOP
    /* 007 */ 0x04, 0x40, //       JMP  tc_isr
    /* 009 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // Phase 1: two timer overflows.
    /* 010 */ 0x27,       // start: CLR  A
    /* 011 */ 0x62,       //       MOV  T,A
    /* 012 */ 0xA5,       //       CLR  F1         ; vector 7 is the timer
    /* 013 */ 0x25,       //       EN   TCNTI
    /* 014 */ 0x55,       //       STRT T
    /* 015 */ 0xB8, TCOUNT, // wait1: MOV R0,#TCOUNT
    /* 017 */ 0xF0,       //       MOV  A,@R0
    /* 018 */ 0xD3, 0x02, //       XRL  A,#2
    /* 01A */ 0x96, 0x15, //       JNZ  wait1
    /* 01C */ 0x65,       //       STOP TCNT
    // Phase 2: the counter from 0xFE.
    /* 01D */ 0xB5,       //       CPL  F1         ; vector 7 is the counter
    /* 01E */ 0x3A,       //       OUTL P2,A       ; T1 pattern starts again
    /* 01F */ 0x23, 0xFE, //       MOV  A,#0FEh
    /* 021 */ 0x62,       //       MOV  T,A
    /* 022 */ 0x45,       //       STRT CNT
    /* 023 */ 0xB8, CCOUNT, // wait2: MOV R0,#CCOUNT
    /* 025 */ 0xF0,       //       MOV  A,@R0
    /* 026 */ 0xC6, 0x23, //       JZ   wait2
    /* 028 */ 0x65,       //       STOP TCNT
    // Phase 3: three external interrupts.
    /* 029 */ 0x35,       //       DIS  TCNTI
    /* 02A */ 0x05,       //       EN   I
    /* 02B */ 0xB8, ECOUNT, // wait3: MOV R0,#ECOUNT
    /* 02D */ 0xF0,       //       MOV  A,@R0
    /* 02E */ 0xD3, 0x03, //       XRL  A,#3
    /* 030 */ 0x96, 0x2B, //       JNZ  wait3
    /* 032 */ 0x15,       //       DIS  I
    /* 033 */ 0x23, 0xFF, //       MOV  A,#0FFh
    /* 035 */ 0x39,       //       OUTL P1,A
    /* 036 */ 0x04, 0x36, // idle: JMP  idle
};
const std::vector<uint8_t> kTimerCounterRoutine = {
    /* 040 */ 0xD5,       // tc_isr: SEL RB1
    /* 041 */ 0xAF,       //       MOV  R7,A
    /* 042 */ 0x76, 0x50, //       JF1  cnt_isr
    /* 044 */ 0xB8, TCOUNT, //     MOV  R0,#TCOUNT
    /* 046 */ 0x10,       //       INC  @R0
    /* 047 */ 0xF0,       //       MOV  A,@R0
    /* 048 */ 0x03, 0x10, //       ADD  A,#10h
    /* 04A */ 0x39,       //       OUTL P1,A
    /* 04B */ 0xFF,       //       MOV  A,R7
    /* 04C */ 0x93,       //       RETR
};
const std::vector<uint8_t> kCounterRoutine = {
    /* 050 */ 0xB8, CCOUNT, // cnt_isr: MOV R0,#CCOUNT
    /* 052 */ 0x10,       //       INC  @R0
    /* 053 */ 0x23, 0x20, //       MOV  A,#20h
    /* 055 */ 0x39,       //       OUTL P1,A
    /* 056 */ 0xFF,       //       MOV  A,R7
    /* 057 */ 0x93,       //       RETR
};
const std::vector<uint8_t> kExternalRoutine = {
    /* 060 */ 0xD5,       // ext_isr: SEL RB1
    /* 061 */ 0xAF,       //       MOV  R7,A
    /* 062 */ 0xB8, ECOUNT, //     MOV  R0,#ECOUNT
    /* 064 */ 0x10,       //       INC  @R0
    /* 065 */ 0xF0,       //       MOV  A,@R0
    /* 066 */ 0x03, 0x30, //       ADD  A,#30h
    /* 068 */ 0x39,       //       OUTL P1,A
    /* 069 */ 0xFF,       //       MOV  A,R7
    /* 06A */ 0x93,       //       RETR
};

TEST_F(Scheduled, TimerCounterAndExternalInterruptsForSixtyFrames) {
    poke(0x000, kProgram);
    poke(0x040, kTimerCounterRoutine);
    poke(0x050, kCounterRoutine);
    poke(0x060, kExternalRoutine);
    double_frames_to_run = 60;
    cpu_run();
    ASSERT_EQ(double_frames_seen, 60);

    std::vector<int> values;
    for (const Marker& m : markers)
        values.push_back(m.value);
    ASSERT_EQ(values, (std::vector<int>{0x11, 0x12, 0x20, 0x31, 0x32, 0x33, 0xFF}));

    // Between the overflows the timer counts 8192 cycles; the 2 cycles of
    // the first entry come on top, uncounted.
    EXPECT_NEAR(markers[1].cycles - markers[0].cycles, 8194, 1);

    // T1 reads after the P2 write: OUTL P2 (1), MOV A,#FE (2), MOV T,A (3),
    // STRT CNT (4) read 1; reads 5-8 give 0, the first falling edge (Timer
    // FF); 9-12 give 1; read 13 gives 0, the second edge, and Timer wraps.
    // The counter routine then runs JMP tc_isr, SEL RB1, MOV R7,A, JF1,
    // MOV R0,#, INC @R0, MOV A,#20h (reads 14-20) before its OUTL P1.
    EXPECT_EQ(markers[2].t1_reads, 20);

    EXPECT_EQ(markers[4].frame, markers[3].frame + 1);
    EXPECT_EQ(markers[5].frame, markers[4].frame + 1);
    EXPECT_LT(markers[6].frame, 59) << "the final marker came too late";
    EXPECT_EQ(markers[0].previous_pc, 0x04A);
    EXPECT_EQ(markers[6].previous_pc, 0x035);

    I8039_RegisterSet r;
    I8039_GetRegs(&r);
    EXPECT_EQ(r.InternalRam[TCOUNT], 2);
    EXPECT_EQ(r.InternalRam[CCOUNT], 1);
    EXPECT_EQ(r.InternalRam[ECOUNT], 3);
    EXPECT_EQ(r.SP, 0);
    EXPECT_EQ(r.CauseInService, 0);
    EXPECT_EQ(r.TimerFlag, 1);
    EXPECT_EQ(r.PC, 0x036);

    // Idle from then on: each slice runs one JMP. Over the remaining frames
    // that is a handful of T1 reads, not a slice's worth of instructions.
    const int frames_idle = 60 - markers[6].frame;
    EXPECT_LE(pattern_reads - markers[6].t1_reads, 8 * frames_idle);
    const int reads = pattern_reads;
    EXPECT_EQ(I8039_Execute(5000), 5000);
    EXPECT_EQ(pattern_reads, reads + 1);
    EXPECT_EQ(I8039_GetPC(), 0x036);
}

TEST_F(Scheduled, CpuCauseInterruptReachesTheCoreThroughTheRow) {
    poke(0x000, {
        0x25,       // EN   TCNTI
        0x39,       // OUTL P1,A      ; the handler asks for a timer cause
        0xC6, 0x02, // loop: JZ loop
        0x00, 0x00, 0x00,
        0x3A,       // 007: OUTL P2,A
        0x04, 0x08, // JMP  $
    });
    static bool asked;
    asked = false;
    on_p1_write = [] {
        if (!asked)
            cpu_cause_interrupt(0, I8039_CAUSE_TIMER);
        asked = true;
    };
    double_frames_to_run = 2;
    cpu_run();
    I8039_RegisterSet r;
    I8039_GetRegs(&r);
    EXPECT_EQ(p2_writes, 1) << "the routine at 7 must run once";
    EXPECT_EQ(r.CauseInService, -2);
    EXPECT_EQ(r.TimerFlag, 1);
    EXPECT_EQ(r.PC, 0x008);
}

// ---- Bad programs ------------------------------------------------------------------

using BadPrograms = MachineTest;

TEST_F(BadPrograms, RunningOffASmallImageWrapsInsideBank0) {
    poke(0x000, {0x1F}); // INC R7, then fifteen NOPs and zeros to 0x7FF
    for (int i = 0; i < 2 * 0x800 + 1; i++) {
        I8039_Execute(0);
        ASSERT_LT(I8039_GetPC(), 0x800);
    }
    EXPECT_EQ(registers().InternalRam[7], 3);
    EXPECT_EQ(I8039_GetPC(), 0x001);
}

TEST_F(BadPrograms, RunningOffTheTopWrapsInsideBank1) {
    poke(0x000, {0xF5, 0xE4, 0xF0}); // SEL MB1 ; JMP 7F0h (bank 1: 0xFF0)
    poke(0x800, {0x1E});             // INC R6
    I8039_Execute(0);
    I8039_Execute(0);
    ASSERT_EQ(I8039_GetPC(), 0xFF0);
    for (int i = 0; i < 0x10 + 0x800 + 1; i++) { // through 0xFFF, then twice past 0x800
        I8039_Execute(0);
        ASSERT_GE(I8039_GetPC(), 0x800);
        ASSERT_LT(I8039_GetPC(), 0x1000);
    }
    EXPECT_EQ(registers().InternalRam[6], 2);
}

class ZeroCostFlood : public MachineTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ZeroCostFlood, EndsTheSlice) {
    std::memset(memory(), GetParam(), MEMORY_SIZE);
    I8039_Reset();
    EXPECT_EQ(I8039_Execute(10000), 10000);
    EXPECT_EQ(t1_reads(), 256) << "instructions run before the slice was ended";
    EXPECT_LT(I8039_GetPC(), 0x1000);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, ZeroCostFlood, ::testing::Values(0x22, 0x83, 0xA8),
                         [](const auto& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "Op%02X", info.param);
                             return std::string(name);
                         });

TEST_F(BadPrograms, ChargedInstructionsRestartTheZeroCostCount) {
    // 255 free MOV R0,A then a NOP, over and over: never 256 free in a row,
    // so the 1000-cycle slice runs to its end.
    for (int base = 0; base < 0x800; base += 256) {
        std::memset(memory() + base, 0xA8, 255);
        memory()[base + 255] = 0x00;
    }
    I8039_Reset();
    EXPECT_EQ(I8039_Execute(8), 8);
    EXPECT_EQ(t1_reads(), 8 * 256);
}

TEST_F(BadPrograms, BadRecordsAreMaskedAndRun) {
    I8039_RegisterSet r = reset_registers();
    r.PC = 0xFFFF;
    r.CodeBank = 0x1234;
    r.CodeBankLatch = 0xFFFF;
    set_registers(r);
    EXPECT_EQ(I8039_GetPC(), 0xFFF);
    for (int i = 0; i < 0x900; i++) {
        I8039_Execute(0);
        ASSERT_LT(I8039_GetPC(), 0x1000);
    }
}

TEST_F(BadPrograms, NineCallsAndAnEmptyStackStayInTheStack) {
    std::vector<uint8_t> calls;
    for (int i = 1; i <= 9; i++)
        calls.insert(calls.end(), {0x14, static_cast<uint8_t>(2 * i)}); // CALL next
    poke(0x000, calls);
    I8039_RegisterSet r = reset_registers();
    for (int i = 24; i < 128; i++)
        r.InternalRam[i] = 0xEE;
    set_registers(r);
    for (int i = 0; i < 9; i++)
        I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.SP, 2);
    EXPECT_EQ(r.PSW & 7, 1);
    EXPECT_EQ(r.InternalRam[8], 0x12) << "the ninth call overwrites the first level";
    for (int i = 24; i < 128; i++)
        ASSERT_EQ(r.InternalRam[i], 0xEE) << "byte " << i;

    // A RET from an empty stack pulls the top level.
    poke(0x300, {0x83});
    r = reset_registers();
    r.PC = 0x300;
    r.InternalRam[22] = 0x45;
    r.InternalRam[23] = 0x06;
    for (int i = 24; i < 128; i++)
        r.InternalRam[i] = 0xEE;
    set_registers(r);
    I8039_Execute(0);
    r = registers();
    EXPECT_EQ(r.PC, 0x645);
    EXPECT_EQ(r.SP, 14);
    EXPECT_EQ(r.PSW & 7, 7);
    for (int i = 24; i < 128; i++)
        ASSERT_EQ(r.InternalRam[i], 0xEE) << "byte " << i;
}

} // namespace
