// Bitmaps, the screen bitmap over the host's two buffers, the palette and
// the hand-over with its speed display and frame-skip key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mainppc.h"
#include "host/osdepend.h"
#include "host/tests/display/fakehost.h"

namespace {

// The wanted sizes are those after any swap of the sides. row_bytes is the distance between two
// rows, padding and spare pixels included.
struct BitmapCase {
    int width, height, depth, orientation;
    int want_width, want_height, want_depth, row_bytes, spare_rows;
};

// Rows are rounded up to 4 bytes, so 3 pixels take 4. Bitmaps wider than 32 pixels also get 16
// spare pixels a row and 8 spare rows: 33 + 16 = 49 becomes 52, and (40 + 16) * 2 = 112. Width 32
// is the last without them. Depth 7 becomes 8, and ORIENT_SWAP_XY exchanges the sides before the
// row size is worked out: 20 * 2 = 40.
TEST(Bitmaps, SizesRowsAndSpareRows) {
    const BitmapCase cases[] = {
        {32, 5, 8, 0, 32, 5, 8, 32, 0},
        {33, 5, 8, 0, 33, 5, 8, 52, 8},
        {10, 20, 16, 0, 10, 20, 16, 20, 0},
        {10, 20, 16, ORIENT_SWAP_XY, 20, 10, 16, 40, 0},
        {3, 2, 7, 0, 3, 2, 8, 4, 0},
        {40, 3, 16, 0, 40, 3, 16, 112, 8},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << " o" << c.orientation);
        Machine->orientation = c.orientation;
        OsdBitmap* b = osd_new_bitmap(c.width, c.height, c.depth);
        // The orientation is put back before the first ASSERT, which could leave the test and pass
        // the global on to later ones.
        Machine->orientation = 0;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, c.want_width);
        EXPECT_EQ(b->height, c.want_height);
        EXPECT_EQ(b->depth, c.want_depth);
        if (b->height > 1) {
            EXPECT_EQ(b->line[1] - b->line[0], c.row_bytes);
        }
        // The table follows the header; the spare rows lie before row 0.
        const auto* pixels = reinterpret_cast<const unsigned char*>(b->line + b->height);
        // The distance is an exact multiple of the row size, so no spare pixels lie in front of a
        // row; they are all at its end.
        EXPECT_EQ(b->line[0] - pixels, c.spare_rows * c.row_bytes);
        for (int r = 0; r < b->height; ++r)
            for (int x = 0; x < c.row_bytes; ++x)
                ASSERT_EQ(b->line[r][x], 0);
        osd_free_bitmap(b);
    }
    EXPECT_EQ(osd_new_bitmap(0, 4, 8), nullptr);
    EXPECT_EQ(osd_new_bitmap(4, -1, 8), nullptr);
    osd_free_bitmap(nullptr);
}

// The global must stay null too, since BitMap is set only while a display is open.
TEST(Display, ARefusedDisplayGivesNoScreen) {
    DisplayHost host;
    host.refuse = true;
    EXPECT_EQ(host.open(), nullptr);
    EXPECT_EQ(BitMap, nullptr);
}

TEST(Display, ScreenRowsLieInTheHostBuffersAndMoveAtEachHandOver) {
    DisplayHost host;
    OsdBitmap* screen = host.open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width, DisplayHost::W);
    EXPECT_EQ(screen->height, DisplayHost::H);
    EXPECT_EQ(screen->depth, 8);
    EXPECT_EQ(Machine->uiwidth, DisplayHost::W);
    EXPECT_EQ(Machine->uiheight, DisplayHost::H);
    EXPECT_EQ(Machine->uixmin, 0);
    EXPECT_EQ(Machine->uiymin, 0);
    // The bitmap object stays the same and only its row pointers change, between buffers 0, 1, 0
    // and 1. A row pointer kept across a hand-over would point into the wrong buffer.
    for (int n = 0; n < 4; ++n) {
        const int b = n & 1;
        EXPECT_EQ(screen->line[0], host.row(b, 0));
        EXPECT_EQ(screen->line[DisplayHost::H - 1], host.row(b, DisplayHost::H - 1));
        osd_update_display();
    }
}

