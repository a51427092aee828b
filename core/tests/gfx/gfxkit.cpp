/*
 * Stands in for the display services with plain memory and lists. Bitmaps come from osd_new_bitmap
 * as one zeroed block whose hidden header lets the checking functions find the whole pixel area,
 * spare parts included. The remaining osd functions append their arguments to shared vectors that
 * tests read afterwards. A slow reference drawer gives expected pixels for comparison. The vectors
 * and Machine are global, so reset() has to run before a test sets up its own state.
 */
#include "core/tests/gfx/gfxkit.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/common.h"

namespace {
// Machine keeps pointing at this one object. reset() overwrites its contents, so pointers to it
// stay valid between tests.
MachineState machine_state{};

// One allocation: header, row table, then rows with their spare area.
struct Header {
    // The bitmap must stay the first member: allocation() casts an OsdBitmap pointer back to a
    // Header, and osd_free_bitmap passes that same address to free.
    OsdBitmap bitmap;
    // Size of the pixel area with its spare rows and columns, but without this header and the row
    // table.
    size_t bytes;
    unsigned char* pixels;
};
}  // namespace

MachineState* Machine = &machine_state;
FILE* errorlog = nullptr;

namespace gfxkit {

std::vector<Mark> marks;
std::vector<Allocation> allocations;
int allocate_result = 0;
std::vector<PenChange> pen_changes;

void reset() {
    marks.clear();
    allocations.clear();
    pen_changes.clear();
    allocate_result = 0;
    machine_state = MachineState{};
}

// Works only on bitmaps made by osd_new_bitmap below, because it relies on the header that
// surrounds them.
Span allocation(const OsdBitmap* b) {
    auto* h = reinterpret_cast<const Header*>(b);
    return {h->pixels, h->bytes};
}

// The usual reflected CRC-32, worked out bit by bit without a table. Zero bytes of input give 0.
uint32_t crc32(const unsigned char* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The spare area is part of the sum, so a stray write beside the picture changes the result too.
uint32_t crc_all(const OsdBitmap* b) {
    const Span s = allocation(b);
    return crc32(s.base, s.bytes);
}

// Marks the bytes that belong to visible rows, then looks for a nonzero byte among the rest. In a
// bitmap 64 wide at 8 bits, bytes 64 to 79 of a row are spare and must be 0.
bool spare_clear(const OsdBitmap* b) {
    const Span s = allocation(b);
    std::vector<bool> inside(s.bytes, false);
    const size_t row = static_cast<size_t>(b->width) * (b->depth / 8);
    for (int r = 0; r < b->height; ++r) {
        const size_t off = static_cast<size_t>(b->line[r] - s.base);
        for (size_t i = 0; i < row; ++i)
            inside[off + i] = true;
    }
    for (size_t i = 0; i < s.bytes; ++i)
        if (!inside[i] && s.base[i])
            return false;
    return true;
}

unsigned get(OsdBitmap* b, int x, int y) {
    return b->depth == 16 ? px<uint16_t>(b, x, y) : px<uint8_t>(b, x, y);
}
void put(OsdBitmap* b, int x, int y, unsigned v) {
    if (b->depth == 16)
        px<uint16_t>(b, x, y) = static_cast<uint16_t>(v);
    else
        px<uint8_t>(b, x, y) = static_cast<uint8_t>(v);
}

// The drawer written from the steps, one destination pixel at a time.
void reference_drawgfx(OsdBitmap* b, const GfxSet* g, unsigned code, unsigned color, int flipx, int flipy, int sx,
                       int sy, const ClipRect* clip, int mode, int value) {
    // Codes and colours past the end wrap round: with 4 elements, code 6 draws element 2. Both
    // totals must be nonzero.
    code %= static_cast<unsigned>(g->total_elements);
    color %= static_cast<unsigned>(g->total_colors);
    const bool ct = g->colortable != nullptr;
    if (mode < 0 || mode > 4 || (mode == 4 && !ct))
        return;
    // T is wider than the pixel types, so a negative value stays negative in the comparisons below
    // and matches no pen.
    long long T = value;
    // Modes 2 and 3 take an index into Machine->pens, so the comparison is with the pen found
    // there.
    if (mode == 2 || mode == 3)
        T = Machine->pens[value];
    const unsigned short* C = ct ? g->colortable + g->color_granularity * color : nullptr;
    // M collects the pens that would not be drawn. If the element uses no pen outside M there is
    // nothing to do.
    if (g->pen_usage && (mode == 1 || mode == 4 || (mode == 2 && ct))) {
        uint32_t M = 0;
        if (mode == 1 && T >= 0 && T < 32)
            M = 1u << T;
        if (mode == 4)
            M = static_cast<uint32_t>(T);
        // Different pens may share one colour: entries 5, 9, 5, 7 with T at 5 give M the value
        // binary 0101.
        if (mode == 2)
            for (int i = 0; i < g->color_granularity; ++i)
                if (C[i] == T)
                    M |= 1u << i;
        const uint32_t U = g->pen_usage[code];
        if (!(U & ~M))
            return;
    }
    const int o = Machine->orientation;
    ClipRect c = clip ? *clip : ClipRect{};
    // The swap has to precede the flips, because they mirror within b->width and b->height, which
    // osd_new_bitmap has already exchanged.
    if (o & ORIENT_SWAP_XY) {
        std::swap(sx, sy);
        std::swap(flipx, flipy);
        c = {c.min_y, c.max_y, c.min_x, c.max_x};
    }
    // Mirrors position and clip: in a 64-wide bitmap an 8-wide element at 0 moves to 56, and a
    // clip of 0 to 15 becomes 48 to 63. Minimum and maximum trade places so that the range stays
    // ascending.
    if (o & ORIENT_FLIP_X) {
        sx = b->width - g->width - sx;
        c = {b->width - 1 - c.max_x, b->width - 1 - c.min_x, c.min_y, c.max_y};
    }
    if (o & ORIENT_FLIP_Y) {
        sy = b->height - g->height - sy;
        c = {c.min_x, c.max_x, b->height - 1 - c.max_y, b->height - 1 - c.min_y};
    }
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            if (x < sx || x >= sx + g->width || y < sy || y >= sy + g->height)
                continue;
            if (clip && (x < c.min_x || x > c.max_x || y < c.min_y || y > c.max_y))
                continue;
            // Elements are stacked vertically in gfxdata. Code 2 at height 8 starts at row 16, and
            // with flipy its top line reads row 23.
            const int row = static_cast<int>(code) * g->height + (flipy ? g->height - 1 - (y - sy) : y - sy);
            const int col = flipx ? g->width - 1 - (x - sx) : x - sx;
            const unsigned p = g->gfxdata->depth == 16 ? reinterpret_cast<uint16_t*>(g->gfxdata->line[row])[col]
                                                       : g->gfxdata->line[row][col];
            const unsigned v = ct ? C[p] : p;
            const unsigned d = get(b, x, y);
            bool draw = false;
            // Mode 1 tests the raw pen, mode 2 the colour after the table, and mode 3 what is
            // already in the destination. Mode 4 uses T as a set of skipped pens, so pens from 32
            // up are always drawn.
            switch (mode) {
            case 0: draw = true; break;
            case 1: draw = p != T; break;
            case 2: draw = v != T; break;
            case 3: draw = d == T; break;
            case 4: draw = p >= 32 || !((T >> p) & 1); break;
            }
            if (draw)
                put(b, x, y, v);
        }
}

LogCapture::LogCapture() : file(std::tmpfile()) { errorlog = file; }
LogCapture::~LogCapture() {
    // The global is cleared before the file is closed, so nothing can log to a closed file. It is
    // set to null, not to an earlier value, so captures do not nest.
    errorlog = nullptr;
    std::fclose(file);
}
// Returns everything logged since construction. Reading stops at the end of the file, so later
// messages are appended and a second call returns the old text as well.
std::string LogCapture::text() {
    std::fflush(file);
    std::string out;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        out += static_cast<char>(c);
    return out;
}

}  // namespace gfxkit

