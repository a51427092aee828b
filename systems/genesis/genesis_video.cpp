// The Megadrive's renderer. Each line is built span by span (one name word
// and one pattern row for each 8 pixels of a plane), then merged with the
// sprite layer, which the merge clears as it reads it.
#include "systems/genesis/genesis_video.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/driver.h"
#include "host/osdepend.h"
#include "systems/genesis/genesis_vdp.h"

namespace {

// Tried from the lowest nibble up: 1 plane B, 2 plane A, 3 sprite; by
// A priority x 4 + B priority x 2 + sprite priority.
constexpr uint16_t priorities[8] = {0x123, 0x123, 0x231, 0x213, 0x132, 0x123, 0x312, 0x123};

constexpr int SPRITE_PASS_LIMIT = 256; // a link byte names at most 256 entries

// Words and pattern rows lie on even and 4-byte boundaries, so each is one
// load inside VRAM.
inline unsigned vram16(unsigned a) {
    if (a & 1) [[unlikely]]
        return static_cast<unsigned>(vdp_vram[a & 0xFFFF]) << 8 | vdp_vram[(a + 1) & 0xFFFF];
    uint16_t w;
    std::memcpy(&w, &vdp_vram[a & 0xFFFE], 2);
    return __builtin_bswap16(w);
}
// Row r of a pattern as eight nibbles, the leftmost pixel highest.
inline uint32_t pattern_row(unsigned pattern, unsigned r) {
    uint32_t v;
    std::memcpy(&v, &vdp_vram[(pattern * 32 + r * 4) & 0xFFFC], 4);
    return __builtin_bswap32(v);
}
inline int signed16(unsigned w) { return static_cast<int16_t>(static_cast<uint16_t>(w)); }

void plot_sprite(int x, int y, int size, unsigned attr) {
    const int w = ((size >> 2) & 3) + 1, h = (size & 3) + 1;
    const bool hflip = attr & 0x800, vflip = attr & 0x1000;
    const unsigned char colour = static_cast<unsigned char>(((attr & 0x8000) ? 0x80 : 0) | ((attr >> 13) & 3) << 4);
    const unsigned first = attr & 0x7FF;
    // Sprite coordinates less 128 are screen coordinates; only the screen's
    // window is kept.
    const int left = x - 128, top = y - 128;
    if (left >= vdp_h_width || top >= SPRITE_LAYER_H || left + 8 * w <= 0 || top + 8 * h <= 0) return;
    for (int k = 0; k < w * h; k++) {
        const int column = hflip ? w - 1 - k / h : k / h;
        const int row = vflip ? h - 1 - k % h : k % h;
        for (int r = 0; r < 8; r++) {
            const int ly = top + 8 * row + (vflip ? 7 - r : r);
            if (ly < 0 || ly >= SPRITE_LAYER_H) continue;
            const uint32_t bits = pattern_row(first + static_cast<unsigned>(k), static_cast<unsigned>(r));
            if (!bits) continue;
            unsigned char* line = spritelayer + ly * SPRITE_LAYER_W;
            for (int c = 0; c < 8; c++) {
                const int lx = left + 8 * column + (hflip ? 7 - c : c);
                const unsigned pen = (bits >> (28 - 4 * c)) & 15;
                if (!pen || lx < 0 || lx >= vdp_h_width || line[lx]) continue;
                line[lx] = static_cast<unsigned char>(colour | pen);
                sprite_line_used[ly] = 1;
            }
        }
    }
}

void set_pen(int colour, unsigned w) {
    osd_modify_pen(Machine->pens[colour], static_cast<unsigned char>((w << 4) & 0xE0),
                   static_cast<unsigned char>(w & 0xE0), static_cast<unsigned char>((w >> 4) & 0xE0));
}
unsigned cram_word(int colour) { return static_cast<unsigned>(vdp_cram[2 * colour]) << 8 | vdp_cram[2 * colour + 1]; }

static_assert(std::endian::native == std::endian::little, "a row of pixels is stored as one word");

// A pattern row's eight nibbles, one to a byte, the leftmost pixel's in
// the lowest byte (the first in memory), or in the highest when mirrored.
inline uint64_t spread_row(uint32_t bits, bool mirrored) {
    uint64_t v = bits;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    v = (v | v << 8) & 0x00FF00FF00FF00FFull;
    v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
    return mirrored ? v : __builtin_bswap64(v);
}

// One plane's pixels of a line for columns [x0, x0 + n): each byte the
// cell priority in bit 7 and palette x 16 + pen below.
void plane_span(unsigned char* out, unsigned table, int x0, int n, int xs, int ys, int hmask, int vmask) {
    const int cells = vdp_h_scrollsize;
    const int yy = ys & vmask;
    const unsigned fine_row = static_cast<unsigned>(yy & 7);
    const unsigned row_base = table + 2u * static_cast<unsigned>((yy >> 3) * cells);
    int xx = (x0 - xs) & hmask;
    // The eight pixel bytes of the cell at plane column xx.
    auto cell_pixels = [&](int column) {
        const unsigned cell = vram16(row_base + 2u * static_cast<unsigned>(column >> 3));
        const unsigned r = (cell & 0x1000) ? 7 - fine_row : fine_row;
        const unsigned attr = ((cell >> 8) & 0x80) | ((cell >> 13) & 3) << 4;
        return spread_row(pattern_row(cell & 0x7FF, r), cell & 0x800) | attr * 0x0101010101010101ull;
    };
    int x = 0;
    if (const int c = xx & 7) {
        const uint64_t pixels = cell_pixels(xx);
        for (int k = c; k < 8 && x < n; k++, x++) out[x] = static_cast<unsigned char>(pixels >> (8 * k));
        xx = ((xx | 7) + 1) & hmask;
    }
    for (; x + 8 <= n; x += 8) {
        const uint64_t pixels = cell_pixels(xx);
        std::memcpy(out + x, &pixels, 8);
        xx = (xx + 8) & hmask;
    }
    if (x < n) {
        const uint64_t pixels = cell_pixels(xx);
        for (int k = 0; x < n; k++, x++) out[x] = static_cast<unsigned char>(pixels >> (8 * k));
    }
}

constexpr uint64_t BYTES_80 = 0x8080808080808080ull, BYTES_0F = 0x0F0F0F0F0F0F0F0Full, BYTES_10 = 0x1010101010101010ull;

// 0xFF in each byte whose bit 7 (bit 4) is set.
inline uint64_t bytes_of(uint64_t bit7) { return (bit7 >> 7) * 0xFF; }

// The colours of eight pixels that have no sprite pixel: the first opaque of
// the two planes, B first only where its cell has priority and A's has not,
// else the backdrop.
inline uint64_t merge_planes(uint64_t a, uint64_t b, uint64_t backdrop) {
    const uint64_t b_first = bytes_of(b & ~a & BYTES_80);
    const uint64_t first = (b & b_first) | (a & ~b_first), second = (a & b_first) | (b & ~b_first);
    const uint64_t first_opaque = bytes_of((((first & BYTES_0F) + BYTES_0F) & BYTES_10) << 3);
    const uint64_t second_opaque = bytes_of((((second & BYTES_0F) + BYTES_0F) & BYTES_10) << 3);
    return (first & first_opaque) | (second & second_opaque & ~first_opaque) | (backdrop & ~(first_opaque | second_opaque));
}

unsigned with_sprite(unsigned a, unsigned b, unsigned s, unsigned backdrop) {
    for (unsigned order = priorities[(a >> 7) << 2 | (b >> 7) << 1 | (s >> 7)]; order; order >>= 4) {
        const unsigned layer = order & 15;
        const unsigned candidate = layer == 1 ? b : layer == 2 ? a : s;
        if (candidate & 15) return candidate;
    }
    return backdrop;
}

void put_pixel(OsdBitmap* bitmap, int x, int y, unsigned char pen) {
    const int orient = Machine->orientation;
    if (orient & ORIENT_SWAP_XY) std::swap(x, y);
    if (orient & ORIENT_FLIP_X) x = bitmap->width - 1 - x;
    if (orient & ORIENT_FLIP_Y) y = bitmap->height - 1 - y;
    if (x >= 0 && x < bitmap->width && y >= 0 && y < bitmap->height) bitmap->line[y][x] = pen;
}

} // namespace