// The value handed over is 0x100, plus the frame skip in bits 4 and 5, plus the buffer number in
// bit 0: skip 2 gives 0x120 and 0x121 in turn. Three hand-overs come before the close so that
// buffer 1 would be next; only a restart makes the fourth value even.
TEST(Display, FrameValuesAlternateFromZeroAfterEachOpen) {
    for (int fs = 0; fs < 4; ++fs) {
        SCOPED_TRACE(fs);
        DisplayHost host;
        frameskip = fs;
        ASSERT_NE(host.open(), nullptr);
        osd_update_display();
        osd_update_display();
        osd_update_display();
        osd_close_display();
        ASSERT_NE(host.open(), nullptr);
        osd_update_display();
        ASSERT_EQ(host.frames.size(), 4u);
        const intptr_t even = 0x100 | fs << 4, odd = 0x101 | fs << 4;
        EXPECT_EQ(host.frames[0].value, even);
        EXPECT_EQ(host.frames[1].value, odd);
        EXPECT_EQ(host.frames[2].value, even);
        EXPECT_EQ(host.frames[3].value, even) << "a new display starts at buffer 0";
        // UClock goes up by 16 at each hand-over whatever the frame skip, and reopening the
        // display does not reset it.
        EXPECT_EQ(UClock, 16 * 4);
    }
}

TEST(Display, ClosingSendsItsMessageEvenWithNoDisplay) {
    DisplayHost host;
    osd_close_display();
    EXPECT_EQ(host.ids, (std::vector<uint32_t>{MSG_VIDEO_CLOSE}));
}

TEST(Palette, StartColoursChangesAndReadBack) {
    DisplayHost host;
    // Buffer 1 starts with junk, so the zeros found after opening must have been written by it.
    std::memset(host.pixel[1].palette, 0x55, sizeof host.pixel[1].palette);
    ASSERT_NE(host.open(), nullptr);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(host.pixel[0].palette[i].changed, 1);
        EXPECT_EQ(host.pixel[1].palette[i].changed, 0);
        EXPECT_EQ(host.pixel[1].palette[i].red, 0);
    }
    unsigned char colours[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned short pens[4] = {};
    EXPECT_EQ(osd_allocate_colors(4, colours, pens), 0);
    ASSERT_EQ(host.frames.size(), 1u) << "the palette goes with a first frame";
    // Opening marked every entry as changed, so the first frame sends all 256 although only four
    // colours were given.
    EXPECT_EQ(host.frames[0].changed, 256);
    EXPECT_EQ(host.frames[0].value, 0x100);
    EXPECT_EQ(pens[3], 3);
    EXPECT_EQ(host.pixel[0].palette[2].green, 8);
    EXPECT_EQ(host.pixel[0].palette[200].red, 0);
    // Buffer 1 is being filled now; its changed bytes were cleared, nothing else.
    osd_modify_pen(9, 90, 91, 92);
    EXPECT_EQ(host.pixel[1].palette[9].changed, 1);
    EXPECT_EQ(host.pixel[0].palette[9].changed, 1) << "buffer 0 keeps its bytes until it is filled again";
    unsigned char r, g, b;
    osd_get_pen(9, &r, &g, &b);
    // Packing the three parts into one number checks them in a single comparison.
    EXPECT_EQ(r * 65536 + g * 256 + b, 90 * 65536 + 91 * 256 + 92);
    // Pen 1 was sent with buffer 0, yet it reads back correctly while buffer 1 is being filled.
    osd_get_pen(1, &r, &g, &b);
    EXPECT_EQ(r * 65536 + g * 256 + b, 4 * 65536 + 5 * 256 + 6);
    osd_update_display();
    EXPECT_EQ(host.frames[1].changed, 1);
    EXPECT_EQ(host.frames[1].value, 0x101);
    // Buffer 0 is being filled again, so its marks are cleared and only new changes will count in
    // its next frame.
    for (const PaletteEntry& e : host.pixel[0].palette)
        ASSERT_EQ(e.changed, 0);
    EXPECT_EQ(host.pixel[0].palette[2].green, 8) << "colours stay";
    osd_update_display();
    EXPECT_EQ(host.frames[2].changed, 0);
    EXPECT_EQ(host.pixel[1].palette[9].changed, 0);
    // A pen outside the palette is ignored.
    osd_modify_pen(256, 1, 1, 1);
    osd_modify_pen(-1, 1, 1, 1);
}

