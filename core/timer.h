// The timer system: emulated time in seconds, a pool of 256 timers sorted by
// expiry, one local time per CPU, and the round-robin choice of the CPU that
// runs next and for how many cycles.
#pragma once

constexpr double TIMER_IMMEDIATE = 0.0;
constexpr double TIMER_FOREVER = 1e30;
constexpr int MAX_TIMERS = 256;

struct TimerEntry {
    TimerEntry* next;
    TimerEntry* prev;
    void (*callback)(int param);
    int callback_param;
    int enabled;
    double period;  // 0 for a one-shot timer
    double start;   // started or last fired
    double expire;
};

struct CpuTimeState {
    int* icount;
    int index;
    int suspended;
    int trigger;
    int held;
    int lost;
    double time;
    double sec_to_cycles;
    double cycles_to_sec;
};

extern double sec_to_cycles[4];
extern double cycles_to_sec[4];

void timer_init();
TimerEntry* timer_set(double duration, int param, void (*callback)(int param));
TimerEntry* timer_pulse(double period, int param, void (*callback)(int param));
void timer_reset(TimerEntry* timer, double duration);
void timer_remove(TimerEntry* timer);
int timer_enable(TimerEntry* timer, int enable);
double timer_timeelapsed(TimerEntry* timer);
double timer_timeleft(TimerEntry* timer);
double timer_gettime();
double timer_starttime(TimerEntry* timer);
double timer_firetime(TimerEntry* timer);

int timer_schedule_cpu(int* cpu, int* cycles);
void timer_update_cpu(int cpu, int cycles_run);

void timer_suspendcpu(int cpu, int suspend);
void timer_holdcpu(int cpu, int hold);
int timer_iscpususpended(int cpu);
int timer_iscpuheld(int cpu);
void timer_suspendcpu_trigger(int cpu, int trigger);
void timer_holdcpu_trigger(int cpu, int trigger);
void timer_trigger(int trigger);

// Read-only view of a CPU's time record, for diagnostics and tests.
const CpuTimeState* timer_cpustate(int cpu);
