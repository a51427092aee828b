// The test cartridge run frame by frame on the NES, its picture compared
// with one composed from the cartridge's own tile bytes and the layout its
// program writes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/fixture.h"
#include "systems/nes/tests/testcart_picture.h"

namespace {

// The screen pixel (x, y) of the unturned picture in the turned bitmap.
int turned_pixel(int orientation, int x, int y) {
    OsdBitmap* b = Machine->scrbitmap;
    if (orientation & ORIENT_SWAP_XY) return b->line[x][y];
    if (orientation & ORIENT_FLIP_X) x = 255 - x;
    if (orientation & ORIENT_FLIP_Y) y = 239 - y;
    return b->line[y][x];
}

class TestCartridge : public ::testing::TestWithParam<int> {};

TEST_P(TestCartridge, RendersItsPicturePixelForPixel) {
    const int orientation = GetParam();
    std::ifstream in(NES_TESTCART, std::ios::binary);
    ASSERT_TRUE(in) << NES_TESTCART;
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 16u + 16384 + 8192);
    ASSERT_EQ(nestest::start(image), 0);

    std::array<unsigned short, NES_COLORS> pens{};
    std::array<unsigned short, 32> colortable{};
    for (int i = 0; i < NES_COLORS; i++) pens[i] = static_cast<unsigned short>(i);
    std::memcpy(colortable.data(), nes_colortable, sizeof nes_colortable);
    Machine->orientation = orientation;
    Machine->pens = pens.data();
    Machine->colortable = colortable.data();
    Machine->scrbitmap = osd_new_bitmap(256, 240, 8);
    for (int s = 0; s < 2; s++) {
        Machine->gfx[s] = decodegfx(Machine->memory_region[s + 1], s ? &nes_vram_charlayout : &nes_charlayout);
        ASSERT_NE(Machine->gfx[s], nullptr);
        Machine->gfx[s]->colortable = colortable.data();
        Machine->gfx[s]->color_granularity = 4;
        Machine->gfx[s]->total_colors = 8;
    }
    ASSERT_EQ(nes_vh_start(), 0);
    nes_init_machine();
    m6502_Reset();

    // 262 lines a frame, each a 262nd of the CPU's frame time; the program
    // sets its picture up over its first 20 or so vertical blanks.
    const int cycles_per_line = 1789000 / 60 / 262;
    // The two renderers agree only while nothing reaches video memory on a
    // drawn line; every data-port write steps the address.
    int drawn_line_writes = 0;
    for (int frame = 0; frame < 30; frame++)
        for (int line = 0; line < 262; line++) {
            const int address = PPU_Addr;
            m6502_Execute(cycles_per_line);
            if (current_scanline < 240 && PPU_Addr != address && drawn_line_writes++ < 3)
                ADD_FAILURE() << "video memory written on frame " << frame << " line " << current_scanline;
            if (const int request = nes_interrupt()) m6502_Cause_Interrupt(request);
        }
    EXPECT_EQ(drawn_line_writes, 0);

    const nestest::Picture want = nestest::testcart_picture(&image[16 + 16384]);
    int wrong = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++)
            if (const int got = turned_pixel(orientation, x, y); got != want[y][x] && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << ", expected " << want[y][x];
    EXPECT_EQ(wrong, 0);

    nes_vh_stop();
    for (int s = 0; s < 2; s++) {
        freegfx(Machine->gfx[s]);
        Machine->gfx[s] = nullptr;
    }
    osd_free_bitmap(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    Machine->pens = nullptr;
    Machine->colortable = nullptr;
    Machine->orientation = 0;
    nestest::stop();
}

std::string orientation_name(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
    case ORIENT_FLIP_X: return "FlipX";
    case ORIENT_FLIP_Y: return "FlipY";
    case ORIENT_SWAP_XY: return "SwapXY";
    default: return "Upright";
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, TestCartridge,
                         ::testing::Values(0, ORIENT_FLIP_X, ORIENT_FLIP_Y, ORIENT_SWAP_XY), orientation_name);

} // namespace