void genesis_vh_convert_color_prom(unsigned char* palette, unsigned short*, const unsigned char*) {
    for (int i = 0; i < VDP_COLOURS; ++i) {
        palette[3 * i + 0] = (i & 1) ? 255 : 0;
        palette[3 * i + 1] = (i & 2) ? 255 : 0;
        palette[3 * i + 2] = (i & 4) ? 255 : 0;
    }
}

void plot_sprites(int pass) {
    unsigned entry = 0;
    for (int visited = 0; visited < SPRITE_PASS_LIMIT; visited++) {
        const unsigned a = static_cast<unsigned>(vdp_pattern_sprite) + 8 * entry;
        const unsigned attr = vram16(a + 4);
        if (static_cast<int>(attr & 0x8000) == pass)
            plot_sprite(static_cast<int>(vram16(a + 6) & 0x3FF), static_cast<int>(vram16(a) & 0x3FF),
                        vdp_vram[(a + 2) & 0xFFFF], attr);
        entry = vdp_vram[(a + 3) & 0xFFFF];
        if (entry == 0) break;
    }
}

void combinelayers(OsdBitmap* bitmap, int first, int count) {
    const int hmask = vdp_h_scrollsize * 8 - 1, vmask = vdp_v_scrollsize * 8 - 1;
    const int width = vdp_h_width;
    const int group = vdp_v_scrollmode ? 16 : width;
    const bool direct = Machine->orientation == 0;
    unsigned char pen8[VDP_COLOURS];
    for (int i = 0; i < VDP_COLOURS; i++) pen8[i] = static_cast<unsigned char>(Machine->pens[i]);
    bool identity = true;
    for (int i = 0; i < VDP_COLOURS; i++) identity = identity && pen8[i] == i;
    const unsigned backdrop = static_cast<unsigned>(vdp_background_colour & 0x3F);
    const uint64_t backdrop_bytes = backdrop * 0x0101010101010101ull;
    unsigned char a_line[SPRITE_LAYER_W], b_line[SPRITE_LAYER_W], line[SPRITE_LAYER_W];
    for (int y = first; y < first + count; y++) {
        if (y < 0 || y >= SPRITE_LAYER_H) continue;
        int line_word;
        switch (vdp_h_scrollmode) {
        case 0: line_word = 0; break;
        case 3: line_word = 2 * y; break;
        default: line_word = 2 * (y & ~7); break;
        }
        const unsigned hs = static_cast<unsigned>(vdp_h_scroll_addr + 2 * line_word);
        const int ha = signed16(vram16(hs)), hb = signed16(vram16(hs + 2));
        for (int g = 0; g < width; g += group) {
            const int n = group < width - g ? group : width - g;
            const int vw = vdp_v_scrollmode ? 2 * (g / 16) : 0;
            const int va = signed16(static_cast<unsigned>(vdp_vsram[(2 * vw) & 0x7F]) << 8 | vdp_vsram[(2 * vw + 1) & 0x7F]);
            const int vb = signed16(static_cast<unsigned>(vdp_vsram[(2 * vw + 2) & 0x7F]) << 8 | vdp_vsram[(2 * vw + 3) & 0x7F]);
            plane_span(a_line + g, static_cast<unsigned>(vdp_pattern_scroll_a), g, n, ha, va + y, hmask, vmask);
            plane_span(b_line + g, static_cast<unsigned>(vdp_pattern_scroll_b), g, n, hb, vb + y, hmask, vmask);
        }
        unsigned char* sprites = spritelayer + y * SPRITE_LAYER_W;
        const bool any_sprite = sprite_line_used[y];
        sprite_line_used[y] = 0;
        unsigned char* dest = direct ? bitmap->line[y] : line;
        // Eight pixels at a time by the two planes; a sprite pixel is then
        // settled by the whole table.
        for (int x = 0; x < width; x += 8) {
            uint64_t a, b, spr = 0;
            std::memcpy(&a, a_line + x, 8);
            std::memcpy(&b, b_line + x, 8);
            uint64_t colours = merge_planes(a, b, backdrop_bytes);
            if (any_sprite) std::memcpy(&spr, sprites + x, 8);
            unsigned char* c = reinterpret_cast<unsigned char*>(&colours);
            if (spr) {
                std::memset(sprites + x, 0, 8);
                for (int k = 0; k < 8; k++)
                    if (const unsigned s = static_cast<unsigned char>(spr >> (8 * k)))
                        c[k] = static_cast<unsigned char>(with_sprite(a_line[x + k], b_line[x + k], s, backdrop));
            }
            if (identity) {
                colours &= 0x3F3F3F3F3F3F3F3Full;
                std::memcpy(dest + x, &colours, 8);
            } else {
                for (int k = 0; k < 8; k++) dest[x + k] = pen8[c[k] & 0x3F];
            }
        }
        if (!direct)
            for (int x = 0; x < width; x++) put_pixel(bitmap, x, y, line[x]);
    }
}