OsdBitmap* osd_new_bitmap(int width, int height, int depth) {
    if (Machine->orientation & ORIENT_SWAP_XY)
        std::swap(width, height);
    if (width < 1 || height < 1 || width > 65536 || height > 65536)
        return nullptr;
    depth = depth == 16 ? 16 : 8;
    const size_t bpp = depth / 8;
    // Decided on the width after the swap. A 64 by 48 bitmap at 8 bits gets rows of 80 bytes and
    // 64 rows, 5120 bytes in all.
    const bool spare = width > 32;
    const size_t row = (static_cast<size_t>(width) + (spare ? 16 : 0)) * bpp;
    const size_t rows = static_cast<size_t>(height) + (spare ? 16 : 0);
    const size_t bytes = row * rows;
    const size_t head = sizeof(Header) + sizeof(unsigned char*) * static_cast<size_t>(height);
    // The memory must start zeroed, because spare_clear() takes any nonzero byte in the spare area
    // for a stray write.
    auto* h = static_cast<Header*>(std::calloc(1, head + bytes));
    if (!h)
        return nullptr;
    h->bytes = bytes;
    h->pixels = reinterpret_cast<unsigned char*>(h) + head;
    h->bitmap.width = width;
    h->bitmap.height = height;
    h->bitmap.depth = depth;
    h->bitmap.line = reinterpret_cast<unsigned char**>(h + 1);
    // With a spare area, row 0 starts eight rows into the pixels, which leaves eight rows above
    // the picture and eight below.
    for (int r = 0; r < height; ++r)
        h->bitmap.line[r] = h->pixels + (static_cast<size_t>(r) + (spare ? 8 : 0)) * row;
    return &h->bitmap;
}

void osd_free_bitmap(OsdBitmap* bitmap) { std::free(bitmap); }

void osd_mark_dirty(int x1, int y1, int x2, int y2, int) { gfxkit::marks.push_back({x1, y1, x2, y2}); }

int osd_allocate_colors(unsigned int totalcolors, const unsigned char* palette, unsigned short* pens) {
    gfxkit::Allocation a{totalcolors, {}};
    if (palette)
        a.rgb.assign(palette, palette + 3 * totalcolors);
    gfxkit::allocations.push_back(std::move(a));
    // Pens start at 1000 so that a pen is never its colour's index.
    if (palette && pens)
        for (unsigned i = 0; i < totalcolors; ++i)
            pens[i] = static_cast<unsigned short>(1000 + i);
    return gfxkit::allocate_result;
}

void osd_modify_pen(int pen, unsigned char red, unsigned char green, unsigned char blue) {
    gfxkit::pen_changes.push_back({pen, red, green, blue});
}
