// kivo-bench core: memory dispatch and scheduling speed of the machine core.
//   ram_reads      direct-RAM byte reads per second through cpu_readmem16
//   handler_reads  handler reads per second
//   frames         frames per second of a machine in the NES pattern (one CPU
//                  at 1,789,000 Hz, 262 per-frame interrupts, 60 fps) whose
//                  execute consumes its budget at once: scheduling alone
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_machine.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

namespace {

int handler_r(int offset) { return offset & 0xFF; }

const MemoryMapEntry readmem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0xFFFF, handler_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry writemem[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Stand-ins with fixed symbol names, so that the hooks below can alias them.
static int bench_frames_left;
int bench_updatescreen() __asm__("kivo_bench_updatescreen");
void bench_nothing() __asm__("kivo_bench_nothing");
int bench_updatescreen() { return --bench_frames_left <= 0; }
void bench_nothing() {}

// The run unit, the input ports and the sound core provide these hooks; the
// benchmark's stand-ins are weak, so whichever real ones are linked win. The
// frame figure is measured only when the stand-ins are in use.
int updatescreen() __attribute__((weak, alias("kivo_bench_updatescreen")));
void update_input_ports() __attribute__((weak, alias("kivo_bench_nothing")));
void inputport_vblank_end() __attribute__((weak, alias("kivo_bench_nothing")));
void sound_update() __attribute__((weak, alias("kivo_bench_nothing")));

int bench_core(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;

    MachineDriver drv{};
    // The empty CPU consumes every slice at once; type 0 would end the slot
    // list, so it is named by row 0 with a flag bit the row ignores.
    drv.cpu[0] = {CPU_DUMMY | 0x100, 1789000, 0, readmem, writemem, nullptr, nullptr, interrupt, 262, nullptr, 0};
    drv.frames_per_second = 60;
    drv.vblank_duration = 0;
    drv.cpu_slices_per_frame = 1;
    drv.screen_width = 256;
    drv.screen_height = 240;
    drv.visible_area[1] = 255;
    drv.visible_area[3] = 239;
    BenchMachine machine(drv, 0x10000, "bench");
    Machine->sample_rate = 0;
    if (RAM != nullptr)
        for (int i = 0; i < 0x8000; i++) RAM[i] = static_cast<unsigned char>(i * 7);
    if (!machine.start()) {
        std::fprintf(stderr, "kivo-bench core: memory set-up failed\n");
        return 1;
    }

    const long reads = smoke ? 1000000 : 400000000;
    unsigned sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < reads; i++) sum += static_cast<unsigned>(cpu_readmem16(static_cast<int>(i & 0x7FFF)));
    const double ram_rate = reads / seconds_since(start);

    start = std::chrono::steady_clock::now();
    for (long i = 0; i < reads / 2; i++)
        sum += static_cast<unsigned>(cpu_readmem16(0x8000 | static_cast<int>(i & 0x7FFF)));
    const double handler_rate = (reads / 2) / seconds_since(start);

    std::printf("ram_reads %.0f reads/s\n", ram_rate);
    std::printf("handler_reads %.0f reads/s\n", handler_rate);

    if (reinterpret_cast<void*>(&updatescreen) == reinterpret_cast<void*>(&bench_updatescreen)) {
        const int frames = smoke ? 200 : 60000;
        bench_frames_left = frames;
        start = std::chrono::steady_clock::now();
        cpu_run();
        std::printf("frames %.0f frames/s\n", frames / seconds_since(start));
    } else {
        std::fprintf(stderr, "kivo-bench core: the real frame hooks are linked; frames not measured\n");
    }

    if (sum == 0xFFFFFFFFu) std::printf("\n"); // keeps the reads
    return 0;
}
