// The 6845's registers, the screen position they give, the cells a refresh
// redraws and the cursor, drawn by the real drawing core into a 384 x 256
// bitmap with a font whose glyph n is n in every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "chips/m6845.h"
#include "core/common.h"
#include "core/generic.h"
#include "core/tests/gfx/gfxkit.h"

// The host's whole-screen redraw flag, which the display doubles leave out.
int scrbitmap_dirty;

namespace {

constexpr int W = 384, H = 256;

const GfxLayout text_layout = {8, 8, 384, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
const GfxLayout graphics_layout = {8, 8, 256, 2, {0, 1}, {0, 0, 2, 2, 4, 4, 6, 6}, {0, 8, 16, 24, 32, 40, 48, 56},
                                   64};

struct Crtc : ::testing::Test {
    void SetUp() override {
        gfxkit::reset();
        drv = MachineDriver{};
        drv.screen_width = W;
        drv.screen_height = H;
        drv.visible_area[1] = W - 1;
        drv.visible_area[3] = H - 1;
        Machine->drv = &drv;
        // Text colour c: background pen 0, foreground pen c + 1.
        for (int c = 0; c < 16; c++) colortable[2 * c] = 0, colortable[2 * c + 1] = static_cast<unsigned short>(c + 1);
        for (int i = 0; i < 4; i++) colortable[32 + i] = static_cast<unsigned short>(20 + i);
        for (int i = 0; i < 32; i++) pens[i] = static_cast<unsigned short>(i);
        Machine->pens = pens;
        for (int n = 0; n < 384; n++) std::memset(&chargen[8 * n], n & 0xFF, 8);
        chargen[8 * 127] = 0; // a blank first row tells the cursor from the glyph
        std::fill(std::begin(chargen) + 8 * 127 + 1, std::begin(chargen) + 8 * 128, 0xFF);
        Machine->gfx[0] = decodegfx(chargen, &text_layout);
        Machine->gfx[0]->colortable = colortable;
        Machine->gfx[0]->color_granularity = 2;
        Machine->gfx[0]->total_colors = 16;
        std::vector<unsigned char> blocks(0x800);
        for (int k = 0; k < 256; k++) std::memset(&blocks[8 * k], k, 8);
        Machine->gfx[1] = decodegfx(blocks.data(), &graphics_layout);
        Machine->gfx[1]->colortable = colortable + 32;
        Machine->gfx[1]->color_granularity = 4;
        Machine->gfx[1]->total_colors = 1;
        screen = osd_new_bitmap(W, H, 8);
        Machine->scrbitmap = screen;
        videoram = vram.data();
        colorram = cram.data();
        vram.fill(0x20);
        cram.fill(0);
        ASSERT_EQ(m6845_vh_start(), 0);
        // 40 x 25 cells of 8 lines, 4 cells in and 28 lines down.
        for (auto [r, v] : std::initializer_list<std::pair<int, int>>{
                 {0, 0x30}, {1, 40}, {2, 0x1E}, {4, 0x20}, {5, 4}, {6, 25}, {7, 25}, {9, 7}, {10, 0x20}, {11, 7}})
            write(r, v);
    }
    void TearDown() override {
        m6845_vh_stop();
        osd_free_bitmap(screen);
        freegfx(Machine->gfx[0]);
        freegfx(Machine->gfx[1]);
        Machine->gfx[0] = Machine->gfx[1] = nullptr;
        Machine->scrbitmap = nullptr;
        Machine->drv = nullptr;
        videoram = colorram = nullptr;
    }
    static void write(int r, int v) {
        m6845_index_w(0, r);
        m6845_register_w(0, v);
    }
    // Refreshes and returns the cell rectangles drawn, each once (the
    // drawing core reports them too) by their top-left corners, the whole-area fill left out.
    std::vector<gfxkit::Mark> refresh() {
        gfxkit::marks.clear();
        m6845_vh_screenrefresh(screen);
        std::vector<gfxkit::Mark> cells;
        for (const auto& m : gfxkit::marks) {
            if (m.x1 == 0 && m.y1 == 0 && m.x2 == W - 1 && m.y2 == H - 1) continue;
            const bool seen = std::any_of(cells.begin(), cells.end(), [&](const gfxkit::Mark& c) {
                return c.x1 == m.x1 && c.y1 == m.y1;
            });
            if (!seen) cells.push_back(m);
        }
        return cells;
    }
    unsigned pixel(int x, int y) { return gfxkit::get(screen, x, y); }

    MachineDriver drv{};
    unsigned short colortable[36]{};
    unsigned short pens[32]{};
    unsigned char chargen[0xC00]{};
    std::array<unsigned char, 0x4000> vram{};
    std::array<unsigned char, 0x400> cram{};
    OsdBitmap* screen = nullptr;
};

// Each row: registers written over the 40 x 25 set-up, the value the last
// one reads back as, and where cell 0 lands with how many cells in view.
TEST_F(Crtc, RegisterWritesPlaceThePictureAndStoreTheirMaskedValues) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> writes;
        int read_back;
        int x, y; // top-left of the first cell drawn
        int columns_seen;
    };
    const Case cases[] = {
        {"the set-up", {}, 7, 32, 28, 40},
        {"R2 = 0 puts the picture 15 cells left", {{2, 0}}, 0, 0, 28, 25},
        {"R0 0x3F, R2 0x30", {{0, 0x3F}, {2, 0x30}}, 0x30, 8, 28, 40},
        {"R4 = R7, R5 = 0: limited at the top", {{4, 25}, {5, 0}}, 0, 32, 0, 40},
        {"a large vertical total: limited to 128", {{4, 0x7F}}, 0x7F, 32, 128, 40},
        {"R9 keeps 4 bits: 16 lines a row", {{9, 0x1F}}, 0x0F, 32, 7 * 16 + 4 - 32, 40},
        {"R12 keeps 6 bits", {{12, 0xC5}}, 0x05, 32, 28, 40},
        {"R14 keeps 6 bits", {{14, 0xFF}}, 0x3F, 32, 28, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write(6, 1); // one row
        int last = 11;
        for (auto [r, v] : c.writes) {
            write(r, v);
            last = r;
        }
        EXPECT_EQ(m6845_get_register(last), c.read_back);
        m6845_index_w(0, last);
        EXPECT_EQ(m6845_register_r(0), c.read_back);
        const auto cells = refresh();
        ASSERT_FALSE(cells.empty());
        int min_x = W, min_y = H;
        for (const auto& m : cells) min_x = std::min(min_x, m.x1), min_y = std::min(min_y, m.y1);
        EXPECT_EQ(min_x, c.x);
        EXPECT_EQ(min_y, c.y);
        EXPECT_EQ(static_cast<int>(cells.size()), c.columns_seen);
    }
    EXPECT_EQ(m6845_get_register(16), 0);
    EXPECT_EQ(m6845_get_register(-1), 0);
}

// Writes that change nothing cost nothing; a change asks for the redraw its
// register needs: all cells for the picture's size and place, the cells
// that differ for the start address, the new cell for the cursor.
TEST_F(Crtc, ARegisterChangeRedrawsWhatItMoves) {
    struct Case {
        int reg, value;
        size_t cells; // redrawn by the next refresh
    };
    const Case cases[] = {
        {0, 0x30, 0},   {0, 0x31, 1000}, {1, 40, 0},  {6, 24, 960},  {9, 7, 0}, {9, 6, 960}, 
        {13, 0, 0},     {13, 40, 0},     {15, 45, 1}, {14, 0, 0},    {3, 9, 0}, {8, 1, 0},
    };
    refresh();
    std::memset(dirtybuffer, 0, 0x4000); // positions past the first screen too
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R" << c.reg << " = " << c.value);
        write(c.reg, c.value);
        EXPECT_EQ(refresh().size(), c.cells);
    }
}

