// A machine with one 8086 and exactly 1 MB of memory, for the core's tests.
// Reads come from the region directly (MAP_RAM); writes go through a handler
// that stores the byte and records its address. Port reads answer 0xFF and
// port writes are recorded. With logging on, every memory and port access is
// also logged in order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testmachine {

constexpr int memory_size = 0x100000;

struct Access {
    char kind; // 'r' memory read, 'w' memory write, 'i' port read, 'o' port write
    uint32_t address;
    unsigned value;
    bool operator==(const Access&) const = default;
};

void open(bool log_reads = false);
void close();
// Makes the test CPU's memory context current.
void enter();

uint8_t* ram();
std::vector<uint32_t>& writes();
std::vector<Access>& log();
// Called from inside every handler, after the access is logged: it sees the
// core as a memory or port handler of a machine does. open() clears it.
void observe(std::function<void(const Access&)> observer);

} // namespace testmachine
