// The CPU interface table and the CPU scheduler: one CpuInterface row per CPU
// type, the adapters that fit cores to the table, the main loop cpu_run, the
// interrupt generation and latches, and the services and queries that system
// drivers, chips and the user interface call.
#pragma once

#include "core/cpu_decls.h"
#include "core/driver.h"

struct TimerEntry;

// One row per CPU type code (core/driver.h: CPU_DUMMY ... CPU_MC68000).
struct CpuInterface {
    void (*reset)();
    int (*execute)(int cycles);                 // cycles run, overrun included
    void (*set_regs)(const void* regs);
    void (*get_regs)(void* regs);
    int (*get_pc)();
    void (*cause_interrupt)(int code);
    void (*clear_pending_interrupts)();
    int* icount;                                // the core's cycle counter
    int int_none;
    int int_irq;
    int int_nmi;
    int (*memory_read)(int address);
    void (*memory_write)(int address, int data);
    void (*set_op_base)(int pc);
    int address_bits;
    int abits_level1;
    int abits_level2;
    int abits_min;
};

constexpr int CPU_TYPE_COUNT = 9;
// Writable so that tests can put a stand-in core into a row for a while.
extern CpuInterface cpuintf[CPU_TYPE_COUNT];

// The row of a slot's cpu_type (flag bits 8-15 removed); two slots are of the
// same kind when these values are equal.
inline int cpu_type_row(int cpu_type) { return cpu_type & CPU_TYPE_ROW_MASK; }

// Per-CPU register save area, used when two CPUs of a machine share a core.
// Every core static_asserts that its register record fits.
constexpr int CPU_CONTEXT_SIZE = 1024;

// Trigger values.
constexpr int TRIGGER_TIMESLICE = -1000;
constexpr int TRIGGER_INT = -2000;             // + CPU number
constexpr int TRIGGER_YIELDUNTIL_TIME = -3000; // + counter
constexpr int TRIGGER_SPINUNTIL_TIME = -4000;  // + counter

// ---- Adapters and row 0 ------------------------------------------------------
extern M6502_RegisterSet Current6502;
extern int dummy_icount;
extern const Z80_DaisyEntry* z80_daisychain[MAX_CPU];

void z80_Reset();
void cpu_setdaisychain(int cpu, const Z80_DaisyEntry* daisy_chain);

void m6502_Reset();
int m6502_Execute(int cycles);
void m6502_SetRegs(const M6502_RegisterSet* regs);
void m6502_GetRegs(M6502_RegisterSet* regs);
int m6502_GetPC();
void m6502_Cause_Interrupt(int code);
void m6502_Clear_Pending_Interrupts();

void Dummy_Reset();
int Dummy_Execute(int cycles);
void Dummy_SetRegs(const void* regs);
void Dummy_GetRegs(void* regs);
int Dummy_GetPC();
void Dummy_Cause_Interrupt(int code);
void Dummy_Clear_Pending_Interrupts();

// ---- Run control ----------------------------------------------------------
void cpu_init();
void cpu_run();
void machine_reset();
void watchdog_reset_w(int offset, int data);
int watchdog_reset_r(int offset);

// ---- Services ---------------------------------------------------------------
void cpu_reset(int cpu);
void cpu_cause_interrupt(int cpu, int code);
void cpu_clear_pending_interrupts(int cpu);
void cpu_halt(int cpu, int running);
int cpu_getstatus(int cpu);

void interrupt_enable_w(int offset, int data);
void interrupt_vector_w(int offset, int data);
int interrupt();
int nmi_interrupt();
int ignore_interrupt();

void cpu_trigger(int trigger);
void cpu_triggertime(double duration, int trigger);
void cpu_spin();
void cpu_spinuntil_trigger(int trigger);
void cpu_spinuntil_int();
void cpu_spinuntil_time(double duration);
void cpu_yield();
void cpu_yielduntil_trigger(int trigger);
void cpu_yielduntil_int();
void cpu_yielduntil_time(double duration);

// ---- Queries (current CPU: the one running or called in its context, else 0)
int cpu_getactivecpu();
int cpu_gettotalcpu();
int cpu_getpc();
int cpu_getpreviouspc();
int cpu_getreturnpc();
int cycles_currently_ran();
int cycles_left_to_run();
int cpu_gettotalcycles();
int cpu_geticount();
int cpu_getfcount();
int cpu_getfperiod();
int cpu_scalebyfcount(int value);
int cpu_getscanline();
double cpu_getscanlinetime(int scanline);
double cpu_getscanlineperiod();
void cpu_seticount(int cycles);
int cpu_getiloops();
int cpu_getvblank();

// ---- Hooks of other units that the scheduler calls ---------------------------
int updatescreen();           // run unit: non-zero ends the run
void update_input_ports();    // input ports, at every vertical-blank start
void inputport_vblank_end();  // input ports, at every vertical-blank end
void sound_update();          // sound core, once per frame
