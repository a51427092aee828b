// The 6809 test machine: one CPU slot of type 7 over a 64 KB region, driven
// through the machine core's memory dispatch and row 7 of cpuintf.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/M6809/m6809.h"

namespace m6809test {

// The region behind the map (64 KB unless a test asks for less).
extern unsigned char* mem;

// Accesses of the probe window 0xB000-0xCFFF, which behaves like RAM but goes
// through handlers.
constexpr int PROBE_START = 0xB000;
constexpr int PROBE_END = 0xCFFF;
struct Access {
    bool write;
    int address;
    int value;
    bool operator==(const Access&) const = default;
};
extern std::vector<Access> probe_log;

extern const MemoryMapEntry ram_map[];      // MAP_RAM over 0x0000-0xFFFF
extern const MemoryMapEntry probe_map_r[];  // RAM with the probe window
extern const MemoryMapEntry probe_map_w[];

// Builds the machine (region, maps, lookup tables) and swaps CPU 0 in. The
// CPU is not reset. `region_length` bytes of region are recorded.
void setup(const MemoryMapEntry* readmem = ram_map, const MemoryMapEntry* writemem = ram_map,
           int region_length = 0x10000);
void teardown();
MachineDriver& machine_driver();

const CpuInterface& row();
void poke(int address, std::initializer_list<int> bytes);
int peek16(int address);

// Registers through the row's operations.
M6809_RegisterSet regs();
void set_regs(const M6809_RegisterSet& r);
bool same_regs(const M6809_RegisterSet& a, const M6809_RegisterSet& b);
// Loads a program at `pc` and gives the CPU a clean state to run it from:
// PC there, S = 0x0800, CC = 0x50 (I and F set), nothing pending, all else 0.
void load(int pc, std::initializer_list<int> bytes);

// Scheduler doubles: the run ends after this many frames.
extern int frames_to_run;
extern int frames_run;

} // namespace m6809test
