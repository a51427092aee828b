// The Megadrive's colour conversion, the one stand-in with a real result.
#include <gtest/gtest.h>

#include <array>

#include "placeholders/systems.h"

// Runs the colour conversion over a palette with three extra guard bytes and a colour table the
// conversion must leave alone, then checks chosen colours and both guards.
TEST(GenesisColours, EachOfTheSixtyFourColoursTakesItsPrimariesFromThreeBits) {
    std::array<unsigned char, 64 * 3 + 3> palette;
    palette.fill(0x55);
    std::array<unsigned short, 4> colortable{1, 2, 3, 4};
    genesis_vh_convert_color_prom(palette.data(), colortable.data(), nullptr);
    // Bits 0, 1 and 2 of the index give red, green and blue; 13 is binary 1101, so red and blue
    // are on and green off.
    const struct {
        int colour;
        unsigned char r, g, b;
    } cases[] = {{0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {4, 0, 0, 255}, {7, 255, 255, 255},
                 {13, 255, 0, 255}, {62, 0, 255, 255}, {63, 255, 255, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(palette[3 * c.colour + 0], c.r) << c.colour;
        EXPECT_EQ(palette[3 * c.colour + 1], c.g) << c.colour;
        EXPECT_EQ(palette[3 * c.colour + 2], c.b) << c.colour;
    }
    EXPECT_EQ(palette[64 * 3], 0x55) << "colour 64 is past the machine's colours";
    EXPECT_EQ(colortable, (std::array<unsigned short, 4>{1, 2, 3, 4}));
}
