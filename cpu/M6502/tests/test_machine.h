// A test machine with one 6502 on the real memory dispatch. By default its
// read and write maps are MAP_RAM over the whole bus, so region 0 is the
// CPU's 64 KB of memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/M6502/m6502.h"
#include "cpu/tests/errorlog_capture.h"

namespace m6502test {

struct MachineSpec {
    int cpu_flags = 0;                         // bits 8-15 of cpu_type
    const MemoryMapEntry* readmem = nullptr;   // nullptr: RAM over the bus
    const MemoryMapEntry* writemem = nullptr;
    int (*vblank_interrupt)() = nullptr;
    int vblank_interrupts_per_frame = 0;
    int frames_per_second = 60;
    int vblank_duration = 2500;                // microseconds
};

// Builds the machine (memory dispatch set up, context of CPU 0 swapped in,
// the CPU reset through m6502_Reset). stop_machine undoes it and may be
// called when no machine is running.
void start_machine(const MachineSpec& spec = {});
void stop_machine();

// Stops the machine after each test, however the test ended.
class MachineTest : public ::testing::Test {
  protected:
    void TearDown() override { stop_machine(); }
};

// The 64 KB region behind the CPU's RAM elements.
unsigned char* memory();

// Current6502 after m6502_Reset, with PC (and the rest) as given.
M6502_RegisterSet registers_at(uint16_t pc);

// Puts bytes into memory at `address` (wrapping at 0xFFFF).
void poke(uint16_t address, const std::vector<uint8_t>& bytes);

using cputest::ErrorLogCapture;

// Reads a whole file, gzip or plain; throws std::runtime_error when it fails.
std::string read_file(const std::string& path);

} // namespace m6502test
