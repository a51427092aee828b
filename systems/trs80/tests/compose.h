// The TRS-80 picture composed straight from video RAM and the character
// generator's bytes, without the decoded sets: the tests' golden.
#pragma once

#include <cstdint>
#include <vector>

namespace trs80test {

struct Look {
    int pair = 0;          // "Colors"
    bool scanlines = true;
    bool double_width = false;
    bool seven_bit = false; // "Video RAM" "7 bit"
};

// 768 x 576 pens, row by row. Cell c's pixel (x, y) takes byte y / 3 of its
// character and bit 7 - x / 2 (x / 4 in double width, even cells only).
std::vector<uint8_t> compose(const uint8_t* videoram, const std::vector<uint8_t>& font, const Look& look);

// The code a 7-bit video RAM shows for a byte.
int seven_bit_code(int byte);

} // namespace trs80test
