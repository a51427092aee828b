// The line renderer on a small cartridge: one tile whose pixel x has pen
// x & 3, a row of it across the top of name table 0, attributes for the
// first two blocks, and sprites in front of and behind the background.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/fixture.h"

namespace {

class NesRender : public ::testing::Test {
  protected:
    void SetUp() override {
        auto image = nestest::numbered_image(0, 1, 1);
        const size_t tile1 = 16 + 16384 + 16;
        std::memset(&image[tile1], 0x55, 8);     // low bits: x & 1
        std::memset(&image[tile1 + 8], 0x33, 8); // high bits: (x >> 1) & 1
        // Tiles 258 and 259, in the upper pattern table: pen 1, then pen 2.
        const size_t tile258 = 16 + 16384 + 258 * 16;
        std::memset(&image[tile258], 0xFF, 8);
        std::memset(&image[tile258 + 8], 0x00, 16);
        std::memset(&image[tile258 + 24], 0xFF, 8);
        ASSERT_EQ(nestest::start(image), 0);
        Machine->orientation = 0;
        Machine->scrbitmap = osd_new_bitmap(256, 240, 8);
        for (int i = 0; i < NES_COLORS; i++) pens[i] = static_cast<unsigned short>(i);
        std::memcpy(colortable.data(), nes_colortable, sizeof nes_colortable);
        Machine->pens = pens.data();
        Machine->colortable = colortable.data();
        for (int s = 0; s < 2; s++) {
            Machine->gfx[s] = decodegfx(Machine->memory_region[s + 1], s ? &nes_vram_charlayout : &nes_charlayout);
            ASSERT_NE(Machine->gfx[s], nullptr);
            Machine->gfx[s]->colortable = colortable.data();
            Machine->gfx[s]->color_granularity = 4;
            Machine->gfx[s]->total_colors = 8;
        }
        ASSERT_EQ(nes_vh_start(), 0);
        nes_init_machine();

        // Palette: backdrop 0x0F, entry 4c + p = colour 4c + p for every other entry.
        address(0x3F00);
        for (int i = 0; i < 32; i++) cpu_writemem16(0x2007, (i & 3) ? i : 0x0F);
        address(0x2000);
        for (int i = 0; i < 32; i++) cpu_writemem16(0x2007, 1);
        address(0x23C0);
        cpu_writemem16(0x2007, 0x01 | (0x02 << 2)); // columns 0-1 code 1, 2-3 code 2
        std::memset(Machine->scrbitmap->line[0], 0xEE, 256 * 240);
    }
    void TearDown() override {
        nes_vh_stop();
        for (int s = 0; s < 2; s++) {
            freegfx(Machine->gfx[s]);
            Machine->gfx[s] = nullptr;
        }
        osd_free_bitmap(Machine->scrbitmap);
        Machine->scrbitmap = nullptr;
        Machine->pens = nullptr;
        Machine->colortable = nullptr;
        nestest::stop();
    }
    static void address(int a) {
        cpu_writemem16(0x2006, a >> 8);
        cpu_writemem16(0x2006, a & 0xFF);
    }
    static int pixel(int x, int y) { return Machine->scrbitmap->line[y][x]; }
    // The background the top row shows at screen x with x scroll `scroll`.
    static int background(int x, int scroll) {
        const int sx = x + scroll;
        const int column = (sx >> 3) & 31;
        const int code = column < 2 ? 1 : column < 4 ? 2 : 0;
        const int pen = sx & 3;
        return pen ? 4 * code + pen : 0x0F;
    }
    std::array<unsigned short, NES_COLORS> pens{};
    std::array<unsigned short, 32> colortable{};
};

TEST_F(NesRender, BackgroundLineFollowsTilesAttributesAndTheXScroll) {
    for (int scroll : {0, 3, 13}) {
        PPU_Scroll_X = scroll;
        nes_vh_renderscanline(0, 0);
        for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(x, 0), background(x, scroll)) << "scroll " << scroll << " x " << x;
        for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(x, 1), 0xEE) << "only line 0 is drawn";
    }
}

