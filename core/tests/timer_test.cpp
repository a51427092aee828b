// The timer system on fake cycle counters: the tests play the CPU core,
// lowering the counter themselves and reporting the cycles run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/tests/testkit.h"

namespace {

std::string fired;
void record(int param) { fired += std::to_string(param) + " "; }

class TimerTest : public ::testing::Test {
protected:
    // CPUs of rows 1 and 2, whose stub counters serve as fake counters.
    void machine(int clock0, int clock1 = 0) {
        drv = test_machine();
        drv.cpu[0] = test_cpu(CPU_Z80, clock0);
        if (clock1 != 0) drv.cpu[1] = test_cpu(CPU_M6502, clock1);
        Machine->drv = &drv;
        timer_init();
        timer_suspendcpu(0, 0);
        if (clock1 != 0) timer_suspendcpu(1, 0);
        fired.clear();
    }
    void TearDown() override { Machine->drv = nullptr; }

    int& counter(int cpu) { return stub_icount(cpu == 0 ? CPU_Z80 : CPU_M6502); }

    // Runs the scheduled CPU as a core would that uses up its budget exactly.
    int run_slice() {
        int cpu, cycles;
        if (!timer_schedule_cpu(&cpu, &cycles)) return -1;
        counter(cpu) = 0;
        timer_update_cpu(cpu, cycles);
        return cpu;
    }

