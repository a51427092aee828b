// A test machine with one 8039 on the real memory and port dispatch: 4 KB of
// MAP_RAM over 0x000-0xFFF (region 0 of exactly that size, so a fetch past it
// is caught by the sanitizers) and port maps whose handlers log every access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/I8039/i8039.h"

namespace i8039test {

constexpr int MEMORY_SIZE = 0x1000;

struct MachineSpec {
    const PortMapEntry* readport = nullptr;  // nullptr: the logging maps
    const PortMapEntry* writeport = nullptr;
    const MemoryMapEntry* readmem = nullptr; // nullptr: RAM over 0x000-0xFFF
    int (*vblank_interrupt)() = nullptr;
    int vblank_interrupts_per_frame = 0;
    int cpu_clock = 400000;                  // machine cycles per second
};

// Builds the machine (dispatch set up, context of CPU 0 swapped in, opcode
// base set for PC 0, the core reset). stop_machine undoes it.
void start_machine(const MachineSpec& spec = {});
void stop_machine();

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override { stop_machine(); }
};

unsigned char* memory();
void poke(int address, const std::vector<uint8_t>& bytes);

// The core's record after I8039_Reset, and a short way to change it.
I8039_RegisterSet reset_registers();
I8039_RegisterSet registers();
void set_registers(const I8039_RegisterSet& r);

// ---- The logging port maps ---------------------------------------------------
// Every read and write of a port, in order, except reads of T1 (0x111), which
// the execute loop makes after each instruction; those are only counted.
struct PortAccess {
    char dir; // 'r' or 'w'
    int port;
    int value;
    bool operator==(const PortAccess&) const = default;
};
std::vector<PortAccess>& port_log();
// What reads of `port` return: the values in turn, then the last one for
// good. A port with no script reads 0.
void script_port(int port, std::vector<int> values);
int t1_reads();
void reset_ports();

// Sends errorlog into a temporary file for the life of the object.
class ErrorLogCapture {
  public:
    ErrorLogCapture();
    ~ErrorLogCapture();
    ErrorLogCapture(const ErrorLogCapture&) = delete;
    ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;
    std::string text(); // everything written so far; clears it
  private:
    FILE* file_;
    FILE* saved_;
};

void PrintTo(const PortAccess& a, std::ostream* os);

} // namespace i8039test
