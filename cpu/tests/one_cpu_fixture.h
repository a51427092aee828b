// Test-only: a fixture that boots one CPU on a test machine of the machine
// core's kit, every access going through the real dispatch, with the helpers
// the 8-bit cores' tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/tests/testkit.h"

namespace cputest {

class OneCpuTest : public ::testing::Test {
  protected:
    // One CPU of `type` at 1 MHz over region 0 (`region_size` bytes), with
    // the vblank interrupt once a frame when one is given.
    void boot_cpu(int type, const MemoryMapEntry* rd, const MemoryMapEntry* wr, int region_size,
                  int (*vblank)()) {
        machine.reset();
        MachineDriver d = test_machine();
        d.cpu[0] = {type, 1000000, 0, rd, wr, nullptr, nullptr, vblank, vblank ? 1 : 0,
                    nullptr, 0};
        machine = std::make_unique<TestMachine>(d, region_size);
        mem = machine->region(0);
        memorycontextswap(0);
    }

    // A big-endian vector at `address`.
    void vector(int address, int target) {
        mem[address] = static_cast<uint8_t>(target >> 8);
        mem[address + 1] = static_cast<uint8_t>(target);
    }

    // How often `line` stands in the error log.
    int log_lines(const std::string& line) {
        std::string log = machine->log();
        int count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            count++;
        return count;
    }

    std::unique_ptr<TestMachine> machine;
    unsigned char* mem = nullptr;
};

} // namespace cputest
