// The VDP's ports as the 68000 reaches them: address commands, stores into
// the three memories, transfers and fills, and the reads; every address the
// ports form stays inside its memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/driver.h"
#include "core/memory.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_vdp.h"
#include "systems/genesis/genesis_video.h"
#include "systems/genesis/tests/fixture.h"

namespace {

void ctrl(std::initializer_list<int> words) {
    for (int w : words) cpu_writemem24_word(0xC00004, w);
}
void data(int word) { cpu_writemem24_word(0xC00000, word); }
uint8_t cart(uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 9)); }
unsigned vram_word(int a) { return static_cast<unsigned>(vdp_vram[a & 0xFFFF]) << 8 | vdp_vram[(a + 1) & 0xFFFF]; }

class GenesisVdp : public ::testing::Test {
  protected:
    void SetUp() override { start(0x10000); }
    void TearDown() override { gentest::stop(); }
    void start(size_t image_size) {
        ASSERT_EQ(gentest::start(gentest::numbered_image(image_size)), 0);
        gentest::start_video();
        std::memset(dirty_colour, 0, sizeof dirty_colour);
        std::memset(vdp_cram, 0, sizeof vdp_cram);
        std::memset(vdp_vsram, 0, sizeof vdp_vsram);
        ctrl({0x8F02}); // increment 2
    }
    // Registers 19-23 for a transfer of `words` words from 68000 address
    // `source`, and DMA on.
    void dma_setup(int source, int words) {
        const int mode = source >= 0xE00000 ? 0x40 : 0;
        ctrl({0x8114, 0x9300 | (words & 0xFF), 0x9400 | (words >> 8 & 0xFF), 0x9500 | (source >> 1 & 0xFF),
              0x9600 | (source >> 9 & 0xFF), 0x9700 | mode | (source >> 17 & 0x7F)});
    }
};

TEST_F(GenesisVdp, AddressCommandsSetCodeAndAddressAndARegisterWriteCancelsAHalfOne) {
    const struct {
        std::vector<int> words;
        int id, address;
    } cases[] = {
        {{0x4000, 0x0000}, 1, 0x0000},  {{0xC000, 0x0000}, 3, 0x0000}, {{0x4000, 0x0010}, 5, 0x0000},
        {{0x0000, 0x0020}, 8, 0x0000},  {{0x4000, 0x0080}, 0x21, 0},   {{0x7FFF, 0x0003}, 1, 0xFFFF},
        {{0x4000, 0x0002}, 1, 0x8000},
        // The register write clears the pending word: 0x0010 starts anew.
        {{0x4123, 0x8F02, 0x0010}, 0, 0x0010},
    };
    for (const auto& c : cases) {
        for (int w : c.words) ctrl({w});
        EXPECT_EQ(vdp_id, c.id) << std::hex << c.words[0];
        EXPECT_EQ(vdp_address, c.address) << std::hex << c.words[0];
        ctrl({0x8F02}); // a clean start for the next case
    }
}

// A byte written to the control port is merged into the last word written
// there: the even byte replaces its high half, the odd one its low half.
TEST_F(GenesisVdp, ControlPortBytesCompleteTheLastWord) {
    ctrl({0x8F04});
    cpu_writemem24(0xC00004, 0x81); // 0x8104: register 1, no interrupts, no transfers
    EXPECT_EQ(vdp_v_interrupt, 0);
    EXPECT_EQ(vdp_dma_enable, 0);
    EXPECT_EQ(vdp_auto_increment, 4);
    cpu_writemem24(0xC00005, 0x74); // 0x8174
    EXPECT_EQ(vdp_v_interrupt, 1);
    EXPECT_EQ(vdp_dma_enable, 1);
    cpu_writemem24(0xC00007, 0x20); // the port's second word: 0x8120
    EXPECT_EQ(vdp_dma_enable, 0);
    EXPECT_EQ(vdp_v_interrupt, 1);
}

