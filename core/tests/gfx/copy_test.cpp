// Bitmap copies, scrolling copies and fills.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/common.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

// Gives each test a reset kit and a pen table of its own. The table lives in the fixture, so
// Machine->pens must not be used after the test.
struct CopyFixture : ::testing::Test {
    void SetUp() override {
        reset();
        Machine->pens = pens;
    }
    // Entry 3 does not fit in a byte, so a 16-bit copy that kept only the low half of a pen would
    // show.
    unsigned short pens[8] = {0, 9, 0x22, 0x0301, 4, 5, 6, 7};
};

// Source pixel (x, y) holds a value made from both coordinates; 0 occurs so
// that pen skipping shows.
unsigned source_value(int x, int y, int depth) {
    // The remainder stays below 251 and so fits an 8-bit pixel: (1, 1) gives 16, and (7, 20) gives
    // 255 - 251 = 4. At depth 16 the added 0x0300 also fills the high byte.
    const unsigned v = static_cast<unsigned>(x * 5 + y * 11) % 251;
    return depth == 16 ? 0x0300 + v : v;
}

void fill_source(OsdBitmap* b) {
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            put(b, x, y, source_value(x, y, b->depth));
}

// Gives the destination a background other than 0, so that pixels a copy skips can be told from
// pixels it writes as 0.
void fill_dest(OsdBitmap* b) {
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            put(b, x, y, b->depth == 16 ? 0x0301 : 0xEE);
}

// Draws each combination twice, with copybitmap and with the reference drawing, and compares the
// checksums of the two bitmaps.
TEST_F(CopyFixture, CopyMatchesReference) {
    // One clip lies inside the 40 by 36 destination, one reaches beyond it on all sides, and one
    // starts at x 40, just past its last column. The index c = 3 stands for no clip.
    const ClipRect clips[] = {{2, 30, 3, 25}, {-10, 50, -10, 50}, {40, 50, 0, 10}};
    for (int orient = 0; orient < 8; ++orient) {
        Machine->orientation = orient;
        for (int depth : {8, 16}) {
            OsdBitmap* src = osd_new_bitmap(20, 12, depth);
            fill_source(src);
            // The reference draws from a GfxSet, so the whole source is wrapped as a single
            // picture of its own size.
            GfxSet wrapper{src->width, src->height, src, 1, 1, nullptr, 1, nullptr};
            for (int mode = 0; mode < 5; ++mode)
                for (int flips = 0; flips < 4; ++flips)
                    for (int c = 0; c < 4; ++c)
                        for (int sx : {-7, 5, 30}) {
                            // Starts at -2, 3 and 16 for the three sx values. The first position
                            // hangs over the left and top edges, and the last runs over the right
                            // edge, as 30 + 20 exceeds 40.
                            const int sy = sx / 2 + 1;
                            OsdBitmap* a = osd_new_bitmap(40, 36, depth);
                            OsdBitmap* b = osd_new_bitmap(40, 36, depth);
                            fill_dest(a);
                            fill_dest(b);
                            const ClipRect* clip = c < 3 ? &clips[c] : nullptr;
                            // Mode 1 gets pen 0, which the 8-bit source contains; the other modes
                            // get 3.
                            const int value = mode == 1 ? 0 : 3;
                            copybitmap(a, src, flips & 1, flips & 2, sx, sy, clip, mode, value);
                            reference_drawgfx(b, &wrapper, 0, 0, flips & 1, flips & 2, sx, sy, clip, mode, value);
                            EXPECT_EQ(crc_all(a), crc_all(b))
                                << orient << " " << depth << " mode " << mode << " flips " << flips << " clip " << c
                                << " at " << sx;
                            EXPECT_TRUE(spare_clear(a));
                            osd_free_bitmap(a);
                            osd_free_bitmap(b);
                        }
            osd_free_bitmap(src);
        }
    }
    EXPECT_TRUE(marks.empty()); // copies report nothing
}

TEST_F(CopyFixture, SkipPenZeroKeepsTheDestination) {
    OsdBitmap* src = osd_new_bitmap(40, 36, 8);
    OsdBitmap* dst = osd_new_bitmap(40, 36, 8);
    fill_source(src);
    fill_dest(dst);
    copybitmap(dst, src, 0, 0, 0, 0, nullptr, DRAWMODE_SKIP_PEN, 0);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x) {
            // Both bitmaps have the same size and the copy is at 0,0, so pixels correspond one to
            // one. The value 0 occurs at (0, 0) and again at (37, 6), where 185 + 66 is 251.
            const unsigned v = source_value(x, y, 8);
            EXPECT_EQ(get(dst, x, y), v == 0 ? 0xEEu : v);
        }
    osd_free_bitmap(src);
    osd_free_bitmap(dst);
}

