// Memory and port dispatch: map building against a naive search, the
// 24-bit bus, ports, the opcode base and bad emulated addresses.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/tests/testkit.h"

namespace {

// ---- Distinct handlers, so that a call names its map entry ---------------------------

int last_handler;
// Written by the probes together with last_handler. A test sets last_handler to -1 before an
// access, so -1 afterwards means that no probe ran.
int last_offset;
int last_data;

// Each K makes a separate function with its own address, so a map entry can be recognised by the
// number its handler leaves behind.
template <int K> int probe_r(int offset) {
    last_handler = K;
    last_offset = offset;
    return 0x5A00 | K;
}
template <int K> void probe_w(int offset, int data) {
    last_handler = K;
    last_offset = offset;
    last_data = data;
}

// Expands the index sequence into an array of function pointers in which element i is probe_r<i>,
// so that a loop can choose a handler at run time.
template <size_t... K> constexpr auto read_probes(std::index_sequence<K...>) {
    return std::array<mem_read_handler, sizeof...(K)>{probe_r<static_cast<int>(K)>...};
}
template <size_t... K> constexpr auto write_probes(std::index_sequence<K...>) {
    return std::array<mem_write_handler, sizeof...(K)>{probe_w<static_cast<int>(K)>...};
}
// Must be larger than the highest entry index that a test uses as a probe number; the largest map
// here takes 53.
constexpr int PROBES = 70;
const auto probe_read = read_probes(std::make_index_sequence<PROBES>{});
const auto probe_write = write_probes(std::make_index_sequence<PROBES>{});

// The log is buffered, so it is flushed before its position is read. Two differing positions mean
// that something was logged in between.
long log_position() {
    fflush(errorlog);
    return ftell(errorlog);
}

MachineDriver one_cpu(const MachineCpu& c) {
    MachineDriver drv = test_machine();
    drv.cpu[0] = c;
    return drv;
}

// Stores the map pointers only, so the arrays must outlive the machine built from them.
MachineCpu cpu_with_maps(int type, const MemoryMapEntry* rd, const MemoryMapEntry* wr) {
    MachineCpu c = test_cpu(type, 1000000);
    c.readmem = rd;
    c.writemem = wr;
    return c;
}

// ---- Property: the lookup tables agree with a first-match search ----------------------

enum Kind { K_RAM, K_ROM, K_NOP, K_HANDLER };

// One bus as the property test sees it. The row is the CPU type to stub, and a granularity of 4
// means that addresses 0x1000 to 0x1003 share one lookup result.
struct Geometry {
    const char* name;
    int row;
    int bits;
    int granularity; // bytes per lookup group
};

// Lets a failing case print its name instead of the raw bytes of the structure.
std::ostream& operator<<(std::ostream& out, const Geometry& g) { return out << g.name; }

class MapPropertyTest : public ::testing::TestWithParam<Geometry> {};

// Builds random maps, then compares each access with a plain search through the same entries in
// their written order. Reads and writes are checked for the value, the handler and its offset, and
// whether a line was logged.
TEST_P(MapPropertyTest, EveryAddressGetsTheFirstMatchingEntry) {
    const Geometry g = GetParam();
    StubRow stub(g.row);
    const int mask = (1 << g.bits) - 1;
    // True for the 24-bit bus only, where an unmapped read gives 0 and an unmapped write is
    // dropped. The smaller buses still reach the memory underneath.
    const bool sparse = g.bits > 23;
    // The fixed seed makes a failure repeatable, and adding the bus width gives each bus its own
    // sequence.
    std::mt19937 rng(1234 + g.bits);

    for (int round = 0; round < 6; round++) {
        struct Spec {
            Kind kind;
            int start, end, probe;
        };
        std::vector<Spec> specs;
        std::vector<MemoryMapEntry> rd, wr;
        const int entries = 1 + static_cast<int>(rng() % 24);
        for (int i = 0; i < entries; i++) {
            const int length_class = static_cast<int>(rng() % 3);
            // Mixes entries of at most 24 bytes, which often cover blocks only partly, with ones
            // of up to 4096 bytes and up to an eighth of the bus.
            const int max_len = length_class == 0 ? 24 : length_class == 1 ? 4096 : (mask >> 3);
            const int start = static_cast<int>(rng() % static_cast<unsigned>(mask + 1));
            int end = start + static_cast<int>(rng() % static_cast<unsigned>(max_len));
            // An entry that starts near the top could otherwise run past the last address of the
            // bus.
            if (end > mask) end = mask;
            const Kind kind = static_cast<Kind>(rng() % 4);
            specs.push_back({kind, start, end, i});
            // Both maps get the same kind and the same probe number, so a single Spec describes
            // the expected result of a read and of a write.
            MemoryHandler r = kind == K_HANDLER ? MemoryHandler(probe_read[i])
                              : kind == K_NOP   ? MemoryHandler(MAP_NOP)
                              : kind == K_ROM   ? MemoryHandler(MAP_ROM)
                                                : MemoryHandler(MAP_RAM);
            MemoryHandler w = kind == K_HANDLER ? MemoryHandler(probe_write[i])
                              : kind == K_NOP   ? MemoryHandler(MAP_NOP)
                              : kind == K_ROM   ? MemoryHandler(MAP_ROM)
                                                : MemoryHandler(MAP_RAM);
            rd.push_back({start, end, r, nullptr, nullptr});
            wr.push_back({start, end, w, nullptr, nullptr});
        }
        rd.push_back({MAP_END, 0, 0, nullptr, nullptr});
        wr.push_back({MAP_END, 0, 0, nullptr, nullptr});

        // The vectors' storage is taken only after the last push_back, since growing them would
        // move it. The region spans the whole bus, which keeps RAM[a] in range for every address
        // tried.
        TestMachine m(one_cpu(cpu_with_maps(g.row, rd.data(), wr.data())), mask + 1);
        memorycontextswap(0);
        // Gives 1 to 255 and never 0, so a 0 read back cannot be mistaken for memory. For 0x1234:
        // 0x1234 ^ 0x12 = 0x1226, which is 4646; 4646 % 255 = 56, plus 1 is 57.
        auto pattern = [](int a) { return static_cast<unsigned char>((a ^ (a >> 8) ^ (a >> 16)) % 255 + 1); };

        std::vector<int> addresses;
        // Both ends of each entry are tried with their neighbours, where an off-by-one would show.
        // A distance of 4 reaches the next group on the 24-bit bus.
        for (const Spec& s : specs)
            for (int d : {-4, -1, 0, 1, 4})
                for (int base : {s.start, s.end})
                    if (base + d >= 0 && base + d <= mask) addresses.push_back(base + d);
        for (int i = 0; i < 4000; i++) addresses.push_back(static_cast<int>(rng() % static_cast<unsigned>(mask + 1)));

        for (int a : addresses) {
            const Spec* match = nullptr;
            for (const Spec& s : specs) {
                // With a granularity of 4 an entry claims each group it touches: 0x1001 to 0x1002
                // also covers 0x1000 and 0x1003, because all four divide to 0x400.
                const bool covers = g.granularity == 1
                                        ? (s.start <= a && a <= s.end)
                                        : (s.start / g.granularity <= a / g.granularity &&
                                           a / g.granularity <= s.end / g.granularity);
                if (covers) {
                    match = &s;
                    break;
                }
            }
            // Handlers on the 24-bit bus get the even address of the word: entry start 0x1000 and
            // address 0x1003 give 2. The offset can be negative when the entry starts inside a
            // group: start 0x1002 and address 0x1000 give -2.
            const int handler_offset = (g.granularity == 1 ? a : (a & ~1)) - (match ? match->start : 0);
            auto read = [&](int addr) {
                return g.bits == 16 ? cpu_readmem16(addr) : g.bits == 20 ? cpu_readmem20(addr) : cpu_readmem24(addr);
            };
            auto write = [&](int addr, int v) {
                if (g.bits == 16) cpu_writemem16(addr, v);
                else if (g.bits == 20) cpu_writemem20(addr, v);
                else cpu_writemem24(addr, v);
            };

            // Read.
            RAM[a] = pattern(a);
            last_handler = -1;
            long before = log_position();
            const int value = read(a);
            const bool logged = log_position() != before;
            SCOPED_TRACE(testing::Message() << "round " << round << " address " << std::hex << a);
            // Unmapped accesses are logged on all three buses; only the value depends on the bus.
            if (match == nullptr) {
                EXPECT_TRUE(logged);
                EXPECT_EQ(value, sparse ? 0 : pattern(a));
                EXPECT_EQ(last_handler, -1);
            } else if (match->kind == K_HANDLER) {
                EXPECT_EQ(last_handler, match->probe);
                EXPECT_EQ(last_offset, handler_offset);
                EXPECT_FALSE(logged);
            } else {
                // RAM and ROM entries both read the memory underneath, while a NOP entry gives 0
                // although the pattern there is nonzero.
                EXPECT_EQ(value, match->kind == K_NOP ? 0 : pattern(a));
                EXPECT_EQ(last_handler, -1);
                EXPECT_FALSE(logged);
            }

            // Write.
            RAM[a] = 0;
            last_handler = -1;
            before = log_position();
            write(a, 0x77);
            const bool wlogged = log_position() != before;
            // The byte was cleared just before, so 0x77 can only come from this write.
            const bool stored = RAM[a] == 0x77;
            if (match == nullptr) {
                EXPECT_TRUE(wlogged);
                EXPECT_EQ(stored, !sparse);
            } else if (match->kind == K_HANDLER) {
                EXPECT_EQ(last_handler, match->probe);
                EXPECT_EQ(last_offset, handler_offset);
                // The handler takes the write in place of memory, so the cleared byte must stay as
                // it was.
                EXPECT_FALSE(stored);
            } else {
                // Only RAM entries store. ROM and NOP both drop the write, but ROM logs it and NOP
                // stays silent.
                EXPECT_EQ(stored, match->kind == K_RAM);
                EXPECT_EQ(wlogged, match->kind == K_ROM);
                EXPECT_EQ(last_handler, -1);
            }
            // One wrong table entry would fail at many addresses, so the test stops at the first.
            if (::testing::Test::HasFailure()) return;
        }
        m.clear_log();
    }
}

// The 24-bit bus looks up groups of four bytes, the other two single bytes. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Memory, MapPropertyTest,
                         ::testing::Values(Geometry{"bus16", CPU_Z80, 16, 1}, Geometry{"bus20", CPU_I86, 20, 1},
                                           Geometry{"bus24", CPU_MC68000, 24, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Map building: sub-tables and running out of elements -------------------------------

TEST(MapBuild, PartlyCoveredBlockGetsASubTableFilledWithTheOldElement) {
    // Declared before the machine, so the stub is in place while the machine is built and is
    // destroyed after it.
    StubRow stub(CPU_Z80);
    const MemoryMapEntry rd[] = {
        {0x1234, 0x12FF, probe_r<1>, nullptr, nullptr},
        {0x1000, 0x1FFF, MAP_NOP, nullptr, nullptr},
        {MAP_END, 0, 0, nullptr, nullptr},
    };
    TestMachine m(one_cpu(cpu_with_maps(CPU_Z80, rd, test_writemem)));
    memorycontextswap(0);
    // The first-level index is the address shifted right by 4, so 0x124 stands for 0x1240 to
    // 0x124F, the first block that the handler entry covers completely.
    const unsigned element = cur_mrhard[0x124];
    EXPECT_GE(element, static_cast<unsigned>(ELEM_HANDLER));
    EXPECT_LT(element, static_cast<unsigned>(ELEM_MAX));
    for (int i = 0x124; i <= 0x12F; i++) EXPECT_EQ(cur_mrhard[i], element) << std::hex << i;
    // 0x1234 lies in the middle of block 0x123, which therefore needs a sub-table; from 0x1300 on
    // only the NOP entry applies.
    EXPECT_GE(cur_mrhard[0x123], ELEM_SUBTABLE);
    EXPECT_EQ(cur_mrhard[0x130], ELEM_NOP);
    // These four bytes share the block with the handler but lie before its start, so the sub-table
    // must still give them the NOP element.
    for (int a = 0x1230; a <= 0x1233; a++) {
        last_handler = -1;
        EXPECT_EQ(cpu_readmem16(a), 0);
        EXPECT_EQ(last_handler, -1);
    }
    cpu_readmem16(0x1234);
    EXPECT_EQ(last_handler, 1);
    EXPECT_EQ(last_offset, 0);
    // Finding the text at position 0 means that the log begins with it. Block 0x123 takes the one
    // sub-table. The fixed elements take 13 of the 64 function numbers, and the single handler
    // makes 14.
    EXPECT_EQ(m.log().find("used read  elements 1/64 , functions 14/64\n"), 0u) << m.log();
}

TEST(MapBuild, HandlersBeyondFiftyOneFallBackToMemoryAndSayWhy) {
    StubRow stub(CPU_Z80);
    std::vector<MemoryMapEntry> rd, wr;
    // Each entry fills exactly one 16-byte block, so no sub-tables are needed and only the
    // function numbers can run out. With 13 of 64 taken by fixed elements, 51 remain for 53
    // handlers.
    for (int i = 0; i < 53; i++) {
        rd.push_back({0x1000 + 16 * i, 0x100F + 16 * i, probe_read[i], nullptr, nullptr});
        wr.push_back({0x1000 + 16 * i, 0x100F + 16 * i, probe_write[i], nullptr, nullptr});
    }
    rd.push_back({MAP_END, 0, 0, nullptr, nullptr});
    wr.push_back({MAP_END, 0, 0, nullptr, nullptr});
    TestMachine m(one_cpu(cpu_with_maps(CPU_Z80, rd.data(), wr.data())));
    memorycontextswap(0);
    // Two entries in each map find no number left, hence two lines for reads and two for writes.
    EXPECT_EQ(m.log(),
              "read memory hardware pattern over !\n"
              "read memory hardware pattern over !\n"
              "write memory hardware pattern over !\n"
              "write memory hardware pattern over !\n"
              "used read  elements 0/64 , functions 64/64\n"
              "used write elements 0/64 , functions 64/64\n");
    // Maps are walked from the end, so the first two entries ran out.
    RAM[0x1005] = 0x42;
    last_handler = -1;
    EXPECT_EQ(cpu_readmem16(0x1005), 0x42);
    EXPECT_EQ(last_handler, -1);
    // Entry 2 is the lowest one that still got a number. It starts at 0x1020, so 0x1025 arrives
    // with offset 5.
    cpu_readmem16(0x1025);
    EXPECT_EQ(last_handler, 2);
    EXPECT_EQ(last_offset, 5);
}

TEST(MapBuild, RunningOutOfSubTablesLeavesTheRangeAsItWas) {
    StubRow stub(CPU_Z80);
    std::vector<MemoryMapEntry> rd;
    // Each entry covers a single byte in a block of its own (0x1003, 0x1013 and so on), so each
    // needs a sub-table. The 65 entries exceed the 64 available by one, and the walk from the end
    // leaves out entry 0.
    for (int i = 0; i < 65; i++) rd.push_back({0x1000 + 16 * i + 3, 0x1000 + 16 * i + 3, MAP_NOP, nullptr, nullptr});
    rd.push_back({MAP_END, 0, 0, nullptr, nullptr});
    TestMachine m(one_cpu(cpu_with_maps(CPU_Z80, rd.data(), test_writemem)));
    memorycontextswap(0);
    EXPECT_EQ(m.log().rfind("memory element size over \n", 0), 0u) << m.log();
    // Removes the build messages, so that the comparison below sees only the line from the read.
    m.clear_log();
    RAM[0x1003] = 0x42;
    EXPECT_EQ(cpu_readmem16(0x1003), 0x42); // the first entry never made it: unmapped
    EXPECT_EQ(m.log(), "CPU #0 PC 0000: warning - read 42 from unmapped memory address 1003\n");
    EXPECT_EQ(cpu_readmem16(0x1013), 0); // the second one did
}

// An entry can hand back where its memory lies and how long it is: 0x4000 to 0x43FF gives 0x43FF -
// 0x4000 + 1 = 0x400.
TEST(MapBuild, BaseAndSizeFieldsAndBanks) {
    StubRow stub(CPU_Z80);
    static unsigned char* video;
    static int video_size;
    static unsigned char* bank;
    const MemoryMapEntry rd[] = {
        {0x4000, 0x43FF, MAP_RAM, &video, &video_size},
        {0x9000, 0x9FFF, MAP_BANK2, nullptr, nullptr},
        {MAP_END, 0, 0, nullptr, nullptr},
    };
    const MemoryMapEntry wr[] = {
        {0x9800, 0x9FFF, MAP_BANK2, &bank, nullptr},
        {MAP_END, 0, 0, nullptr, nullptr},
    };
    TestMachine m(one_cpu(cpu_with_maps(CPU_Z80, rd, wr)));
    memorycontextswap(0);
    EXPECT_EQ(video, m.region(0) + 0x4000);
    EXPECT_EQ(video_size, 0x400);
    EXPECT_EQ(bank, m.region(0) + 0x9800);
    // A bank in both maps points at the write entry's address.
    EXPECT_EQ(cpu_bankbase[2], m.region(0) + 0x9800);
    unsigned char other[0x1000] = {};
    other[0x10] = 0x99;
    // The base is looked up at each access, so moving a bank needs no rebuilding of the maps.
    cpu_bankbase[2] = other;
    EXPECT_EQ(cpu_readmem16(0x9010), 0x99);
    // Each map counts from the start of its own entry. The read at 0x9010 is 0x9010 - 0x9000 =
    // 0x10 into the bank, and the write at 0x9811 is 0x9811 - 0x9800 = 0x11.
    cpu_writemem16(0x9811, 0x55);
    EXPECT_EQ(other[0x11], 0x55);
}

// ---- The fixed elements on the 16-bit bus ----------------------------------------

class Bus16Test : public ::testing::Test {
protected:
    // Building the machine may already log lines and call handlers. Both records are emptied here,
    // so a test can compare them as a whole.
    Bus16Test() : stub(CPU_Z80), m(one_cpu(test_cpu(CPU_Z80, 1000000))) {
        memorycontextswap(0);
        m.clear_log();
        handler_calls().clear();
    }
    // Members are built in the order of their declaration and destroyed in reverse, so the stub
    // must stay ahead of the machine.
    StubRow stub;
    TestMachine m;
};

TEST_F(Bus16Test, ElementsAndTheirLogLines) {
    RAM[0xE000] = 0x5C;
    EXPECT_EQ(cpu_readmem16(0xE000), 0x5C);
    // An unmapped write is logged but still stored on this bus, unlike the ROM write below, which
    // is logged and dropped.
    cpu_writemem16(0xE001, 0x12);
    EXPECT_EQ(RAM[0xE001], 0x12);
    cpu_writemem16(0xC000, 0x12);
    EXPECT_EQ(RAM[0xC000], 0);
    EXPECT_EQ(cpu_readmem16(0xA010), 0);
    cpu_writemem16(0xA010, 0x33);
    EXPECT_EQ(RAM[0xA010], 0);
    // Comparing the complete log also proves that the NOP read and write at 0xA010 logged nothing.
    EXPECT_EQ(m.log(),
              "CPU #0 PC 0000: warning - read 5c from unmapped memory address e000\n"
              "CPU #0 PC 0000: warning - write 12 to unmapped memory address e001\n"
              "CPU #0 PC 0000: warning - write 12 to ROM address c000\n");
    // Handlers get offsets from their own entry; the overlapping later entry
    // loses the shared part.
    EXPECT_EQ(cpu_readmem16(0x8085), 0xA5);
    EXPECT_EQ(cpu_readmem16(0x8105), 0xB0);
    ASSERT_EQ(handler_calls().size(), 2u);
    EXPECT_EQ(handler_calls()[0].offset, 0x85);
    // The second entry starts at 0x8080, so 0x8105 is offset 0x85 there. Address 0x8085 lies in
    // both entries and goes to the first, where it is also offset 0x85.
    EXPECT_EQ(handler_calls()[1].offset, 0x85);
}

TEST_F(Bus16Test, RamRomWritesBothImages) {
    // The machine normally has ROM and RAM on the same memory; a separate image is needed to see
    // that the write lands in both.
    std::vector<unsigned char> rom(0x10000);
    ROM = rom.data();
    cpu_writemem16(0xD123, 0x77);
    EXPECT_EQ(RAM[0xD123], 0x77);
    EXPECT_EQ(rom[0xD123], 0x77);
    // The machine outlives the local vector, so ROM must stop pointing at it before the test
    // returns.
    ROM = RAM;
}

struct PortCase {
    const char* name;
    int type;
    int port;
    int value;     // read result
    int handler;   // handler called, or 0
    // The complete expected log; an empty text means that the read must be silent.
    const char* log;
};

std::ostream& operator<<(std::ostream& out, const PortCase& c) { return out << c.name; }

class PortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortTest, ReadsThroughTheSlotsPortMap) {
    const PortCase& c = GetParam();
    // The cases use either CPU type, so both are stubbed whichever one the machine gets.
    StubRow z80(CPU_Z80);
    StubRow m6502(CPU_M6502);
    TestMachine m(one_cpu(test_cpu(c.type, 1000000)));
    memorycontextswap(0);
    m.clear_log();
    handler_calls().clear();
    EXPECT_EQ(cpu_readport(c.port), c.value);
    if (c.handler == 0) {
        EXPECT_TRUE(handler_calls().empty());
    } else {
        // Ends the test when the count is wrong, since the next line indexes the first call.
        ASSERT_EQ(handler_calls().size(), 1u);
        EXPECT_EQ(handler_calls()[0].handler, c.handler);
    }
    EXPECT_EQ(m.log(), c.log);
}

// The same port 0x12FE reaches handler 11 as 0xFE on a plain Z80, but handler 12 uncut with the
// 16-bit flag or on another CPU. An entry with a null handler counts as mapped and reads 0 without
// a line, while a port with no entry is logged.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortTest,
    ::testing::Values(
        PortCase{"z80_cuts_to_8_bits", CPU_Z80, 0x12FE, 0xFE, 11, ""},
        PortCase{"z80_with_16_bit_flag", CPU_Z80 | CPU_FLAG_16BIT_PORTS, 0x12FE, 0x12, 12, ""},
        PortCase{"other_cpus_keep_the_port", CPU_M6502, 0x12FE, 0x12, 12, ""},
        PortCase{"offset_from_entry", CPU_Z80, 0x13, 0x53, 10, ""},
        PortCase{"null_handler_reads_0_silently", CPU_Z80, 0x20, 0, 0, ""},
        PortCase{"unmapped", CPU_M6502, 0x130, 0, 0, "CPU #0 PC 0000: warning - read unmapped I/O port 130\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortWrite, HandlerNullAndUnmapped) {
    StubRow z80(CPU_Z80);
    TestMachine m(one_cpu(test_cpu(CPU_Z80, 1000000)));
    memorycontextswap(0);
    m.clear_log();
    handler_calls().clear();
    cpu_writeport(0x1012, 0x66);
    ASSERT_EQ(handler_calls().size(), 1u);
    // 0x1012 is cut to 0x12, and the entry begins at port 0x10, so the handler sees offset 2.
    EXPECT_EQ(handler_calls()[0].offset, 2);
    EXPECT_EQ(handler_calls()[0].data, 0x66);
    // Port 0x20 has an entry with a null handler, so the write vanishes without a line; 0x30 has
    // no entry and is logged.
    cpu_writeport(0x20, 0x66);
    cpu_writeport(0x30, 0x55);
    EXPECT_EQ(m.log(), "CPU #0 PC 0000: warning - write 55 to unmapped I/O port 30\n");
}

// ---- Opcode base ---------------------------------------------------------------------

TEST_F(Bus16Test, OpcodeBaseFollowsTheElement) {
    unsigned char bank[0x1000] = {};
    cpu_bankbase[1] = bank;
    cpu_setOPbase16(0x9010);
    // ophw holds the element of the block that the opcode base was last set for, here bank 1.
    EXPECT_EQ(ophw, 1);
    // The base is shifted so that the full address can index it: bank minus 0x9000, plus 0x9010,
    // is bank + 0x10.
    EXPECT_EQ(&OP_RAM[0x9010], &bank[0x10]);
    // ROM and RAM are the same memory here, so opcodes and operands both follow the bank.
    EXPECT_EQ(OP_ROM, OP_RAM);

    // Going back to a RAM block must undo the shift, otherwise fetches would still go through the
    // bank.
    cpu_setOPbase16(0x0100);
    EXPECT_EQ(ophw, 0);
    EXPECT_EQ(OP_RAM, RAM);
    EXPECT_EQ(OP_ROM, ROM);

    // With decrypted opcodes apart (ROM != RAM) a bank moves only OP_RAM.
    std::vector<unsigned char> rom(0x10000);
    ROM = OP_ROM = rom.data();
    cpu_setOPbase16(0x9010);
    EXPECT_EQ(&OP_RAM[0x9010], &bank[0x10]);
    EXPECT_EQ(OP_ROM, rom.data());

    // Handler blocks keep the bases and say so.
    m.clear_log();
    cpu_setOPbase16(0x8000);
    EXPECT_EQ(OP_ROM, rom.data());
    EXPECT_EQ(m.log(), "CPU #0 PC 0000: warning - op-code execute on mapped i/o\n");
    // Done before the vector is destroyed, because the fixture's machine lives on after the test
    // body.
    ROM = RAM;
}

TEST(OpcodeBase, BlockWithASubTableChecksAtEveryJump) {
    StubRow stub(CPU_Z80);
    // Static, because a lambda that is passed as a plain function pointer cannot capture a local
    // variable.
    static int calls;
    const MemoryMapEntry rd[] = {
        {0x1008, 0x100F, MAP_BANK1, nullptr, nullptr},
        {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
        {MAP_END, 0, 0, nullptr, nullptr},
    };
    TestMachine m(one_cpu(cpu_with_maps(CPU_Z80, rd, test_writemem)));
    memorycontextswap(0);
    calls = 0;
    cpu_setOPbaseoverride([](int pc) {
        calls++;
        return pc;
    });
    update_opbase16(0x1004); // RAM part of the block: element 0 == ophw 0...
    update_opbase16(0x1004); // ...but the level-1 byte names a sub-table
    EXPECT_EQ(calls, 2);
    // The block at 0x2000 is RAM throughout, so its first-level byte equals ophw and the shortcut
    // skips the override; the count stays at 2.
    update_opbase16(0x2000);
    EXPECT_EQ(calls, 2);
    // An override that returns -1 tells cpu_setOPbase16 to change nothing. The marker 0x77 in ophw
    // shows whether it kept to that.
    cpu_setOPbaseoverride([](int) { return -1; });
    ophw = 0x77;
    cpu_setOPbase16(0x1008);
    EXPECT_EQ(ophw, 0x77); // left alone
    // The override is a global and would otherwise be called in later tests too.
    cpu_setOPbaseoverride(nullptr);
}

// ---- The 24-bit bus ---------------------------------------------------------------------

class Bus24Test : public ::testing::Test {
protected:
    // The region covers the whole 24-bit range, so RAM can be indexed with any bus address.
    Bus24Test() : stub(CPU_MC68000), m(one_cpu(test_cpu24(8000000)), 0x1000000) {
        memorycontextswap(0);
        m.clear_log();
        handler_calls().clear();
    }
    StubRow stub;
    TestMachine m;
};

TEST_F(Bus24Test, DirectAccessIsBigEndian) {
    cpu_writemem24_dword(0x1000, 0x12345678);
    EXPECT_EQ(RAM[0x1000], 0x12);
    EXPECT_EQ(RAM[0x1003], 0x78);
    EXPECT_EQ(cpu_readmem24_word(0x1002), 0x5678);
    EXPECT_EQ(cpu_readmem24(0x1001), 0x34);
    EXPECT_EQ(static_cast<uint32_t>(cpu_readmem24_dword(0x1000)), 0x12345678u);
    cpu_writemem24_word(0x1004, 0x7FFFABCD); // upper bits ignored
    EXPECT_EQ(RAM[0x1004], 0xAB);
    EXPECT_EQ(RAM[0x1005], 0xCD);
    // Only the low byte may be stored: the byte at 0x1006 becomes 0xFF, and its neighbour at
    // 0x1007 must stay 0.
    cpu_writemem24(0x1006, -1); // a sign-extended byte
    EXPECT_EQ(RAM[0x1006], 0xFF);
    EXPECT_EQ(RAM[0x1007], 0x00);
    cpu_writemem24_dword(0x1008, static_cast<int>(0xF0E0D0C0u));
    // With the top bit set in both words, a sign extension while the halves are joined would spoil
    // the upper one.
    EXPECT_EQ(static_cast<uint32_t>(cpu_readmem24_dword(0x1008)), 0xF0E0D0C0u);
    // Banks are reached directly, never through a bank handler.
    std::vector<unsigned char> bank(0x10000);
    cpu_bankbase[1] = bank.data();
    // Bank 1 starts at 0x200000, so 0x200010 is byte 0x10 of the bank, with the high byte first.
    cpu_writemem24_word(0x200010, 0xBEEF);
    EXPECT_EQ(bank[0x10], 0xBE);
    EXPECT_EQ(cpu_readmem24_word(0x200010), 0xBEEF);
}

// One access and the handler calls it must cause, in order. A write returns 0, as it has no
// result; a value of 0 in a call means that the value is not compared, which the read cases use.
struct LaneCase {
    const char* name;
    std::function<int()> access;
    std::vector<std::pair<int, uint32_t>> calls; // (offset, value) handed to the handler
    uint32_t result;
};

std::ostream& operator<<(std::ostream& out, const LaneCase& c) { return out << c.name; }

class LaneTest : public Bus24Test, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(LaneTest, HandlersSeeWordsAndKeepMasks) {
    const LaneCase& c = GetParam();
    EXPECT_EQ(static_cast<uint32_t>(c.access()), c.result);
    // Ends the test on a wrong count, because the loop indexes both lists together.
    ASSERT_EQ(handler_calls().size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); i++) {
        EXPECT_EQ(handler_calls()[i].offset, c.calls[i].first) << i;
        if (c.calls[i].second != 0) {
            EXPECT_EQ(static_cast<uint32_t>(handler_calls()[i].data), c.calls[i].second) << i;
        }
    }
}

// A byte write becomes a word with a keep mask in its upper half. Writing 0x12 to an odd address
// gives 0xFF000012, keeping the high byte; to an even one 0x00FF1200, keeping the low byte. Whole
// words have an upper half of 0. A dword becomes two word calls, high word first.
INSTANTIATE_TEST_SUITE_P(
    Bus24, LaneTest,
    ::testing::Values(
        LaneCase{"byte_write_odd", [] { cpu_writemem24(0xA00001, 0x12); return 0; }, {{0, 0xFF000012u}}, 0},
        LaneCase{"byte_write_even", [] { cpu_writemem24(0xA00000, 0x12); return 0; }, {{0, 0x00FF1200u}}, 0},
        LaneCase{"byte_write_sign_extended", [] { cpu_writemem24(0xA00003, -2); return 0; }, {{2, 0xFF0000FEu}}, 0},
        LaneCase{"word_write", [] { cpu_writemem24_word(0xA00002, static_cast<int>(0xFFFF1234u)); return 0; },
                 {{2, 0x1234u}}, 0},
        LaneCase{"dword_write_unsigned_high_word",
                 [] { cpu_writemem24_dword(0xA00004, static_cast<int>(0x89ABCDEFu)); return 0; },
                 {{4, 0x89ABu}, {6, 0xCDEFu}}, 0},
        LaneCase{"byte_read_even", [] { return cpu_readmem24(0xA00002); }, {{2, 0}}, 0x12},
        LaneCase{"byte_read_odd", [] { return cpu_readmem24(0xA00003); }, {{2, 0}}, 0x34},
        LaneCase{"word_read_odd_offset", [] { return cpu_readmem24_word(0xA00001); }, {{1, 0}}, 0x1234},
        LaneCase{"dword_read", [] { return cpu_readmem24_dword(0xA00010); }, {{0x10, 0}, {0x12, 0}}, 0x12341234u}),
    [](const auto& info) { return std::string(info.param.name); });

// One CPU with a 24-bit bus switches the unmapped handlers for the whole machine. The Z80
// therefore reads 0 at 0xE000 although RAM holds 0x5C, and its write is dropped, unlike on a
// machine with the 16-bit bus alone.
TEST(MixedMachine, EveryCpuGetsTheSparseUnmappedHandlers) {
    StubRow m68k(CPU_MC68000);
    StubRow z80(CPU_Z80);
    MachineDriver drv = test_machine();
    drv.cpu[0] = test_cpu24(8000000);
    drv.cpu[1] = test_cpu(CPU_Z80 | CPU_FLAG_AUDIO, 4000000, 1);
    TestMachine m(drv, 0x1000000);
    m.clear_log();
    // Swaps the memory maps only; the log lines below still name CPU #0.
    memorycontextswap(1);
    RAM[0xE000] = 0x5C;
    EXPECT_EQ(cpu_readmem16(0xE000), 0);
    cpu_writemem16(0xE001, 0x12);
    EXPECT_EQ(RAM[0xE001], 0);
    memorycontextswap(0);
    EXPECT_EQ(cpu_readmem24(0x123457), 0);
    cpu_writemem24(0x123457, 0x12);
    // The 24-bit accesses are logged as the word handler sees them: 0x123457 appears as its even
    // address 0x123456, and the byte 0x12 as ff000012 with its keep mask.
    EXPECT_EQ(m.log(),
              "CPU #0 PC 000000: warning - read unmapped memory address 00e000\n"
              "CPU #0 PC 000000: warning - write 12 to unmapped memory address 00e001\n"
              "CPU #0 PC 000000: warning - read unmapped memory address 123456\n"
              "CPU #0 PC 000000: warning - write ff000012 to unmapped memory address 123456\n");
}

// ---- Bad emulated addresses: masked, split or NULL, never out of range ----------------

struct BadAddressCase {
    const char* name;
    std::function<void()> check;
};

std::ostream& operator<<(std::ostream& out, const BadAddressCase& c) { return out << c.name; }

class BadAddressTest : public ::testing::TestWithParam<BadAddressCase> {};

TEST_P(BadAddressTest, StaysInRange) { GetParam().check(); }

const MemoryMapEntry ram_only16[] = {{0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr}, {MAP_END, 0, 0, nullptr, nullptr}};
const MemoryMapEntry ram_only20[] = {{0x00000, 0xFFFFF, MAP_RAM, nullptr, nullptr}, {MAP_END, 0, 0, nullptr, nullptr}};
// The first and the last 64K are mapped, so an access that runs over the top of the bus passes
// from the bank into RAM.
const MemoryMapEntry banked24[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_BANK1, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(
    Memory, BadAddressTest,
    ::testing::Values(
        BadAddressCase{"bus16_masks",
                       [] {
                           StubRow stub(CPU_Z80);
                           TestMachine m(one_cpu(cpu_with_maps(CPU_Z80, ram_only16, ram_only16)), 0x10000);
                           memorycontextswap(0);
                           // Only the low 16 bits count, so 0x1FFFF and -1 both mean 0xFFFF.
                           cpu_writemem16(0x1FFFF, 0x42);
                           EXPECT_EQ(RAM[0xFFFF], 0x42);
                           EXPECT_EQ(cpu_readmem16(0x1FFFF), 0x42);
                           EXPECT_EQ(cpu_readmem16(-1), 0x42);
                           cpu_setOPbase16(0x1FFFF);
                           EXPECT_EQ(OP_ROM, ROM);
                           update_opbase16(0x3FFFF);
                       }},
        BadAddressCase{"bus20_masks",
                       [] {
                           StubRow stub(CPU_I86);
                           TestMachine m(one_cpu(cpu_with_maps(CPU_I86, ram_only20, ram_only20)), 0x100000);
                           memorycontextswap(0);
                           // The low 20 bits of 0x1FFFFF are 0xFFFFF, the last byte of the region.
                           cpu_writemem20(0x1FFFFF, 0x42);
                           EXPECT_EQ(RAM[0xFFFFF], 0x42);
                           EXPECT_EQ(cpu_readmem20(0x1FFFFF), 0x42);
                           cpu_setOPbase20(0x1FFFFF);
                           EXPECT_EQ(OP_ROM, ROM);
                       }},
        BadAddressCase{"m68000_pc_from_the_scheduler",
                       [] {
                           StubRow stub(CPU_MC68000);
                           MachineDriver drv = one_cpu(test_cpu24(8000000));
                           TestMachine m(drv, 0x1000000);
                           set_vectors(m.region(0), 0, 0);
                           // A 32-bit PC: the slice's opcode base uses its low 24 bits.
                           cpuintf[CPU_MC68000].get_pc = [] { return static_cast<int>(0xFFFF8000u); };
                           // Records the element in force when the slice begins and reports all
                           // its cycles as used, so the scheduler moves on without any emulated
                           // code.
                           cpuintf[CPU_MC68000].execute = [](int cycles) {
                               log_event("slice", 0, ophw);
                               return cycles;
                           };
                           double_frames_to_run = 1;
                           cpu_run();
                           double_frames_to_run = 0;
                           EXPECT_EQ(OP_ROM, ROM);
                           // Stops the case if no slice ran, since the next line reads the first
                           // event.
                           ASSERT_GT(count_events("slice"), 0);
                           // The low 24 bits of 0xFFFF8000 are 0xFF8000, which lies in RAM on this
                           // map.
                           EXPECT_EQ(events_named("slice")[0].value, ELEM_RAM);
                           cpu_setOPbase24(static_cast<int>(0xFFFF8000u));
                           EXPECT_EQ(ophw, ELEM_RAM);
                           update_opbase24(static_cast<int>(0xFFFF8000u));
                       }},
        BadAddressCase{"dword_at_the_end_of_a_direct_block",
                       [] {
                           StubRow stub(CPU_MC68000);
                           MachineCpu c = test_cpu24(8000000);
                           c.readmem = c.writemem = banked24;
                           // The region only has to hold the RAM entry at the bottom; the top 64K
                           // come from the bank below.
                           TestMachine m(one_cpu(c), 0x10000);
                           memorycontextswap(0);
                           // The bank's memory ends with its block: a dword at
                           // 0xFFFFFE takes its low word from 0x000000.
                           std::vector<unsigned char> bank(0x10000);
                           cpu_bankbase[1] = bank.data();
                           cpu_writemem24_dword(0xFFFFFE, static_cast<int>(0xAABBCCDDu));
                           EXPECT_EQ(bank[0xFFFE], 0xAA);
                           EXPECT_EQ(bank[0xFFFF], 0xBB);
                           EXPECT_EQ(RAM[0], 0xCC);
                           EXPECT_EQ(RAM[1], 0xDD);
                           EXPECT_EQ(static_cast<uint32_t>(cpu_readmem24_dword(0xFFFFFE)), 0xAABBCCDDu);
                           // A word at the last address is split into bytes: 0x11 goes to the
                           // bank's last byte and 0x22 wraps round to address 0.
                           cpu_writemem24_word(0xFFFFFF, 0x1122);
                           EXPECT_EQ(bank[0xFFFF], 0x11);
                           EXPECT_EQ(RAM[0], 0x22);
                           EXPECT_EQ(cpu_readmem24_word(0xFFFFFF), 0x1122);
                           // The four bytes come from 0xFFFFFD (still 0), 0xFFFFFE (0xAA from the
                           // dword), 0xFFFFFF (0x11) and address 0 (0x22).
                           EXPECT_EQ(static_cast<uint32_t>(cpu_readmem24_dword(0xFFFFFD)), 0x00AA1122u);
                       }},
        BadAddressCase{"find_base_inside_its_region_only",
                       [] {
                           StubRow z80(CPU_Z80);
                           StubRow m68k(CPU_MC68000);
                           MachineDriver drv = test_machine();
                           drv.cpu[0] = test_cpu(CPU_Z80, 1000000);
                           drv.cpu[1] = test_cpu24(8000000, 1);
                           // The regions are smaller than either bus, so an address can be valid
                           // on the bus and still lie outside its region.
                           TestMachine m(drv, 0x4000);
                           EXPECT_EQ(memory_find_base(0, 0x3FFF), m.region(0) + 0x3FFF);
                           // One past the last byte of the region: it still fits in 16 bits, so
                           // the region's length has to rule it out.
                           EXPECT_EQ(memory_find_base(0, 0x4000), nullptr);
                           EXPECT_EQ(memory_find_base(0, 0x13FFF), m.region(0) + 0x3FFF); // masked to 16 bits
                           EXPECT_EQ(memory_find_base(1, 0x123456), nullptr);
                           // Masked to 24 bits, 0x1000010 becomes 0x10, which is inside the
                           // region.
                           EXPECT_EQ(memory_find_base(1, 0x1000010), m.region(1) + 0x10);
                           // A region recorded without its length finds nothing.
                           unsigned char* image = m.region(1);
                           Machine->memory_region[1] = nullptr;
                           new_memory_region(1, image, 0);
                           EXPECT_EQ(memory_find_base(1, 0x10), nullptr);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
