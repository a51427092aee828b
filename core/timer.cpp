// Timer system. Time is a double of seconds. While a CPU runs, base_time is
// the time it reaches at the end of its slice, and "now" is interpolated from
// its cycle counter; timers falling due inside the slice shorten it.
#include "core/timer.h"

#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"

double sec_to_cycles[4];
double cycles_to_sec[4];

namespace {

TimerEntry timers[MAX_TIMERS];
TimerEntry* timer_free_head;
TimerEntry* timer_head;
TimerEntry* timer_tail;
double base_time;
double global_offset;

CpuTimeState cpudata[MAX_CPU + 1];
CpuTimeState* lastcpu;
CpuTimeState* last_activecpu;
CpuTimeState* activecpu;

// A slice longer than this is cut, so that the cycle count stays an int even
// when the next event is far away (a CPU alone with TIMER_FOREVER timers).
constexpr double MAX_SLICE_CYCLES = 1e9;

double now() {
    if (activecpu != nullptr)
        return base_time - (*activecpu->icount + activecpu->lost) * activecpu->cycles_to_sec;
    return base_time;
}

double sort_key(const TimerEntry* t) { return t->enabled ? t->expire : TIMER_FOREVER; }

// Inserts in front of the first timer with a greater key, so equal keys keep
// the order in which they were set. Timers set for ever (reset every frame or
// line by the interrupt machinery) belong at the end, which is taken at once.
void insert(TimerEntry* timer) {
    const double key = sort_key(timer);
    TimerEntry* prev = nullptr;
    TimerEntry* t = timer_head;
    if (timer_tail != nullptr && sort_key(timer_tail) <= key) {
        prev = timer_tail;
        t = nullptr;
    } else {
        while (t != nullptr && sort_key(t) <= key) {
            prev = t;
            t = t->next;
        }
    }
    timer->prev = prev;
    timer->next = t;
    if (t != nullptr) t->prev = timer;
    else timer_tail = timer;
    if (prev != nullptr) prev->next = timer;
    else timer_head = timer;
}

void unlink(TimerEntry* timer) {
    if (timer->prev != nullptr) timer->prev->next = timer->next;
    else timer_head = timer->next;
    if (timer->next != nullptr) timer->next->prev = timer->prev;
    else timer_tail = timer->prev;
    timer->next = timer->prev = nullptr;
}

// Puts a timer whose key changed where insert() would, leaving it where it
// stands when that is already its place: the interrupt machinery moves a
// timer at every line, and it seldom passes another.
void relink(TimerEntry* timer) {
    const double key = sort_key(timer);
    if ((timer->prev == nullptr || sort_key(timer->prev) <= key) &&
        (timer->next == nullptr || sort_key(timer->next) > key))
        return;
    unlink(timer);
    insert(timer);
}

void release(TimerEntry* timer) {
    unlink(timer);
    timer->next = timer_free_head;
    timer_free_head = timer;
}

// Stops the running CPU at the timer's time (one cycle past it), or after its
// current instruction for an immediate timer.
void shorten_slice(const TimerEntry* timer, double duration, double current) {
    if (activecpu == nullptr || !(timer->expire < base_time)) return;
    int cycles = 0;
    if (duration != 0) cycles = static_cast<int>((timer->expire - current) * activecpu->sec_to_cycles) + 1;
    const int remaining = *activecpu->icount;
    if (remaining - cycles > 0) {
        activecpu->lost += remaining - cycles;
        *activecpu->icount = cycles;
    }
}

TimerEntry* allocate(double duration, double period, int param, void (*callback)(int)) {
    const double current = now();
    TimerEntry* timer = timer_free_head;
    if (timer == nullptr) return nullptr;
    timer_free_head = timer->next;
    timer->callback = callback;
    timer->callback_param = param;
    timer->enabled = 1;
    timer->period = period;
    timer->start = current;
    timer->expire = current + duration;
    insert(timer);
    shorten_slice(timer, duration, current);
    return timer;
}

int pick_cpu(double target, int* cpu_out, int* cycles_out) {
    CpuTimeState* cpu = last_activecpu;
    do {
        cpu = cpu == lastcpu ? cpudata : cpu + 1;
        if (cpu->suspended) {
            if (!cpu->held) {
                cpu->time = target;
                cpu->lost = 0;
            }
        } else if (cpu->time < target) {
            last_activecpu = activecpu = cpu;
            double span = (target - cpu->time) * cpu->sec_to_cycles;
            if (span > MAX_SLICE_CYCLES) span = MAX_SLICE_CYCLES;
            const int c = static_cast<int>(span);
            *cpu_out = cpu->index;
            *cycles_out = c + 1;
            base_time = cpu->time + (c + 1) * cpu->cycles_to_sec;
            return 1;
        }
    } while (cpu != last_activecpu);
    return 0;
}

} // namespace

