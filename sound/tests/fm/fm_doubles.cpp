/*
 * Stands in for the machine core when the FM units are linked into a test. Timer and clock calls
 * do no work but append a record, which the test reads through the fmd accessors, firing a
 * callback itself when it wants a timer to expire. Calling fmd::reset empties the records and
 * routes the units' allocations through a counter, so it must come before a chip is started and
 * before fail_allocation, whose setting it cancels.
 */
#include "sound/tests/fm/fm_doubles.h"

#include <cstdio>
#include <cstdlib>

#include "core/timer.h"
#include "sound/fm.h"

FILE* errorlog = nullptr;

namespace {
std::vector<ArmedTimer> g_armed;
std::vector<TimerEntry*> g_removed;
std::vector<SsgClock> g_ssg;
TimerEntry g_pool[1024];
int g_next = 0;
int64_t g_num = 0, g_den = 1;
int g_fail_at = -1;
int g_count = 0;

void* counting_calloc(size_t n, size_t size) {
    // The count rises for a failing call as well, so later allocations succeed again. With -1 no
    // call matches, since counting starts at 0.
    if (g_count++ == g_fail_at)
        return nullptr;
    return std::calloc(n, size);
}
} // namespace

TimerEntry* timer_set(double duration, int param, void (*callback)(int)) {
    // Reset does not rewind the index, so a handle is reused only after 1024 further timers.
    TimerEntry* t = &g_pool[g_next++ % 1024];
    g_armed.push_back({duration, param, callback, t});
    return t;
}

void timer_remove(TimerEntry* timer) {
    g_removed.push_back(timer);
}

int cpu_scalebyfcount(int value) {
    // Multiplies in 64 bits before dividing and drops the fraction: 366 at position 1/2 gives 183.
    return static_cast<int>(value * g_num / g_den);
}

void AYSetClock(int chip, int clock, int rate) {
    g_ssg.push_back({chip, clock, rate});
}

namespace fmd {

void reset() {
    g_armed.clear();
    g_removed.clear();
    g_ssg.clear();
    g_num = 0;
    g_den = 1;
    g_fail_at = -1;
    g_count = 0;
    fm_calloc = counting_calloc;
}

std::vector<ArmedTimer>& armed() { return g_armed; }
std::vector<TimerEntry*>& removed() { return g_removed; }
std::vector<SsgClock>& ssg_clocks() { return g_ssg; }
void set_position(int64_t num, int64_t den) {
    g_num = num;
    g_den = den;
}
void fail_allocation(int n) {
    g_fail_at = n;
    g_count = 0;
}
int allocations() { return g_count; }

} // namespace fmd
