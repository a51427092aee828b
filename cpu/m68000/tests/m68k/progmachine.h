// The machine of the 68000 test program, shared by its test and the
// benchmark: ROM at 0x000000-0x0FFFFF, RAM at 0xFF0000-0xFFFFFF through bank 1
// over a 64 KB buffer, and a handler range at 0xA00000-0xA0FFFF that records
// what the program reads and writes there. The CPU is driven through its
// cpuintf row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/m68000/m68000.h"

namespace progmachine {

constexpr uint32_t DONE = 0x400;  // bra.s done
constexpr uint32_t BENCH = 0x410; // the compute part in a loop
constexpr uint32_t RES = 0x9000;  // results, from 0xFF9000

struct Access {
    char kind; // 'r' or 'w'
    int offset, data;
    bool operator==(const Access&) const = default;
};

inline std::vector<uint8_t> rom(0x100000), ram(0x10000);
inline std::vector<Access> io_log;
inline MachineDriver driver;

inline int io_read(int offset) {
    io_log.push_back({'r', offset, 0});
    return 0;
}
inline void io_write(int offset, int data) { io_log.push_back({'w', offset, data}); }

inline const MemoryMapEntry readmem[] = {
    {0x000000, 0x0FFFFF, MAP_ROM, nullptr, nullptr},
    {0xA00000, 0xA0FFFF, io_read, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
inline const MemoryMapEntry writemem[] = {
    {0x000000, 0x0FFFFF, MAP_ROM, nullptr, nullptr},
    {0xA00000, 0xA0FFFF, io_write, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// Loads the program into ROM and builds the machine; false when the binary
// cannot be read or does not fit.
inline bool start(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fill(rom.begin(), rom.end(), 0);
    std::fill(ram.begin(), ram.end(), 0);
    const size_t n = std::fread(rom.data(), 1, rom.size(), f);
    const bool fits = std::fgetc(f) == EOF;
    std::fclose(f);
    if (n == 0 || !fits) return false;
    static bool built = false;
    if (!built) {
        new_memory_region(0, rom.data(), static_cast<int>(rom.size()));
        driver = MachineDriver{};
        driver.cpu[0].cpu_type = CPU_MC68000;
        driver.cpu[0].cpu_clock = 8000000;
        driver.cpu[0].memory_region = 0;
        driver.cpu[0].readmem = readmem;
        driver.cpu[0].writemem = writemem;
        Machine->drv = &driver;
        RAM = ROM = rom.data();
        initmemoryhandlers();
        built = true;
    }
    memorycontextswap(0);
    cpu_bankbase[1] = ram.data();
    io_log.clear();
    return true;
}

inline const CpuInterface& cpu() { return cpuintf[CPU_MC68000]; }

inline MC68000_Context regs() {
    MC68000_Context c{};
    cpu().get_regs(&c);
    return c;
}

// Runs in slices until PC reaches stop_at, requesting level 6 whenever the
// CPU waits in STOP; gives up after max_slices. Returns the slices run.
inline int run_until(uint32_t stop_at, int slice, int max_slices) {
    for (int i = 0; i < max_slices; ++i) {
        const MC68000_Context c = regs();
        if (c.regs.PC == stop_at) return i;
        if (c.pending_interrupts & MC68000_STOP_FLAG) cpu().cause_interrupt(6);
        cpu().execute(slice);
    }
    return max_slices;
}

inline uint32_t ram16(uint32_t a) { return static_cast<uint32_t>(ram[a & 0xFFFF] << 8 | ram[(a + 1) & 0xFFFF]); }
inline uint32_t ram32(uint32_t a) { return ram16(a) << 16 | ram16(a + 2); }

} // namespace progmachine
