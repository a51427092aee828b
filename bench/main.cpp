// kivo-bench SUBCOMMAND [ARGS]: runs one benchmark, or each in turn with "all".
#include <cstdio>
#include <cstring>

#include "bench/bench.h"

// Picks a benchmark by walking bench_commands up to the entry whose name is null, so the table
// must keep that end mark. The benchmark gets the arguments shifted by one, its own name first.
static void usage() {
    std::fprintf(stderr, "usage: kivo-bench SUBCOMMAND [ARGS]\nsubcommands:");
    for (const BenchCommand* c = bench_commands; c->name; ++c)
        std::fprintf(stderr, " %s", c->name);
    std::fprintf(stderr, " all\n");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 1;
    }
    if (std::strcmp(argv[1], "all") == 0) {
        int rc = 0;
        // Exit codes are ORed, so one failure marks the whole result yet the rest still run.
        for (const BenchCommand* c = bench_commands; c->name; ++c)
            rc |= c->run(argc - 1, argv + 1);
        return rc;
    }
    for (const BenchCommand* c = bench_commands; c->name; ++c)
        if (std::strcmp(argv[1], c->name) == 0)
            return c->run(argc - 1, argv + 1);
    std::fprintf(stderr, "kivo-bench: unknown subcommand '%s'\n", argv[1]);
    usage();
    return 1;
}
