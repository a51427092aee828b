#include "systems/genesis/tests/run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gentest {

bool read_png(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool read_wav(const std::string& path, int& rate, std::vector<int16_t>& samples) {
    const std::vector<uint8_t> f = read_file(path);
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24); };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); };
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(&f[8], "WAVE", 4) != 0) return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= f.size();) {
        const size_t size = u32(at + 4), body = at + 8;
        if (body + size > f.size()) return false;
        if (std::memcmp(&f[at], "fmt ", 4) == 0 && size >= 16) {
            if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16) return false;
            rate = static_cast<int>(u32(body + 4));
            format = true;
        } else if (std::memcmp(&f[at], "data", 4) == 0 && format) {
            samples.resize(size / 2);
            for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(u16(body + 2 * i));
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// Each test has its own directory: ctest runs them side by side.
std::string scratch(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(GENESIS_RUN_SCRATCH) + "/" + (test ? test->name() : "none");
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

int run_kivo(const std::string& args, const std::string& image, std::string* log) {
    const std::string data = scratch("data");
    std::system(("rm -rf '" + data + "' && mkdir -p '" + data + "'").c_str());
    const std::string out = scratch("run.log");
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --datadir '" + data +
                            "' --keys SPACE,SPACE,SPACE,SPACE " + args + " genesis" +
                            (image.empty() ? "" : " '" + image + "'") + " >'" + out + "' 2>&1";
    const int status = std::system(cmd.c_str());
    if (log) {
        const std::vector<uint8_t> text = read_file(out);
        log->assign(text.begin(), text.end());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace gentest
