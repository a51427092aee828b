// A font whose glyphs carry their own code, for tests of code that draws
// text: the text goes through the real decoding and drawing routines, and the
// test reads back from the pixels which glyph was drawn where, in which
// colour code.
#pragma once

#include <vector>

#include "core/common.h"

// Glyph pixels are pen GLYPH_PEN + 4 x colour code + pixel value; the three
// colour codes 0-2 are those of the user-interface font.
constexpr int GLYPH_PEN = 0x80;
constexpr int GLYPH_PENS = 12;

// 128 glyphs of 8 x 8, decoded at orientation 0. Each glyph's top row is
// value 3, then its code's bits 0-6 as values 1 (clear) and 2 (set); the
// other rows are value 0, so that an opaque draw covers the whole cell.
GfxSet* glyphfont_make();
void glyphfont_free(GfxSet* font);

struct Glyph {
    unsigned code, color;
    int x, y; // the top-left corner
    bool operator==(const Glyph&) const = default;
};

// The glyphs whose top row lies wholly in the picture, row by row and left
// to right. rows[r] is picture row r.
std::vector<Glyph> glyphs_in(unsigned char* const* rows, int width, int height);
// Clears every glyph pixel to 0, so that the next read shows only what is
// drawn after it.
void glyphs_wipe(unsigned char* const* rows, int width, int height);
