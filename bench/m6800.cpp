// kivo-bench m6800: interpreter speed of the 6805 and the 6800/6808 cores,
// each running a load / add / store / shift / count loop from RAM through
// the memory dispatch.
//   m6805_cycles   emulated 6805 cycles per second
//   m6808_cycles   emulated 6800/6808 cycles per second
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bench/bench_machine.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/m6805/m6805.h"
#include "cpu/m6808/m6808.h"

namespace {

const MemoryMapEntry all_ram[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// Runs `cycles` emulated cycles of a one-CPU machine of `type` whose memory
// holds `program` at `origin` and the reset vector at `vector`; returns the
// cycles per second, or a negative value when the machine cannot be set up.
double run(int type, int origin, int vector, std::initializer_list<int> program, long cycles) {
    MachineDriver drv{};
    drv.cpu[0] = {type, 1000000, 0, all_ram, all_ram, nullptr, nullptr, nullptr, 0, nullptr, 0};
    drv.frames_per_second = 60;
    drv.cpu_slices_per_frame = 1;
    BenchMachine machine(drv, 0x10000, "bench");
    unsigned char* mem = machine.memory();
    if (mem == nullptr) return -1;
    int at = origin;
    for (int byte : program) mem[at++] = static_cast<unsigned char>(byte);
    mem[vector] = static_cast<unsigned char>(origin >> 8);
    mem[vector + 1] = static_cast<unsigned char>(origin);
    double rate = -1;
    if (machine.start()) {
        const CpuInterface& row = cpuintf[type];
        row.reset();
        long done = 0;
        const auto start = std::chrono::steady_clock::now();
        while (done < cycles) done += row.execute(10000);
        rate = done / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return rate;
}

} // namespace

int bench_m6800(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const long cycles = smoke ? 200000 : 400000000;

    // loop: LDX #$FF; inner: LDA 0,X; ADD #$11; STA 0,X; LSRA; DECX; BNE inner; BRA loop
    const double m6805 = run(CPU_M6805, 0x100, 0x7FE,
                             {0xAE, 0xFF, 0xE6, 0x00, 0xAB, 0x11, 0xE7, 0x00, 0x44, 0x5A, 0x26,
                              0xF6, 0x20, 0xF2},
                             cycles);
    // loop: LDX #$0100; inner: LDAA 0,X; ADDA #$11; STAA 0,X; LSRA; DEX; BNE inner; BRA loop
    const double m6808 = run(CPU_M6808, 0x1000, 0xFFFE,
                             {0xCE, 0x01, 0x00, 0xA6, 0x00, 0x8B, 0x11, 0xA7, 0x00, 0x44, 0x09,
                              0x26, 0xF6, 0x20, 0xF1},
                             cycles);
    if (m6805 < 0 || m6808 < 0) {
        std::fprintf(stderr, "kivo-bench m6800: memory set-up failed\n");
        return 1;
    }
    std::printf("m6805_cycles %.0f cycles/s\n", m6805);
    std::printf("m6808_cycles %.0f cycles/s\n", m6808);
    return 0;
}