// The remainder of a negative number is negative or 0 in C++, so n is added before the second
// remainder: wrap(-13, 48) is 35.
int wrap(long long a, int n) { return static_cast<int>(((a % n) + n) % n); }
// Brings a scroll value into range, but a negative multiple of n gives n itself: norm(-64, 64) is
// 64, while norm(-1, 64) is 63. The wrap applied afterwards makes 64 and 0 equal.
int norm(int v, int n) { return v < 0 ? n - ((-v) % n) : v % n; }

// A count of 0 means no scrolling in that direction. Each vector must hold at least as many values
// as its count.
struct ScrollCase {
    const char* name;
    int rows;
    std::vector<int> rowscroll;
    int cols;
    std::vector<int> colscroll;
};

// The pixel of the source that unrotated destination (x, y) shows, or -1
// when the copy leaves it alone.
long long model(const ScrollCase& sc, int W, int H, int x, int y, int depth) {
    auto src = [&](int u, int v) { return static_cast<long long>(source_value(u, v, depth)); };
    if (sc.rows == 0 && sc.cols > 0) {
        // With columns alone, the band follows from the destination x. Eight columns over 64
        // pixels are 8 wide; with scroll 5 in band 0, the pixel at y 0 shows source row wrap(-5,
        // 48) = 43.
        const int band = x / (W / sc.cols);
        // When the width does not divide evenly, the pixels right of the last full band are not
        // copied.
        if (band >= sc.cols)
            return -1;
        return src(x, wrap(y - norm(sc.colscroll[band], H), H));
    }
    if (sc.cols == 0 && sc.rows > 0) {
        const int band = y / (H / sc.rows);
        if (band >= sc.rows)
            return -1;
        return src(wrap(x - norm(sc.rowscroll[band], W), W), y);
    }
    if (sc.rows == 1 && sc.cols == 1)
        return src(wrap(x - norm(sc.rowscroll[0], W), W), wrap(y - norm(sc.colscroll[0], H), H));
    if (sc.rows == 1 && sc.cols > 0) {
        // Here x is scrolled first and the source column picks the band. With an x scroll of 21, x
        // 0 shows column 43, which is band 5; its scroll of -13 becomes 35, so y 0 shows row 13.
        const int u = wrap(x - norm(sc.rowscroll[0], W), W);
        return src(u, wrap(y - norm(sc.colscroll[u / (W / sc.cols)], H), H));
    }
    if (sc.cols == 1 && sc.rows > 0) {
        // The same with the directions exchanged. A y scroll of -7 becomes 41, so y 0 shows row 7
        // in band 0; that row's scroll of 17 puts column 47 at x 0.
        const int v = wrap(y - norm(sc.colscroll[0], H), H);
        return src(wrap(x - norm(sc.rowscroll[v / (H / sc.rows)], W), W), v);
    }
    // Reached when neither direction scrolls or when both have several bands; nothing is copied
    // then.
    return -1;
}

// Reads unrotated (x, y) of a bitmap turned by the Machine orientation.
unsigned get_unrotated(OsdBitmap* b, int x, int y) {
    // The swap comes before the flips, which then use the bitmap's own width and height. The test
    // below fills its source in the same order, so the two must change together.
    const int o = Machine->orientation;
    if (o & ORIENT_SWAP_XY)
        std::swap(x, y);
    if (o & ORIENT_FLIP_X)
        x = b->width - 1 - x;
    if (o & ORIENT_FLIP_Y)
        y = b->height - 1 - y;
    return get(b, x, y);
}

