// A reference picture of the Megadrive's screen, composed from the video
// state by the chip's rules: each layer in its own buffer, then merged in
// the order high sprite, high A, high B, low sprite, low A, low B, backdrop.
#pragma once

#include <cstdint>
#include <vector>

namespace gentest {

struct VdpSetup {
    const uint8_t* vram;  // 64 KB
    const uint8_t* vsram; // 128 bytes
    int plane_a, plane_b, sprites, hscroll; // VRAM bases, before wrapping
    int hscroll_mode, vscroll_mode;
    int width;            // 256 or 320
    int hcells, vcells;   // plane size in cells (0 before it is set)
    int backdrop;         // colour
};

constexpr int SCREEN_W = 320, SCREEN_H = 224;
// The colour (0-63) of each screen pixel, line by line; -1 in the columns
// past the width, which the screen keeps.
std::vector<int> compose(const VdpSetup& s);

// The colour a CRAM word gives, 0xRRGGBB.
inline uint32_t cram_rgb(unsigned w) {
    return static_cast<uint32_t>(((w << 4) & 0xE0) << 16 | (w & 0xE0) << 8 | ((w >> 4) & 0xE0));
}

} // namespace gentest
