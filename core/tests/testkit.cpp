#include "core/tests/testkit.h"

#include <cstdlib>
#include <cstring>

// ---- Event log ------------------------------------------------------------------

std::vector<Event>& events() {
    static std::vector<Event> log;
    return log;
}

void log_event(const std::string& what, int cpu, int value) {
    // The local time stays 0 when no valid slot is named, for example for cpu -1; the range check
    // keeps such a number from being used as a slot index.
    double local = 0;
    if (cpu >= 0 && cpu < cpu_gettotalcpu()) local = timer_cpustate(cpu)->time;
    events().push_back({what, cpu, value, timer_gettime(), local, double_frames_seen});
}

// Returns copies, so a result taken mid-run stays valid while the log grows, but does not pick up
// later events.
std::vector<Event> events_named(const std::string& what) {
    std::vector<Event> found;
    for (const Event& e : events())
        if (e.what == what) found.push_back(e);
    return found;
}

int count_events(const std::string& what) { return static_cast<int>(events_named(what).size()); }

// ---- Stub CPU ---------------------------------------------------------------------

namespace {

// The row operations are plain function pointers without a context argument, so the state is
// static and the template gives each row its own copy. Two CPU slots of one row share this record;
// they stay apart only if the caller swaps it with get_regs and set_regs between slices.
template <int Row> struct Stub {
    static inline StubRegs regs{};
    static inline int icount = 0;

    static const CpuInterface& row() { return cpuintf[Row]; }
    static bool wide() { return row().address_bits > 16; }
    // A 16-bit bus gives (1 << 16) - 1 = 0xFFFF. Program counters and operand addresses pass
    // through this, so they wrap at the end of the bus.
    static int mask() { return static_cast<int>((1u << row().address_bits) - 1); }
    static uint32_t& pc() { return regs.slot[STUB_PC]; }

    static int read(int a) {
        switch (row().address_bits) {
        case 24: return cpu_readmem24(a);
        case 20: return cpu_readmem20(a);
        default: return cpu_readmem16(a);
        }
    }
    static void write(int a, int v) {
        switch (row().address_bits) {
        case 24: cpu_writemem24(a, v); break;
        case 20: cpu_writemem20(a, v); break;
        default: cpu_writemem16(a, v); break;
        }
    }
    // Needed after a jump or interrupt entry, because opcode and operand fetches index OP_ROM and
    // OP_RAM directly and the new address may lie in another block.
    static void opbase_check() {
        const int p = static_cast<int>(pc()) & mask();
        switch (row().address_bits) {
        case 24: update_opbase24(p); break;
        case 20: cpu_setOPbase20(p); break;
        default: update_opbase16(p); break;
        }
    }
    static int operand(int i) { return OP_RAM[(static_cast<int>(pc()) + i) & mask()]; }
    static int address_operand() {
        return (operand(1) | operand(2) << 8 | operand(3) << 16) & mask();
    }

    // Vectors come through the row's own memory_read, low byte first: bytes 00 01 00 give 0x100.
    // The program counter is set before set_op_base, which is passed it. A and the cycle count
    // survive, so counted keeps growing across machine resets.
    static void reset() {
        const int start = row().memory_read(0) | row().memory_read(1) << 8 | row().memory_read(2) << 16;
        regs.vector = static_cast<uint32_t>(row().memory_read(3) | row().memory_read(4) << 8 |
                                            row().memory_read(5) << 16);
        pc() = static_cast<uint32_t>(start & mask());
        regs.has_pending = 0;
        regs.resets++;
        log_event("reset", cpu_getactivecpu());
        row().set_op_base(static_cast<int>(pc()));
    }

    // No return address is saved and no cycles are charged; a handler has to jump back by itself.
    // The request is cleared on entry, so one request enters the handler once.
    static void take_interrupt() {
        log_event("int", cpu_getactivecpu(), regs.pending);
        regs.has_pending = 0;
        pc() = regs.vector & static_cast<uint32_t>(mask());
        opbase_check();
    }

    // Instructions are not split, so a slice can overrun: 15 cycles of OP_SLOW leave icount at 5,
    // then -5, and 20 is returned. Core calls may change icount through the row's pointer, which
    // alters the returned figure, whereas counted adds only instruction costs.
    static int execute(int cycles) {
        icount = cycles;
        while (icount > 0) {
            // Checked before each instruction, so a request raised by one instruction is taken
            // ahead of the next. If the slice ends first, it waits in the record for the next
            // execute.
            if (regs.has_pending) take_interrupt();
            const int p = static_cast<int>(pc()) & mask();
            previouspc = p;
            int cost;
            switch (OP_ROM[p]) {
            case OP_LD:
                regs.a = static_cast<uint32_t>(read(address_operand()));
                // Operands are addressed relative to the program counter, so it may advance only
                // after they have been read; the other instructions with operands follow the same
                // order.
                pc() += 4;
                cost = 8;
                break;
            case OP_ST:
                write(address_operand(), operand(4));
                pc() += 5;
                cost = 8;
                break;
            case OP_STA:
                write(address_operand(), static_cast<int>(regs.a));
                pc() += 4;
                cost = 8;
                break;
            case OP_IN:
                regs.a = static_cast<uint32_t>(cpu_readport(operand(1) | operand(2) << 8));
                pc() += 3;
                cost = 6;
                break;
            case OP_OUT:
                cpu_writeport(operand(1) | operand(2) << 8, operand(3));
                pc() += 4;
                cost = 6;
                break;
            case OP_JMP:
                pc() = static_cast<uint32_t>(address_operand());
                opbase_check();
                cost = 5;
                break;
            case OP_SPIN:
                pc() += 1;
                cpu_spinuntil_int();
                cost = 4;
                break;
            case OP_YIELD:
                pc() += 1;
                cpu_yielduntil_int();
                cost = 4;
                break;
            case OP_INT:
                // The code byte is sign-extended, so 0xFE arrives as -2.
                cpu_cause_interrupt(operand(1), static_cast<int8_t>(operand(2)));
                pc() += 3;
                cost = 6;
                break;
            case OP_YSLICE:
                pc() += 1;
                cpu_yield();
                cost = 4;
                break;
            case OP_SLOW:
                pc() += 1;
                cost = STUB_LONGEST;
                break;
            // OP_NOP and unassigned bytes land here, so zero-filled memory runs as a string of
            // 4-cycle steps.
            default:
                pc() += 1;
                cost = 4;
                break;
            }
            pc() &= static_cast<uint32_t>(mask());
            icount -= cost;
            regs.counted += cost;
        }
        return cycles - icount;
    }

    // The whole record is copied, including the pending request and the cycle count, so both
    // belong to the CPU slot being swapped and not to the row.
    static void set_regs(const void* r) { memcpy(&regs, r, sizeof regs); }
    static void get_regs(void* r) { memcpy(r, &regs, sizeof regs); }
    static int get_pc() { return static_cast<int>(pc()); }
    // The row's "no interrupt" code is dropped without a log entry. There is room for one request:
    // a second code before the first is taken replaces it.
    static void cause_interrupt(int code) {
        if (code == row().int_none) return;
        log_event("cause", cpu_getactivecpu(), code);
        regs.pending = code;
        regs.has_pending = 1;
    }
    static void clear_pending() {
        regs.has_pending = 0;
        log_event("clear", cpu_getactivecpu());
    }

    // Starts from a zeroed record, so cycle and reset counts from an earlier test do not carry
    // over.
    static void install() {
        CpuInterface& r = cpuintf[Row];
        r.reset = reset;
        r.execute = execute;
        r.set_regs = set_regs;
        r.get_regs = get_regs;
        r.get_pc = get_pc;
        r.cause_interrupt = cause_interrupt;
        r.clear_pending_interrupts = clear_pending;
        r.icount = &icount;
        regs = StubRegs{};
    }
};

// Turns a run-time row number into a template instance: the fold compares it with each listed row
// and acts on the match. An unlisted row installs nothing and yields a null pointer, which
// stub_regs and stub_icount would dereference, so they need a row from 0 to 8.
template <int... Rows> struct StubTable {
    static void install(int row) { ((Rows == row ? Stub<Rows>::install() : void()), ...); }
    static StubRegs* regs(int row) {
        StubRegs* found = nullptr;
        ((Rows == row ? void(found = &Stub<Rows>::regs) : void()), ...);
        return found;
    }
    static int* icount(int row) {
        int* found = nullptr;
        ((Rows == row ? void(found = &Stub<Rows>::icount) : void()), ...);
        return found;
    }
};
using AllStubs = StubTable<0, 1, 2, 3, 4, 5, 6, 7, 8>;

} // namespace

