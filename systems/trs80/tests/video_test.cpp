// The TRS-80 screen drawn from video RAM, compared with the picture composed
// straight from the character generator's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/trs80/tests/compose.h"
#include "systems/trs80/tests/fixture.h"
#include "systems/trs80/trs80.h"

namespace {

using trs80test::Look;

constexpr int SCANLINES = 0x08, SEVEN_BIT = 0x40, FLOPPY = 0x80;

class Trs80Video : public ::testing::Test {
  protected:
    void start(int orientation = 0) {
        ASSERT_EQ(trs80test::start(trs80_driver, trs80test::stand_in_rom(trs80_driver), trs80test::font()), 0);
        trs80test::open_video(orientation);
        fnt = trs80test::font();
    }
    void TearDown() override { trs80test::stop(); }

    // Every byte value, twice over, in the 1024 cells.
    static void fill_all_codes() {
        for (int i = 0; i < TRS80_CELLS; i++) cpu_writemem16(0x3C00 + i, (i * 7) & 0xFF);
    }
    static void refresh() { trs80_vh_screenrefresh(Machine->scrbitmap); }

    void expect_screen(const Look& look, const std::string& what) const {
        const std::vector<uint8_t> want = trs80test::compose(videoram, fnt, look);
        int wrong = 0;
        for (int y = 0; y < 576; y++)
            for (int x = 0; x < 768; x++) {
                const int got = trs80test::pixel(x, y), w = want[static_cast<size_t>(y) * 768 + x];
                if (got != w && wrong++ < 5)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " (cell " << (y / 36) * 64 + x / 12
                                  << ") is pen " << got << ", composed " << w;
            }
        EXPECT_EQ(wrong, 0) << what;
    }

    std::vector<uint8_t> fnt;
};

TEST_F(Trs80Video, EveryCodeIsDrawnAsItsCharacterBytesSayInBothVideoRamWidths) {
    const struct {
        int port0;
        Look look;
    } cases[] = {
        {FLOPPY | SCANLINES, {0, true, false, false}},
        {FLOPPY, {0, false, false, false}},
        // 0x61 shows 0x01, 0xC5 shows 0x85.
        {FLOPPY | SCANLINES | SEVEN_BIT, {0, true, false, true}},
    };
    for (const auto& c : cases) {
        start();
        trs80test::set_port(0, c.port0);
        fill_all_codes();
        refresh();
        expect_screen(c.look, "port 0 = " + std::to_string(c.port0));
        trs80test::stop();
    }
}

// A colour change draws every cell again in the new pair, even those whose
// byte did not change.
TEST_F(Trs80Video, AColourChangeRedrawsEveryCellInTheNewPair) {
    start();
    fill_all_codes();
    refresh();
    for (int pair : {7, 4, 0}) {
        trs80test::set_port(0, FLOPPY | SCANLINES | pair);
        refresh();
        expect_screen({pair, true, false, false}, "pair " + std::to_string(pair));
    }
}

// In 32-column mode only the even cells are drawn; an odd cell written then
// keeps its mark and shows once the line is back to 64 columns.
TEST_F(Trs80Video, AnOddCellWrittenInDoubleWidthShowsWhenTheLineIsBackToSixtyFourColumns) {
    start();
    fill_all_codes();
    refresh();
    cpu_writeport(0xFF, 0x08);
    refresh();
    expect_screen({0, true, true, false}, "double width");
    cpu_writemem16(0x3C01, 'X');
    cpu_writemem16(0x3C02, 'Y');
    refresh();
    EXPECT_EQ(dirtybuffer[1], 1) << "the odd cell lost its mark";
    expect_screen({0, true, true, false}, "double width after the writes");
    cpu_writeport(0xFF, 0x00);
    refresh();
    expect_screen({0, true, false, false}, "back at 64 columns");
}

// The scan lines edit the decoded sets in place: off again gives back the
// sets as decoded, byte for byte, on a turned screen too.
TEST_F(Trs80Video, ScanLinesOnAndOffAgainRestoreTheDecodedSetsOnTurnedScreensToo) {
    const struct {
        const char* name;
        int orientation;
    } turns[] = {{"unturned", 0},
                 {"--rotate-left", ORIENT_SWAP_XY | ORIENT_FLIP_Y},
                 {"--rotate-right --flipx", ORIENT_SWAP_XY}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.name);
        start(t.orientation);
        std::vector<std::vector<uint8_t>> decoded;
        for (int s = 0; s < 4; s++) {
            const OsdBitmap* b = Machine->gfx[s]->gfxdata;
            std::vector<uint8_t> bytes;
            for (int r = 0; r < b->height; r++) bytes.insert(bytes.end(), b->line[r], b->line[r] + b->width);
            decoded.push_back(bytes);
        }
        fill_all_codes();
        refresh();
        expect_screen({0, true, false, false}, std::string(t.name) + ", scan lines on");
        trs80test::set_port(0, FLOPPY);
        refresh();
        expect_screen({0, false, false, false}, std::string(t.name) + ", scan lines off");
        for (int s = 0; s < 4; s++) {
            const OsdBitmap* b = Machine->gfx[s]->gfxdata;
            std::vector<uint8_t> bytes;
            for (int r = 0; r < b->height; r++) bytes.insert(bytes.end(), b->line[r], b->line[r] + b->width);
            EXPECT_EQ(bytes, decoded[static_cast<size_t>(s)]) << "set " << s;
        }
        trs80test::stop();
    }
}

TEST_F(Trs80Video, VideoRamWritesPastTheScreenChangeNothing) {
    start();
    refresh();
    trs80_videoram_w(TRS80_CELLS, 0x41);
    trs80_videoram_w(-1, 0x41);
    EXPECT_EQ(std::count(dirtybuffer, dirtybuffer + TRS80_CELLS, 1), 0);
    cpu_writemem16(0x3C05, 0x41);
    cpu_writemem16(0x3C06, 0x00); // the byte it already holds
    EXPECT_EQ(std::count(dirtybuffer, dirtybuffer + TRS80_CELLS, 1), 1);
    EXPECT_EQ(dirtybuffer[5], 1);
}

} // namespace
