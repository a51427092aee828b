/*
 * Builds a one-Z80 machine on the machine core and makes part of its bus traffic visible to a
 * test. machine_start puts the caller's port functions in file-scope variables, fills the driver
 * record, then brings up memory and CPU; machine_stop releases the regions. An access that reaches
 * a handler is reported through seen before the handler acts. This state is shared by the whole
 * process, so one machine exists at a time, and ram and the register calls need machine_start
 * first.
 */
#include "cpu/z80/tests/testmachine.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

namespace z80test {

namespace {

PortRead port_in;
PortWrite port_out;
// One counter per address of 0x2000-0x20FF, indexed by the low byte; machine_start zeroes them.
int write_count[0x100];
std::function<void(const Access&)> observer;

void seen(char kind, int address) {
    if (observer) observer({kind, static_cast<uint32_t>(address)});
}
int port_r(int port) {
    seen('i', port);
    // Without an input function a port read returns 0xFF.
    return port_in ? port_in(port) : 0xFF;
}
void port_w(int port, int value) {
    seen('o', port);
    if (port_out) port_out(port, value);
}
void counted_w(int offset, int data) {
    // Offsets count from 0x2000, so offset 0x34 is reported as address 0x2034.
    seen('w', 0x2000 + offset);
    ++write_count[offset & 0xFF];
    // The handler takes the place of plain RAM here, so it has to store the byte itself; otherwise
    // a later read would not find it.
    Machine->memory_region[0][0x2000 + offset] = static_cast<uint8_t>(data);
}
int watched_r(int offset) {
    seen('r', 0x2000 + offset);
    return Machine->memory_region[0][0x2000 + offset];
}

const MemoryMapEntry readmem[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry readmem_watched[] = {
    {0x2000, 0x20FF, watched_r, nullptr, nullptr},
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry writemem[] = {
    {0x2000, 0x20FF, counted_w, nullptr, nullptr},
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const PortMapEntry readport[] = {
    {0x0000, 0xFFFF, port_r},
    {MAP_END, 0, nullptr},
};
const PortMapEntry writeport[] = {
    {0x0000, 0xFFFF, port_w},
    {MAP_END, 0, nullptr},
};

// Machine->drv still points at this record after machine_start returns, so it cannot be a local
// there.
MachineDriver driver;

} // namespace

void machine_start(int cpu_flags, PortRead in, PortWrite out, int (*vblank)(), bool watch_reads) {
    port_in = in;
    port_out = out;
    observer = nullptr;
    std::memset(write_count, 0, sizeof write_count);
    driver = MachineDriver{};
    driver.cpu[0] = MachineCpu{CPU_Z80 | cpu_flags, 4000000, 0, watch_reads ? readmem_watched : readmem,
                               writemem, readport, writeport, vblank, vblank ? 1 : 0, nullptr, 0};
    driver.frames_per_second = 60;
    driver.vblank_duration = 0;
    driver.cpu_slices_per_frame = 1;
    driver.screen_width = 256;
    driver.screen_height = 192;
    Machine->drv = &driver;
    auto* mem = static_cast<unsigned char*>(std::calloc(0x10000, 1));
    new_memory_region(0, mem, 0x10000);
    // As a system's image loader does: the CPU's memory and opcode image.
    RAM = ROM = mem;
    cpu_init();
    initmemoryhandlers();
    memorycontextswap(0);
}

void machine_stop() {
    shutdownmemoryhandler();
    free_memory_regions();
}

uint8_t* ram() { return Machine->memory_region[0]; }

void set_regs(const Z80_RegisterSet& r) { Z80_SetRegs(&r); }

Z80_RegisterSet get_regs() {
    Z80_RegisterSet r;
    Z80_GetRegs(&r);
    return r;
}

// addr must lie in 0x2000-0x20FF: 0x2034 reads counter 0x34.
int writes_at(uint32_t addr) { return write_count[(addr - 0x2000) & 0xFF]; }

void observe(std::function<void(const Access&)> o) { observer = std::move(o); }

} // namespace z80test

// Until the run unit, the input ports and the sound core are linked, the
// scheduler's hooks do nothing here; a test that drives cpu_run supplies its
// own.
__attribute__((weak)) int updatescreen() { return 0; }
__attribute__((weak)) void update_input_ports() {}
__attribute__((weak)) void inputport_vblank_end() {}
__attribute__((weak)) void sound_update() {}
