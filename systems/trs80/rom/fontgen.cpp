// Writes the project's own TRS-80 character generator: 256 characters of 12
// bytes, bits 7-2 of each byte one row of six pixels. Printable ASCII takes
// the user-interface font's outlines; the other codes are marked so that no
// two characters look alike, which lets a picture be read back code by code.
//   fontgen OUT
#include <cstdio>
#include <cstring>

#include "ui/usrintrf.h"

namespace {

constexpr int BYTES = 12;
constexpr int FIRST_ROW = 2; // the outline's seven rows sit in bytes 2-8
constexpr unsigned char FULL = 0xFC;

unsigned char font[256][BYTES];

void outline(unsigned char* glyph, int ascii) {
    for (int y = 0; y < 7; y++) glyph[FIRST_ROW + y] = static_cast<unsigned char>(fontdata[ascii * 8 + y] & FULL);
}

// 2 x 3 blocks, bit 0 the top left, bit 5 the bottom right. A dot in the
// last row's right corner keeps the empty block apart from the space.
void blocks(unsigned char* glyph, int bits) {
    for (int b = 0; b < BYTES; b++) {
        const int band = b / 4;
        unsigned char row = 0;
        if (bits & (1 << (2 * band))) row |= 0xE0;
        if (bits & (2 << (2 * band))) row |= 0x1C;
        glyph[b] = row;
    }
    glyph[BYTES - 1] |= 0x04;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontgen OUT\n");
        return 2;
    }
    for (int c = 0x20; c < 0x80; c++) outline(font[c], c);
    // Control codes: the capitals with a bar over them.
    for (int c = 0x00; c < 0x20; c++) {
        outline(font[c], c + 0x40);
        font[c][0] = FULL;
    }
    for (int c = 0x80; c < 0xC0; c++) blocks(font[c], c & 0x3F);
    // The upper half: the 0x40-0x7F characters underlined.
    for (int c = 0xC0; c < 0x100; c++) {
        outline(font[c], c - 0x80);
        font[c][BYTES - 1] = FULL;
    }
    for (int a = 0; a < 256; a++)
        for (int b = a + 1; b < 256; b++)
            if (std::memcmp(font[a], font[b], BYTES) == 0) {
                std::fprintf(stderr, "fontgen: characters %02X and %02X are alike\n", a, b);
                return 1;
            }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(font, 1, sizeof font, out) != sizeof font || std::fclose(out) != 0) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
