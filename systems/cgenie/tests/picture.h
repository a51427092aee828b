// The Colour Genie's screen as it should look, composed from what the
// machine holds (video, colour and font RAM, the 6845's registers, port
// 0xFF) with the font file and the machine's palette, and pictures read back
// from PNG files and by their glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cgtest {

constexpr int W = 384, H = 256;

struct Snapshot {
    std::vector<uint8_t> video;  // 0x4000 bytes from 0x4000
    std::vector<uint8_t> colour; // 0x400 from 0xF000, low nibbles
    std::vector<uint8_t> font;   // 0x400 from 0xF400
    int reg[16] = {};
    int port_ff = 0xFF;
    std::vector<uint8_t> memory; // the CPU's 64 KB as region 0 holds them
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

std::vector<uint8_t> read_file(const std::string& path);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool read_png(const std::string& path, Picture& out);

// `font_file`: the 2 KB font the machine loads.
Picture compose(const Snapshot& s, const std::vector<uint8_t>& font_file);

// The text of `length` cells from cell (column, row) of the monitor's 40 x
// 25 screen (4 cells in, 28 lines down), each cell read as the character of
// the font file whose pixels it shows in two colours ('?' for none).
std::string read_cells(const Picture& pic, const std::vector<uint8_t>& font_file, int column, int row, int length);
// True when the cell shows the 8 rows of `glyph` in two colours.
bool cell_shows(const Picture& pic, const uint8_t* glyph, int column, int row);

} // namespace cgtest
