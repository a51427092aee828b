/*
 * Builds the expected screen from a snapshot without the emulator's own drawing code, and reads
 * pictures back for comparison. A composed picture and one decoded from PNG share the same packed
 * 0xRRGGBB form, so they can be compared pixel by pixel. Text is recovered by matching cells
 * against font glyphs, at the fixed place where the monitor's register values put its screen.
 */
#include "systems/cgenie/tests/picture.h"

#include <png.h>

#include <fstream>
#include <iterator>

namespace cgtest {

namespace {

// Entry 0 is black; colour RAM value n uses entry n + 1.
constexpr uint32_t palette[17] = {
    0x000000, 0x3C3C3C, 0x00C0C0, 0xF00000, 0xBCBCBC, 0xDCDC00, 0x00E000, 0xA88000, 0xFCFC00,
    0x0000C0, 0x0060FC, 0xF00098, 0x9800F0, 0x7C7C7C, 0x00FCFC, 0xE800E8, 0xFCFCFC,
};

uint32_t background(int port_ff) {
    // Bit 2 overrides bits 6 and 7: 0xC4 gives 0x700070, while 0xC0 gives 0x484848.
    if (port_ff & 0x04) return 0x700070;
    constexpr uint32_t by_bits[4] = {0x000000, 0x702820, 0x287020, 0x484848};
    return by_bits[(port_ff >> 6) & 3];
}

} // namespace

// A file that cannot be opened gives an empty vector, so callers check the size.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool read_png(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before the buffer is sized, as PNG_IMAGE_SIZE depends on it; libpng
    // then converts to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    png_image_free(&image);
    out.rgb.resize(rgb.size() / 3);
    for (size_t i = 0; i < out.rgb.size(); i++)
        out.rgb[i] = static_cast<uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    return ok;
}

Picture compose(const Snapshot& s, const std::vector<uint8_t>& font_file) {
    Picture pic;
    pic.width = W;
    pic.height = H;
    const uint32_t bg = background(s.port_ff);
    pic.rgb.assign(static_cast<size_t>(W) * H, bg);
    const int* r = s.reg;
    const int columns = r[1], rows = r[6];
    const int off_x = r[2] == 0 ? -15 : r[0] - r[2] - 14;
    // The monitor's registers give 48 - 30 - 14 = 4 cells across and (32 - 25) * 8 + 4 - 32 = 28
    // lines down, the origin cell_shows relies on.
    int off_y = (r[4] - r[7]) * (r[9] + 1) + r[5] - 32;
    off_y = off_y < 0 ? 0 : off_y > 128 ? 128 : off_y;
    const int start = r[12] * 256 + r[13], cursor = r[14] * 256 + r[15];
    const bool graphics = s.port_ff & 0x20;
    // Indexed by the code's top two bits. A clear bank bit adds 0x80, so code 0x81 becomes element
    // 0x101, the second character of font RAM; a set bit keeps the font file's glyph.
    const int bank_offset[4] = {0, 0, (s.port_ff & 0x10) ? 0 : 0x80, (s.port_ff & 0x08) ? 0 : 0x80};
    auto glyph_row = [&](int element, int line) -> int {
        return element < 256 ? font_file[8 * static_cast<size_t>(element) + static_cast<size_t>(line)]
                             : s.font[8 * static_cast<size_t>(element - 256) + static_cast<size_t>(line)];
    };
    auto put = [&](int x, int y, uint32_t c) {
        if (x >= 0 && x < W && y >= 0 && y < H) pic.rgb[static_cast<size_t>(y) * W + static_cast<size_t>(x)] = c;
    };
    const int height = r[9] + 1;
    // If either register 1 or 6 is zero the loop does not run, so nothing divides by zero columns
    // and the picture stays plain background.
    for (int i = 0; i < columns * rows; i++) {
        const int p = (start + i) & 0x3FFF, q = (start + i) & 0x3FF;
        const int sx = 8 * (i % columns + off_x), sy = (i / columns) * height + off_y;
        const int code = s.video[static_cast<size_t>(p)];
        const uint32_t fg = palette[(s.colour[static_cast<size_t>(q)] & 0x0F) + 1];
        for (int line = 0; line < 8 && line < height; line++) {
            for (int x = 0; x < 8; x++) {
                uint32_t c;
                if (graphics) {
                    constexpr uint32_t four[4] = {0, 0x0000C0, 0xA88000, 0x00E000}; // pens 0, 9, 7, 6
                    // The leftmost pair is the top two bits: 0x1B gives values 0, 1, 2, 3 from
                    // left to right.
                    const int v = (code >> (6 - 2 * (x / 2))) & 3;
                    c = v == 0 ? bg : four[v];
                } else {
                    const int bits = glyph_row(code + bank_offset[code >> 6], line);
                    c = (bits & (0x80 >> x)) ? fg : bg;
                }
                put(sx + x, sy + line, c);
            }
        }
        const int mode = r[10] & 0x60;
        // The cursor replaces the cell's lines with glyph 127, clear bits included, so it must
        // come after the cell itself. Other modes draw no cursor.
        if (p == cursor && mode == 0x60)
            for (int line = r[10] & 0x0F; line <= (r[11] & 0x0F) && line < height; line++)
                for (int x = 0; x < 8; x++) put(sx + x, sy + line, (glyph_row(127, line & 7) & (0x80 >> x)) ? fg : bg);
    }
    return pic;
}

// The first set and the first clear pixel fix the two colours the rest must match. Nothing is
// clipped, so the cell must lie inside the picture.
bool cell_shows(const Picture& pic, const uint8_t* glyph, int column, int row) {
    const int x0 = 32 + 8 * column, y0 = 28 + 8 * row;
    uint32_t on = 0, off = 0;
    bool have_on = false, have_off = false;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const uint32_t c = pic.at(x0 + x, y0 + y);
            const bool set = glyph[y] & (0x80 >> x);
            uint32_t& want = set ? on : off;
            bool& have = set ? have_on : have_off;
            if (!have) want = c, have = true;
            else if (want != c) return false;
        }
    // A one-coloured cell matches only a glyph that is all set or all clear.
    return !(have_on && have_off && on == off);
}

// The lowest matching code wins, so glyphs that look alike read as the first of them.
std::string read_cells(const Picture& pic, const std::vector<uint8_t>& font_file, int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; i++) {
        char found = '?';
        for (int code = 0; code < 256 && found == '?'; code++)
            if (cell_shows(pic, &font_file[8 * static_cast<size_t>(code)], column + i, row))
                found = static_cast<char>(code);
        text += found;
    }
    return text;
}

} // namespace cgtest
