// kivo-bench m6502 [6502_functional_test.bin]: runs the 6502 functional test
// from 0x0400 to its success loop again and again, image reloaded each time,
// on the real memory dispatch in slices of 30,000 cycles, for at least two
// seconds; prints the cycles run, the seconds and the emulated cycles per
// second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

namespace {

std::string default_image() {
#ifdef KIVO_TESTDATA
    return std::string(KIVO_TESTDATA) + "/6502/functional/6502_functional_test.bin";
#else
    // The public test material sits beside the repository.
    std::string root = __FILE__;
    root.erase(root.rfind("/bench/"));
    return root + "/../shared/testdata/6502/functional/6502_functional_test.bin";
#endif
}

const MemoryMapEntry kRamMap[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// The 6502 over 64 KB of RAM, at the NTSC NES clock.
MachineDriver bench_driver() {
    MachineDriver drv{};
    drv.cpu[0].cpu_type = CPU_M6502;
    drv.cpu[0].cpu_clock = 1789773;
    drv.cpu[0].readmem = kRamMap;
    drv.cpu[0].writemem = kRamMap;
    drv.frames_per_second = 60;
    return drv;
}

} // namespace

int bench_m6502(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const std::string path = argc > 1 && !smoke ? argv[1] : default_image();
    std::vector<unsigned char> image(0x10000);
    FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = f ? std::fread(image.data(), 1, image.size(), f) : 0;
    if (f)
        std::fclose(f);
    if (got != image.size()) {
        if (!smoke) {
            std::fprintf(stderr, "m6502: cannot read the 64 KB image %s\n", path.c_str());
            return 1;
        }
        // A smoke run only shows that the benchmark works: without the
        // image it runs a counting loop at 0x0400 (INX; BNE to the INX;
        // JMP $0400).
        std::fill(image.begin(), image.end(), 0);
        const unsigned char loop[] = {0xE8, 0xD0, 0xFD, 0x4C, 0x00, 0x04};
        std::memcpy(image.data() + 0x0400, loop, sizeof loop);
    }
    BenchMachine machine(bench_driver(), 0x10000, "bench6502");
    if (!machine.start()) {
        std::fprintf(stderr, "m6502: cannot set up the test machine\n");
        return 1;
    }
    m6502_Reset();

    // A smoke run stops after a few slices, well inside the first pass.
    const double min_seconds = smoke ? 0.0 : 2.0;
    const long long smoke_cycles = 3'000'000;
    long long cycles = 0;
    int passes = 0;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    int failed_at = -1;
    do {
        std::memcpy(Machine->memory_region[0], image.data(), image.size());
        M6502_RegisterSet r;
        m6502_GetRegs(&r);
        r.PC = 0x0400;
        m6502_SetRegs(&r);
        for (;;) {
            cycles += m6502_Execute(30000);
            if (smoke && cycles >= smoke_cycles)
                break;
            if (m6502_GetPC() == cpu_getpreviouspc()) { // JMP *: done or trapped
                if (m6502_GetPC() != 0x3469)
                    failed_at = m6502_GetPC();
                ++passes;
                break;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (failed_at < 0 && !smoke && seconds < min_seconds);

    if (failed_at >= 0) {
        std::fprintf(stderr, "m6502: the functional test stopped in the trap at %04X\n", failed_at);
        return 1;
    }
    std::printf("m6502_passes %d runs\n", passes);
    std::printf("m6502_cycles %lld cycles\n", cycles);
    std::printf("m6502_seconds %.3f s\n", seconds);
    std::printf("m6502_speed %.0f cycles/s\n", seconds > 0 ? cycles / seconds : 0.0);
    return 0;
}

// The scheduler's hooks into the run unit, the input ports and the sound
// core, for as long as no real ones are linked in; the benchmark never runs
// the scheduler.
[[gnu::weak]] int updatescreen() { return 0; }
[[gnu::weak]] void update_input_ports() {}
[[gnu::weak]] void inputport_vblank_end() {}
[[gnu::weak]] void sound_update() {}
