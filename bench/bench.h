// The benchmark program's command table.
#pragma once

struct BenchCommand {
    const char* name;
    int (*run)(int argc, char** argv); // prints `name value unit` lines, main figure last
};

extern const BenchCommand bench_commands[]; // ends with a NULL name
