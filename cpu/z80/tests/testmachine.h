// A Z80 test machine: one Z80 whose whole address space is RAM of a 64 KB
// region, reached through the machine core's real memory and port dispatch.
#pragma once

#include <cstdint>
#include <functional>

#include "cpu/z80/Z80.h"

namespace z80test {

using PortRead = int (*)(int port);
using PortWrite = void (*)(int port, int value);

// Builds the machine and makes its Z80 the running CPU. cpu_flags are added
// to the CPU type (CPU_FLAG_16BIT_PORTS for full port numbers). Either port
// handler may be null. `vblank`, when given, is the slot's per-frame
// interrupt function (one per frame) for runs through cpu_run. With
// `watch_reads`, reads of 0x2000-0x20FF go through a handler as well.
void machine_start(int cpu_flags, PortRead in, PortWrite out, int (*vblank)() = nullptr,
                   bool watch_reads = false);
void machine_stop();

// The 64 KB region behind the memory map.
uint8_t* ram();

// Loads a register record with the given values through Z80_SetRegs.
void set_regs(const Z80_RegisterSet& r);
Z80_RegisterSet get_regs();

} // namespace z80test

namespace z80test {
// Writes to 0x2000-0x20FF go through a counting handler (which stores the
// byte in RAM): how many have reached `addr` so far.
int writes_at(uint32_t addr);

struct Access {
    char kind; // 'r' memory read, 'w' memory write, 'i' port read, 'o' port write
    uint32_t address;
};
// Called from inside the handlers (0x2000-0x20FF writes, those reads when
// watched, every port access) before they act: it sees the core as a
// machine's handler does. machine_start clears it.
void observe(std::function<void(const Access&)> observer);
} // namespace z80test