void genesis_vh_screenrefresh(OsdBitmap* bitmap) {
    plot_sprites(0x8000);
    plot_sprites(0);
    for (int i = 1; i < VDP_COLOURS; i++)
        if (dirty_colour[i]) {
            set_pen(i, cram_word(i));
            dirty_colour[i] = 0;
        }
    // Pen 0 always shows the colour the background register names.
    if (dirty_colour[0]) {
        set_pen(0, cram_word(vdp_background_colour & 0x3F));
        dirty_colour[0] = 0;
    }
    combinelayers(bitmap, 0, SPRITE_LAYER_H);
}

void genesis_plot_tile(OsdBitmap* bitmap, int pattern, int attribute, int x, int y) {
    if (!bitmap || bitmap->depth != 8) return;
    const bool hflip = attribute & 0x800, vflip = attribute & 0x1000;
    const unsigned char colour = static_cast<unsigned char>(((attribute & 0x8000) ? 0x80 : 0) | ((attribute >> 13) & 3) << 4);
    for (int r = 0; r < 8; r++) {
        const int ly = y + (vflip ? 7 - r : r);
        if (ly < 0 || ly >= bitmap->height) continue;
        const uint32_t bits = pattern_row(static_cast<unsigned>(pattern), static_cast<unsigned>(r));
        for (int c = 0; c < 8; c++) {
            const int lx = x + (hflip ? 7 - c : c);
            const unsigned pen = (bits >> (28 - 4 * c)) & 15;
            if (pen && lx >= 0 && lx < bitmap->width && !bitmap->line[ly][lx])
                bitmap->line[ly][lx] = static_cast<unsigned char>(colour | pen);
        }
    }
}
