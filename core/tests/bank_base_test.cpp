// Where the map set-up points a bank before the system switches one in: at
// the memory that holds the bank's first byte, or nowhere when none does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/tests/testkit.h"

namespace {

const MemoryMapEntry bank_at_8000[] = {
    {0x8000, 0x8FFF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry bank_at_9000[] = {
    {0x9000, 0x9FFF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry bank_across_the_end[] = {
    {0x7000, 0x9FFF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

enum class Expect { IN_REGION, IN_BLOCK, NONE };

struct BankCase {
    const char* name;
    const MemoryMapEntry* map;
    int region_size;
    bool ext_block; // an extra-memory block holds 0x9000-0x9FFF
    Expect where;
    int offset;     // into the region or the block
};

class BankBase : public ::testing::TestWithParam<BankCase> {};

TEST_P(BankBase, PointsOnlyAtMemoryThatHoldsTheBank) {
    const BankCase& c = GetParam();
    unsigned char* block = nullptr;
    if (c.ext_block) {
        block = static_cast<unsigned char*>(std::calloc(0x1000, 1));
        ext_memory[0] = {0x9000, 0x9FFF, 0, block}; // freed with the machine
    }
    StubRow z80(CPU_Z80);
    MachineCpu cpu = test_cpu(CPU_Z80, 1000000);
    cpu.readmem = cpu.writemem = c.map;
    TestMachine m(test_machine_with(cpu), c.region_size);
    switch (c.where) {
    case Expect::IN_REGION: EXPECT_EQ(cpu_bankbase[1], m.region(0) + c.offset); break;
    case Expect::IN_BLOCK: EXPECT_EQ(cpu_bankbase[1], block + c.offset); break;
    case Expect::NONE: EXPECT_EQ(cpu_bankbase[1], nullptr); break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Setup, BankBase,
    ::testing::Values(BankCase{"inside_the_region", bank_at_9000, 0x10000, false, Expect::IN_REGION, 0x9000},
                      BankCase{"starting_inside_ending_past", bank_across_the_end, 0x8000, false,
                               Expect::IN_REGION, 0x7000},
                      BankCase{"at_the_first_byte_past_the_end", bank_at_8000, 0x8000, false, Expect::NONE, 0},
                      BankCase{"wholly_past_the_end", bank_at_9000, 0x8000, false, Expect::NONE, 0},
                      BankCase{"past_the_end_in_a_block", bank_at_9000, 0x8000, true, Expect::IN_BLOCK, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Banks are shared by all CPUs and the last one set up names them; a bank
// past the second CPU's region must not point into the first one's memory,
// which the allocator may have put just there.
TEST(BankBase, ABankPastTheLastCpusRegionPointsNowhere) {
    StubRow z80(CPU_Z80);
    StubRow m6502(CPU_M6502);
    MachineDriver d = test_machine();
    d.cpu[0] = test_cpu(CPU_Z80, 1000000, 0);
    d.cpu[1] = test_cpu(CPU_M6502, 1000000, 1);
    TestMachine m(d, 0x8000); // both maps put bank 1 at 0x9000
    EXPECT_EQ(cpu_bankbase[1], nullptr);
}

} // namespace
