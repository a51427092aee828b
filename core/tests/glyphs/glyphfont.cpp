/*
 * Builds a two-plane font in memory whose glyphs spell their own code in the top pixel row, and
 * reads that row back from a drawn picture. planes() makes the bits, glyphfont_make() decodes them
 * and attaches the pens table, and glyphs_in() undoes the same pen arithmetic, so a change to the
 * row pattern must be made on both sides. Every font made here points at the one shared pens
 * array.
 */
#include "core/tests/glyphs/glyphfont.h"

#include <array>
#include <cstdint>

#include "core/driver.h"

namespace {

unsigned short pens[GLYPH_PENS];

// Plane 0 (the high bit of a value) in the first 1024 bytes, plane 1 after.
const GfxLayout layout = {8, 8, 128, 2, {0, 1024 * 8}, {0, 1, 2, 3, 4, 5, 6, 7},
                          {0, 8, 16, 24, 32, 40, 48, 56}, 64};

std::array<uint8_t, 2048> planes() {
    std::array<uint8_t, 2048> p{};
    for (int c = 0; c < 128; c++) {
        uint8_t high = 0x80, low = 0x80; // value 3 in the corner
        for (int x = 1; x < 8; x++) {
            // Code 5 has bits 0 and 2 set: high becomes 0x80 + 0x40 + 0x10 = 0xD0 and low takes
            // the rest, 0xAF.
            const bool set = (c >> (x - 1)) & 1;
            (set ? high : low) |= static_cast<uint8_t>(0x80 >> x);
        }
        p[static_cast<size_t>(c) * 8] = high;
        p[1024 + static_cast<size_t>(c) * 8] = low;
    }
    return p;
}

bool glyph_pen(int pen) { return pen >= GLYPH_PEN && pen < GLYPH_PEN + GLYPH_PENS; }

} // namespace

GfxSet* glyphfont_make() {
    for (int i = 0; i < GLYPH_PENS; i++) pens[i] = static_cast<unsigned short>(GLYPH_PEN + i);
    const std::array<uint8_t, 2048> source = planes();
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    GfxSet* font = decodegfx(source.data(), &layout);
    Machine->orientation = saved;
    if (font) {
        font->colortable = pens;
        font->total_colors = 3;
    }
    return font;
}

void glyphfont_free(GfxSet* font) { freegfx(font); }

std::vector<Glyph> glyphs_in(unsigned char* const* rows, int width, int height) {
    std::vector<Glyph> found;
    for (int y = 0; y < height; y++)
        for (int x = 0; x + 7 < width; x++) {
            const unsigned char* p = rows[y] + x;
            // A glyph starts at value 3: pen 0x87 gives 7 % 4 = 3, and 7 / 4 = colour 1.
            if (!glyph_pen(p[0]) || (p[0] - GLYPH_PEN) % 4 != 3) continue;
            const unsigned color = static_cast<unsigned>(p[0] - GLYPH_PEN) / 4;
            unsigned code = 0;
            bool whole = true;
            for (int i = 1; i < 8 && whole; i++) {
                const int v = (p[i] - GLYPH_PEN) % 4;
                whole = glyph_pen(p[i]) && static_cast<unsigned>(p[i] - GLYPH_PEN) / 4 == color && (v == 1 || v == 2);
                code |= static_cast<unsigned>(v == 2) << (i - 1);
            }
            if (whole) found.push_back({code, color, x, y});
        }
    return found;
}

void glyphs_wipe(unsigned char* const* rows, int width, int height) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (glyph_pen(rows[y][x])) rows[y][x] = 0;
}
