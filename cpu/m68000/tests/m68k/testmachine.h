// The test machine of the 68000 tests: one 68000 whose memory maps come from
// the test, reached through the machine core's memory dispatch.
#pragma once

#include <cstdint>

#include "core/driver.h"
#include "core/memory.h"
#include "cpu/m68000/m68000.h"

constexpr int TM_SIZE = 1 << 24;

// Builds the machine from the maps (RAM over the whole space when NULL),
// with a zeroed image of TM_SIZE bytes as region 0, and swaps it in.
void tm_start(const MemoryMapEntry* readmem = nullptr, const MemoryMapEntry* writemem = nullptr,
              int image_size = TM_SIZE);
MachineDriver* tm_driver();
uint8_t* tm_memory();
void tm_set_opbase(uint32_t pc);

// Big-endian access to the image.
void tm_poke16(uint32_t a, uint32_t v);
void tm_poke32(uint32_t a, uint32_t v);
uint32_t tm_peek16(uint32_t a);
uint32_t tm_peek32(uint32_t a);

// Called at the end of every emulated frame under cpu_run; non-zero ends the run.
extern int (*tm_frame_hook)();

// The per-instruction suite's names for the same machine.
inline uint8_t* sst_memory() { return tm_memory(); }
void sst_machine_start();
inline void sst_set_opbase(uint32_t pc) { tm_set_opbase(pc); }
