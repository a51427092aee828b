// The TRS-80 screen: 16 rows of 64 cells (or 32 double-width ones) from
// 1 KB of video RAM, each cell 12 x 36 pixels of the character generator.
// Only cells whose byte changed are drawn again.
#include <cstring>
#include <utility>

#include "core/common.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "host/osdepend.h"
#include "systems/trs80/trs80.h"

namespace {

constexpr int SWITCH_VIDEO_7BIT = 0x40;
constexpr int SWITCH_SCANLINES = 0x08;
constexpr int SWITCH_COLORS = 0x07;
constexpr int CELL_W = 12, CELL_H = 36, HALF_H = 18;
constexpr int COLUMNS = 64;

int color;     // the "Colors" setting last applied
int scanlines; // the "Scanlines" bit last applied
int mx[COLUMNS];
int my[TRS80_CELLS / COLUMNS];

// Table 1 stands for a video RAM without bit 6: both lower-case blocks show
// the characters 0x00-0x1F, and 0xC0-0xFF the graphics 0x80-0xBF.
struct Translation {
    unsigned char code[2][256];
};
// 0x41 and 0x61 both become 0x01, and 0xC5 becomes 0x85; 0x00-0x3F and 0x80-0xBF map to themselves
// in both tables.
constexpr Translation make_translation() {
    Translation t{};
    for (int i = 0; i < 256; i++) {
        t.code[0][i] = static_cast<unsigned char>(i);
        int c = i;
        if (i >= 0x40 && i < 0x80) c = i & 0x1F;
        else if (i >= 0xC0) c = i - 0x40;
        t.code[1][i] = static_cast<unsigned char>(c);
    }
    return t;
}
constexpr Translation xlt_videoram = make_translation();

// Bits 7-2 of each byte are a row's six pixels, each byte three rows high.
constexpr GfxLayout char_layout(int pixel_width, int first_byte) {
    GfxLayout l{};
    l.width = static_cast<uint16_t>(6 * pixel_width);
    l.height = HALF_H;
    l.total = 256;
    l.planes = 1;
    // Each source bit is repeated pixel_width times: at width 2, x = 0 and 1 read offset 0, and x
    // = 11 reads offset 5.
    for (int x = 0; x < 6 * pixel_width; x++) l.xoffset[x] = static_cast<uint32_t>(x / pixel_width);
    // Offsets count in bits, hence the 8. With first_byte 6, y = 0-2 read byte 6 and y = 15-17
    // byte 11, the last of a character's 12.
    for (int y = 0; y < HALF_H; y++) l.yoffset[y] = static_cast<uint32_t>(8 * (first_byte + y / 3));
    l.charincrement = 8 * 12;
    return l;
}

// Turning the scan lines on blanks the last row of every byte's three;
// turning them off copies the middle row back into it.
void apply_scanlines(int on) {
    // This edits the decoded characters, not the screen, so cells already drawn must be drawn
    // again. The middle row is never changed and comes from the same byte, so it can restore the
    // last one.
    for (int set = 0; set < 4; set++) {
        GfxSet* g = Machine->gfx[set];
        if (g == nullptr) continue;
        const int w = set < 2 ? CELL_W : 2 * CELL_W;
        for (int e = 0; e < g->total_elements; e++)
            for (int r = 0; r < HALF_H; r += 3) {
                // Without rotation or flips a character row is contiguous and can be handled
                // whole; otherwise each pixel's place is looked up.
                if (Machine->orientation == 0) {
                    unsigned char* last = trs80_element_pixel(set, e, 0, r + 2);
                    if (on) std::memset(last, 0, static_cast<size_t>(w));
                    else std::memcpy(last, trs80_element_pixel(set, e, 0, r + 1), static_cast<size_t>(w));
                    continue;
                }
                for (int x = 0; x < w; x++)
                    *trs80_element_pixel(set, e, x, r + 2) = on ? 0 : *trs80_element_pixel(set, e, x, r + 1);
            }
    }
}

// first_set holds the upper 18 rows of the characters, first_set + 1 the lower 18. Cell 130 is
// column 2 of row 2, so x = 24 and y = 72.
void draw_cell(OsdBitmap* bitmap, int cell, int first_set, int width, const unsigned char* xlt) {
    const int x = mx[cell % COLUMNS], y = my[cell / COLUMNS];
    const unsigned int code = xlt[videoram[cell]];
    const ClipRect clip{x, x + width - 1, y, y + CELL_H - 1};
    drawgfx(bitmap, Machine->gfx[first_set], code, static_cast<unsigned>(color), 0, 0, x, y, &clip,
            DRAWMODE_OPAQUE, 0);
    drawgfx(bitmap, Machine->gfx[first_set + 1], code, static_cast<unsigned>(color), 0, 0, x, y + HALF_H, &clip,
            DRAWMODE_OPAQUE, 0);
    osd_mark_dirty(x, y, x + width - 1, y + CELL_H - 1, 0);
}

} // namespace

