// Test-only machinery for the machine core: an event log, a stub CPU that
// can stand in for any cpuintf row, a test system built from static records,
// and a fixture that sets a machine up and tears it down again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "core/timer.h"

// ---- Event log ----------------------------------------------------------------

struct Event {
    std::string what;
    int cpu;
    int value;
    double time;  // timer_gettime() when logged
    double local; // the CPU's own time then (when cpu names one)
    int frames;   // frames updatescreen had seen then
};

std::vector<Event>& events();
void log_event(const std::string& what, int cpu = -1, int value = 0);
// The events named `what`, in order.
std::vector<Event> events_named(const std::string& what);
int count_events(const std::string& what);

// ---- Hook doubles (core/tests/doubles.cpp) ------------------------------------

// updatescreen ends the run after this many frames (0: never).
extern int double_frames_to_run;
extern int double_frames_seen;
// Called by update_input_ports after it logged "vblank_start".
extern void (*double_vblank_start_hook)();

// ---- Stub CPU -------------------------------------------------------------------

// The stub's instruction set. Addresses are three operand bytes, low first,
// masked to the bus; port numbers two bytes.
enum StubOp : uint8_t {
    OP_NOP = 0x00,   // 4 cycles
    OP_LD = 0x01,    // addr: A = memory byte, 8 cycles
    OP_ST = 0x02,    // addr, byte: memory byte = value, 8 cycles
    OP_IN = 0x03,    // port: A = port value, 6 cycles
    OP_OUT = 0x04,   // port, byte, 6 cycles
    OP_JMP = 0x05,   // addr, then the opcode-base check, 5 cycles
    OP_SPIN = 0x06,  // cpu_spinuntil_int, 4 cycles
    OP_YIELD = 0x07, // cpu_yielduntil_int, 4 cycles
    OP_INT = 0x08,   // cpu, code (signed byte): cpu_cause_interrupt, 6 cycles
    OP_SLOW = 0x09,  // 10 cycles, the longest
    OP_STA = 0x0A,   // addr: memory byte = A, 8 cycles
    OP_YSLICE = 0x0B, // cpu_yield (until the next time slice), 4 cycles
};
constexpr int STUB_LONGEST = 10;

// The stub's register record; PC and SP sit in the seventh and eighth 32-bit
// slots, where the Z80's record keeps them.
struct StubRegs {
    uint32_t slot[8];
    uint32_t a;
    int32_t pending;      // stored interrupt code
    int32_t has_pending;
    uint32_t vector;      // interrupt entry address, read at reset
    int64_t counted;      // cycles the stub has executed itself
    int32_t resets;
};
constexpr int STUB_PC = 6;
constexpr int STUB_SP = 7;

// The live state of the stub standing in for `row`.
StubRegs& stub_regs(int row);
int& stub_icount(int row);

// Installs the stub's operations and counter in a cpuintf row (codes, bus
// functions and geometry stay the row's) and restores the row afterwards.
class StubRow {
public:
    explicit StubRow(int row);
    ~StubRow();
    StubRow(const StubRow&) = delete;
    StubRow& operator=(const StubRow&) = delete;

private:
    int row_;
    CpuInterface saved_;
};

// ---- Test system -------------------------------------------------------------------

extern const MemoryMapEntry test_readmem[];
extern const MemoryMapEntry test_writemem[];
extern const PortMapEntry test_readport[];
extern const PortMapEntry test_writeport[];
extern const MemoryMapEntry test_readmem24[];
extern const MemoryMapEntry test_writemem24[];

// A MachineCpu of the test system's maps.
MachineCpu test_cpu(int type, int clock, int region = 0);
MachineCpu test_cpu24(int clock, int region = 0);
// The base machine: one slot (to be filled), 60 fps, 1 slice.
MachineDriver test_machine();
// The base machine with one CPU slot.
MachineDriver test_machine_with(const MachineCpu& cpu);

// Interrupt functions and hooks of the test system.
// Logs "vblank_int" (value: cpu_getiloops) and "vblank_int_state" (value:
// 2 when held, 1 when suspended), and returns interrupt().
int test_vblank_interrupt();
int test_timed_interrupt();       // logs "timed_int", returns interrupt()
void test_machine_init();         // logs "machine_init"
int test_hiscore_load();          // logs, answers 0, 0, then 1
void test_hiscore_save();         // logs "hiscore_save"
extern int test_hiscore_loads;

// Handler traces of the test maps.
struct HandlerCall {
    int handler; // which handler
    int offset;
    int data;
    int cpu;     // cpu_getactivecpu() at the call
};
std::vector<HandlerCall>& handler_calls();

// Sets `driver` up as the running machine: regions of `region_size` bytes for
// each CPU region used (filled by the test), cpu_init, initmemoryhandlers,
// and an errorlog captured in memory. Undone by the destructor.
class TestMachine {
public:
    explicit TestMachine(const MachineDriver& driver, int region_size = 0x10000,
                         int sample_rate = 22050);
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    unsigned char* region(int n) { return Machine->memory_region[n]; }
    // Everything written to errorlog so far.
    std::string log();
    void clear_log();

    MachineDriver driver;
    SystemDriver game;

private:
    char* log_buffer_ = nullptr;
    size_t log_size_ = 0;
};

// Writes a program into memory: the bytes in order starting at `address`.
void poke(unsigned char* image, int address, std::initializer_list<int> bytes);
// Start vector at 0..2 and interrupt vector at 3..5.
void set_vectors(unsigned char* image, int start, int vector);
// An endless loop at `address` of NOP, NOP, SLOW, JMP back (23 cycles).
void loop_program(unsigned char* image, int address);
