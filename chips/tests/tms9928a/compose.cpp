/*
 * Works out each pixel afresh: mode bits from R0 and R1 choose the background lookup, then the
 * sprite list is searched and a hit replaces that colour. Screen only borrows the caller's memory
 * and registers, so the result depends on their present contents and not on the order in which
 * they were written. The background methods turn colour 0 into the backdrop before they return.
 */
#include "chips/tests/tms9928a/compose.h"

namespace tmscompose {

namespace {

struct Screen {
    const uint8_t* vram;
    // A size of 0x4000 gives 0x3FFF, so a table address of 0x13800 reads from 0x3800.
    int mask;
    const int (&r)[8];

    int at(int address) const { return vram[address & mask]; }
    int backdrop() const { return r[7] & 15; }
    // A colour of 0 is transparent down to the backdrop.
    int shown(int colour) const { return colour ? colour : backdrop(); }
    // The colour byte's nibble for a pattern bit.
    int nibble(int colours, bool set) const { return shown(set ? colours >> 4 : colours & 15); }

    int graphic1(int x, int y) const {
        const int name = at(r[2] * 0x400 + (y / 8) * 32 + x / 8);
        const int bits = at(r[4] * 0x800 + name * 8 + y % 8);
        // Eight names share a colour byte. Pixel (13, 10) is in cell 33, row 2 of its pattern, bit
        // 0x80 >> 5.
        return nibble(at(r[3] * 0x40 + name / 8), bits & (0x80 >> (x % 8)));
    }
    int graphic2(int x, int y) const {
        const int third = (y / 64) * 256;
        const int p = third + at(r[2] * 0x400 + (y / 8) * 32 + x / 8);
        // Only the bits from 0x2000 up place these tables: R4 = 3 gives 0x1800, cut to 0, and R3 =
        // 0xFF gives 0x3FC0, cut to 0x2000.
        const int pattern_base = (r[4] * 0x800) & 0xE000, colour_base = (r[3] * 0x40) & 0xE000;
        const int bits = at(pattern_base + p * 8 + y % 8);
        return nibble(at(colour_base + p * 8 + y % 8), bits & (0x80 >> (x % 8)));
    }
    int text1(int x, int y) const {
        // Forty columns of six pixels end at 239; the rest of the line is border.
        if (x >= 240) return backdrop();
        const int name = at(r[2] * 0x400 + (y / 8) * 40 + x / 6);
        const int bits = at(r[4] * 0x800 + name * 8 + y % 8);
        return (bits & (0x80 >> (x % 6))) ? shown(r[7] >> 4) : backdrop();
    }
    int multicolor(int x, int y) const {
        const int name = at(r[2] * 0x400 + (y / 8) * 32 + x / 8);
        // Each name row reads its own two bytes of the name's eight.
        const int colours = at(r[4] * 0x800 + name * 8 + ((y / 8) % 4) * 2 + (y % 8) / 4);
        return shown((x % 8) < 4 ? colours >> 4 : colours & 15);
    }
    int background(int mode, int x, int y) const {
        switch (mode) {
        case 0: return graphic1(x, y);
        case 1: return graphic2(x, y);
        case 8: return multicolor(x, y);
        case 16: return text1(x, y);
        default: return 0;
        }
    }

    // The colour of the lowest-numbered sprite with a pattern bit over the
    // pixel, or -1.
    int sprite(int x, int y) const {
        const int size = (r[1] & 2) ? 16 : 8, zoom = (r[1] & 1) ? 2 : 1;
        for (int s = 0; s < 32; s++) {
            const int entry = r[5] * 0x80 + 4 * s;
            const int ybyte = at(entry);
            if (ybyte == 0xD0) return -1;
            const int colour = at(entry + 3) & 15;
            // Such an entry hides nothing: the search goes on to the higher-numbered sprites,
            // unlike 0xD0, which ends it.
            if (ybyte == 0 || colour == 0) continue;
            const int top = ybyte == 255 ? 0 : ybyte;
            const int left = at(entry + 1) - ((at(entry + 3) & 0x80) ? 32 : 0);
            if (y < top || y >= top + size * zoom || x < left || x >= left + size * zoom) continue;
            const int row = (y - top) / zoom, col = (x - left) / zoom;
            // A doubled pixel shows only when its whole block fits.
            if (zoom == 2) {
                // With left = 241 the last column starts at 255 and would need 256, so that block
                // is dropped whole.
                const int bx = left + 2 * col, by = top + 2 * row;
                if (bx < 0 || bx > 254 || by < 0 || by > 190) continue;
            }
            int bits;
            const int patterns = r[6] * 0x800;
            if (size == 8) {
                // Moved to the high byte so that both sizes can be tested with 0x8000 >> col.
                bits = at(patterns + at(entry + 2) * 8 + row) << 8;
            } else {
                // The left half's 16 rows come first and the right half's 16 follow.
                const int first = patterns + (at(entry + 2) & 0xFC) * 8;
                bits = at(first + row) << 8 | at(first + 16 + row);
            }
            if (bits & (0x8000 >> col)) return colour;
        }
        return -1;
    }
};

} // namespace

Picture compose(const uint8_t* vram, int size, const int (&regs)[8]) {
    const Screen s{vram, size - 1, regs};
    // R0 = 2 gives mode 1; R1 bits 0x08 and 0x10 stay in place as 8 and 16. Combined bits match no
    // case in background().
    const int mode = ((regs[0] >> 1) & 7) | (regs[1] & 0x18);
    const bool on = regs[1] & 0x40;
    const bool sprites = on && (mode == 0 || mode == 1 || mode == 8);
    Picture p{};
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            int c = on ? s.background(mode, x, y) : s.backdrop();
            if (sprites)
                if (const int sc = s.sprite(x, y); sc >= 0) c = sc;
            p[y][x] = static_cast<uint8_t>(c);
        }
    return p;
}

uint32_t rgb(int colour) {
    static const uint32_t table[16] = {0x000000, 0x000000, 0x20C020, 0x60E060, 0x2020E0, 0x4060E0, 0xA02020, 0x40C0E0,
                                       0xE02020, 0xE06060, 0xC0C020, 0xC0C080, 0x208020, 0xC040A0, 0xA0A0A0, 0xE0E0E0};
    return table[colour & 15];
}

} // namespace tmscompose