TEST(Palette, ThirtyTwoThousandColoursSetNothingButStillHandOver) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    unsigned short pens[4] = {7, 7, 7, 7};
    // The array holds four colours while the call claims 32768, so the service must not read it
    // through to that count.
    unsigned char colours[12] = {9, 9, 9};
    osd_allocate_colors(32768, colours, pens);
    EXPECT_EQ(pens[0], 7);
    EXPECT_EQ(host.pixel[0].palette[0].red, 0);
    EXPECT_EQ(host.frames.size(), 1u);
}

struct ClearCase {
    const char* name;
    int clears;        // clears of the screen during the frame
    bool other_cleared; // the other buffer is cleared after the hand-over
};

// Each clear of the screen flips ClearBitMap, so three clears go 1, 0, 1 and the other buffer is
// cleared, while two leave it alone. scrbitmap_dirty does not toggle: one clear or more sets it.
TEST(Display, ClearingTheScreenIsAToggleThatAlsoClearsTheOtherBuffer) {
    const ClearCase cases[] = {{"none", 0, false}, {"once", 1, true}, {"twice", 2, false}, {"three times", 3, true}};
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayHost host;
        OsdBitmap* screen = host.open();
        ASSERT_NE(screen, nullptr);
        // The first and last rows of the buffer not in use are filled with 7, so a clear that
        // misses either end is noticed.
        std::memset(host.row(1, 0), 7, DisplayHost::W);
        std::memset(host.row(1, DisplayHost::H - 1), 7, DisplayHost::W);
        scrbitmap_dirty = 0;
        for (int i = 0; i < c.clears; ++i)
            osd_clearbitmap(screen);
        EXPECT_EQ(ClearBitMap, c.clears & 1);
        EXPECT_EQ(scrbitmap_dirty, c.clears ? 1 : 0);
        EXPECT_EQ(marks, c.clears);
        if (c.clears) {
            EXPECT_EQ(host.row(0, 0)[0], 0);
        }
        // The clear leaves the host's margins alone.
        EXPECT_EQ(host.row(0, 0)[-1], 0xEE);
        EXPECT_EQ(host.row(0, 0)[DisplayHost::W], 0xEE);
        osd_update_display();
        EXPECT_EQ(ClearBitMap, 0);
        EXPECT_EQ(host.row(1, 0)[5] == 0, c.other_cleared);
        EXPECT_EQ(host.row(1, DisplayHost::H - 1)[DisplayHost::W - 1] == 0, c.other_cleared);
    }
}

// Only a clear of the screen bitmap itself may set the flags; otherwise clearing a work bitmap
// would also wipe the picture after the next hand-over.
TEST(Display, AWorkBitmapClearDoesNotTouchTheScreenState) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    OsdBitmap* work = osd_new_bitmap(40, 4, 8);
    work->line[3][39] = 9;
    scrbitmap_dirty = 0;
    osd_clearbitmap(work);
    EXPECT_EQ(work->line[3][39], 0);
    EXPECT_EQ(ClearBitMap, 0);
    EXPECT_EQ(scrbitmap_dirty, 0);
    EXPECT_EQ(marks, 0);
    osd_free_bitmap(work);
}

TEST(Display, VectorServicesDoNothingWithoutAVectorBuffer) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    // The -5 is a size no real answer would give, so finding it afterwards shows that nothing was
    // stored.
    int w = -5, h = -5;
    EXPECT_EQ(osd_update_vectors(&w, &h), 0);
    EXPECT_EQ(w, -5);
    osd_draw_to(1, 2, 3);
}

