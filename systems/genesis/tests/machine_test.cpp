// The machine's own handlers through both CPUs' buses: version register,
// pad, Z80 bus and RAM, the window latch, the holes and the work-RAM mirror,
// and the two CPUs' interrupts under the real scheduler.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_vdp.h"
#include "systems/genesis/tests/fixture.h"

namespace {

class GenesisMachine : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(gentest::start(gentest::numbered_image(0x10000)), 0); }
    void TearDown() override { gentest::stop(); }
};

TEST_F(GenesisMachine, TheVersionRegisterFollowsTheCountrySwitchOrTheImagesRegionLetter) {
    const struct {
        int country;
        char letter;
        int version;
    } cases[] = {
        {0, 'J', 0x00}, {0, 'E', 0xC0}, {0, 'U', 0x80}, {1, 'J', 0x80}, {2, 'E', 0x00}, {3, 'U', 0xC0},
    };
    for (const auto& c : cases) {
        Machine->memory_region[0][0x1F0] = static_cast<unsigned char>(c.letter);
        gentest::ports[3] = c.country;
        EXPECT_EQ(cpu_readmem24(0xA10001), c.version) << c.country << " " << c.letter;
        EXPECT_EQ(cpu_readmem24_word(0xA10000), c.version);
    }
}

TEST_F(GenesisMachine, ThePadShowsPortZeroOrOneByTheLastByteWrittenToItsDataPort) {
    gentest::ports[0] = 0x2D;
    gentest::ports[1] = 0x1E;
    // Select low: Up and Down of port 0, zero for Left and Right (a three-
    // button pad's mark), A and Start of port 1.
    const struct {
        int written;
        int seen;
    } cases[] = {{0x40, 0x2D}, {0x00, 0x11}, {0x01, 0x2D}, {0x100, 0x11}};
    for (const auto& c : cases) {
        cpu_writemem24_word(0xA10002, c.written);
        EXPECT_EQ(cpu_readmem24(0xA10003), c.seen) << std::hex << c.written;
    }
    cpu_writemem24(0xA10003, 0x40); // the byte at the odd address
    EXPECT_EQ(cpu_readmem24(0xA10003), 0x2D);
    cpu_writemem24_word(0xA10004, 0); // port B is kept, never read
    EXPECT_EQ(cpu_readmem24(0xA10003), 0x2D);
}

TEST_F(GenesisMachine, WithSelectLowThePadAnswersUpDownAStartAndZeroesForLeftAndRight) {
    const struct {
        const char* held;
        int port0, port1, low;
    } cases[] = {
        {"nothing", 0x3F, 0x30, 0x33},
        {"up", 0x3E, 0x30, 0x32},
        {"down", 0x3D, 0x30, 0x31},
        {"left and right", 0x33, 0x30, 0x33},
        {"B and C", 0x0F, 0x30, 0x33},
        {"A", 0x3F, 0x20, 0x23},
        {"start", 0x3F, 0x10, 0x13},
        {"everything", 0x00, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        gentest::ports[0] = c.port0;
        gentest::ports[1] = c.port1;
        cpu_writemem24(0xA10003, 0x40);
        EXPECT_EQ(cpu_readmem24(0xA10003), c.port0) << c.held << ", select high";
        cpu_writemem24(0xA10003, 0x00);
        EXPECT_EQ(cpu_readmem24(0xA10003), c.low) << c.held << ", select low";
    }
}

TEST_F(GenesisMachine, NineLatchWritesSetBitsFifteenToTwentyThreeAndTheTenthStartsAnew) {
    const int bits[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 9; i++) cpu_writemem24_word(0xA06000, bits[i]);
    EXPECT_EQ(z80_68000_latch, 0x868000);
    cpu_writemem24_word(0xA06000, bits[9]);
    EXPECT_EQ(z80_68000_latch, 0x8000);
    // A byte at the even address lands in bits 8-15: the latch takes a 0.
    for (int i = 1; i < 9; i++) cpu_writemem24(0xA06000, 1);
    EXPECT_EQ(z80_68000_latch, 0x8000);
}

TEST_F(GenesisMachine, TheZ80sWindowReadsTheCartridgeWorkRamOrFF) {
    for (int a = 0; a < 0x10000; a++) genesis_sharedram[a] = static_cast<unsigned char>(a >> 4);
    const struct {
        int latch_bits; // the nine bits, first lowest
        int offset;
        int want;
    } cases[] = {
        {0x1FF, 0x0000, 0x800 >> 4 & 0xFF}, // 0xFF8000
        {0x1FF, 0x7FFF, 0xFFF},
        {0x000, 0x0123, -1},  // cartridge 0x000123
        {0x0FF, 0x7FFF, 0xFF}, // 0x7FFFFF: neither
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 9; i++) genesis_ramlatch_w(0, c.latch_bits >> i & 1);
        int want = c.want;
        if (c.latch_bits == 0x1FF) want = genesis_sharedram[0x8000 + c.offset];
        if (want < 0) want = Machine->memory_region[0][c.offset];
        memorycontextswap(1);
        EXPECT_EQ(cpu_readmem16(0x8000 + c.offset), want) << std::hex << c.latch_bits << " " << c.offset;
        cpu_writemem16(0x8000 + c.offset, 0x99); // the Z80 cannot write there
        EXPECT_EQ(cpu_readmem16(0x8000 + c.offset), want);
        memorycontextswap(0);
    }
}

