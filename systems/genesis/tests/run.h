// Whole headless runs of the kivo program on the Megadrive, and readers of
// what they write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gentest {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

bool read_png(const std::string& path, Picture& out);
// 16-bit mono samples of a --wav file.
bool read_wav(const std::string& path, int& rate, std::vector<int16_t>& samples);
std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// A path in the running test's own scratch directory.
std::string scratch(const std::string& name);
// Runs `kivo --headless` with fresh settings and the four page keys on
// `image` (none when empty); returns its exit status, its output in `log`.
int run_kivo(const std::string& args, const std::string& image, std::string* log = nullptr);

} // namespace gentest
