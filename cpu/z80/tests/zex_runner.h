// Runs the ZEXDOC instruction exerciser (a CP/M program) on the Z80 test
// machine: a two-call BDOS stand-in prints, a jump to 0 ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace z80test {

struct ZexRun {
    std::string output;   // what the program printed (lines end LF CR)
    uint64_t tstates = 0; // T-states run
    bool finished = false; // the program reached 0x0000
};

// The path of zexdoc.com in the public test material.
std::string zex_default_program();

// Reads zexdoc.com; false when it cannot be read or does not fit below the
// BDOS stand-in.
bool zex_load(const std::string& path, std::vector<uint8_t>& program);

// The number of test groups in the program's table.
int zex_groups(const std::vector<uint8_t>& program);

// Runs group `group` alone, or every group when it is -1, for at most
// max_tstates, in slices of `slice` cycles.
ZexRun zex_run(const std::vector<uint8_t>& program, int group, uint64_t max_tstates,
               int slice = 1000000);

} // namespace z80test
