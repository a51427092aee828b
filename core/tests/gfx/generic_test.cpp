// Generic video: start and stop, dirty flags and the tile-RAM handlers.
#include <gtest/gtest.h>

#include <vector>

#include "core/generic.h"
#include "core/gfxlayer.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

// One recorded hook call. The hook number is the slot the function occupies in a layer
// description's hook list.
struct Call {
    int hook, offset, data;
};
std::vector<Call> calls;
// Hooks are plain functions that carry no state, so each pushes its own number into the shared
// list. A test then reads from the list which slot was called, and with what.
void hook0(int o, int d) { calls.push_back({0, o, d}); }
void hook2(int o, int d) { calls.push_back({2, o, d}); }

struct GenericFixture : ::testing::Test {
    void SetUp() override {
        // This has to come first: it replaces the contents of Machine, and osd_new_bitmap below
        // reads the orientation from there.
        reset();
        calls.clear();
        drv = MachineDriver{};
        drv.screen_width = 64;
        drv.screen_height = 48;
        // The visible limits are inclusive, so a 64-pixel width ends at 63 and a 48-pixel height
        // at 47.
        drv.visible_area[1] = 63;
        drv.visible_area[3] = 47;
        Machine->drv = &drv;
        screen = osd_new_bitmap(64, 48, 8);
        Machine->scrbitmap = screen;
        videoram = vram;
        colorram = cram;
        // The array is a member of known length, so sizeof gives 32, one byte per character cell.
        videoram_size = sizeof vram;
    }
    void TearDown() override {
        // This runs after tests that have already stopped the video or whose start failed, so
        // stopping has to tolerate having nothing to free.
        generic_vh_stop();
        osd_free_bitmap(screen);
        videoram_size = 0;
    }
    MachineDriver drv;
    OsdBitmap* screen;
    unsigned char vram[32]{};
    unsigned char cram[32]{};
};

TEST_F(GenericFixture, CharacterMapStartAndDirtyFlags) {
    ASSERT_EQ(generic_vh_start(), 0);
    ASSERT_NE(tmpbitmap, nullptr);
    EXPECT_EQ(tmpbitmap->width, 64);
    EXPECT_EQ(tmpbitmap->depth, 8);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(dirtybuffer[i], 1) << i;
    // A start leaves the flags at 1, so they are lowered here to let the writes below show which
    // ones they raise.
    std::fill(dirtybuffer, dirtybuffer + 32, 0);
    videoram_w(3, 0); // the byte already holds 0
    EXPECT_EQ(dirtybuffer[3], 0);
    videoram_w(3, 0x41);
    EXPECT_EQ(dirtybuffer[3], 1);
    EXPECT_EQ(videoram_r(3), 0x41);
    // Colour RAM shares the dirty buffer with video RAM: a write at offset 7 raises flag 7 and
    // leaves its neighbour 6 alone.
    colorram_w(7, 0x22);
    EXPECT_EQ(dirtybuffer[7], 1);
    EXPECT_EQ(colorram_r(7), 0x22);
    EXPECT_EQ(dirtybuffer[6], 0);
    generic_vh_stop();
    EXPECT_EQ(dirtybuffer, nullptr);
    EXPECT_EQ(tmpbitmap, nullptr);
    generic_vh_stop();
}

