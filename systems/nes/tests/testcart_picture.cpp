// The picture the test cartridge draws, composed from its tile bytes.
#include "systems/nes/tests/testcart_picture.h"

namespace nestest {
namespace {

// Builds the expected frame in two passes over one pixel grid: background tiles first, then
// sprites on top. Both take 2-bit pixels from the caller's tile bytes through one lambda, and
// colours from one table.
constexpr int BACKDROP = 0x0F;
// The cartridge's palette and sprite tables (testcart.s).
constexpr std::array<int, 32> palette = {0x0F, 0x16, 0x27, 0x18, 0x0F, 0x1A, 0x2B, 0x3C, 0x0F, 0x11, 0x22,
                                         0x33, 0x0F, 0x05, 0x15, 0x25, 0x0F, 0x30, 0x21, 0x12, 0x0F, 0x06,
                                         0x26, 0x36, 0x0F, 0x09, 0x19, 0x29, 0x0F, 0x14, 0x24, 0x34};
constexpr int sprites[][4] = {
    {40, 4, 0x00, 40}, {40, 4, 0x21, 80}, {100, 5, 0x02, 120}, {102, 6, 0x43, 124}, {200, 7, 0x80, 200}};

} // namespace

Picture testcart_picture(const unsigned char* chr) {
    auto pen = [&](int tile, int x, int y) {
        const int bit = 7 - x;
        // A tile is 16 bytes: eight rows of low bits, then eight of high bits.
        return ((chr[16 * tile + y] >> bit) & 1) | (((chr[16 * tile + 8 + y] >> bit) & 1) << 1);
    };
    Picture p(240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++) {
            const int row = y / 8, column = x / 8;
            const int attribute = (row / 4) * 8 + column / 4; // the program writes byte i as i
            // Row 4, column 14: attribute 11, shift 2, code 2.
            const int code = (attribute >> (((row & 2) ? 4 : 0) + ((column & 2) ? 2 : 0))) & 3;
            const int v = pen((row + column) & 7, x & 7, y & 7);
            p[y][x] = v ? palette[4 * code + v] : BACKDROP;
        }
    // Drawn last to first so the lower index wins where sprites 2 and 3 overlap.
    for (int s = 4; s >= 0; s--) {
        const auto& sp = sprites[s];
        const int code = 4 + (sp[2] & 3);
        for (int dy = 0; dy < 8; dy++) {
            const int y = sp[0] + 1 + dy;
            if (y > 239) continue;
            for (int dx = 0; dx < 8; dx++) {
                const int x = sp[3] + dx;
                if (x > 255) continue;
                const int v = pen(sp[1], (sp[2] & 0x40) ? 7 - dx : dx, (sp[2] & 0x80) ? 7 - dy : dy);
                if (sp[2] & 0x20) {
                    // Comparing colours suffices because no palette entry for a nonzero pixel
                    // equals BACKDROP.
                    if (p[y][x] == BACKDROP) p[y][x] = v ? palette[4 * code + v] : BACKDROP;
                } else if (v) {
                    p[y][x] = palette[4 * code + v];
                }
            }
        }
    }
    return p;
}

} // namespace nestest