TEST_F(CopyFixture, ScrollFollowsTheWrapModel) {
    std::vector<int> cols8(8), rows6(6);
    // Neighbouring columns share a value, so runs of equal scrolls occur as well as changes. The
    // values cover a small, a negative and an oversized scroll: 100 is 4 modulo 48.
    for (int i = 0; i < 8; ++i)
        cols8[i] = i < 3 ? 5 : (i < 6 ? -13 : 100);
    // The odd rows scroll by minus the full width, which must look like no scrolling.
    for (int i = 0; i < 6; ++i)
        rows6[i] = i % 2 ? -64 : 17;
    const ScrollCase cases[] = {
        {"whole at 0,0", 1, {0}, 1, {0}},
        {"whole", 1, {-1, 0}, 1, {300}},
        {"whole by minus the size", 1, {-64}, 1, {-48}},
        {"columns", 0, {}, 8, cols8},
        {"rows", 6, rows6, 0, {}},
        {"columns and x", 1, {21}, 8, cols8},
        {"rows and y", 6, rows6, 1, {-7}},
        {"rows and columns", 2, {1, 2}, 2, {3, 4}},
        {"none", 0, {}, 0, {}},
    };
    // The clips are in unrotated coordinates with inclusive bounds; the second leaves a border on
    // each side that must keep its background.
    const ClipRect clips[] = {{0, 63, 0, 47}, {5, 50, 3, 40}};
    for (int orient : {0, ORIENT_SWAP_XY | ORIENT_FLIP_X, ORIENT_FLIP_Y})
        for (int depth : {8, 16}) {
            Machine->orientation = orient;
            OsdBitmap* src = osd_new_bitmap(64, 48, depth);
            // The source is filled in unrotated coordinates.
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    int px = x, py = y;
                    if (orient & ORIENT_SWAP_XY)
                        std::swap(px, py);
                    if (orient & ORIENT_FLIP_X)
                        px = src->width - 1 - px;
                    if (orient & ORIENT_FLIP_Y)
                        py = src->height - 1 - py;
                    put(src, px, py, source_value(x, y, depth));
                }
            for (const ScrollCase& sc : cases)
                for (const ClipRect& clip : clips) {
                    OsdBitmap* dst = osd_new_bitmap(64, 48, depth);
                    fill_dest(dst);
                    copyscrollbitmap(dst, src, sc.rows, sc.rowscroll.data(), sc.cols, sc.colscroll.data(), &clip,
                                     DRAWMODE_OPAQUE, 0);
                    // Counting the wrong pixels gives one message for a case instead of one for
                    // each of its 3072 pixels.
                    int wrong = 0;
                    for (int y = 0; y < 48; ++y)
                        for (int x = 0; x < 64; ++x) {
                            const bool inside = x >= clip.min_x && x <= clip.max_x && y >= clip.min_y &&
                                                y <= clip.max_y;
                            const long long m = inside ? model(sc, 64, 48, x, y, depth) : -1;
                            const unsigned expect = m < 0 ? (depth == 16 ? 0x0301u : 0xEEu) : static_cast<unsigned>(m);
                            wrong += get_unrotated(dst, x, y) != expect;
                        }
                    EXPECT_EQ(wrong, 0) << sc.name << " orient " << orient << " depth " << depth << " clip "
                                        << clip.min_x;
                    EXPECT_TRUE(spare_clear(dst));
                    osd_free_bitmap(dst);
                }
            osd_free_bitmap(src);
        }
}

TEST_F(CopyFixture, WholePlayfieldAnswers) {
    OsdBitmap* src = osd_new_bitmap(256, 256, 8);
    OsdBitmap* dst = osd_new_bitmap(256, 224, 8);
    // The value tells where a pixel came from: 0x11 is column 1, 0x21 is row 212, 0x31 is where
    // they cross and 0x01 is anywhere else.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            put(src, x, y, static_cast<unsigned>((x == 1) * 0x10 + (y == 212) * 0x20 + 1));
    const ClipRect clip{0, 255, 0, 223};
    const int rowscroll[1] = {-1}, colscroll[1] = {300};
    copyscrollbitmap(dst, src, 1, rowscroll, 1, colscroll, &clip, DRAWMODE_OPAQUE, 0);
    // sx 255 and sy 44: source column 1 at x 0, source row 212 at y 0.
    EXPECT_EQ(get(dst, 0, 0), 0x31u);
    EXPECT_EQ(get(dst, 0, 5), 0x11u);
    EXPECT_EQ(get(dst, 7, 0), 0x21u);
    EXPECT_EQ(get(dst, 255, 44), 0x01u); // source (0, 0)
    // -256 normalises to 256; together with the copy at 0 it is a plain copy.
    const int minus[1] = {-256}, zero[1] = {0};
    OsdBitmap* a = osd_new_bitmap(256, 224, 8);
    OsdBitmap* b = osd_new_bitmap(256, 224, 8);
    copyscrollbitmap(a, src, 1, minus, 1, zero, &clip, DRAWMODE_OPAQUE, 0);
    copyscrollbitmap(b, src, 1, zero, 1, zero, &clip, DRAWMODE_OPAQUE, 0);
    EXPECT_EQ(crc_all(a), crc_all(b));
    // Without a clip nothing is copied.
    copyscrollbitmap(a, src, 1, rowscroll, 1, colscroll, nullptr, DRAWMODE_OPAQUE, 0);
    // Since a matched b before the call, the match shows that a is unchanged.
    EXPECT_EQ(crc_all(a), crc_all(b));
    for (OsdBitmap* x : {src, dst, a, b})
        osd_free_bitmap(x);
}