const GfxLayout trs80_charlayout_normal_width_upper = char_layout(2, 0);
const GfxLayout trs80_charlayout_normal_width_lower = char_layout(2, 6);
const GfxLayout trs80_charlayout_double_width_upper = char_layout(4, 0);
const GfxLayout trs80_charlayout_double_width_lower = char_layout(4, 6);

// The order matters: sets 0-1 are the normal-width halves and 2-3 the double-width ones, and the
// drawing code indexes them by number.
const GfxDecodeEntry trs80_gfxdecodeinfo[] = {
    {1, 0, &trs80_charlayout_normal_width_upper, 0, 8},
    {1, 0, &trs80_charlayout_normal_width_lower, 0, 8},
    {1, 0, &trs80_charlayout_double_width_upper, 0, 8},
    {1, 0, &trs80_charlayout_double_width_lower, 0, 8},
    {-1, 0, nullptr, 0, 0},
};

unsigned char* trs80_element_pixel(int set, int element, int x, int y) {
    const GfxSet* g = Machine->gfx[set];
    const int orient = Machine->orientation;
    if (orient & ORIENT_SWAP_XY) std::swap(x, y);
    if (orient & ORIENT_FLIP_X) x = g->width - 1 - x;
    if (orient & ORIENT_FLIP_Y) y = g->height - 1 - y;
    return &g->gfxdata->line[element * g->height + y][x];
}

int trs80_vh_start() {
    videoram_size = TRS80_CELLS;
    if (generic_vh_start() != 0) return 1;
    std::memset(dirtybuffer, 0, TRS80_CELLS);
    // Zero stands for characters without scan lines, so a switch already on at the start counts as
    // a change on the first refresh and is applied.
    color = 0;
    scanlines = 0;
    for (int c = 0; c < COLUMNS; c++) mx[c] = CELL_W * c;
    for (int r = 0; r < TRS80_CELLS / COLUMNS; r++) my[r] = CELL_H * r;
    return 0;
}

void trs80_vh_stop() {
    generic_vh_stop();
    trs80_shutdown_machine();
}

int trs80_videoram_r(int offset) { return videoram[offset]; }

void trs80_videoram_w(int offset, int data) {
    // The range test must precede the read of videoram. An unchanged byte leaves its cell
    // unmarked.
    if (offset < 0 || offset >= TRS80_CELLS || videoram[offset] == data) return;
    videoram[offset] = static_cast<unsigned char>(data);
    if (dirtybuffer) dirtybuffer[offset] = 1; // none before the video starts
}

void trs80_vh_screenrefresh(OsdBitmap* bitmap) {
    const int port0 = readinputport(0);
    if ((port0 & SWITCH_COLORS) != color) {
        color = port0 & SWITCH_COLORS;
        fillbitmap(tmpbitmap, Machine->pens[0], nullptr);
        scrbitmap_dirty = 1;
    }
    if ((port0 & SWITCH_SCANLINES) != scanlines) {
        scanlines = port0 & SWITCH_SCANLINES;
        apply_scanlines(scanlines);
        scrbitmap_dirty = 1;
    }
    // This follows both switch checks so that a change they find is drawn in the same frame.
    if (scrbitmap_dirty) {
        scrbitmap_dirty = 0;
        std::memset(dirtybuffer, 1, TRS80_CELLS);
    }
    const unsigned char* xlt = xlt_videoram.code[(port0 & SWITCH_VIDEO_7BIT) ? 1 : 0];
    if (trs80_double_width()) {
        // A double-width cell shows only the even byte: cell 2 starts at x = 24 and is 24 wide,
        // covering cell 3's place. Marks on odd cells stay set.
        for (int i = TRS80_CELLS - 2; i >= 0; i -= 2)
            if (dirtybuffer[i]) {
                dirtybuffer[i] = 0;
                draw_cell(bitmap, i, 2, 2 * CELL_W, xlt);
            }
        return;
    }
    for (int i = TRS80_CELLS - 1; i >= 0; i--)
        if (dirtybuffer[i]) {
            dirtybuffer[i] = 0;
            draw_cell(bitmap, i, 0, CELL_W, xlt);
        }
}