StubRegs& stub_regs(int row) { return *AllStubs::regs(row); }
int& stub_icount(int row) { return *AllStubs::icount(row); }

// The original row is copied in the initializer list, before install overwrites its entries.
// Nested objects for one row must therefore end in reverse order to bring the original back.
StubRow::StubRow(int row) : row_(row), saved_(cpuintf[row]) { AllStubs::install(row); }
StubRow::~StubRow() { cpuintf[row_] = saved_; }

// ---- Test system -------------------------------------------------------------------

std::vector<HandlerCall>& handler_calls() {
    static std::vector<HandlerCall> calls;
    return calls;
}

namespace {

// The low four offset bits show up in the answer, so offset 0x13 reads as 0xA3 and a test can tell
// neighbouring addresses apart.
int handler_a_r(int offset) {
    handler_calls().push_back({1, offset, 0, cpu_getactivecpu()});
    return 0xA0 | (offset & 0x0F);
}
int handler_b_r(int offset) {
    handler_calls().push_back({2, offset, 0, cpu_getactivecpu()});
    return 0xB0;
}
void handler_a_w(int offset, int data) { handler_calls().push_back({1, offset, data, cpu_getactivecpu()}); }
// The byte written is both the delay in microseconds and the logged value: writing 50 logs
// "handler_timer" with value 50 after 50 us.
void timer_w(int offset, int data) {
    handler_calls().push_back({3, offset, data, cpu_getactivecpu()});
    timer_set(data * 1e-6, data, [](int param) { log_event("handler_timer", -1, param); });
}
int port_r(int offset) {
    handler_calls().push_back({10, offset, 0, cpu_getactivecpu()});
    return 0x50 + offset;
}
int port_fe_r(int offset) {
    handler_calls().push_back({11, offset, 0, cpu_getactivecpu()});
    return 0xFE;
}
// Shares its low byte with the 0xFE port but answers differently, which reveals whether a port
// lookup used the full 16-bit number.
int port_12fe_r(int offset) {
    handler_calls().push_back({12, offset, 0, cpu_getactivecpu()});
    return 0x12;
}
void port_w(int offset, int data) { handler_calls().push_back({10, offset, data, cpu_getactivecpu()}); }

// 68000-style word handlers.
int word_r(int offset) {
    handler_calls().push_back({20, offset, 0, cpu_getactivecpu()});
    return 0x1234;
}
void word_w(int offset, int data) { handler_calls().push_back({20, offset, data, cpu_getactivecpu()}); }

} // namespace