// Clips are given in unrotated coordinates, the expected areas in those of the bitmap. With the x
// flip, columns 0 to 9 become 246 to 255; with the swap, x 3 to 4 becomes y 3 to 4.
TEST_F(CopyFixture, FillMatchesItsClip) {
    struct Case {
        int orient;
        bool clipped;
        ClipRect clip;
        int x1, x2, y1, y2; // physical area filled
    };
    const Case cases[] = {
        {0, true, {10, 300, 2, 5}, 10, 255, 2, 5},
        {ORIENT_FLIP_X, true, {0, 9, 0, 0}, 246, 255, 0, 0},
        {ORIENT_SWAP_XY, true, {3, 4, 1, 2}, 1, 2, 3, 4},
        {ORIENT_FLIP_Y, true, {0, 255, -5, 0}, 0, 255, 15, 15},
        {0, false, {}, 0, 255, 0, 15},
        {0, true, {20, 10, 0, 15}, 1, 0, 1, 0},
    };
    for (const Case& c : cases)
        for (int depth : {8, 16}) {
            // Clears the marks of the previous case, which are counted below, before the
            // orientation is set.
            reset();
            Machine->orientation = c.orient;
            OsdBitmap* b = (c.orient & ORIENT_SWAP_XY) ? osd_new_bitmap(16, 256, depth) : osd_new_bitmap(256, 16, depth);
            fillbitmap(b, 0x1234, c.clipped ? &c.clip : nullptr);
            // An 8-bit bitmap takes the low byte of the pen.
            const unsigned pen = depth == 16 ? 0x1234u : 0x34u;
            for (int y = 0; y < b->height; ++y)
                for (int x = 0; x < b->width; ++x) {
                    const bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                    ASSERT_EQ(get(b, x, y), in ? pen : 0u) << c.orient << " " << x << "," << y;
                }
            EXPECT_TRUE(spare_clear(b));
            // A filled area must be reported once, with its clipped bounds; an empty clip such as
            // x 20 to 10 must report nothing.
            if (c.x1 <= c.x2) {
                ASSERT_EQ(marks.size(), 1u);
                EXPECT_EQ(marks[0].x1, c.x1);
                EXPECT_EQ(marks[0].y2, c.y2);
            } else {
                EXPECT_TRUE(marks.empty());
            }
            osd_free_bitmap(b);
        }
}

TEST_F(CopyFixture, ZoomedCopyScalesTheSource) {
    OsdBitmap* src = osd_new_bitmap(8, 8, 8);
    // Gives the 64 pixels the values 1 to 64, so each result names one source pixel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            put(src, x, y, static_cast<unsigned>(1 + x + 8 * y));
    put(src, 0, 0, 0); // pen 0 stays transparent
    OsdBitmap* dst = osd_new_bitmap(40, 40, 8);
    fill_dest(dst);
    // The scale 0x20000 is 2 in 16.16 fixed point, so the 8 by 8 source covers x 2 to 17 and y 3
    // to 18.
    copybitmapzoom(dst, src, 0, 0, 2, 3, nullptr, DRAWMODE_OPAQUE, 0, 0x20000, 0x20000);
    EXPECT_EQ(get(dst, 2, 3), 0xEEu);
    EXPECT_EQ(get(dst, 4, 3), 2u);
    // The last covered pixel: (17 - 2) / 2 and (18 - 3) / 2 are both 7, and 1 + 7 + 56 is 64. The
    // next check lies one step outside and must find the background.
    EXPECT_EQ(get(dst, 17, 18), 64u);
    EXPECT_EQ(get(dst, 18, 19), 0xEEu);
    osd_free_bitmap(src);
    osd_free_bitmap(dst);
}

}  // namespace
