// The CPU loop on the test system: event logs of whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/tests/testkit.h"

namespace {

constexpr int LOOP = 0x100;
constexpr int HANDLER = 0x200;

// The time between two logged times, across the one-second rebasing.
double gap(double from, double to) {
    double d = to - from;
    return d < -0.5 ? d + 1.0 : d;
}

int count_in(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Indexes of events in the whole log.
int index_of(const std::string& what, int nth) {
    int seen = 0;
    for (size_t i = 0; i < events().size(); i++)
        if (events()[i].what == what && seen++ == nth) return static_cast<int>(i);
    return -1;
}

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        double_frames_to_run = 0;
        double_vblank_start_hook = nullptr;
    }
    void TearDown() override {
        double_frames_to_run = 0;
        double_vblank_start_hook = nullptr;
    }

    // A CPU slot of the test system with a per-frame interrupt.
    static MachineCpu cpu(int type, int clock, int per_frame, int region = 0) {
        MachineCpu c = test_cpu(type, clock, region);
        c.vblank_interrupt = per_frame > 0 ? test_vblank_interrupt : nullptr;
        c.vblank_interrupts_per_frame = per_frame;
        return c;
    }

    // Start at LOOP, interrupts enter HANDLER, which jumps back.
    static void standard_program(unsigned char* image) {
        set_vectors(image, LOOP, HANDLER);
        loop_program(image, LOOP);
        poke(image, HANDLER, {OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    }

    StubRow z80{CPU_Z80};
    StubRow m6502{CPU_M6502};
};

TEST_F(SchedulerTest, FrameBoundaryOrderAndCycleCount) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 3579545, 1);
    TestMachine m(drv);
    standard_program(m.region(0));
    static int64_t counted_at[64];
    double_vblank_start_hook = [] {
        const int k = count_events("vblank_start") - 1;
        if (k < 64) counted_at[k] = stub_regs(CPU_Z80).counted;
    };
    double_frames_to_run = 60;
    cpu_run();

    EXPECT_EQ(count_events("vblank_int"), 60);
    EXPECT_EQ(count_events("int"), 60);
    // The first vblank_start comes from the machine start.
    ASSERT_EQ(count_events("vblank_start"), 61);
    for (int k = 1; k <= 60; k++) {
        const int irq = index_of("vblank_int", k - 1);
        const int start = index_of("vblank_start", k);
        const int end = index_of("vblank_end", k - 1);
        ASSERT_LT(irq, start);
        ASSERT_LT(start, end);
        const Event& s = events()[start];
        EXPECT_NEAR(gap(events()[irq].time, s.time), 0.0, 1e-12);
        EXPECT_NEAR(gap(s.time, events()[end].time), 2500e-6, 1e-9) << k;
        if (k > 1) {
            EXPECT_NEAR(gap(events()[index_of("vblank_start", k - 1)].time, s.time), 1.0 / 60, 1e-9);
        }
    }
    EXPECT_LE(std::llabs(counted_at[60] - 3579545), STUB_LONGEST + 1);
}

TEST_F(SchedulerTest, SlicePulseFiresBeforeTheFrameInterrupt) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 3579545, 1);
    TestMachine m(drv);
    // The CPU waits for every time slice; the slice pulse at the frame
    // boundary must have released it before the interrupt is generated.
    set_vectors(m.region(0), LOOP, LOOP);
    poke(m.region(0), LOOP, {OP_YSLICE, OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    double_frames_to_run = 5;
    cpu_run();
    const auto states = events_named("vblank_int_state");
    ASSERT_EQ(states.size(), 5u);
    for (const Event& e : states) EXPECT_EQ(e.value, 0) << "held at the interrupt of frame " << e.frames;
}

TEST_F(SchedulerTest, InterruptCountsTwoAndThreeShareSixPulses) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 1000000, 2);
    drv.cpu[1] = cpu(CPU_M6502, 1000000, 3, 1);
    TestMachine m(drv);
    standard_program(m.region(0));
    standard_program(m.region(1));
    double_frames_to_run = 2;
    cpu_run();
    for (int n = 0; n < 2; n++) {
        std::string pulses;
        for (const Event& e : events_named("vblank_int"))
            if (e.cpu == n && e.frames == 0) pulses += std::to_string(std::lround(e.time * 360)) + " ";
        EXPECT_EQ(pulses, n == 0 ? "3 6 " : "2 4 6 ") << "CPU " << n;
    }
    // iloops counts down the interrupts still to come in the frame.
    std::string iloops;
    for (const Event& e : events_named("vblank_int"))
        if (e.cpu == 1 && e.frames == 0) iloops += std::to_string(e.value) + " ";
    EXPECT_EQ(iloops, "2 1 0 ");
}

