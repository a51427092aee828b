// The 68000 core's speed: the test program's compute part (everything but
// its STOP waits) in a loop, through the real dispatch, in slices of 100,000
// cycles. With the flat cost of 12 cycles the instruction count is exact.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "cpu/m68000/tests/m68k/progmachine.h"

#ifndef KIVO_M68K_PROG
#define KIVO_M68K_PROG ""
#endif

namespace pm = progmachine;

// The CPU row pulls in the scheduler, which calls the run unit, input ports
// and sound; none of them runs here. These give way to the real ones when
// those are linked.
__attribute__((weak)) int updatescreen() { return 1; }
__attribute__((weak)) void update_input_ports() {}
__attribute__((weak)) void inputport_vblank_end() {}
__attribute__((weak)) void sound_update() {}

int bench_m68000(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    if (!pm::start(KIVO_M68K_PROG)) {
        std::fprintf(stderr, "m68000: cannot load the test program \"%s\"\n", KIVO_M68K_PROG);
        return 1;
    }
    pm::cpu().reset();
    MC68000_Context c = pm::regs();
    c.regs.PC = pm::BENCH;
    pm::cpu().set_regs(&c);
    pm::cpu().set_op_base(static_cast<int>(pm::BENCH));

    constexpr int slice = 100000;
    const double min_seconds = smoke ? 0.1 : 2.0;
    long long cycles = 0;
    double seconds = 0;
    const auto t0 = std::chrono::steady_clock::now();
    do {
        for (int i = 0; i < 50; ++i) cycles += pm::cpu().execute(slice);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (seconds < min_seconds);
    const long long instructions = cycles / 12;
    std::printf("m68000_instructions %lld instructions\n", instructions);
    std::printf("m68000_seconds %.3f s\n", seconds);
    std::printf("m68000_speed %.1f Minstr/s\n", static_cast<double>(instructions) / seconds / 1e6);
    return 0;
}
