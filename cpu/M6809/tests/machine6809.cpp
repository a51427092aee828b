/*
 * Builds a one-CPU machine around a zeroed 64 KB image and drives the 6809 through its cpuintf
 * row. setup() drops the previous machine, registers the image as region 0, fills the driver
 * record and initialises the memory handlers, so poke() and peek16(), which index mem directly,
 * need it to have run. With the probe maps, CPU accesses to the window pass through handlers that
 * log them in probe_log, while direct use of mem leaves no entry. The hooks at the end let the
 * scheduler run until frames_run reaches frames_to_run.
 */
#include "cpu/M6809/tests/machine6809.h"

#include <cstdlib>
#include <cstring>

namespace m6809test {

unsigned char* mem;
std::vector<Access> probe_log;
int frames_to_run = 0;
int frames_run = 0;

namespace {

int probe_r(int offset) {
    int a = PROBE_START + offset;
    probe_log.push_back({false, a, mem[a]});
    return mem[a];
}
void probe_w(int offset, int data) {
    int a = PROBE_START + offset;
    // The log keeps data as passed, while memory takes only its low byte: 0x1FF is logged as 0x1FF
    // and stored as 0xFF.
    probe_log.push_back({true, a, data});
    mem[a] = static_cast<unsigned char>(data);
}

MachineDriver driver;

} // namespace

const MemoryMapEntry ram_map[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry probe_map_r[] = {
    {0x0000, PROBE_START - 1, MAP_RAM, nullptr, nullptr},
    {PROBE_START, PROBE_END, probe_r, nullptr, nullptr},
    {PROBE_END + 1, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry probe_map_w[] = {
    {0x0000, PROBE_START - 1, MAP_RAM, nullptr, nullptr},
    {PROBE_START, PROBE_END, probe_w, nullptr, nullptr},
    {PROBE_END + 1, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

void setup(const MemoryMapEntry* readmem, const MemoryMapEntry* writemem, int region_length) {
    // teardown() returns at once while mem is null, so setup() works both as the first call and
    // straight after another setup().
    teardown();
    // The dispatch indexes the image with any mapped address, so the image
    // itself is always 64 KB; only the recorded length varies.
    mem = static_cast<unsigned char*>(calloc(0x10000, 1));
    new_memory_region(0, mem, region_length);
    ROM = mem;
    driver = MachineDriver{};
    driver.cpu[0].cpu_type = CPU_M6809;
    driver.cpu[0].cpu_clock = 1000000;
    driver.cpu[0].memory_region = 0;
    driver.cpu[0].readmem = readmem;
    driver.cpu[0].writemem = writemem;
    driver.frames_per_second = 60;
    driver.cpu_slices_per_frame = 1;
    driver.screen_height = 256;
    Machine->drv = &driver;
    Machine->gamedrv = nullptr;
    if (!initmemoryhandlers()) abort();
    memorycontextswap(0);
    probe_log.clear();
    m6809_Flags = 0;
}

MachineDriver& machine_driver() { return driver; }

void teardown() {
    if (mem == nullptr) return;
    shutdownmemoryhandler();
    free_memory_regions();
    mem = nullptr;
    ROM = RAM = OP_ROM = OP_RAM = nullptr;
    Machine->drv = nullptr;
}

const CpuInterface& row() { return cpuintf[CPU_M6809]; }

void poke(int address, std::initializer_list<int> bytes) {
    // Addresses wrap at 64 KB: two bytes poked at 0xFFFF land at 0xFFFF and 0x0000.
    for (int b : bytes) mem[address++ & 0xFFFF] = static_cast<unsigned char>(b);
}

// Big-endian, with the same wrap: at 0xFFFF the low byte comes from 0x0000.
int peek16(int address) { return (mem[address & 0xFFFF] << 8) | mem[(address + 1) & 0xFFFF]; }

M6809_RegisterSet regs() {
    M6809_RegisterSet r{};
    row().get_regs(&r);
    return r;
}

void set_regs(const M6809_RegisterSet& r) { row().set_regs(&r); }

bool same_regs(const M6809_RegisterSet& a, const M6809_RegisterSet& b) {
    return a.pc == b.pc && a.u == b.u && a.s == b.s && a.x == b.x && a.y == b.y && a.dp == b.dp &&
           a.a == b.a && a.b == b.b && a.cc == b.cc && a.pending_interrupts == b.pending_interrupts;
}

void load(int pc, std::initializer_list<int> bytes) {
    poke(pc, bytes);
    M6809_RegisterSet r{};
    r.pc = static_cast<uint16_t>(pc);
    r.s = 0x0800;
    r.cc = 0x50;
    set_regs(r);
}

} // namespace m6809test

// The hooks of the run unit, input ports and sound that the scheduler calls.
int updatescreen() { return ++m6809test::frames_run >= m6809test::frames_to_run; }
void update_input_ports() {}
void inputport_vblank_end() {}
void sound_update() {}
