// Writes the project's own TRS-80 character generator: 256 characters of 12
// bytes, bits 7-2 of each byte one row of six pixels. Printable ASCII takes
// the user-interface font's outlines.
//
// The machine's set: 0x80-0xBF are the 2 x 3 graphics blocks and nothing
// else, and the codes a Model I repeats show what they repeat (0x00-0x1F the
// capitals of 0x40-0x5F, 0xC0-0xFF the blocks of 0x80-0xBF).
//
// With --distinct, a set for tests instead, never installed: every code
// marked apart (0x00-0x1F barred capitals, a dot in each block's bottom
// right corner, 0xC0-0xFF the 0x40-0x7F characters underlined), so that a
// picture can be read back code by code.
//   fontgen [--distinct] OUT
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

// Bit 0 the top left block, bit 1 the top right, ... bit 5 the bottom
// right; each block 3 pixels wide and 4 bytes high.
void blocks(unsigned char* glyph, int bits) {
    for (int b = 0; b < BYTES; b++) {
        const int band = b / 4;
        unsigned char row = 0;
        if (bits & (1 << (2 * band))) row |= 0xE0;
        if (bits & (2 << (2 * band))) row |= 0x1C;
        glyph[b] = row;
    }
}

void machine_set() {
    for (int c = 0x00; c < 0x20; c++) outline(font[c], c + 0x40);
    for (int c = 0x80; c < 0x100; c++) blocks(font[c], c & 0x3F);
}

bool distinct_set() {
    for (int c = 0x00; c < 0x20; c++) {
        outline(font[c], c + 0x40);
        font[c][0] = FULL;
    }
    for (int c = 0x80; c < 0xC0; c++) {
        blocks(font[c], c & 0x3F);
        font[c][BYTES - 1] |= 0x04; // keeps the empty block apart from the space
    }
    for (int c = 0xC0; c < 0x100; c++) {
        outline(font[c], c - 0x80);
        font[c][BYTES - 1] = FULL;
    }
    for (int a = 0; a < 256; a++)
        for (int b = a + 1; b < 256; b++)
            if (std::memcmp(font[a], font[b], BYTES) == 0) {
                std::fprintf(stderr, "fontgen: characters %02X and %02X are alike\n", a, b);
                return false;
            }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool distinct = argc == 3 && std::strcmp(argv[1], "--distinct") == 0;
    if (argc != 2 && !distinct) {
        std::fprintf(stderr, "usage: fontgen [--distinct] OUT\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    for (int c = 0x20; c < 0x80; c++) outline(font[c], c);
    if (!distinct) machine_set();
    else if (!distinct_set()) return 1;
    FILE* out = std::fopen(path, "wb");
    if (!out || std::fwrite(font, 1, sizeof font, out) != sizeof font || std::fclose(out) != 0) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