struct TimedCase {
    const char* name;
    int rate;
    int frames;
    int calls;       // expected calls in the run
    double period;
};

std::ostream& operator<<(std::ostream& out, const TimedCase& c) { return out << c.name; }

class TimedInterruptTest : public SchedulerTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedInterruptTest, FiresAtItsRate) {
    const TimedCase& c = GetParam();
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 1000000, 0);
    drv.cpu[0].timed_interrupt = test_timed_interrupt;
    drv.cpu[0].timed_interrupts_per_second = c.rate;
    TestMachine m(drv);
    standard_program(m.region(0));
    double_frames_to_run = c.frames;
    cpu_run();
    const auto calls = events_named("timed_int");
    ASSERT_EQ(static_cast<int>(calls.size()), c.calls);
    for (size_t i = 1; i < calls.size(); i++)
        ASSERT_NEAR(gap(calls[i - 1].time, calls[i].time), c.period, 1e-9) << i;
    EXPECT_EQ(count_events("int"), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, TimedInterruptTest,
                         ::testing::Values(TimedCase{"per_second", 40, 60, 40, 0.025},
                                           TimedCase{"period_in_ns", 50000, 1, 383, 50e-6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, AudioCpuStaysSuspendedWithoutSound) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 1000000, 1);
    drv.cpu[1] = cpu(CPU_M6502 | CPU_FLAG_AUDIO, 1000000, 1, 1);
    TestMachine m(drv, 0x10000, 0);
    standard_program(m.region(0));
    standard_program(m.region(1));
    double_frames_to_run = 3;
    cpu_run();
    EXPECT_EQ(stub_regs(CPU_M6502).counted, 0);
    int audio_interrupts = 0;
    for (const Event& e : events_named("vblank_int")) {
        if (e.cpu != 1) continue;
        audio_interrupts++;
        EXPECT_EQ(e.value, -1);
    }
    EXPECT_EQ(audio_interrupts, 3);
    EXPECT_GT(stub_regs(CPU_Z80).counted, 0);
}

TEST_F(SchedulerTest, DeferredInterruptReachesTheOtherCpuOnceItCaughtUp) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_M6502, 1000000, 0);
    drv.cpu[1] = cpu(CPU_Z80, 1000000, 0, 1);
    TestMachine m(drv);
    // CPU 0 asks for an NMI (-2) on CPU 1 from inside its slice.
    set_vectors(m.region(0), LOOP, HANDLER);
    poke(m.region(0), LOOP, {OP_SLOW, OP_SLOW, OP_INT, 1, 0xFE});
    loop_program(m.region(0), LOOP + 5);
    standard_program(m.region(1));
    double_frames_to_run = 1;
    cpu_run();
    const auto causes = events_named("cause");
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0].cpu, 1);
    EXPECT_EQ(causes[0].value, -2);
    // CPU 0 asked 20 us in, after its two 10-cycle instructions; CPU 1 had
    // run at least that far when the request reached it.
    EXPECT_GE(causes[0].local, 20e-6 - 1e-12);
    const auto taken = events_named("int");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].value, -2);
}

