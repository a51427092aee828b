// The pictures and the mix a headless run writes, read back for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace runmedia {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // 0xRRGGBB of pixel (x, y).
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

bool read_png(const std::string& path, Picture& out);

std::vector<uint8_t> read_file(const std::string& path);

// The mix as written by --wav: 16-bit mono samples.
bool read_wav(const std::string& path, int& rate, std::vector<int16_t>& samples);

// Cycles per second over samples [from, to), by rising zero crossings
// around the span's mean, first to last.
double frequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate);

} // namespace runmedia