TEST_F(GenesisMachine, TheBusRequestRegisterHoldsAndReleasesTheZ80) {
    EXPECT_EQ(cpu_getstatus(1), 0) << "held from the machine start";
    const struct {
        int address, word;
        bool byte;
        int running;
    } cases[] = {
        {0xA11100, 0x0000, false, 1}, {0xA11100, 0x0100, false, 0}, {0xA11100, 0x0000, false, 1},
        {0xA11200, 0x0100, false, 1}, {0xA11100, 0x01, true, 0},     {0xA11200, 0x0000, false, 0},
        {0xA11100, 0x0101, false, 1},
    };
    for (const auto& c : cases) {
        if (c.byte) cpu_writemem24(c.address, c.word);
        else cpu_writemem24_word(c.address, c.word);
        EXPECT_EQ(cpu_getstatus(1), c.running) << std::hex << c.address << " " << c.word;
    }
    EXPECT_EQ(cpu_readmem24_word(0xA11000), 0xFFFF);
    EXPECT_EQ(cpu_readmem24_word(0xA11200), 0xFFFF);
    bool granted = false, busy = false;
    for (int i = 0; i < 100; i++) (cpu_readmem24_word(0xA11100) & 1 ? busy : granted) = true;
    EXPECT_TRUE(granted && busy);
}

TEST_F(GenesisMachine, Z80RamFromThe68000TakesEachByteInItsLane) {
    cpu_writemem24(0xA00010, 0x12);
    cpu_writemem24(0xA00013, 0x34);
    cpu_writemem24_word(0xA00020, 0x5678);
    cpu_writemem24_dword(0xA03FFC, 0x9ABCDEF0);
    const struct {
        int at, value;
    } bytes[] = {{0x10, 0x12}, {0x11, 0}, {0x12, 0}, {0x13, 0x34}, {0x20, 0x56},
                 {0x21, 0x78}, {0x3FFC, 0x9A}, {0x3FFF, 0xF0}, {0x4000, 0}};
    for (const auto& b : bytes) EXPECT_EQ(genesis_soundram[b.at], b.value) << std::hex << b.at;
    EXPECT_EQ(cpu_readmem24_word(0xA00020), 0x5678);
    EXPECT_EQ(cpu_readmem24(0xA00013), 0x34);
    memorycontextswap(1);
    EXPECT_EQ(cpu_readmem16(0x0021), 0x78) << "the Z80 sees it through its bank";
    memorycontextswap(0);
}

TEST_F(GenesisMachine, HolesReadZeroAndDropWritesOnBothBuses) {
    const int holes68k[] = {0x400000, 0x9FFFFC, 0xA04000, 0xA0FFFC, 0xA10020, 0xA10FFC, 0xC0000C,
                            0xC00014, 0xC00100, 0xDFFFFC, 0xA11204, 0xBFFFFC};
    for (int a : holes68k) {
        cpu_writemem24_word(a, 0x1234);
        cpu_writemem24(a + 3, 0x56);
        EXPECT_EQ(cpu_readmem24_word(a), 0) << std::hex << a;
        EXPECT_EQ(cpu_readmem24(a + 3), 0) << std::hex << a;
    }
    // Writes only: 0xD04000 and up, and the video RAM entry, which does nothing.
    for (int a : {0xD00000, 0xD04000, 0xDFFFFC}) cpu_writemem24_word(a, 0x1234);
    // Nothing reached the cartridge image or the RAMs past their ends.
    const unsigned char* region = Machine->memory_region[0];
    for (int a = 0x10000; a < 0x405000; a += 0x1000) ASSERT_EQ(region[a], 0) << std::hex << a;
    // The cartridge itself is read-only.
    const int before = cpu_readmem24_word(0x000100);
    cpu_writemem24_word(0x000100, ~before);
    EXPECT_EQ(cpu_readmem24_word(0x000100), before);

    memorycontextswap(1);
    for (int a : {0x4000, 0x5FFF, 0x6001, 0x7F10, 0x7FFF}) {
        cpu_writemem16(a, 0x77);
        EXPECT_EQ(cpu_readmem16(a), 0) << std::hex << a;
        EXPECT_EQ(genesis_soundram[a], 0) << std::hex << a;
    }
    memorycontextswap(0);
}

