// kivo-bench z80 [zexdoc.com]: the whole of ZEXDOC through the real memory
// dispatch, in slices of a million cycles. --smoke runs a fraction of the
// first group.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/z80/tests/zex_runner.h"

int bench_z80(int argc, char** argv) {
    bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    std::string path = z80test::zex_default_program();
    if (argc > 1 && !smoke) path = argv[1];
    std::vector<uint8_t> program;
    if (!z80test::zex_load(path, program)) {
        std::fprintf(stderr, "kivo-bench z80: cannot read %s\n", path.c_str());
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    z80test::ZexRun run = smoke ? z80test::zex_run(program, 0, 20'000'000)
                                : z80test::zex_run(program, -1, 100'000'000'000ull);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!smoke) {
        std::fwrite(run.output.data(), 1, run.output.size(), stderr);
        std::fputc('\n', stderr);
        if (!run.finished) std::fprintf(stderr, "kivo-bench z80: the program did not finish\n");
    }
    std::printf("z80_tstates %llu T-states\n", static_cast<unsigned long long>(run.tstates));
    std::printf("z80_seconds %.3f s\n", secs);
    std::printf("z80_speed %.1f MT/s\n", secs > 0 ? run.tstates / secs / 1e6 : 0.0);
    return 0;
}
