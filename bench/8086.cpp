// kivo-bench 8086: instructions per second of the 8086 core running its
// benchmark program (cpu/I86/bench.s) on a flat 1 MB of RAM through the
// memory dispatch, in slices of 100,000 cycles.
//   i86_instructions  instructions run (passes x instructions per pass)
//   i86_seconds       time taken
//   i86_ips           instructions per second
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/I86/i86.h"

// Hand-builds a one-CPU machine in the global Machine record, places the benchmark program in
// zeroed memory and lets the core run it in batches until enough wall time has passed. The program
// leaves a running sum and a pass count in that memory. The sum is checked against one predicted
// from the count, and the count gives the speed.
extern const unsigned char i86_bench_program[];
extern const unsigned i86_bench_program_size;

namespace {

// Must match the loop in the assembled program: the count is multiplied by this, and the checksum
// would not notice a wrong value.
constexpr int instructions_per_pass = 66;
constexpr int slice = 100000;

const MemoryMapEntry ram_map[] = {
    {0x00000, 0xFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// AX at the end of every pass: the table the program reads is all zero.
unsigned pass_result() {
    unsigned ax = 1;
    // AX goes 0001, 5B5B, 0601, 5D5B, 0401, so each pass adds 0x0401 to the sum.
    for (int i = 0; i < 4; i++) ax = ((ax + 0x100) ^ 0x5A5A) & 0xFFFF;
    return ax;
}

} // namespace

int bench_8086(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const double min_seconds = smoke ? 0.05 : 2.0;

    MachineDriver drv{};
    drv.cpu[0] = {CPU_I86, 5000000, 0, ram_map, ram_map, nullptr, nullptr, nullptr, 0, nullptr, 0};
    drv.frames_per_second = 60;
    drv.cpu_slices_per_frame = 1;
    SystemDriver game{};
    game.name = "bench8086";
    game.drv = &drv;
    const SystemDriver* saved_game = Machine->gamedrv;
    const MachineDriver* saved_drv = Machine->drv;
    Machine->gamedrv = &game;
    Machine->drv = &drv;
    new_memory_region(0, static_cast<unsigned char*>(calloc(0x100000, 1)), 0x100000);
    unsigned char* mem = Machine->memory_region[0];
    std::memcpy(mem + 0x10000, i86_bench_program, i86_bench_program_size);
    // The 8086 starts at FFFF:0000, which is 0xFFFF0; the jump's segment 0x1000 times 16 gives
    // 0x10000, where the program was copied.
    const unsigned char reset[] = {0xEA, 0x00, 0x00, 0x00, 0x10}; // JMP 1000:0000
    std::memcpy(mem + 0xFFFF0, reset, sizeof reset);
    RAM = ROM = mem;
    cpu_init();
    if (!initmemoryhandlers()) {
        std::fprintf(stderr, "kivo-bench 8086: memory set-up failed\n");
        return 1;
    }
    memorycontextswap(0);
    i86_Reset();

    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    while (seconds < min_seconds) {
        // The clock is read once per 50 slices, 5,000,000 cycles, to keep its cost out of the
        // figure; the run may therefore overshoot min_seconds.
        for (int i = 0; i < 50; i++) i86_Execute(slice);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Little-endian 32-bit count; the top bytes are widened first, as an int shifted by 24 could
    // turn negative.
    const unsigned long long passes = mem[0x30002] | (mem[0x30003] << 8) |
                                      (static_cast<unsigned long long>(mem[0x30004]) << 16) |
                                      (static_cast<unsigned long long>(mem[0x30005]) << 24);
    const unsigned sum = mem[0x30000] | (mem[0x30001] << 8);
    int status = 0;
    // The sum wraps at 16 bits, so the product is masked too: 3 passes give 0x0C03. Zero passes
    // would match a zero sum, hence the separate test.
    if (passes == 0 || sum != ((passes * pass_result()) & 0xFFFF)) {
        std::fprintf(stderr, "kivo-bench 8086: checksum %04X after %llu passes is wrong\n", sum, passes);
        status = 1;
    }
    const double instructions = static_cast<double>(passes) * instructions_per_pass;
    std::printf("i86_instructions %.0f instructions\n", instructions);
    std::printf("i86_seconds %.3f s\n", seconds);
    std::printf("i86_ips %.0f instructions/s\n", instructions / seconds);

    shutdownmemoryhandler();
    free_memory_regions();
    // game and drv are locals, so Machine must let go of them before they go out of scope.
    Machine->gamedrv = saved_game;
    Machine->drv = saved_drv;
    return status;
}
