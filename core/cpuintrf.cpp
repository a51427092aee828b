// The CPU interface table, its adapters, and the scheduler that runs a
// machine: standing timers, time slices, per-frame and timed interrupts, the
// vertical blank, interrupt latches, machine reset and the CPU queries.
#include "core/cpuintrf.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "core/timer.h"

// ---- Adapters -------------------------------------------------------------

M6502_RegisterSet Current6502;
// Dummy_Execute leaves this counter alone; it gives the dummy row's icount pointer a target, so
// the cycle queries can read it as for a real core.
int dummy_icount;
const Z80_DaisyEntry* z80_daisychain[MAX_CPU];

// The CPU whose context is in place, or -1 between slices. The queries and latches go through
// current(), which turns -1 into 0.
static int activecpu = -1;

// The chain is picked by activecpu, so the caller must set that before resetting; machine_start
// and in_context both do.
void z80_Reset() { Z80_Reset(z80_daisychain[activecpu < 0 ? 0 : activecpu]); }

// The chain reaches the core only at the next Z80 reset. cpu_init clears the array, while a
// machine_init hook runs before the resets in machine_start, so a chain set there is in time.
void cpu_setdaisychain(int cpu, const Z80_DaisyEntry* daisy_chain) {
    if (cpu >= 0 && cpu < MAX_CPU) z80_daisychain[cpu] = daisy_chain;
}

void Z80_Patch(Z80_RegisterSet*) {}
void Z80_Reti() {}
void Z80_Retn() {}

void m6502_Reset() {
    // The slot's flag says whether this 6502 has decimal mode; Reset6502
    // leaves the byte alone.
    const int n = activecpu < 0 ? 0 : activecpu;
    // Without a Machine or driver the flag falls to 0, which leaves decimal mode on.
    const MachineDriver* drv = Machine != nullptr ? Machine->drv : nullptr;
    Current6502.NoDecimal =
        drv != nullptr && (drv->cpu[n].cpu_type & CPU_FLAG_NO_DECIMAL) != 0 ? 1 : 0;
    Reset6502(&Current6502);
}
int m6502_Execute(int cycles) { return Run6502(&Current6502, cycles); }
void m6502_SetRegs(const M6502_RegisterSet* regs) { Current6502 = *regs; }
void m6502_GetRegs(M6502_RegisterSet* regs) { *regs = Current6502; }
int m6502_GetPC() { return Current6502.PC; }
void m6502_Cause_Interrupt(int code) { M6502_Cause_Interrupt(&Current6502, code); }
void m6502_Clear_Pending_Interrupts() { M6502_Clear_Pending_Interrupts(&Current6502); }

void Dummy_Reset() {}
// Reports the whole grant as run, so the scheduler's clock still advances for a slot without a
// real core.
int Dummy_Execute(int cycles) { return cycles; }
void Dummy_SetRegs(const void*) {}
void Dummy_GetRegs(void*) {}
int Dummy_GetPC() { return 0; }
void Dummy_Cause_Interrupt(int) {}
void Dummy_Clear_Pending_Interrupts() {}

// The table holds opaque register operations; each core's own take its typed
// record, so a thunk per core restores the type.
namespace {
// Recovers the record type from a core function's own signature. For a const pointer both
// specialisations match and the first is the more specialised, so `type` comes out without const
// either way.
template <class F> struct RecordOf;
template <class T> struct RecordOf<void (*)(const T*)> { using type = T; };
template <class T> struct RecordOf<void (*)(T*)> { using type = T; };

// An instantiation has the plain void-pointer signature the table wants. Casting the function
// pointers instead would mean calling through a mismatched type, which C++ leaves undefined.
template <auto F> void set_regs_of(const void* regs) {
    F(static_cast<const typename RecordOf<decltype(F)>::type*>(regs));
}
template <auto F> void get_regs_of(void* regs) {
    F(static_cast<typename RecordOf<decltype(F)>::type*>(regs));
}
} // namespace

