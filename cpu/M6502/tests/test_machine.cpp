/*
 * Builds and tears down the single machine that the 6502 tests run on, and gives them access to
 * its memory, its registers and their data files. start_machine turns a MachineSpec into a driver,
 * creates the machine from it and resets the CPU; memory, poke and registers_at work on that
 * machine and need it to be running. read_file stands apart and can be used without one.
 */
#include "cpu/M6502/tests/test_machine.h"

#include <zlib.h>

#include <memory>
#include <stdexcept>

#include "core/tests/testkit.h"

namespace m6502test {

namespace {

const MemoryMapEntry kRamMap[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

std::unique_ptr<TestMachine> machine;

} // namespace

void start_machine(const MachineSpec& spec) {
    // Assigning to `machine` alone would construct the new TestMachine before destroying the old
    // one, so the old one is dropped first.
    stop_machine();
    MachineDriver driver = test_machine();
    MachineCpu& cpu = driver.cpu[0];
    cpu.cpu_type = CPU_M6502 | spec.cpu_flags;
    cpu.cpu_clock = 1789773;
    cpu.memory_region = 0;
    cpu.readmem = spec.readmem ? spec.readmem : kRamMap;
    cpu.writemem = spec.writemem ? spec.writemem : kRamMap;
    cpu.vblank_interrupt = spec.vblank_interrupt;
    cpu.vblank_interrupts_per_frame = spec.vblank_interrupts_per_frame;
    driver.frames_per_second = spec.frames_per_second;
    driver.vblank_duration = spec.vblank_duration;
    machine = std::make_unique<TestMachine>(driver, 0x10000, 0);
    memorycontextswap(0);
    m6502_Reset();
}

void stop_machine() { machine.reset(); }

unsigned char* memory() { return Machine->memory_region[0]; }

M6502_RegisterSet registers_at(uint16_t pc) {
    m6502_Reset();
    M6502_RegisterSet r;
    m6502_GetRegs(&r);
    r.PC = pc;
    return r;
}

void poke(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
        memory()[address++] = b;
}

std::string read_file(const std::string& path) {
    // gzread passes files that are not compressed through unchanged.
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error("cannot open " + path);
    std::string out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    // The result is kept so that the file is closed before the throw as well.
    const bool failed = n < 0;
    gzclose(f);
    if (failed)
        throw std::runtime_error("cannot read " + path);
    return out;
}

} // namespace m6502test