TEST_F(NesRender, SpritesInFrontBehindAndOverlapping) {
    const unsigned char sprites[][4] = {
        {0, 0, 0x00, 0},       // sprite 0 elsewhere: covers lines 1-8 at x 0-7
        {0, 1, 0x00, 41},      // in front, code 4
        {0, 1, 0x21, 101},     // behind, code 5
        {0, 1, 0x02, 200},     // code 6, over sprite 4
        {0, 1, 0x03, 201},     // code 7
        {238, 1, 0x00, 150},   // top line 239: not on line 1
    };
    std::memset(spriteram, 0xF8, 256);
    std::memcpy(spriteram, sprites, sizeof sprites);
    PPU_Control1 = 0x18;
    nes_vh_renderscanline(1, 1);
    const struct {
        int x, colour;
    } expected[] = {
        {41, 0x01}, {42, 0x11}, {44, 0x13}, {45, 0x01},         // front: pen 0 shows the background
        {101, 0x01}, {103, 0x03}, {104, 0x17}, {105, 0x01}, {108, 0x17}, // behind: only over the backdrop
        {200, 0x0F}, {201, 0x19}, {202, 0x1A}, {204, 0x1F}, {208, 0x1F}, // the lower number on top
        {150, background(150, 0)},
    };
    for (const auto& e : expected) EXPECT_EQ(pixel(e.x, 1), e.colour) << "x " << e.x;
}

TEST_F(NesRender, PastTheLastRowTheVerticalNeighbourShowsUnlessOneScreen) {
    address(0x2020); // row 1 of table 0, and of 0x2400 through the mirroring
    for (int i = 0; i < 32; i++) cpu_writemem16(0x2007, 1);
    address(0x2820); // row 1 of table 2, attribute code 0
    for (int i = 0; i < 32; i++) cpu_writemem16(0x2007, 1);
    PPU_Scroll_Y = 250 - 5;
    nes_vh_renderscanline(7, 5);
    for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(x, 7), (x & 3) ? (x & 3) : 0x0F) << x;
    PPU_one_screen = 0x2000;
    nes_vh_renderscanline(7, 5);
    for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(x, 7), background(x, 0)) << x;
}

TEST_F(NesRender, TallSpritesWithAnOddTileTakeTheUpperPatternTable) {
    std::memset(spriteram, 0xF8, 256);
    const unsigned char sprites[][4] = {{20, 3, 0x00, 60}, {20, 2, 0x00, 100}};
    std::memcpy(spriteram, sprites, sizeof sprites);
    PPU_Control0 = 0x20;
    PPU_Control1 = 0x10;
    nes_vh_renderscanline(24, 24); // upper half
    nes_vh_renderscanline(31, 31); // lower half: the next tile
    EXPECT_EQ(pixel(60, 24), 17);
    EXPECT_EQ(pixel(67, 24), 17);
    EXPECT_EQ(pixel(60, 31), 18);
    // The even tile 2 is tile 2 of the lower table: pen 0, nothing drawn.
    EXPECT_EQ(pixel(100, 24), 0x0F);
}

TEST_F(NesRender, TheScanlineInterruptDrawsOnlyWithTheBackgroundOn) {
    PPU_Control1 = 0x10;
    nes_interrupt();
    EXPECT_EQ(pixel(0, 0), 0xEE);
    PPU_Control1 = 0x08;
    nes_interrupt();
    EXPECT_EQ(pixel(1, 1), background(1, 0));
}

} // namespace

namespace {

TEST(NesChrRam, TilesWrittenThroughTheDataPortAreDecodedAtTheFrameEnd) {
    ASSERT_EQ(nestest::start(nestest::numbered_image(0, 1, 0)), 0);
    Machine->orientation = 0;
    Machine->gfx[1] = decodegfx(Machine->memory_region[2], &nes_vram_charlayout);
    ASSERT_NE(Machine->gfx[1], nullptr);
    cpu_writemem16(0x2006, 0x00);
    cpu_writemem16(0x2006, 0x50); // tile 5
    for (int i = 0; i < 16; i++) cpu_writemem16(0x2007, i < 8 ? 0xFF : 0x00);
    EXPECT_EQ(dirtychar[5], 1);
    EXPECT_EQ(Machine->gfx[1]->gfxdata->line[5 * 8][0], 0) << "not before the frame ends";
    for (int call = 0; call < 262; call++) nes_interrupt();
    EXPECT_EQ(Machine->gfx[1]->gfxdata->line[5 * 8][0], 1);
    EXPECT_EQ(Machine->gfx[1]->gfxdata->line[5 * 8 + 7][7], 1);
    EXPECT_EQ(dirtychar[5], 0);
    EXPECT_EQ(use_vram[5], 1);
    EXPECT_EQ(Machine->gfx[1]->gfxdata->line[4 * 8][0], 0);
    freegfx(Machine->gfx[1]);
    Machine->gfx[1] = nullptr;
    nestest::stop();
}

} // namespace