TEST_F(GenesisVdp, DataPortStoresStepByTheIncrementAndKeepTheBytesAByteWriteProtects) {
    ctrl({0x4000, 0x0000});
    for (int i = 0; i < 8; i++) data(0x1100 * (i + 1));
    for (int i = 0; i < 8; i++) EXPECT_EQ(vram_word(2 * i), 0x1100u * (i + 1)) << i;
    EXPECT_EQ(vdp_address, 16);

    ctrl({0x8F00, 0x4100, 0x0000});
    for (int i = 0; i < 8; i++) data(0x0101 * (i + 1));
    EXPECT_EQ(vram_word(0x100), 0x0808u);
    EXPECT_EQ(vram_word(0x102), 0u);

    // Byte writes: the even port byte is the word's high half.
    ctrl({0x4200, 0x0000});
    data(0xABCD);
    cpu_writemem24(0xC00000, 0x12);
    EXPECT_EQ(vram_word(0x200), 0x12CDu);
    cpu_writemem24(0xC00001, 0x34);
    EXPECT_EQ(vram_word(0x200), 0x1234u);

    // An odd address spreads the word over the odd byte and the next; at
    // the top of VRAM the next is byte 0.
    ctrl({0x7FFF, 0x0003});
    data(0x5A6B);
    EXPECT_EQ(vdp_vram[0xFFFF], 0x5A);
    EXPECT_EQ(vdp_vram[0x0000], 0x6B);
}

TEST_F(GenesisVdp, ColourStoresMarkEveryColourTheyTouchAndWrapAtTheChipsSize) {
    const struct {
        int second_word, address, word;
        std::vector<int> marked;
    } cases[] = {
        {0x0000, 0x0202, 0x0EEE, {1}},     // 0x202 is byte 2 of colour RAM
        {0x0000, 0x0003, 0x0123, {1, 2}},  // odd: two colours
        {0x0000, 0x007F, 0x0456, {63, 0}}, // the last byte and the first
        {0x0003, 0x0000, 0x0E00, {0}},     // 0xC000: colour 0 again
    };
    for (const auto& c : cases) {
        std::memset(dirty_colour, 0, sizeof dirty_colour);
        ctrl({0xC000 | (c.address & 0x3FFF), c.second_word | (c.address >> 14)});
        data(c.word);
        std::vector<int> marked;
        for (int i = 0; i < VDP_COLOURS; i++)
            if (dirty_colour[i]) marked.push_back(i);
        std::vector<int> want = c.marked;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(marked, want) << std::hex << c.address;
        const int a = c.address & 0x7F;
        EXPECT_EQ(vdp_cram[a], c.word >> 8);
        EXPECT_EQ(vdp_cram[(a + 1) & 0x7F], c.word & 0xFF);
    }
    // The background register marks colour 0 too.
    std::memset(dirty_colour, 0, sizeof dirty_colour);
    ctrl({0x8721});
    EXPECT_EQ(dirty_colour[0], 1);
    EXPECT_EQ(vdp_background_colour, 0x21);
}