// Joins the codes of the recorded draws in the order they were drawn, so a test can compare the
// line as text.
std::string drawn_text() {
    std::string s;
    for (const Draw& d : draws)
        s += static_cast<char>(d.code);
    return s;
}

TEST(SpeedDisplay, F7ShowsTheFigureRightAlignedOnRowZero) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    // Ten hand-overs take 166 ms.
    host.clock = [](int n) { return n < 10 ? 0 : 166; };
    for (int i = 0; i < 11; ++i)
        osd_update_display();
    host.keys[OSD_KEY_F7] = 1;
    osd_update_display();
    const std::string want = " 111%( 67/60 fps)";
    ASSERT_EQ(drawn_text(), want);
    for (size_t i = 0; i < want.size(); ++i) {
        // The text has 17 characters of 8 pixels, so it starts at W - 136 and its last character
        // at W - 8, ending flush with the right edge.
        EXPECT_EQ(draws[i].x, DisplayHost::W - 8 * static_cast<int>(want.size() - i));
        EXPECT_EQ(draws[i].y, 0);
        EXPECT_EQ(draws[i].color, 0u);
    }
    // Held down it does not toggle again; released and pressed it switches
    // off, and the screen is cleared after that hand-over.
    host.forget();
    // The earlier draws were forgotten, so any found now come from this hand-over: the figure is
    // drawn afresh each time, not just when the key goes down.
    osd_update_display();
    EXPECT_FALSE(draws.empty());
    // One hand-over must see the key up, or the next press would look like the same one still
    // held.
    host.keys[OSD_KEY_F7] = 0;
    osd_update_display();
    host.keys[OSD_KEY_F7] = 1;
    host.forget();
    std::memset(host.row(1, 3), 9, 4);
    // A clear flips the flag, so comparing it with its earlier value finds the clear whichever way
    // it stood.
    const int before = ClearBitMap;
    osd_update_display();
    EXPECT_TRUE(draws.empty());
    EXPECT_NE(ClearBitMap, before);
}

// No time passes between hand-overs, so there is nothing to divide by; the figure must stay at 0
// and still be shown.
TEST(SpeedDisplay, NothingIsComputedWhileTheClockStandsStill) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    host.clock = [](int) { return 0; };
    host.keys[OSD_KEY_F7] = 1;
    for (int i = 0; i < 20; ++i)
        osd_update_display();
    // Dropping the draws of the first 20 hand-overs leaves the text of exactly one.
    host.forget();
    osd_update_display();
    EXPECT_EQ(drawn_text(), "   0%(  0/60 fps)");
}

TEST(SpeedDisplay, F8StepsTheFrameSkipOncePerPressAndShowsTheFigureFor49HandOvers) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    // Each press lasts two hand-overs but may step only once, giving frame skips 1, 2, 3 and back
    // to 0. The hand-over with the key up readies the next press.
    for (int press = 1; press <= 4; ++press) {
        host.keys[OSD_KEY_F8] = 1;
        osd_update_display();
        osd_update_display(); // held
        EXPECT_EQ(frameskip, press % 4);
        host.keys[OSD_KEY_F8] = 0;
        osd_update_display();
    }
    EXPECT_EQ(frameskip, 0) << "four presses return it";
    // One more press: 49 hand-overs with the figure, and the clear at the 50th.
    for (int i = 0; i < 60; ++i)
        osd_update_display();
    host.keys[OSD_KEY_F8] = 1;
    // clear_at keeps the first change only, because the flag changes once more when the following
    // hand-over has cleared the other buffer. The key stays down for all 60 rounds, which must not
    // start the count of 49 again.
    int shown = 0, clear_at = -1;
    for (int i = 1; i <= 60; ++i) {
        host.forget();
        const int before = ClearBitMap;
        osd_update_display();
        shown += !draws.empty();
        if (clear_at < 0 && ClearBitMap != before)
            clear_at = i;
    }
    EXPECT_EQ(shown, 49);
    EXPECT_EQ(clear_at, 50);
}

} // namespace