    MachineDriver drv{};
    StubRow z80{CPU_Z80};
    StubRow m6502{CPU_M6502};
};

TEST_F(TimerTest, SliceEndsOneCyclePastTheNextTimer) {
    machine(1000000);
    timer_set(0.001, 1, record);
    int cpu = -1, cycles = 0;
    ASSERT_EQ(timer_schedule_cpu(&cpu, &cycles), 1);
    EXPECT_EQ(cpu, 0);
    EXPECT_EQ(cycles, 1001);
    counter(0) = cycles; // nothing run yet: now is the slice start
    EXPECT_DOUBLE_EQ(timer_gettime(), 0.0);
    counter(0) = 0; // the whole budget used: now is base_time
    EXPECT_DOUBLE_EQ(timer_gettime(), 0.001001);
    timer_update_cpu(0, cycles);
    EXPECT_DOUBLE_EQ(timer_gettime(), 0.001001);
    EXPECT_EQ(fired, "");
    // The CPU has passed the timer: the next step fires it and finds nothing
    // else to run up to.
    EXPECT_EQ(timer_schedule_cpu(&cpu, &cycles), 0);
    EXPECT_EQ(fired, "1 ");
}

// A timer set inside a running slice, after `consumed` of its cycles.
struct ShortenCase {
    const char* name;
    int consumed;
    double duration;
    int counter_after; // the running CPU's counter after timer_set
    int lost_after;
    double time_after; // the CPU's time once it has used the rest
};

std::ostream& operator<<(std::ostream& out, const ShortenCase& c) { return out << c.name; }

class TimerShortenTest : public TimerTest, public ::testing::WithParamInterface<ShortenCase> {};

TEST_P(TimerShortenTest, ShortensTheRunningSlice) {
    const ShortenCase& c = GetParam();
    machine(1000000);
    timer_pulse(0.01, 0, record);
    int cpu, cycles;
    ASSERT_EQ(timer_schedule_cpu(&cpu, &cycles), 1);
    ASSERT_EQ(cycles, 10001);
    counter(0) = cycles - c.consumed;
    timer_set(c.duration, 9, record);
    EXPECT_EQ(counter(0), c.counter_after);
    EXPECT_EQ(timer_cpustate(0)->lost, c.lost_after);
    // The core runs out the shortened counter exactly; its result counts the
    // cycles taken away, which the timer system subtracts itself.
    counter(0) = 0;
    timer_update_cpu(0, cycles);
    EXPECT_NEAR(timer_cpustate(0)->time, c.time_after, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, TimerShortenTest,
    ::testing::Values(ShortenCase{"immediate", 1000, TIMER_IMMEDIATE, 0, 9001, 0.001},
                      ShortenCase{"inside", 1000, 0.001, 1001, 8000, 0.002001},
                      ShortenCase{"past_the_slice", 1000, 0.02, 9001, 0, 0.010001},
                      ShortenCase{"rounds_to_the_rest", 9000, 0.0010005, 1001, 0, 0.010001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerTest, EqualExpiriesFireInTheOrderSetAndImmediateOnesInTheSameStep) {
    machine(1000);
    timer_set(0.5, 1, record);
    timer_set(0.5, 2, [](int p) {
        record(p);
        timer_set(TIMER_IMMEDIATE, 5, record); // due at once: fires in this step
    });
    timer_set(0.5, 3, record);
    TimerEntry* later = timer_pulse(0.25, 4, record);
    for (int i = 0; i < 10 && fired.find('5') == std::string::npos; i++) run_slice();
    EXPECT_EQ(fired, "4 1 2 3 4 5 ");
    // The pulse re-armed at 0.5 went in behind the timers already due then;
    // its next expiry is 0.75.
    EXPECT_DOUBLE_EQ(timer_firetime(later), 0.75);
}

TEST_F(TimerTest, RebasingSubtractsExactlyOneSecond) {
    machine(1000, 500);
    TimerEntry* pulse = timer_pulse(0.3, 0, nullptr);
    TimerEntry* never = timer_set(TIMER_FOREVER, 0, nullptr);
    bool rebased = false;
    for (int i = 0; i < 100 && !rebased; i++) {
        int cpu = -1, cycles = 0;
        if (!timer_schedule_cpu(&cpu, &cycles)) continue;
        const double before_time = timer_cpustate(cpu)->time + cycles * cycles_to_sec[cpu];
        const double before_other = timer_cpustate(1 - cpu)->time;
        const double before_expire = timer_firetime(pulse);
        const double before_start = timer_starttime(pulse);
        counter(cpu) = 0;
        timer_update_cpu(cpu, cycles);
        if (before_time >= 1.0) {
            rebased = true;
            EXPECT_EQ(timer_cpustate(cpu)->time, before_time - 1.0);
            EXPECT_EQ(timer_cpustate(1 - cpu)->time, before_other - 1.0);
            EXPECT_EQ(timer_firetime(pulse), before_expire - 1.0);
            EXPECT_EQ(timer_starttime(pulse), before_start - 1.0);
            EXPECT_EQ(timer_firetime(never), 1e30);
        }
    }
    EXPECT_TRUE(rebased);
}

TEST_F(TimerTest, PoolHolds256Timers) {
    machine(1000);
    for (int i = 0; i < MAX_TIMERS; i++) ASSERT_NE(timer_set(1.0, i, record), nullptr) << i;
    EXPECT_EQ(timer_set(1.0, 256, record), nullptr);
    EXPECT_EQ(timer_pulse(1.0, 256, record), nullptr);
}

TEST_F(TimerTest, HeldCpuCatchesUpWhileSuspendedCpuResumesAtNow) {
    machine(1000, 1000);
    timer_pulse(0.01, 0, nullptr);
    timer_holdcpu(1, 1);
    EXPECT_EQ(timer_iscpuheld(1), 1);
    EXPECT_EQ(timer_iscpususpended(1), 0);
    while (timer_cpustate(0)->time < 0.1) ASSERT_EQ(run_slice(), 0);
    EXPECT_EQ(timer_cpustate(1)->time, 0.0);

    timer_holdcpu(1, 0);
    EXPECT_EQ(timer_cpustate(1)->time, 0.0);
    // Resumed, it kept its old time and runs up to the machine's time.
    for (int i = 0; i < 4 && timer_cpustate(1)->time < timer_cpustate(0)->time - 0.002; i++) run_slice();
    EXPECT_NEAR(timer_cpustate(1)->time, timer_cpustate(0)->time, 0.002);

    const double now0 = timer_cpustate(0)->time;
    timer_suspendcpu(1, 1);
    while (timer_cpustate(0)->time < now0 + 0.1) ASSERT_EQ(run_slice(), 0);
    timer_suspendcpu(1, 0);
    EXPECT_DOUBLE_EQ(timer_cpustate(1)->time, timer_gettime());
}

TEST_F(TimerTest, TriggersResumeTheirCpus) {
    machine(1000, 1000);
    timer_suspendcpu_trigger(0, 77);
    timer_holdcpu_trigger(1, 78);
    timer_trigger(78);
    EXPECT_EQ(timer_iscpuheld(1), 0);
    EXPECT_EQ(timer_iscpususpended(0), 1);
    timer_trigger(77);
    EXPECT_EQ(timer_iscpususpended(0), 0);
    // Raising 0 resumes the CPUs suspended without a trigger.
    timer_suspendcpu(1, 1);
    timer_trigger(0);
    EXPECT_EQ(timer_iscpususpended(1), 0);
}

TEST_F(TimerTest, TriggerAndSuspensionEndTheRunningSlice) {
    machine(1000);
    timer_pulse(0.5, 0, nullptr);
    int cpu, cycles;
    ASSERT_EQ(timer_schedule_cpu(&cpu, &cycles), 1);
    counter(0) = cycles - 100;
    timer_trigger(1234);
    EXPECT_EQ(counter(0), 0);
    EXPECT_EQ(timer_cpustate(0)->lost, cycles - 100);
    timer_update_cpu(0, cycles);
    EXPECT_DOUBLE_EQ(timer_cpustate(0)->time, 0.1);

    // A CPU that suspends itself stops at its own now with a counter of 0.
    ASSERT_EQ(timer_schedule_cpu(&cpu, &cycles), 1);
    counter(0) = cycles - 50;
    timer_suspendcpu(0, 1);
    EXPECT_EQ(counter(0), 0);
    timer_update_cpu(0, cycles);
    EXPECT_DOUBLE_EQ(timer_cpustate(0)->time, 0.15);
}

TEST_F(TimerTest, WithEveryCpuSuspendedTimeAdvancesByTheTimersAlone) {
    machine(1000, 1000);
    timer_suspendcpu(0, 1);
    timer_suspendcpu(1, 1);
    timer_pulse(0.1, 7, record);
    int cpu, cycles;
    EXPECT_EQ(timer_schedule_cpu(&cpu, &cycles), 0);
    EXPECT_DOUBLE_EQ(timer_gettime(), 0.1);
    EXPECT_EQ(timer_schedule_cpu(&cpu, &cycles), 0);
    EXPECT_DOUBLE_EQ(timer_gettime(), 0.2);
    EXPECT_EQ(fired, "7 7 ");
    // A suspended CPU moves with the machine: each round carries it to the
    // next timer's time, where it resumes.
    timer_suspendcpu(1, 0);
    EXPECT_DOUBLE_EQ(timer_cpustate(1)->time, 0.3);
}

} // namespace