TEST_F(Crtc, InvalidateRangeMarksOnlyShownCellsHoldingThoseCodes) {
    for (int p = 0; p < 0x4000; p++) vram[p] = static_cast<unsigned char>(p * 7);
    // The start address wraps the shown cells round the end of video RAM.
    write(12, 0x3F);
    write(13, 0x00);
    refresh();
    std::memset(dirtybuffer, 0, 0x4000);
    m6845_invalidate_range(0x80, 0xBF);
    for (int p = 0; p < 0x4000; p++) {
        const bool shown = ((p - 0x3F00) & 0x3FFF) < 1000;
        const bool wanted = shown && vram[p] >= 0x80 && vram[p] <= 0xBF;
        ASSERT_EQ(dirtybuffer[p] != 0, wanted) << "position " << p;
    }
}

// After a start address change only the screen positions that now show
// another byte or colour are drawn again.
TEST_F(Crtc, AStartAddressChangeRedrawsOnlyCellsThatDiffer) {
    vram[100] = 'A';
    cram[500] = 3;
    refresh();
    std::memset(dirtybuffer, 0, 0x4000);
    ASSERT_TRUE(refresh().empty()) << "an unchanged screen is drawn again";
    write(13, 40); // one row down
    std::vector<int> drawn;
    for (const auto& m : refresh()) drawn.push_back((m.y1 - 28) / 8 * 40 + m.x1 / 8 - 4);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<int>{60, 100, 460, 500}));
    // The 'A' is drawn in its new place, colour 0 on the background.
    const int x = 8 * (60 % 40 + 4), y = 28 + 8 * (60 / 40);
    EXPECT_EQ(pixel(x + 1, y), 1u);  // bit 6 of 'A'
    EXPECT_EQ(pixel(x, y), 0u);
}