void timer_init() {
    int count = 0;
    while (count < MAX_CPU && Machine->drv->cpu[count].cpu_type != 0) count++;

    base_time = 0;
    global_offset = 0;
    memset(timers, 0, sizeof timers);
    timer_head = timer_tail = nullptr;
    for (int i = 0; i < MAX_TIMERS; i++) timers[i].next = i + 1 < MAX_TIMERS ? &timers[i + 1] : nullptr;
    timer_free_head = &timers[0];

    for (CpuTimeState& c : cpudata) c = CpuTimeState{};
    activecpu = nullptr;
    // A machine needs a CPU; without one, an idle record keeps the round sound.
    lastcpu = &cpudata[count > 0 ? count - 1 : 0];
    last_activecpu = lastcpu;
    if (count == 0) {
        cpudata[0].icount = &dummy_icount;
        cpudata[0].suspended = 1;
        cpudata[0].sec_to_cycles = cpudata[0].cycles_to_sec = 1;
    }
    for (int i = 0; i < count; i++) {
        const MachineCpu& slot = Machine->drv->cpu[i];
        int row = cpu_type_row(slot.cpu_type);
        if (row < 0 || row >= CPU_TYPE_COUNT) row = CPU_DUMMY;
        CpuTimeState& c = cpudata[i];
        c.icount = cpuintf[row].icount;
        c.suspended = 1;
        c.index = i;
        c.sec_to_cycles = sec_to_cycles[i] = slot.cpu_clock;
        c.cycles_to_sec = cycles_to_sec[i] = 1.0 / slot.cpu_clock;
    }
}

TimerEntry* timer_set(double duration, int param, void (*callback)(int)) {
    return allocate(duration, 0, param, callback);
}

TimerEntry* timer_pulse(double period, int param, void (*callback)(int)) {
    return allocate(period, period, param, callback);
}

void timer_reset(TimerEntry* timer, double duration) {
    const double current = now();
    timer->start = current;
    timer->expire = current + duration;
    relink(timer);
    shorten_slice(timer, duration, current);
}

void timer_remove(TimerEntry* timer) { release(timer); }

int timer_enable(TimerEntry* timer, int enable) {
    const int old = timer->enabled;
    timer->enabled = enable;
    relink(timer);
    return old;
}

double timer_timeelapsed(TimerEntry* timer) { return now() - timer->start; }
double timer_timeleft(TimerEntry* timer) { return timer->expire - now(); }
double timer_gettime() { return now(); }
double timer_starttime(TimerEntry* timer) { return timer->start; }
double timer_firetime(TimerEntry* timer) { return timer->expire; }

int timer_schedule_cpu(int* cpu, int* cycles) {
    if (timer_head == nullptr) return 0;
    if (pick_cpu(sort_key(timer_head), cpu, cycles)) return 1;

    const double due = sort_key(timer_head);
    while (timer_head != nullptr && sort_key(timer_head) <= due) {
        TimerEntry* timer = timer_head;
        base_time = timer->expire;
        if (timer->callback != nullptr) timer->callback(timer->callback_param);
        if (timer->period == 0) {
            release(timer);
        } else {
            timer->start = timer->expire;
            timer->expire += timer->period;
            relink(timer);
        }
    }

    last_activecpu = lastcpu;
    return timer_head != nullptr && pick_cpu(sort_key(timer_head), cpu, cycles);
}

void timer_update_cpu(int cpunum, int cycles_run) {
    CpuTimeState& c = cpudata[cpunum];
    if (!c.suspended) {
        c.time += (cycles_run - c.lost) * c.cycles_to_sec;
        c.lost = 0;
    }
    if (c.time >= 1.0) {
        for (CpuTimeState* t = cpudata; t <= lastcpu; t++) t->time -= 1.0;
        for (TimerEntry* t = timer_head; t != nullptr; t = t->next) {
            t->start -= 1.0;
            t->expire -= 1.0;
        }
        global_offset += 1.0;
    }
    base_time = c.time;
    activecpu = nullptr;
}

void timer_suspendcpu(int cpunum, int suspend) {
    CpuTimeState& c = cpudata[cpunum];
    const int was_suspended = c.suspended;
    const int was_held = c.held;
    const double current = now();
    c.suspended = suspend;
    c.trigger = 0;
    c.held = 0;
    if (&c == activecpu && !was_suspended && suspend) {
        c.time = current;
        c.lost = 0;
        *c.icount = 0;
    } else if (was_suspended && !suspend && !was_held) {
        if (current > c.time) c.time = current;
        c.lost = 0;
    }
}

void timer_holdcpu(int cpunum, int hold) {
    timer_suspendcpu(cpunum, hold);
    if (hold) cpudata[cpunum].held = 1;
}

int timer_iscpususpended(int cpunum) { return cpudata[cpunum].suspended && !cpudata[cpunum].held; }
int timer_iscpuheld(int cpunum) { return cpudata[cpunum].suspended && cpudata[cpunum].held; }

void timer_suspendcpu_trigger(int cpunum, int trigger) {
    timer_suspendcpu(cpunum, 1);
    cpudata[cpunum].trigger = trigger;
}

void timer_holdcpu_trigger(int cpunum, int trigger) {
    timer_suspendcpu(cpunum, 1);
    cpudata[cpunum].held = 1;
    cpudata[cpunum].trigger = trigger;
}

void timer_trigger(int trigger) {
    if (activecpu != nullptr && *activecpu->icount > 0) {
        activecpu->lost += *activecpu->icount;
        *activecpu->icount = 0;
    }
    for (CpuTimeState* c = cpudata; c <= lastcpu; c++)
        if (c->suspended && c->trigger == trigger) timer_suspendcpu(c->index, 0);
}

const CpuTimeState* timer_cpustate(int cpunum) { return &cpudata[cpunum]; }
