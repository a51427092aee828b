// Motorola 6845 CRT controller and the character screen it frames.
//
// Only cells marked in dirtybuffer are drawn, and after a start-address
// change the cells whose screen position now shows another byte: the shadow
// buffers keep, per screen position, the video and colour bytes last drawn
// there, so scrolling by a row redraws only what moved into view differently.
#include "chips/m6845.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/driver.h"
#include "core/generic.h"
#include "host/osdepend.h"

// Turns register writes into redraw requests of three strengths and serves them at the next
// refresh. scrbitmap_dirty asks for the whole picture, update_all for a comparison with the shadow
// buffers, and a dirtybuffer mark for a single cell. The registers, the selected index and the
// cursor's blink count are kept in crt. m6845_vh_start must have succeeded before a refresh, which
// uses the buffers unchecked.
int m6845_font_offset[4];

namespace {

constexpr int VIDEO_SIZE = 0x4000;
constexpr int COLOUR_MASK = 0x3FF;
constexpr int CURSOR_ELEMENT = 127;
// Values of the two mode bits, 0x60, of register 10; the remaining two, 0x00 and 0x40, both blink.
constexpr int CURSOR_NONE = 0x20;
constexpr int CURSOR_STEADY = 0x60;

struct Crtc {
    unsigned char reg[16];
    unsigned char index;
    unsigned char cursor_shown;
    unsigned char blink;
};

Crtc crt;
int graphics;
int update_all;
int off_x; // cells
int off_y; // pixels
unsigned char* cleanbuffer;
unsigned char* colorbuffer;

void recompute_offsets() {
    // Gives the first cell's column, which may be negative: R0 = 0x30 and R2 = 0x1E make 48 - 30 -
    // 14 = 4.
    off_x = crt.reg[2] == 0 ? -15 : crt.reg[0] - crt.reg[2] - 14;
    // Rows between R7 and the total, in lines, plus the fine adjustment: R4 = 32, R7 = 25, R9 = 7
    // and R5 = 4 give 7 * 8 + 4 - 32 = 28. The limits below hold it to 0 to 128.
    off_y = (crt.reg[4] - crt.reg[7]) * (crt.reg[9] + 1) + crt.reg[5] - 32;
    if (off_y < 0) off_y = 0;
    if (off_y > 128) off_y = 128;
    scrbitmap_dirty = 1;
}

int start_address() { return crt.reg[12] * 256 + crt.reg[13]; }
int cursor_address() { return crt.reg[14] * 256 + crt.reg[15]; }

ClipRect visible_area() {
    const int* v = Machine->drv->visible_area;
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

int m6845_vh_start() {
    crt = Crtc{};
    graphics = update_all = off_x = off_y = 0;
    std::memset(m6845_font_offset, 0, sizeof m6845_font_offset);
    videoram_size = VIDEO_SIZE;
    cleanbuffer = static_cast<unsigned char*>(std::calloc(VIDEO_SIZE, 1));
    colorbuffer = static_cast<unsigned char*>(std::calloc(VIDEO_SIZE, 1));
    // generic_vh_start runs only when both buffers exist. The pointers are nulled after a failure,
    // so a later stop does not free them again.
    if (!cleanbuffer || !colorbuffer || generic_vh_start() != 0) {
        std::free(cleanbuffer);
        std::free(colorbuffer);
        cleanbuffer = colorbuffer = nullptr;
        return 1;
    }
    return 0;
}

void m6845_vh_stop() {
    generic_vh_stop();
    std::free(cleanbuffer);
    std::free(colorbuffer);
    cleanbuffer = colorbuffer = nullptr;
}

int m6845_index_r(int) { return crt.index; }
// Four bits, so the index always fits the 16 registers.
void m6845_index_w(int, int data) { crt.index = static_cast<unsigned char>(data & 0x0F); }
int m6845_register_r(int) { return m6845_get_register(crt.index); }
int m6845_get_register(int n) { return n >= 0 && n < 16 ? crt.reg[n] : 0; }

void m6845_register_w(int, int data) {
    const int n = crt.index;
    unsigned char value = static_cast<unsigned char>(data);
    if (n == 9) value &= 0x0F;
    // Six bits in the high byte keep both addresses below 0x4000, the size of video RAM, so the
    // cursor address can index dirtybuffer as it is.
    if (n == 12 || n == 14) value &= 0x3F;
    const bool changed = crt.reg[n] != value;
    crt.reg[n] = value;
    // Programs may rewrite the same values over and over; these must not cause redraws.
    if (!changed) return;
    switch (n) {
    case 0: case 2: case 4: case 5: case 7: case 9: recompute_offsets(); break;
    case 1: case 6: scrbitmap_dirty = 1; break;
    case 12: case 13: update_all = 1; break;
    // A cursor switched on must show where it already is: with the cursor
    // off its cell is no longer redrawn every frame.
    case 10: case 14: case 15:
        if (dirtybuffer) dirtybuffer[cursor_address()] = 1;
        break;
    default: break;
    }
}

// Marks nothing: cells already drawn keep their look until something else has them redrawn, for
// instance m6845_invalidate_range over all codes.
void m6845_mode_select(int flag) { graphics = flag != 0; }

void m6845_invalidate_range(int lo, int hi) {
    if (!dirtybuffer || !videoram) return;
    const int cells = crt.reg[1] * crt.reg[6], s = start_address();
    for (int i = 0; i < cells; i++) {
        // The shown cells may run past the end of video RAM and continue at 0. Both ends of the
        // code range are included.
        const int p = (s + i) & (VIDEO_SIZE - 1);
        if (videoram[p] >= lo && videoram[p] <= hi) dirtybuffer[p] = 1;
    }
}

void m6845_vh_screenrefresh(OsdBitmap* bitmap) {
    const ClipRect area = visible_area();
    const int columns = crt.reg[1], rows = crt.reg[6];
    // Also guards the division by columns below. The redraw flags stay set for the first refresh
    // that has cells again.
    if (columns == 0 || rows == 0) {
        fillbitmap(bitmap, Machine->pens[0], &area);
        return;
    }
    const int cells = columns * rows, s = start_address(), c = cursor_address();
    const int height = crt.reg[9] + 1, mode = crt.reg[10] & 0x60;
    if (scrbitmap_dirty) {
        scrbitmap_dirty = 0;
        // Moving or shrinking the picture leaves old cells outside it, so the area is wiped before
        // the shown cells are marked.
        fillbitmap(bitmap, Machine->pens[0], &area);
        for (int i = 0; i < cells; i++) dirtybuffer[(s + i) & (VIDEO_SIZE - 1)] = 1;
    }
    for (int i = 0; i < cells; i++) {
        // Colour RAM holds 1K and repeats through the 16K of video RAM: position 0x400 uses colour
        // byte 0.
        const int p = (s + i) & (VIDEO_SIZE - 1), q = (s + i) & COLOUR_MASK;
        const int row = i / columns, x = i % columns + off_x;
        // A position off the shadow buffers (far left, or a huge screen)
        // keeps no copy: it is drawn whenever it is marked or all are asked.
        const int k = 64 * row + x;
        const bool shadowed = k >= 0 && k < VIDEO_SIZE;
        bool draw = dirtybuffer[p] != 0;
        if (!draw && update_all)
            draw = !shadowed || cleanbuffer[k] != videoram[p] || colorbuffer[k] != colorram[q];
        if (!draw) continue;
        if (shadowed) {
            cleanbuffer[k] = videoram[p];
            colorbuffer[k] = colorram[q];
        }
        // Cleared before the drawing, because the cursor code below may set it again for the next
        // frame.
        dirtybuffer[p] = 0;
        const int sx = 8 * x, sy = row * height + off_y;
        const ClipRect cell = {std::max(sx, area.min_x), std::min(sx + 7, area.max_x), std::max(sy, area.min_y),
                               std::min(sy + height - 1, area.max_y)};
        // A cell wholly outside the visible area goes no further, so a cursor there does not
        // advance its blink count either.
        if (cell.min_x > cell.max_x || cell.min_y > cell.max_y) continue;
        // In text the top two bits of the code pick a font offset: 0xC1 with m6845_font_offset[3]
        // = 0x80 draws element 0x141. Graphics use the code unchanged and ignore colour RAM.
        const int code = videoram[p];
        if (graphics)
            drawgfx(bitmap, Machine->gfx[1], static_cast<unsigned>(code), 0, 0, 0, sx, sy, &cell, DRAWMODE_OPAQUE, 0);
        else
            drawgfx(bitmap, Machine->gfx[0], static_cast<unsigned>(code + m6845_font_offset[code >> 6]),
                    colorram[q] & 0x0F, 0, 0, sx, sy, &cell, DRAWMODE_OPAQUE, 0);
        osd_mark_dirty(cell.min_x, cell.min_y, cell.max_x, cell.max_y, 0);
        if (p == c && mode != CURSOR_NONE) {
            dirtybuffer[p] = 1; // redrawn every frame, so moving away wipes it
            if (mode == CURSOR_STEADY) {
                crt.cursor_shown = 1;
            } else {
                crt.blink++;
                // Bit 3 of the count changes every eighth drawing, giving eight frames off and
                // eight on. The byte wraps at 256, a multiple of 16, so the rhythm is unbroken.
                crt.cursor_shown = (crt.blink & 0x08) != 0;
            }
            if (crt.cursor_shown) {
                ClipRect clip = cell;
                clip.min_y = std::max(clip.min_y, sy + (crt.reg[10] & 0x0F));
                clip.max_y = std::min(clip.max_y, sy + (crt.reg[11] & 0x0F));
                if (clip.min_y <= clip.max_y)
                    drawgfx(bitmap, Machine->gfx[0], CURSOR_ELEMENT, colorram[q] & 0x0F, 0, 0, sx, sy, &clip,
                            DRAWMODE_OPAQUE, 0);
            }
        }
    }
    // Reset only after the loop, as each unmarked cell consults it.
    update_all = 0;
}
