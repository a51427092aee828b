/*
 * Works out each screen pixel on its own from video RAM and the font bytes, so the result shares
 * no drawing code with what it is compared to. A pixel's place gives the cell and the font bit,
 * the cell's code gives the glyph, and the look settings choose the pens and darken lines.
 */
#include "systems/trs80/tests/compose.h"

#include <cstddef>

#include "systems/trs80/trs80.h"

namespace trs80test {

int seven_bit_code(int byte) {
    if (byte >= 0x40 && byte < 0x80) return byte & 0x1F;
    if (byte >= 0xC0) return byte - 0x40;
    return byte;
}

std::vector<uint8_t> compose(const uint8_t* videoram, const std::vector<uint8_t>& font, const Look& look) {
    constexpr int W = 768, H = 576;
    std::vector<uint8_t> out(static_cast<std::size_t>(W) * H);
    const int background = trs80_colortable[2 * look.pair], foreground = trs80_colortable[2 * look.pair + 1];
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // A cell is 12 x 36 pixels, making 64 columns and 16 rows. In normal width, pixel (30,
            // 40) lies in cell 64 + 2 = 66, at bit index 3 of glyph byte 1.
            const int row = y / 36, dy = y % 36;
            int cell, bit;
            if (look.double_width) {
                cell = row * 64 + (x / 24) * 2;
                bit = (x % 24) / 4;
            } else {
                cell = row * 64 + x / 12;
                bit = (x % 12) / 2;
            }
            int code = videoram[cell];
            if (look.seven_bit) code = seven_bit_code(code);
            const bool lit = (font[static_cast<std::size_t>(12 * code + dy / 3)] >> (7 - bit)) & 1;
            // Each font byte covers three lines, and the third of them takes the background pen.
            const bool dark_row = look.scanlines && dy % 3 == 2;
            out[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)] =
                static_cast<uint8_t>(lit && !dark_row ? foreground : background);
        }
    return out;
}

} // namespace trs80test