TEST_F(Crtc, TextAndGraphicsRenderingDrawTheirSets) {
    vram[0] = 0xC1;
    cram[0] = 4;
    m6845_font_offset[3] = 0x80;
    refresh();
    // Element 0xC1 + 0x80 (its rows hold 0x41): pen 5 where a bit is set.
    EXPECT_EQ(pixel(32, 28), 0u);
    EXPECT_EQ(pixel(33, 28), 5u);
    EXPECT_EQ(pixel(39, 28), 5u);
    m6845_mode_select(1);
    m6845_invalidate_range(0, 0xFF);
    refresh();
    // 0xC1 = 11 00 00 01: double-width pixels of values 3, 0, 0, 1.
    const unsigned want[8] = {23, 23, 20, 20, 20, 20, 21, 21};
    for (int i = 0; i < 8; i++) EXPECT_EQ(pixel(32 + i, 28), want[i]) << i;
    m6845_font_offset[3] = 0;
}

// 32 refreshes per cursor mode: steady, none, and two blinking modes that
// count only the frames the cursor cell is drawn.
TEST_F(Crtc, CursorModesShowTheCursorInTheirPhases) {
    write(11, 7);
    write(14, 0);
    write(15, 41); // row 1, column 1
    cram[41] = 2;
    const int x = 8 * 5, y = 28 + 8;
    for (int mode : {0x60, 0x20, 0x00, 0x40}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << mode);
        write(10, mode | 2); // lines 2 to 7
        dirtybuffer[41] = 1;
        std::string phases;
        for (int frame = 0; frame < 32; frame++) {
            refresh();
            const bool shown = pixel(x, y + 2) == 3u;
            EXPECT_EQ(pixel(x, y + 1), 0u) << "above the cursor lines";
            phases += shown ? '#' : '.';
            if (mode == 0x20) {
                EXPECT_EQ(dirtybuffer[41], 0) << "the cell stays marked";
            }
        }
        if (mode == 0x60) {
            EXPECT_EQ(phases, std::string(32, '#'));
        } else if (mode == 0x20) {
            EXPECT_EQ(phases, std::string(32, '.'));
        }
        if (mode == 0x00 || mode == 0x40) {
            // Eight on, eight off: the count runs on from the last mode.
            int on = 0, changes = 0;
            for (size_t i = 0; i < phases.size(); i++) {
                on += phases[i] == '#';
                if (i && phases[i] != phases[i - 1]) changes++;
            }
            EXPECT_EQ(on, 16) << phases;
            EXPECT_GE(changes, 3) << phases;
            for (size_t i = 1; i + 1 < phases.size(); i++)
                if (phases[i] != phases[i - 1]) {
                    EXPECT_EQ(phases.substr(i, 8), std::string(8, phases[i])) << phases;
                    break;
                }
        }
    }
}

// Switching the cursor on shows it at once, though nothing marked its cell.
TEST_F(Crtc, TurningTheCursorOnShowsItWithoutAMove) {
    write(14, 0);
    write(15, 41); // row 1, column 1
    cram[41] = 2;
    refresh();
    refresh();
    ASSERT_EQ(dirtybuffer[41], 0);
    write(10, 0x60 | 2);
    refresh();
    EXPECT_EQ(pixel(8 * 5, 28 + 8 + 2), 3u);
}

TEST_F(Crtc, ZeroColumnsOrRowsLeaveOnlyTheBackground) {
    refresh();
    for (int r : {1, 6}) {
        SCOPED_TRACE(r);
        const int keep = m6845_get_register(r);
        write(r, 0);
        gfxkit::marks.clear();
        m6845_vh_screenrefresh(screen);
        ASSERT_EQ(gfxkit::marks.size(), 1u);
        EXPECT_EQ(gfxkit::marks[0].x2, W - 1);
        write(r, keep);
    }
}

// Positions left of the shadow buffers (R2 = 0) and a screen of 255 x 255
// cells, far past them: drawn when asked, nothing outside the buffers
// touched, nothing outside the bitmap marked.
TEST_F(Crtc, CellsOffTheShadowBuffersAreDrawnWithoutOverrunningThem) {
    for (auto [r1, r6] : {std::pair{40, 25}, std::pair{255, 255}}) {
        write(2, 0);
        write(1, r1);
        write(6, r6);
        for (int frame = 0; frame < 3; frame++) {
            write(13, frame * 40); // update_all with every position
            for (const auto& m : refresh()) {
                ASSERT_GE(m.x1, 0);
                ASSERT_LE(m.x2, W - 1);
                ASSERT_GE(m.y1, 0);
                ASSERT_LE(m.y2, H - 1);
            }
        }
    }
}

} // namespace
