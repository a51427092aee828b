// Doubles of the machine-core services the FM units use: timers that the
// test fires by hand, a frame position the test sets, and the SSG clock.
#pragma once

#include <cstdint>
#include <vector>

struct TimerEntry;

struct ArmedTimer {
    double duration;
    int param;
    void (*callback)(int);
    TimerEntry* handle;
};

struct SsgClock {
    int chip, clock, rate;
};

namespace fmd {

void reset();
std::vector<ArmedTimer>& armed();
std::vector<TimerEntry*>& removed();
std::vector<SsgClock>& ssg_clocks();
// cpu_scalebyfcount(v) answers v * num / den.
void set_position(int64_t num, int64_t den);
// Allocation number n (from 0, counted from now) fails; -1 for none.
void fail_allocation(int n);
int allocations();

} // namespace fmd