TEST_F(GenesisMachine, WorkRamRepeatsEvery64KBelowItsOwnPlace) {
    cpu_writemem24_word(0xE00100, 0xBEEF);
    EXPECT_EQ(cpu_readmem24_word(0xFF0100), 0xBEEF);
    cpu_writemem24_word(0xFF0200, 0xCAFE);
    EXPECT_EQ(cpu_readmem24_word(0xE10200), 0xCAFE);
    EXPECT_EQ(cpu_readmem24_word(0xFE0200), 0xCAFE);
    cpu_writemem24(0xE50301, 0x42);
    cpu_writemem24(0xE50300, 0x41);
    EXPECT_EQ(cpu_readmem24_word(0xFF0300), 0x4142);
    cpu_writemem24_dword(0xFEFFFE, 0x11223344); // the mirror's last word, then work RAM
    EXPECT_EQ(genesis_sharedram[0xFFFE], 0x11);
    EXPECT_EQ(genesis_sharedram[0xFFFF], 0x22);
    EXPECT_EQ(genesis_sharedram[0x0000], 0x33);
    EXPECT_EQ(cpu_readmem24_dword(0xEFFFFE), 0x11223344);
}

TEST_F(GenesisMachine, The68000AsksLevelSixForVBlankElseFourForHBlank) {
    const struct {
        int reg0, reg1, level;
    } cases[] = {{0x00, 0x00, -1}, {0x10, 0x00, 4}, {0x00, 0x20, 6}, {0x10, 0x20, 6}};
    for (const auto& c : cases) {
        cpu_writemem24_word(0xC00004, 0x8000 | c.reg0);
        cpu_writemem24_word(0xC00004, 0x8100 | c.reg1);
        EXPECT_EQ(genesis_interrupt(), c.level) << c.reg0 << " " << c.reg1;
    }
    EXPECT_EQ(genesis_s_interrupt(), -2);
}

// A 68000 program that copies `z80` into the Z80's RAM byte by byte,
// releases the bus (unless `release` is false) and waits.
std::vector<uint8_t> z80_loader_image(const std::vector<uint8_t>& z80, bool release = true) {
    std::vector<uint8_t> image = gentest::numbered_image(0x8000);
    const uint8_t vectors[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    std::memcpy(image.data(), vectors, 8);
    size_t pc = 0x200;
    auto put = [&](std::initializer_list<int> words) {
        for (int w : words) {
            image[pc++] = static_cast<uint8_t>(w >> 8);
            image[pc++] = static_cast<uint8_t>(w);
        }
    };
    put({0x33FC, 0x0100, 0x00A1, 0x1100}); // move.w #$100,$A11100
    for (size_t i = 0; i < z80.size(); i++)
        put({0x13FC, z80[i], 0x00A0, static_cast<int>(i)}); // move.b #b,$A00000+i
    if (release) put({0x33FC, 0x0000, 0x00A1, 0x1100});
    put({0x60FE}); // bra.s *
    // An NMI taken before the program set SP returns through the window,
    // which reads the cartridge at 0x6FFC-0x6FFF: back to 0.
    image[0x6FFC] = image[0x6FFD] = image[0x6FFE] = image[0x6FFF] = 0;
    return image;
}

// At 0: SP, then count a pass in 0x1001 and jump to 0x5000, past the end of
// what the 68000 can write: NOPs up to 0xFFFF, then 0 again. At 0x66: count
// the NMI in 0x1000.
const std::vector<uint8_t> z80_counter = [] {
    std::vector<uint8_t> z(0x80, 0);
    const uint8_t start[] = {0x31, 0x00, 0x1F, 0x3A, 0x01, 0x10, 0x3C, 0x32, 0x01, 0x10, 0xC3, 0x00, 0x50};
    const uint8_t nmi[] = {0xF5, 0x3A, 0x00, 0x10, 0x3C, 0x32, 0x00, 0x10, 0xF1, 0xED, 0x45};
    std::memcpy(z.data(), start, sizeof start);
    std::memcpy(z.data() + 0x66, nmi, sizeof nmi);
    z.resize(0x66 + sizeof nmi);
    return z;
}();

TEST_F(GenesisMachine, AReleasedZ80RunsAcrossSlicesOutsideItsRamAndTakesAnNmiEveryFrame) {
    ASSERT_EQ(gentest::start(z80_loader_image(z80_counter)), 0);
    gentest::run_frames(12);
    const int nmis = genesis_soundram[0x1000], passes = genesis_soundram[0x1001];
    gentest::run_frames(10);
    EXPECT_EQ(genesis_soundram[0x1000] - nmis, 10) << "NMIs in ten frames, after " << nmis;
    EXPECT_GT(genesis_soundram[0x1001], passes) << "the Z80 stopped after " << passes << " passes";
    EXPECT_GT(passes, 0);
}

TEST_F(GenesisMachine, AHeldZ80RunsNothing) {
    ASSERT_EQ(gentest::start(z80_loader_image(z80_counter, false)), 0);
    gentest::run_frames(10);
    EXPECT_EQ(genesis_soundram[0x1000], 0);
    EXPECT_EQ(genesis_soundram[0x1001], 0);
    EXPECT_EQ(genesis_soundram[0x0000], 0x31) << "the program is in place";
}

} // namespace
