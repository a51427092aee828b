/*
 * Works out the expected picture of a VdpSetup pixel by pixel, as colour numbers before any
 * palette mapping. compose has the sprites and both planes drawn into full-screen layers of colour
 * and priority, then picks one layer's colour for each pixel. It keeps no state between calls, so
 * the result depends on the setup alone.
 */
#include "systems/genesis/tests/compose.h"

#include <cstddef>

namespace gentest {

namespace {

// Both bytes wrap separately, so a table base past the end of the memory, or a word at its last
// byte, still reads inside it.
unsigned word_at(const uint8_t* mem, unsigned size, unsigned a) {
    return static_cast<unsigned>(mem[a % size]) << 8 | mem[(a + 1) % size];
}

// The pen of pixel (c, r) of pattern n, unflipped.
int pattern_pen(const uint8_t* vram, unsigned n, int c, int r) {
    // A pattern is 32 bytes, four to a row and two pixels to a byte. Pixel (5, 3) of pattern 2 is
    // in byte 64 + 12 + 2 = 78, in the low nibble because 5 is odd.
    const uint8_t byte = vram[(n * 32 + static_cast<unsigned>(r) * 4 + static_cast<unsigned>(c) / 2) % 0x10000];
    return c % 2 ? byte & 15 : byte >> 4;
}

// A colour is palette * 16 + pen, but pen 0 of any palette is stored as 0, so a nonzero colour
// means an opaque pixel. In a plane, high may be set on a transparent pixel, so both have to be
// tested.
struct Layer {
    std::vector<int> colour = std::vector<int>(SCREEN_W * SCREEN_H, 0); // 0: nothing
    std::vector<bool> high = std::vector<bool>(SCREEN_W * SCREEN_H, false);
};

// The full 10-bit sprite plane, so that nothing is cut before the screen.
Layer sprites(const VdpSetup& s) {
    std::vector<int> plane(1024 * 1024, 0); // bit 8 priority, palette x 16 + pen
    // Priority sprites go first because a pixel once taken is kept; within a pass the sprite
    // earlier in the link list wins.
    for (int pass : {1, 0}) {
        unsigned entry = 0;
        // The bound ends a list whose links form a loop that never comes back to entry 0.
        for (int visited = 0; visited < 256; visited++) {
            const unsigned a = static_cast<unsigned>(s.sprites) + 8 * entry;
            const unsigned attr = word_at(s.vram, 0x10000, a + 4);
            if (static_cast<int>(attr >> 15) == pass) {
                const int y = static_cast<int>(word_at(s.vram, 0x10000, a) & 0x3FF);
                const int x = static_cast<int>(word_at(s.vram, 0x10000, a + 6) & 0x3FF);
                const int size = s.vram[(a + 2) % 0x10000];
                const int w = (size >> 2 & 3) + 1, h = (size & 3) + 1;
                // Pixel (px, py) of the whole sprite, flips taken on the whole.
                for (int py = 0; py < 8 * h; py++)
                    for (int px = 0; px < 8 * w; px++) {
                        const int sx = attr & 0x800 ? 8 * w - 1 - px : px;
                        const int sy = attr & 0x1000 ? 8 * h - 1 - py : py;
                        // Patterns run down each column before the next begins: in a sprite 3
                        // cells high, pixel (9, 17) lies in pattern 1 * 3 + 2 = 5 after the first.
                        const unsigned n = (attr & 0x7FF) + static_cast<unsigned>((sx / 8) * h + sy / 8);
                        const int pen = pattern_pen(s.vram, n, sx % 8, sy % 8);
                        // Wrapping cannot bring a sprite back into view: 32 pixels from column
                        // 1023 end at column 30, and the screen begins at 128.
                        int& dst = plane[static_cast<size_t>(((y + py) & 1023) * 1024 + ((x + px) & 1023))];
                        if (pen && !dst) dst = static_cast<int>(attr >> 15) << 8 | static_cast<int>(attr >> 13 & 3) << 4 | pen;
                    }
            }
            entry = s.vram[(a + 3) % 0x10000];
            if (entry == 0) break;
        }
    }
    Layer out;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < s.width; x++) {
            const int v = plane[static_cast<size_t>((y + 128) * 1024 + x + 128)];
            out.colour[static_cast<size_t>(y * SCREEN_W + x)] = v & 0x3F;
            out.high[static_cast<size_t>(y * SCREEN_W + x)] = v >> 8;
        }
    return out;
}

Layer plane(const VdpSetup& s, int base, int which) {
    Layer out;
    // Masking also wraps negative positions, given sizes that are powers of two: with 32 cells,
    // column 0 scrolled by 8 reads -8 & 255 = 248.
    const int hmask = s.hcells * 8 - 1, vmask = s.vcells * 8 - 1;
    for (int y = 0; y < SCREEN_H; y++) {
        int row_word = 0;
        if (s.hscroll_mode == 3) row_word = 2 * y;
        else if (s.hscroll_mode != 0) row_word = 2 * (y / 8 * 8);
        const int hs = static_cast<int16_t>(word_at(s.vram, 0x10000, static_cast<unsigned>(s.hscroll + 2 * (row_word + which))));
        for (int x = 0; x < s.width; x++) {
            const int column = s.vscroll_mode ? x / 16 : 0;
            const int vs = static_cast<int16_t>(word_at(s.vsram, 0x80, static_cast<unsigned>(4 * column + 2 * which)));
            const int px = (x - hs) & hmask, py = (vs + y) & vmask;
            const unsigned cell = word_at(s.vram, 0x10000,
                                          static_cast<unsigned>(base) + 2u * static_cast<unsigned>((py >> 3) * s.hcells + (px >> 3)));
            const int c = cell & 0x800 ? 7 - (px & 7) : px & 7;
            const int r = cell & 0x1000 ? 7 - (py & 7) : py & 7;
            const int pen = pattern_pen(s.vram, cell & 0x7FF, c, r);
            out.colour[static_cast<size_t>(y * SCREEN_W + x)] = pen ? static_cast<int>(cell >> 13 & 3) << 4 | pen : 0;
            out.high[static_cast<size_t>(y * SCREEN_W + x)] = cell >> 15;
        }
    }
    return out;
}

} // namespace

std::vector<int> compose(const VdpSetup& s) {
    const Layer sp = sprites(s), a = plane(s, s.plane_a, 0), b = plane(s, s.plane_b, 1);
    std::vector<int> out(SCREEN_W * SCREEN_H, -1);
    for (size_t i = 0; i < out.size(); i++) {
        if (static_cast<int>(i % SCREEN_W) >= s.width) continue;
        // The first three tries accept priority pixels, the last three the others. An opaque
        // priority pixel of plane A therefore beats a sprite without priority, and the backdrop
        // shows when all six fail.
        const Layer* order[6] = {&sp, &a, &b, &sp, &a, &b};
        int colour = s.backdrop;
        for (int k = 0; k < 6; k++) {
            const Layer& l = *order[k];
            if (l.high[i] == (k < 3) && l.colour[i]) {
                colour = l.colour[i];
                break;
            }
        }
        out[i] = colour;
    }
    return out;
}
} // namespace gentest