// Program and data RAM low, a handler block with an overlapping later entry,
// a bank, a NOP block, ROM, RAM+ROM, latches and a watchdog, and a hole.
const MemoryMapEntry test_readmem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0x80FF, handler_a_r, nullptr, nullptr},
    {0x8080, 0x81FF, handler_b_r, nullptr, nullptr}, // 0x8080-0x80FF stay handler a
    {0x8200, 0x8200, watchdog_reset_r, nullptr, nullptr},
    {0x9000, 0x9FFF, MAP_BANK1, nullptr, nullptr},
    {0xA000, 0xA0FF, MAP_NOP, nullptr, nullptr},
    {0xC000, 0xDFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// Differs from the read map on purpose-built ranges: 0xD000-0xDFFF reads as ROM but is written as
// MAP_RAMROM, and the latches at 0x8300 and 0x8301 have no read entry.
const MemoryMapEntry test_writemem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0x80FF, handler_a_w, nullptr, nullptr},
    {0x8100, 0x8100, timer_w, nullptr, nullptr},
    {0x8200, 0x8200, watchdog_reset_w, nullptr, nullptr},
    {0x8300, 0x8300, interrupt_enable_w, nullptr, nullptr},
    {0x8301, 0x8301, interrupt_vector_w, nullptr, nullptr},
    {0x9000, 0x9FFF, MAP_BANK1, nullptr, nullptr},
    {0xA000, 0xA0FF, MAP_NOP, nullptr, nullptr},
    {0xC000, 0xCFFF, MAP_ROM, nullptr, nullptr},
    {0xD000, 0xDFFF, MAP_RAMROM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

const PortMapEntry test_readport[] = {
    {0x10, 0x1F, port_r},
    {0x20, 0x20, nullptr},
    {0xFE, 0xFE, port_fe_r},
    {0x12FE, 0x12FE, port_12fe_r},
    {MAP_END, 0, 0},
};

const PortMapEntry test_writeport[] = {
    {0x00, 0x00, interrupt_vector_w},
    {0x01, 0x01, interrupt_enable_w},
    {0x10, 0x1F, port_w},
    {0x20, 0x20, nullptr},
    {MAP_END, 0, 0},
};

const MemoryMapEntry test_readmem24[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {0x200000, 0x20FFFF, MAP_BANK1, nullptr, nullptr},
    {0xA00000, 0xA0FFFF, word_r, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

const MemoryMapEntry test_writemem24[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {0x200000, 0x20FFFF, MAP_BANK1, nullptr, nullptr},
    {0xA00000, 0xA0FFFF, word_w, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// The last four fields leave both the per-frame and the timed interrupt off; a test that wants
// them sets them afterwards.
MachineCpu test_cpu(int type, int clock, int region) {
    return {type, clock, region, test_readmem, test_writemem, test_readport, test_writeport,
            nullptr, 0, nullptr, 0};
}

MachineCpu test_cpu24(int clock, int region) {
    return {CPU_MC68000, clock, region, test_readmem24, test_writemem24, nullptr, nullptr,
            nullptr, 0, nullptr, 0};
}

// Value-initialization leaves unused CPU slots with type 0, which ends the slot loop in the
// TestMachine constructor.
MachineDriver test_machine() {
    MachineDriver drv{};
    drv.frames_per_second = 60;
    drv.vblank_duration = 2500;
    drv.cpu_slices_per_frame = 1;
    drv.screen_width = 256;
    drv.screen_height = 240;
    drv.visible_area[0] = 0;
    drv.visible_area[1] = 255;
    drv.visible_area[2] = 0;
    drv.visible_area[3] = 223;
    return drv;
}

MachineDriver test_machine_with(const MachineCpu& cpu) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = cpu;
    return drv;
}

int test_hiscore_loads;

// The state value adds 2 for held and 1 for suspended, so 3 means both and 0 means neither. It is
// logged before interrupt() is called.
int test_vblank_interrupt() {
    const int n = cpu_getactivecpu();
    log_event("vblank_int", n, cpu_getiloops());
    log_event("vblank_int_state", n, timer_iscpuheld(n) * 2 + timer_iscpususpended(n));
    return interrupt();
}

int test_timed_interrupt() {
    log_event("timed_int", cpu_getactivecpu());
    return interrupt();
}

void test_machine_init() { log_event("machine_init"); }

// The counter restarts only with a new TestMachine. After a machine reset within a run it is
// already at 3 or more if loading had succeeded, so the next call answers 1 at once.
int test_hiscore_load() {
    test_hiscore_loads++;
    log_event("hiscore_load", -1, test_hiscore_loads);
    return test_hiscore_loads >= 3 ? 1 : 0;
}

void test_hiscore_save() { log_event("hiscore_save"); }

// Order matters: Machine must point at the driver and the regions must exist before cpu_init and
// initmemoryhandlers run. Machine keeps pointers into this object, so it has to outlive the run.
TestMachine::TestMachine(const MachineDriver& drv, int region_size, int sample_rate)
    : driver(drv), game{} {
    events().clear();
    handler_calls().clear();
    test_hiscore_loads = 0;
    double_frames_seen = 0;
    game.name = "test";
    game.description = "Test system";
    game.drv = &driver;
    Machine->gamedrv = &game;
    Machine->drv = &driver;
    Machine->sample_rate = sample_rate;
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++) clear_memory_region(i);
    for (const MachineCpu& c : driver.cpu) {
        if (c.cpu_type == 0) break;
        // CPU slots may name the same region; the first one allocates it and the others share it.
        if (Machine->memory_region[c.memory_region] == nullptr)
            new_memory_region(c.memory_region, static_cast<unsigned char*>(calloc(region_size, 1)),
                              region_size);
    }
    RAM = ROM = Machine->memory_region[0];
    errorlog = open_memstream(&log_buffer_, &log_size_);
    cpu_init();
    initmemoryhandlers();
}

TestMachine::~TestMachine() {
    shutdownmemoryhandler();
    free_memory_regions();
    // The stream must be closed before its buffer is freed, since closing flushes into it; the
    // buffer is the caller's to free.
    fclose(errorlog);
    errorlog = nullptr;
    free(log_buffer_);
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    // Bank pointers may refer to the regions just freed, so they are dropped before another
    // machine is set up.
    for (auto& b : cpu_bankbase) b = nullptr;
}

std::string TestMachine::log() {
    // The memory stream updates the buffer pointer and size only on a flush or close.
    fflush(errorlog);
    return std::string(log_buffer_, log_size_);
}

// Rewinding makes later output overwrite the buffer from its start, so earlier text no longer
// appears in log().
void TestMachine::clear_log() {
    fflush(errorlog);
    fseek(errorlog, 0, SEEK_SET);
    fflush(errorlog);
    log_size_ = 0;
    if (log_buffer_) log_buffer_[0] = 0;
}

// Values are cut to their low byte and nothing checks the image's size, so the program must fit
// behind the address.
void poke(unsigned char* image, int address, std::initializer_list<int> bytes) {
    for (int b : bytes) image[address++] = static_cast<unsigned char>(b);
}

void loop_program(unsigned char* image, int address) {
    poke(image, address, {OP_NOP, OP_NOP, OP_SLOW, OP_JMP, address & 0xFF, (address >> 8) & 0xFF,
                          (address >> 16) & 0xFF});
}

// Takes up bytes 0 to 5, so program code belongs at 6 or above. The stub reads them at reset, so a
// later change has no effect until the next one.
void set_vectors(unsigned char* image, int start, int vector) {
    poke(image, 0, {start & 0xFF, (start >> 8) & 0xFF, (start >> 16) & 0xFF, vector & 0xFF,
                    (vector >> 8) & 0xFF, (vector >> 16) & 0xFF});
}