TEST_F(SchedulerTest, InterruptLatchesVectorAndEnable) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 1000000, 1);
    TestMachine m(drv);
    set_vectors(m.region(0), 0x80, HANDLER);
    // The vector through the port map, twice the same value; the interrupt
    // handler then disables interrupts through the memory-mapped latch.
    poke(m.region(0), 0x80, {OP_OUT, 0x00, 0x00, 0x34, OP_OUT, 0x00, 0x00, 0x34, OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    loop_program(m.region(0), LOOP);
    poke(m.region(0), HANDLER, {OP_ST, 0x00, 0x83, 0x00, 0x00, OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    double_frames_to_run = 3;
    cpu_run();
    const auto taken = events_named("int");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].value, 0x34); // the Z80 row's -1000 replaced by the vector
    // One clear for the changed vector, one for the disable; none for the
    // repeated vector.
    EXPECT_EQ(count_events("clear"), 2);
    EXPECT_EQ(count_events("vblank_int"), 3);
}

TEST_F(SchedulerTest, WatchdogResetsAndHiscoreHooksFollow) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu(CPU_Z80, 1000000, 1);
    drv.cpu[1] = cpu(CPU_M6502, 1000000, 1, 1);
    drv.machine_init = test_machine_init;
    TestMachine m(drv);
    m.game.hiscore_load = test_hiscore_load;
    m.game.hiscore_save = test_hiscore_save;
    // CPU 0 feeds the watchdog once, right at the start.
    set_vectors(m.region(0), 0x80, HANDLER);
    poke(m.region(0), 0x80, {OP_SLOW, OP_ST, 0x00, 0x82, 0x00, 0x00, OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    loop_program(m.region(0), LOOP);
    poke(m.region(0), HANDLER, {OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    standard_program(m.region(1));
    double_frames_to_run = 75;
    cpu_run();

    const std::string log = m.log();
    EXPECT_EQ(count_in(log, "warning: reset caused by the watchdog\n"), 1);
    EXPECT_EQ(count_in(log, "Machine reset\n"), 2);

    // The watchdog fired 1.0 s after its feed (10 us in), just after the
    // 60th frame's interrupt and before its screen update; the restart came
    // at the top of the next loop pass, after the slice already chosen had
    // run to the vertical-blank end (1.0025 s, rebased).
    const auto resets = events_named("reset");
    ASSERT_EQ(resets.size(), 4u);
    EXPECT_EQ(resets[2].frames, 59);
    EXPECT_NEAR(resets[2].time, 0.0025, 5e-6);

    // Each start: machine_init, then the CPUs in slot order.
    std::string order;
    for (const Event& e : events())
        if (e.what == "machine_init" || e.what == "reset" || e.what.rfind("hiscore", 0) == 0)
            order += e.what + (e.what == "reset" ? std::to_string(e.cpu) : "") + " ";
    EXPECT_EQ(order,
              "machine_init reset0 reset1 hiscore_load hiscore_load hiscore_load "
              "hiscore_save machine_init reset0 reset1 hiscore_load hiscore_save ");
}

TEST_F(SchedulerTest, SpinningCpuSkipsTimeWhileYieldingCpuCatchesUp) {
    for (int op : {OP_SPIN, OP_YIELD}) {
        stub_regs(CPU_Z80) = StubRegs{};
        MachineDriver drv = test_machine();
        drv.cpu[0] = cpu(CPU_Z80, 600000, 1);
        TestMachine m(drv);
        set_vectors(m.region(0), 0x80, HANDLER);
        poke(m.region(0), 0x80, {op, OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
        loop_program(m.region(0), LOOP);
        poke(m.region(0), HANDLER, {OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
        static int64_t at_second_frame;
        double_vblank_start_hook = [] {
            if (count_events("vblank_start") == 3) at_second_frame = stub_regs(CPU_Z80).counted;
        };
        double_frames_to_run = 2;
        cpu_run();
        // 10000 cycles per frame: a spinning CPU lost the first frame, a
        // yielding one ran it late.
        const int64_t expected = op == OP_SPIN ? 10000 : 20000;
        EXPECT_NEAR(static_cast<double>(at_second_frame), expected, 30) << (op == OP_SPIN ? "spin" : "yield");
    }
}

TEST_F(SchedulerTest, TwoCpusOfOneKindKeepTheirOwnRegisters) {
    MachineDriver drv = test_machine();
    drv.cpu_slices_per_frame = 8;
    drv.cpu[0] = cpu(CPU_Z80, 1000000, 1);
    drv.cpu[1] = cpu(CPU_Z80, 1000000, 1, 1);
    TestMachine m(drv);
    // Each CPU loads its own A once, then stores it to the handler forever;
    // each runs at its own address, and the other address holds a trap.
    for (int n = 0; n < 2; n++) {
        unsigned char* image = m.region(n);
        const int start = n == 0 ? 0x100 : 0x300;
        const int other = n == 0 ? 0x300 : 0x100;
        image[0x5000] = n == 0 ? 0x11 : 0x22;
        set_vectors(image, start, start + 4);
        poke(image, start, {OP_LD, 0x00, 0x50, 0x00, OP_STA, 0x00, 0x80, 0x00, OP_JMP, (start + 4) & 0xFF,
                            (start + 4) >> 8, 0});
        poke(image, other, {OP_ST, 0x00, 0x80, 0x00, 0xEE, OP_JMP, other & 0xFF, other >> 8, 0});
    }
    double_frames_to_run = 3;
    cpu_run();
    int stores[2] = {0, 0};
    for (const HandlerCall& call : handler_calls()) {
        if (call.handler != 1) continue;
        ASSERT_EQ(call.data, call.cpu == 0 ? 0x11 : 0x22);
        stores[call.cpu]++;
    }
    EXPECT_GT(stores[0], 1000);
    EXPECT_GT(stores[1], 1000);
    EXPECT_EQ(count_events("int"), 6);
}

} // namespace
