// The stub core's known picture and palette, shared with the tests that
// compute the expected frames themselves.
#pragma once

#include <cstdint>

enum class StubPicture { NONE, WHOLE, CELLS, MARKED };

// The pen of pixel (x, y) of the pattern.
constexpr uint8_t stub_pattern_pen(int x, int y) {
    return static_cast<uint8_t>(((x >> 3) * 3 + (y >> 3) * 17 + ((x ^ y) & 7)) & 0xFF);
}

// The colour of pen i of the known palette.
constexpr void stub_palette_colour(int i, unsigned char* rgb) {
    rgb[0] = static_cast<unsigned char>(i);
    rgb[1] = static_cast<unsigned char>(255 - i);
    rgb[2] = static_cast<unsigned char>((i * 7) & 0xFF);
}