TEST_F(GenesisVdp, ReadsReturnTheWordAtTheEvenAddressOfEachMemory) {
    ctrl({0x4000, 0x0000});
    data(0x1234);
    data(0x5678);
    ctrl({0xC000, 0x0000});
    data(0x0ACE);
    ctrl({0x4000, 0x0010});
    data(0x0155);
    const struct {
        int first, second;
        int want;
    } cases[] = {
        {0x0000, 0x0000, 0x1234}, {0x0001, 0x0000, 0x1234}, {0x0002, 0x0000, 0x5678},
        {0x0000, 0x0020, 0x0ACE}, {0x0000, 0x0010, 0x0155}, {0x4000, 0x0000, 0}, // a write code reads 0
    };
    for (const auto& c : cases) {
        ctrl({c.first, c.second});
        EXPECT_EQ(cpu_readmem24_word(0xC00000), c.want) << std::hex << c.first << " " << c.second;
        EXPECT_EQ(vdp_address, (c.first & 0x3FFF) + 2);
    }
    // The status shows the vertical-blank bit at random and nothing else;
    // the H/V counter reads 0.
    bool seen[2] = {};
    for (int i = 0; i < 200; i++) {
        const int status = cpu_readmem24_word(0xC00004);
        ASSERT_EQ(status & ~8, 0);
        seen[status >> 3] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    EXPECT_EQ(cpu_readmem24_word(0xC00008), 0);
}

TEST_F(GenesisVdp, ATransferToColourRamCopiesTheCartridgeAndMarksEveryColour) {
    dma_setup(0x1000, 64);
    ctrl({0xC000, 0x0080});
    for (int a = 0; a < 128; a++) ASSERT_EQ(vdp_cram[a], cart(0x1000 + static_cast<uint32_t>(a))) << a;
    for (int i = 0; i < VDP_COLOURS; i++) EXPECT_EQ(dirty_colour[i], 1) << i;
    EXPECT_EQ(vdp_dma_busy, 0);

    // Mode 3 and a length of 0 copy nothing.
    std::memset(vdp_vram, 0, sizeof vdp_vram);
    ctrl({0x8114, 0x9310, 0x9400, 0x97C0, 0x4000, 0x0080});
    dma_setup(0x1000, 0);
    ctrl({0x4000, 0x0080});
    for (int a = 0; a < 0x100; a++) ASSERT_EQ(vdp_vram[a], 0) << a;
}

// A source at the end of its 128 KB window goes on at the window's start;
// the destination wraps at the end of VRAM.
TEST_F(GenesisVdp, TransfersWrapTheirSourceInsideItsWindowAndTheirDestinationInsideVram) {
    start(0x400000);
    for (int a = 0; a < 0x10000; a++) genesis_sharedram[a] = static_cast<unsigned char>(a ^ (a >> 8) ^ 0x5A);
    const struct {
        const char* what;
        int source;
        uint8_t (*byte)(uint32_t);
    } cases[] = {
        {"cartridge", 0x3FFF80, [](uint32_t a) { return cart(a & 0x3FFFFF); }},
        {"work RAM", 0xFFFF80, [](uint32_t a) { return genesis_sharedram[a & 0xFFFF]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(vdp_vram, 0, sizeof vdp_vram);
        dma_setup(c.source, 0x100);
        ctrl({0x7F00, 0x0083}); // VRAM 0xFF00 with the transfer bit
        for (int w = 0; w < 0x100; w++) {
            const int s = w < 0x40 ? c.source + 2 * w : (c.source & ~0x1FFFF) + 2 * (w - 0x40);
            const int d = (0xFF00 + 2 * w) & 0xFFFF;
            ASSERT_EQ(vdp_vram[d], c.byte(static_cast<uint32_t>(s))) << w;
            ASSERT_EQ(vdp_vram[d + 1], c.byte(static_cast<uint32_t>(s + 1))) << w;
        }
        EXPECT_EQ(vdp_dma_busy, 0);
    }
}

TEST_F(GenesisVdp, AFillWritesLengthWordsFromTheAddressWhichStays) {
    ctrl({0x8114, 0x9303, 0x9400, 0x9780, 0x5000, 0x0080}); // fill, length 3, VRAM 0x1000
    EXPECT_EQ(vdp_vram[0x1000], 0) << "the fill waits for the data port";
    data(0xA1B2);
    for (int a = 0x1000; a < 0x1006; a += 2) EXPECT_EQ(vram_word(a), 0xA1B2u) << a;
    EXPECT_EQ(vram_word(0x1006), 0u);
    EXPECT_EQ(vdp_address, 0x1000);

    // Across the top of VRAM with increment 1.
    ctrl({0x8F01, 0x9302, 0x7FFF, 0x0083});
    data(0xC3D4);
    EXPECT_EQ(vdp_vram[0xFFFF], 0xC3);
    EXPECT_EQ(vdp_vram[0x0000], 0xC3);
    EXPECT_EQ(vdp_vram[0x0001], 0xD4);

    // Into colour RAM: the colours it fills are marked.
    std::memset(dirty_colour, 0, sizeof dirty_colour);
    ctrl({0x8F02, 0x9302, 0xC010, 0x0080});
    data(0x0E0E);
    for (int i = 0; i < VDP_COLOURS; i++) EXPECT_EQ(dirty_colour[i], i == 8 || i == 9) << i;
}

// Random port words, each followed by a frame: whatever the registers say,
// nothing reaches outside the VDP's memories (the sanitizers watch).
TEST_F(GenesisVdp, RandomPortWordsAndFramesStayInsideTheMemories) {
    start(0x400000);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>(seed >> 8 & 0xFFFF);
    };
    for (int i = 0; i < 3000; i++) {
        const int w = next();
        switch (w & 3) {
        case 0: ctrl({0x8000 | (w >> 2 & 0x1F) << 8 | (next() & 0xFF)}); break;
        case 1: ctrl({next()}); break;
        case 2: data(next()); break;
        default: cpu_readmem24_word(0xC00000); break;
        }
        if (i % 10 == 0) genesis_vh_screenrefresh(Machine->scrbitmap);
    }
    SUCCEED();
}

} // namespace