TEST_F(GenericFixture, FailedStartsLeaveNothing) {
    LogCapture log;
    // A size of zero is refused before anything is allocated, and the log text is compared in
    // full.
    videoram_size = 0;
    EXPECT_EQ(generic_vh_start(), 1);
    EXPECT_EQ(log.text(), "Error: generic_vh_start() called but videoram_size not initialized\n");
    videoram_size = 32;
    drv.screen_width = 0; // the work bitmap cannot be made
    EXPECT_EQ(generic_vh_start(), 1);
    EXPECT_EQ(dirtybuffer, nullptr);
    EXPECT_EQ(tmpbitmap, nullptr);

    // The second layer is smaller than the dirty area: the first one goes too.
    drv.screen_width = 64;
    const TileLayerDesc layers[] = {
        {1, 64, 48, nullptr, nullptr, {}},
        {1, 32, 48, nullptr, nullptr, {}},
        {0, 0, 0, nullptr, nullptr, {}},
    };
    drv.tile_layers = layers;
    EXPECT_EQ(generic_vh_start(), 1);
    // Layer 0 fits the 64-pixel screen and layer 1, at 32, does not. The failed start must leave
    // no pointer to the layer that was already built.
    for (TileLayer* l : Machine->layer)
        EXPECT_EQ(l, nullptr);
}

TEST_F(GenericFixture, TileLayersStartWithoutCharacterMap) {
    // The entry of type 0 ends the list: the fourth entry has type 1, yet slot 3 is expected to
    // stay empty.
    const TileLayerDesc layers[] = {
        {1, 64, 48, nullptr, nullptr, {}},
        {-1, 64, 48, nullptr, nullptr, {hook0, nullptr, hook2, nullptr}},
        {0, 64, 48, nullptr, nullptr, {}},
        {1, 64, 48, nullptr, nullptr, {}},
    };
    drv.tile_layers = layers;
    ASSERT_EQ(generic_vh_start(), 0);
    EXPECT_NE(Machine->layer[0], nullptr);
    EXPECT_NE(Machine->layer[1], nullptr); // a negative type is present
    EXPECT_EQ(Machine->layer[2], nullptr);
    EXPECT_EQ(Machine->layer[3], nullptr);
    // With tile layers described, the start succeeds without making the character map's dirty
    // buffer or work bitmap.
    EXPECT_EQ(dirtybuffer, nullptr);
    EXPECT_EQ(tmpbitmap, nullptr);

    unsigned char ram12[8]{}, ram10[8] = {0x12, 0x34};
    videoram12 = ram12;
    videoram10 = ram10;
    // The RAM byte is already 0, so this write changes nothing and the hook must stay silent.
    videoram12_w(5, 0);
    EXPECT_TRUE(calls.empty());
    // The last digit of the handler's name picks the hook slot and the one before it the layer:
    // videoram12 reaches slot 2 of layer 1, which holds hook2.
    videoram12_w(5, 0x99);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hook, 2);
    EXPECT_EQ(calls[0].offset, 5);
    EXPECT_EQ(videoram12_r(5), 0x99);

    // Keep masks: the odd byte keeps the high byte, the even one the low.
    calls.clear();
    // The upper 16 bits are the keep mask. With 0xFF00 the old 0x12 stays and 0x34 becomes 0xAB,
    // giving 0x12AB. The hook receives the data without the mask.
    videoram10_word_w(0, static_cast<int>(0xFF000000u | 0x00AB));
    EXPECT_EQ(videoram10_word_r(0), 0x12AB);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, 0xAB);
    ram10[0] = 0x12;
    ram10[1] = 0x34;
    // The mask 0x00FF keeps the old low byte 0x34 and takes 0xAB as the high byte.
    videoram10_word_w(0, 0x00FF0000 | 0xAB00);
    EXPECT_EQ(videoram10_word_r(0), 0xAB34);
    // With no mask both bytes are replaced. This is the third hook call since the list was
    // cleared.
    videoram10_word_w(0, 0x5678);
    EXPECT_EQ(videoram10_word_r(0), 0x5678);
    EXPECT_EQ(calls.size(), 3u);
    videoram10_word_w(0, 0x5678); // unchanged: no hook
    EXPECT_EQ(calls.size(), 3u);

    // Layer 3's handlers reach no description: they store but call nothing.
    unsigned char ram30[4]{};
    videoram30 = ram30;
    videoram30_w(1, 7);
    EXPECT_EQ(ram30[1], 7);
    EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