// Indexed by cpu_type_row, so the row order must follow the CPU type constants. The three numbers
// after the counter pointer are the codes for no interrupt, IRQ and NMI; they differ per core, so
// compare with int_none and not with 0: the Z80's is -1.
CpuInterface cpuintf[CPU_TYPE_COUNT] = {
    {Dummy_Reset, Dummy_Execute, Dummy_SetRegs, Dummy_GetRegs, Dummy_GetPC,
     Dummy_Cause_Interrupt, Dummy_Clear_Pending_Interrupts, &dummy_icount, 0, -1, -1,
     cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {z80_Reset, Z80_Execute, set_regs_of<Z80_SetRegs>, get_regs_of<Z80_GetRegs>, Z80_GetPC,
     Z80_Cause_Interrupt, Z80_Clear_Pending_Interrupts, &Z80_ICount, -1, -1000, -2,
     cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {m6502_Reset, m6502_Execute, set_regs_of<m6502_SetRegs>, get_regs_of<m6502_GetRegs>,
     m6502_GetPC, m6502_Cause_Interrupt, m6502_Clear_Pending_Interrupts, &Current6502.ICount,
     0, 1, 2, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {i86_Reset, i86_Execute, set_regs_of<i86_SetRegs>, get_regs_of<i86_GetRegs>, i86_GetPC,
     i86_Cause_Interrupt, i86_Clear_Pending_Interrupts, &i86_ICount, 0, 2, 2,
     cpu_readmem20, cpu_writemem20, i86_SetOPBase, 20, 12, 8, 0},
    {I8039_Reset, I8039_Execute, set_regs_of<I8039_SetRegs>, get_regs_of<I8039_GetRegs>,
     I8039_GetPC, I8039_Cause_Interrupt, I8039_Clear_Pending_Interrupts, &I8039_ICount, 0, -1,
     -1, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {m6808_reset, m6808_execute, set_regs_of<m6808_SetRegs>, get_regs_of<m6808_GetRegs>,
     m6808_GetPC, m6808_Cause_Interrupt, m6808_Clear_Pending_Interrupts, &m6808_ICount, 0, 1, 2,
     cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {m6805_reset, m6805_execute, set_regs_of<m6805_SetRegs>, get_regs_of<m6805_GetRegs>,
     m6805_GetPC, m6805_Cause_Interrupt, m6805_Clear_Pending_Interrupts, &m6805_ICount, 0, 1,
     -1, cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {m6809_reset, m6809_execute, set_regs_of<m6809_SetRegs>, get_regs_of<m6809_GetRegs>,
     m6809_GetPC, m6809_Cause_Interrupt, m6809_Clear_Pending_Interrupts, &m6809_ICount, 0, 1, 4,
     cpu_readmem16, cpu_writemem16, cpu_setOPbase16, 16, 12, 4, 0},
    {MC68000_Reset, MC68000_Execute, set_regs_of<MC68000_SetRegs>,
     get_regs_of<MC68000_GetRegs>, MC68000_GetPC, MC68000_Cause_Interrupt,
     MC68000_Clear_Pending_Interrupts, &MC68000_ICount, 0, -1, -1, cpu_readmem24,
     cpu_writemem24, cpu_setOPbase24, 24, 14, 8, 2},
};

// ---- Scheduler state --------------------------------------------------------

namespace {

struct CpuRunState {
    CpuInterface* intf;
    // Interrupts still to come this frame. With 4 per frame the interrupt function sees 3, 2, 1, 0
    // through cpu_getiloops, and 0 is the one on the tick that starts the vertical blank.
    int iloops;
    unsigned totalcycles; // wraps after 2^32 cycles, which readers subtract modulo
    // Counts ticks of vblank_timer down to this CPU's next interrupt, then reloads from the
    // multiplier; -1 in the multiplier means the CPU has no per-frame interrupt.
    int vblank_int_countdown;
    int vblank_int_multiplier;
    TimerEntry* vblank_int_timer;
    double vblank_int_period;
    TimerEntry* timed_int_timer;
    double timed_int_period;
    int save_context;
    // Raw storage that the core casts to its own record type, hence the strictest alignment.
    alignas(std::max_align_t) unsigned char context[CPU_CONTEXT_SIZE];
};

CpuRunState cpu[MAX_CPU];
int totalcpu;
// Cycles granted to the current slice, filled in by timer_schedule_cpu. The cycle queries subtract
// the core's counter from it.
int running;
// Only a request: cpu_run acts on it between slices, so a reset asked for by a running CPU never
// restarts the machine in the middle of that CPU's execute call.
int have_to_reset;
int hiscoreloaded;
int interrupt_enable[MAX_CPU];
int interrupt_vector[MAX_CPU];
// The last result of updatescreen; nonzero ends the loop in cpu_run.
int usres;
int vblank;

TimerEntry* timeslice_timer;
TimerEntry* vblank_timer;
TimerEntry* refresh_timer;
TimerEntry* watchdog_timer;
double timeslice_period;
double vblank_period;
double refresh_period;
double refresh_period_inv;
double scanline_period;
double scanline_period_inv;
int vblank_multiplier;
int vblank_countdown;

int spin_timetrig;
int yield_timetrig;

constexpr int Z80_CAUSE_IRQ = -1000; // the Z80 row's IRQ code: "use the vector latch"

// A type outside the table gets the dummy row, so the returned pointer is never null.
CpuInterface* row_of(int cpu_type) {
    int row = cpu_type_row(cpu_type);
    if (row < 0 || row >= CPU_TYPE_COUNT) row = CPU_DUMMY;
    return &cpuintf[row];
}

const MachineCpu& slot(int n) { return Machine->drv->cpu[n]; }

int current() { return activecpu < 0 ? 0 : activecpu; }

int counter(int n) { return *cpu[n].intf->icount; }

// 16 bits give 0xFFFF and 24 bits give 0xFFFFFF. A width of 32 is handled apart because shifting a
// 32-bit value by 32 is undefined.
int address_mask(const CpuInterface* intf) {
    return intf->address_bits >= 32 ? -1 : static_cast<int>((1u << intf->address_bits) - 1);
}

// Loads CPU n's registers into its core when the core is shared.
void load_context(int n) {
    if (cpu[n].save_context) cpu[n].intf->set_regs(cpu[n].context);
}
void store_context(int n) {
    if (cpu[n].save_context) cpu[n].intf->get_regs(cpu[n].context);
}

// Runs `action` on CPU n with its memory context (and registers) in place.
template <class Action> void in_context(int n, Action action) {
    // On return the outer CPU gets its memory context back but not its registers. With a shared
    // core this therefore belongs between slices, and the services below get here through
    // TIMER_IMMEDIATE timers. When no CPU was active, CPU n's memory stays mapped until the next
    // swap.
    int old = activecpu;
    activecpu = n;
    memorycontextswap(n);
    load_context(n);
    action();
    store_context(n);
    activecpu = old;
    if (old >= 0) memorycontextswap(old);
}

// The function runs inside CPU n's context, so interrupt() and nmi_interrupt() read that CPU's
// latches through current(). Its result replaces `code`, and the test after the context is left
// uses the replaced value.
void cpu_generate_interrupt(int n, int (*function)(), int code) {
    in_context(n, [&] {
        if (function != nullptr) code = function();
        cpu[n].intf->cause_interrupt(code);
    });
    // Wakes a CPU waiting in cpu_spinuntil_int or cpu_yielduntil_int. A result of int_none, as
    // from a disabled interrupt, must not end the wait.
    if (code != cpu[n].intf->int_none) timer_trigger(TRIGGER_INT + n);
}

void cpu_clear_interrupts(int n) {
    in_context(n, [&] { cpu[n].intf->clear_pending_interrupts(); });
}

void cpu_reset_cpu(int n) {
    in_context(n, [&] { cpu[n].intf->reset(); });
}

void cpu_manualintcallback(int param) {
    // The low three bits hold the CPU and the rest the code. Code -1 for CPU 2 is packed as -6: -6
    // & 7 gives 2 and -6 >> 3 gives -1.
    cpu_generate_interrupt(param & 7, nullptr, param >> 3);
}
void cpu_clearintcallback(int n) { cpu_clear_interrupts(n); }
void cpu_resetcallback(int n) { cpu_reset_cpu(n); }

void cpu_vblankreset() {
    const SystemDriver* game = Machine->gamedrv;
    // The load is tried again every frame until the hook returns nonzero, which lets it wait until
    // the game has set up its score table.
    if (!hiscoreloaded && game != nullptr && game->hiscore_load != nullptr)
        hiscoreloaded = game->hiscore_load();
    update_input_ports();
    for (int n = 0; n < totalcpu; n++)
        cpu[n].iloops = timer_iscpususpended(n) ? -1 : slot(n).vblank_interrupts_per_frame - 1;
}

void cpu_updatecallback(int) {
    // End of the vertical blank. Drawing comes before the flag is cleared, so code called while
    // drawing still reads vblank as 1.
    if (!(Machine->drv->video_attributes & VIDEO_ATTR_DRAW_AT_VBLANK_START))
        usres = updatescreen();
    vblank = 0;
    sound_update();
    inputport_vblank_end();
    // Restarting the stopwatch here makes the end of the vertical blank the zero point for
    // cpu_getscanline, cpu_getfcount and cpu_scalebyfcount.
    timer_reset(refresh_timer, TIMER_FOREVER);
}

void cpu_vblankcallback(int) {
    // Interrupts are raised before the frame bookkeeping below. In the other order,
    // cpu_vblankreset would reload iloops first and the last interrupt of the old frame would be
    // taken off the new count.
    for (int n = 0; n < totalcpu; n++) {
        CpuRunState& c = cpu[n];
        if (c.vblank_int_multiplier != -1) {
            if (--c.vblank_int_countdown == 0) {
                if (slot(n).vblank_interrupt != nullptr)
                    cpu_generate_interrupt(n, slot(n).vblank_interrupt, 0);
                c.iloops--;
                c.vblank_int_countdown = c.vblank_int_multiplier;
                timer_reset(c.vblank_int_timer, TIMER_FOREVER);
            }
        } else if (vblank_countdown == 1) {
            // A CPU without per-frame interrupts restarts its stopwatch once a frame, on the last
            // tick, so cpu_geticount counts down to the vertical blank for it.
            timer_reset(c.vblank_int_timer, TIMER_FOREVER);
        }
    }
    if (--vblank_countdown == 0) {
        if (Machine->drv->video_attributes & VIDEO_ATTR_DRAW_AT_VBLANK_START)
            usres = updatescreen();
        // The driver gives the duration in microseconds and timers take seconds. A duration of 0
        // still goes through the callback, which does the end-of-frame work.
        timer_set(Machine->drv->vblank_duration * 1e-6, 0, cpu_updatecallback);
        vblank = 1;
        cpu_vblankreset();
        vblank_countdown = vblank_multiplier;
    }
}

void cpu_timeslicecallback(int) { timer_trigger(TRIGGER_TIMESLICE); }

void cpu_timedintcallback(int n) {
    if (slot(n).timed_interrupt != nullptr) cpu_generate_interrupt(n, slot(n).timed_interrupt, 0);
}

void watchdog_callback(int) {
    // The one-shot timer has expired, so the pointer is dropped before the restart; otherwise
    // remove_timer in cpu_inittimers would be handed a finished entry.
    watchdog_timer = nullptr;
    if (errorlog) fprintf(errorlog, "warning: reset caused by the watchdog\n");
    machine_reset();
}

void remove_timer(TimerEntry*& timer) {
    if (timer != nullptr) timer_remove(timer);
    timer = nullptr;
}

void cpu_inittimers() {
    const MachineDriver* drv = Machine->drv;
    remove_timer(timeslice_timer);
    remove_timer(refresh_timer);
    remove_timer(watchdog_timer);
    remove_timer(vblank_timer);

    int slices = drv->cpu_slices_per_frame < 1 ? 1 : drv->cpu_slices_per_frame;
    timeslice_period = 1.0 / (drv->frames_per_second * slices);
    timeslice_timer = timer_pulse(timeslice_period, 0, cpu_timeslicecallback);

    refresh_period = 1.0 / drv->frames_per_second;
    refresh_period_inv = 1.0 / refresh_period;
    // Never fires: it serves as a stopwatch whose elapsed time is the position in the frame.
    refresh_timer = timer_set(TIMER_FOREVER, 0, nullptr);

    if (drv->vblank_duration != 0) {
        // The visible area's bounds are inclusive, hence the +1. At 60 frames per second with a
        // 2500 microsecond blank and 224 lines, a line lasts (16666.7 - 2500) / 224, about 63.2
        // microseconds.
        int lines = drv->visible_area[3] - drv->visible_area[2] + 1;
        scanline_period = (refresh_period - drv->vblank_duration * 1e-6) / (lines > 0 ? lines : 1);
    } else {
        scanline_period = refresh_period / (drv->screen_height > 0 ? drv->screen_height : 1);
    }
    scanline_period_inv = 1.0 / scanline_period;

    watchdog_timer = timer_set(TIMER_FOREVER, 0, watchdog_callback);

    // Finds the smallest tick count per frame that every nonzero interrupt count divides, by
    // stepping through multiples of the largest. Counts of 2 and 3 start at 3, which 2 does not
    // divide, and end at 6.
    int largest = 1;
    for (int n = 0; n < totalcpu; n++)
        if (slot(n).vblank_interrupts_per_frame > largest) largest = slot(n).vblank_interrupts_per_frame;
    vblank_multiplier = largest;
    for (;;) {
        bool all = true;
        for (int n = 0; n < totalcpu; n++) {
            int k = slot(n).vblank_interrupts_per_frame;
            if (k >= 1 && vblank_multiplier % k != 0) all = false;
        }
        if (all) break;
        vblank_multiplier += largest;
    }

    for (int n = 0; n < totalcpu; n++) {
        int k = slot(n).vblank_interrupts_per_frame;
        // With 6 ticks a frame, a CPU with 2 interrupts fires on ticks 3 and 6 and one with 3 on
        // ticks 2, 4 and 6. Exact division makes the last interrupt fall on the frame's final
        // tick.
        cpu[n].vblank_int_multiplier = cpu[n].vblank_int_countdown = k >= 1 ? vblank_multiplier / k : -1;
    }

    vblank_period = 1.0 / (drv->frames_per_second * vblank_multiplier);
    vblank_timer = timer_pulse(vblank_period, 0, cpu_vblankcallback);
    vblank_countdown = vblank_multiplier;

    for (int n = 0; n < totalcpu; n++) {
        CpuRunState& c = cpu[n];
        remove_timer(c.vblank_int_timer);
        remove_timer(c.timed_int_timer);
        int k = slot(n).vblank_interrupts_per_frame;
        c.vblank_int_period = 1.0 / (drv->frames_per_second * (k > 1 ? k : 1));
        c.vblank_int_timer = timer_set(TIMER_FOREVER, 0, nullptr);
        // A negative rate is not valid; taking it as none keeps the pulse
        // from firing at ever earlier times.
        int rate = slot(n).timed_interrupts_per_second;
        if (rate > 0) {
            // From 50000 up the number is a period in nanoseconds, not a rate: 100000 means 100
            // microseconds, or 10000 interrupts a second, while 49999 still means 49999 a second.
            c.timed_int_period = rate >= 50000 ? rate * 1e-9 : 1.0 / rate;
            c.timed_int_timer = timer_pulse(c.timed_int_period, n, cpu_timedintcallback);
        }
    }
}

// Starts (or restarts) the machine: standing timers, CPUs, latches, resets.
void machine_start() {
    // The timers come first because the later steps, machine_init included, may rely on them. The
    // suspension states must be settled before cpu_vblankreset, which gives a suspended CPU an
    // iloops of -1.
    cpu_inittimers();
    for (int n = 0; n < totalcpu; n++)
        if (!((slot(n).cpu_type & CPU_FLAG_AUDIO) && Machine->sample_rate == 0))
            timer_suspendcpu(n, 0);
    have_to_reset = 0;
    hiscoreloaded = 0;
    vblank = 0;
    if (errorlog) fprintf(errorlog, "Machine reset\n");
    for (int n = 0; n < MAX_CPU; n++) {
        interrupt_enable[n] = 1;
        interrupt_vector[n] = 0xff;
    }
    // Runs after the latches get their defaults, so the hook can override them, and before the CPU
    // resets, so what it prepares, such as daisy chains, is seen by them.
    if (Machine->drv->machine_init != nullptr) Machine->drv->machine_init();
    for (int n = 0; n < totalcpu; n++) {
        memorycontextswap(n);
        load_context(n);
        // Must precede the reset: the Z80 and 6502 adapters look up their slot's chain or flags
        // through activecpu.
        activecpu = n;
        cpu[n].intf->reset();
        store_context(n);
        cpu[n].totalcycles = 0;
    }
    cpu_vblankreset();
    usres = 0;
}

} // namespace

// ---- Run control ------------------------------------------------------------

void cpu_init() {
    // The first slot with type 0 ends the list, so CPUs must be entered without gaps.
    totalcpu = 0;
    while (totalcpu < MAX_CPU && slot(totalcpu).cpu_type != 0) totalcpu++;
    for (int n = 0; n < MAX_CPU; n++) {
        cpu[n] = CpuRunState{};
        // Unused slots get the dummy row, so the queries can follow intf even when the machine has
        // no CPU.
        cpu[n].intf = row_of(n < totalcpu ? slot(n).cpu_type : CPU_DUMMY);
    }
    for (auto& chain : z80_daisychain) chain = nullptr;
    timer_init();
    // Nulled so that the first cpu_inittimers finds nothing to remove.
    vblank_timer = watchdog_timer = refresh_timer = timeslice_timer = nullptr;
    activecpu = -1;
}

void cpu_run() {
    for (int n = 0; n < totalcpu; n++) {
        // Registers are swapped only where two slots use the same core. With two Z80s and a 6502,
        // both Z80s save and load their records, while the 6502 keeps its state in the core
        // throughout.
        cpu[n].save_context = 0;
        for (int m = 0; m < totalcpu; m++)
            if (m != n && cpu_type_row(slot(m).cpu_type) == cpu_type_row(slot(n).cpu_type))
                cpu[n].save_context = 1;
    }

    machine_start();
    for (;;) {
        if (have_to_reset) machine_start();
        int n;
        if (timer_schedule_cpu(&n, &running)) {
            CpuRunState& c = cpu[n];
            activecpu = n;
            memorycontextswap(n);
            load_context(n);
            // The fetch base must match this CPU's program counter and memory before it executes.
            // The mask drops bits the bus does not carry, such as the 68000's top 8.
            c.intf->set_op_base(c.intf->get_pc() & address_mask(c.intf));
            // The 6502 adapter reports its cycles in 16 bits.
            assert(c.intf != &cpuintf[CPU_M6502] || running < 65536);
            int ran = c.intf->execute(running);
            c.totalcycles += static_cast<unsigned>(ran);
            // The registers must be saved before activecpu is cleared and time advances: an
            // interrupt or reset delivered between slices loads this record, changes it and stores
            // it again.
            store_context(n);
            updatememorybase(n);
            activecpu = -1;
            timer_update_cpu(n, ran);
        }
        if (usres) break;
    }

    const SystemDriver* game = Machine->gamedrv;
    // Scores are saved only if they were loaded; otherwise memory the game never filled would
    // overwrite the saved table.
    if (hiscoreloaded && game != nullptr && game->hiscore_save != nullptr) game->hiscore_save();
}

void machine_reset() {
    const SystemDriver* game = Machine->gamedrv;
    // Saved at once, while memory still holds the scores. Clearing the flag then prevents a second
    // save at exit and makes the next frames load them again after the restart.
    if (hiscoreloaded && game != nullptr && game->hiscore_save != nullptr) game->hiscore_save();
    hiscoreloaded = 0;
    have_to_reset = 1;
}

void watchdog_reset_w(int, int) {
    // The timer is created with no expiry, so the watchdog stays idle until the game first touches
    // it. From then on a gap of one second resets the machine.
    if (watchdog_timer != nullptr) timer_reset(watchdog_timer, 1.0);
}

int watchdog_reset_r(int) {
    if (watchdog_timer != nullptr) timer_reset(watchdog_timer, 1.0);
    return 0;
}

// ---- Services -----------------------------------------------------------------

void cpu_reset(int n) { timer_set(TIMER_IMMEDIATE, n, cpu_resetcallback); }

void cpu_cause_interrupt(int n, int code) {
    // Packed without shifting a negative value; unpacked by an arithmetic shift.
    int param = static_cast<int>((static_cast<unsigned>(code) << 3) | static_cast<unsigned>(n & 7));
    // Delivery waits for the timer because the caller may be a CPU in the middle of its slice,
    // whose registers are not yet saved.
    timer_set(TIMER_IMMEDIATE, param, cpu_manualintcallback);
}

void cpu_clear_pending_interrupts(int n) { timer_set(TIMER_IMMEDIATE, n, cpu_clearintcallback); }

void cpu_halt(int n, int running_flag) {
    if (n < 0 || n >= MAX_CPU) return;
    // The flag's sense is reversed here: 0 suspends the CPU, anything else lets it run.
    timer_suspendcpu(n, running_flag == 0);
}

int cpu_getstatus(int n) {
    if (n < 0 || n >= MAX_CPU) return 0;
    return !timer_iscpususpended(n);
}

void interrupt_enable_w(int, int data) {
    int c = current();
    interrupt_enable[c] = data;
    // Disabling also drops an interrupt already pending, through a timer since the writing CPU is
    // still executing.
    if (data == 0) timer_set(TIMER_IMMEDIATE, c, cpu_clearintcallback);
}

void interrupt_vector_w(int, int data) {
    int c = current();
    // Writing the same vector again must not discard a pending interrupt, so only a change clears
    // it.
    if (interrupt_vector[c] != data) {
        interrupt_vector[c] = data;
        timer_set(TIMER_IMMEDIATE, c, cpu_clearintcallback);
    }
}

int interrupt() {
    int c = current();
    const CpuInterface* intf = cpu[c].intf;
    if (interrupt_enable[c] == 0) return intf->int_none;
    // The Z80 row's IRQ code is a marker, not something to pass on: the value handed to the core
    // is the latch, 0xff until the game writes one.
    if (intf->int_irq == Z80_CAUSE_IRQ) return interrupt_vector[c];
    return intf->int_irq;
}

int nmi_interrupt() {
    int c = current();
    return interrupt_enable[c] ? cpu[c].intf->int_nmi : cpu[c].intf->int_none;
}

int ignore_interrupt() { return cpu[current()].intf->int_none; }

void cpu_trigger(int trigger) { timer_trigger(trigger); }

void cpu_triggertime(double duration, int trigger) { timer_set(duration, trigger, cpu_trigger); }

void cpu_spinuntil_trigger(int trigger) { timer_suspendcpu_trigger(current(), trigger); }
// The trigger number matches the one cpu_generate_interrupt fires for this CPU.
void cpu_spinuntil_int() { cpu_spinuntil_trigger(TRIGGER_INT + current()); }
void cpu_spin() { cpu_spinuntil_trigger(TRIGGER_TIMESLICE); }

void cpu_spinuntil_time(double duration) {
    // Timed waits take trigger numbers in rotation, so overlapping waits do not end each other.
    // After 256 waits the numbers repeat.
    int trigger = TRIGGER_SPINUNTIL_TIME + spin_timetrig;
    timer_suspendcpu_trigger(current(), trigger);
    timer_set(duration, trigger, cpu_trigger);
    spin_timetrig = (spin_timetrig + 1) & 255;
}

void cpu_yielduntil_trigger(int trigger) { timer_holdcpu_trigger(current(), trigger); }
void cpu_yielduntil_int() { cpu_yielduntil_trigger(TRIGGER_INT + current()); }
void cpu_yield() { cpu_yielduntil_trigger(TRIGGER_TIMESLICE); }

void cpu_yielduntil_time(double duration) {
    // The same rotation as in cpu_spinuntil_time, with its own base and counter.
    int trigger = TRIGGER_YIELDUNTIL_TIME + yield_timetrig;
    timer_holdcpu_trigger(current(), trigger);
    timer_set(duration, trigger, cpu_trigger);
    yield_timetrig = (yield_timetrig + 1) & 255;
}

// ---- Queries ------------------------------------------------------------------

int cpu_getactivecpu() { return current(); }
int cpu_gettotalcpu() { return totalcpu; }
int cpu_getpc() { return cpu[current()].intf->get_pc(); }

int cpu_getpreviouspc() {
    int c = current();
    switch (cpu_type_row(slot(c).cpu_type)) {
    case CPU_Z80:
    case CPU_M6502:
    case CPU_I8039:
    case CPU_MC68000:
        // Kept by the core as it executes, not derived here; the types listed are the ones this
        // relies on.
        return previouspc;
    default:
        if (errorlog)
            fprintf(errorlog, "cpu_getpreviouspc: unsupported CPU type %02x\n", slot(c).cpu_type);
        return -1;
    }
}

int cpu_getreturnpc() {
    int c = current();
    if (cpu_type_row(slot(c).cpu_type) == CPU_Z80) {
        // SP is the eighth 32-bit slot of the Z80's register record.
        alignas(std::max_align_t) unsigned char regs[CPU_CONTEXT_SIZE] = {};
        // Asks the core itself, since the stored context is out of date while a slice runs.
        cpu[c].intf->get_regs(regs);
        uint32_t sp;
        memcpy(&sp, regs + 7 * sizeof(uint32_t), sizeof sp);
        sp &= 0xFFFF;
        // The low byte comes first and the address wraps: with SP at 0xFFFF the high byte is read
        // from 0x0000. The result is a return address only while nothing else has been pushed
        // above it.
        return RAM[sp] | (RAM[(sp + 1) & 0xFFFF] << 8);
    }
    if (errorlog) fprintf(errorlog, "cpu_getreturnpc: unsupported CPU type %02x\n", slot(c).cpu_type);
    return -1;
}

// The core's counter runs down from the grant: with 1000 granted and 400 left, 600 have run.
int cycles_currently_ran() { return running - counter(current()); }
int cycles_left_to_run() { return counter(current()); }
void cpu_seticount(int cycles) { *cpu[current()].intf->icount = cycles; }
int cpu_gettotalcycles() {
    int c = current();
    // The stored total grows only when a slice ends, so the part of the current slice is added.
    // Unsigned arithmetic keeps the wrap defined, and the difference of two readings stays right
    // across it.
    return static_cast<int>(cpu[c].totalcycles + static_cast<unsigned>(running - counter(c)));
}

int cpu_geticount() {
    int c = current();
    // Cycles until this CPU's next per-frame interrupt. At 60 a second and 3000000 cycles a
    // second, halfway through the period gives 25000; a late reading is held at 0.
    int result = static_cast<int>((cpu[c].vblank_int_period - timer_timeelapsed(cpu[c].vblank_int_timer)) *
                                  sec_to_cycles[c]);
    return result < 0 ? 0 : result;
}

int cpu_getfcount() {
    int c = current();
    int result = static_cast<int>((refresh_period - timer_timeelapsed(refresh_timer)) * sec_to_cycles[c]);
    return result < 0 ? 0 : result;
}

int cpu_getfperiod() { return static_cast<int>(refresh_period * sec_to_cycles[current()]); }

int cpu_scalebyfcount(int value) {
    // Halfway through the frame 100 becomes 50. The elapsed time can run past one period, so the
    // result is held at `value`, with the comparison turned round for negative values.
    int result = static_cast<int>(value * timer_timeelapsed(refresh_timer) * refresh_period_inv);
    if (value >= 0) return result <= value ? result : value;
    return result >= value ? result : value;
}

int cpu_getscanline() { return static_cast<int>(timer_timeelapsed(refresh_timer) * scanline_period_inv); }

double cpu_getscanlinetime(int scanline) {
    double target = timer_starttime(refresh_timer) + scanline * scanline_period;
    double now = timer_gettime();
    // A line already reached, or being reached right now, is taken from the next frame, so for a
    // line within the frame the delay is above zero.
    if (now >= target) target += 1.0 / Machine->drv->frames_per_second;
    return target - now;
}

double cpu_getscanlineperiod() { return scanline_period; }
int cpu_getiloops() { return cpu[current()].iloops; }
int cpu_getvblank() { return vblank; }
