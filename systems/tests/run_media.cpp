/*
 * Reads back pictures and sound from disk and measures a tone's pitch. The PNG reader leaves
 * tightly packed RGB rows, which Picture::at indexes. The WAV reader loads the whole file through
 * read_file and walks its chunks until it has the samples; these and the rate it returns are what
 * the frequency measurement takes. Failures come back as false or an empty vector, never as an
 * exception raised here on purpose.
 */
#include "systems/tests/run_media.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace runmedia {

bool read_png(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set between the two libpng calls, this makes the library convert whatever the file holds to
    // three bytes a pixel. PNG_IMAGE_SIZE below depends on it, so it must come first.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool read_wav(const std::string& path, int& rate, std::vector<int16_t>& samples) {
    const std::vector<uint8_t> f = read_file(path);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24);
    };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(f[at] | f[at + 1] << 8); };
    // The size test comes first, so that neither comparison reads past the end of a short file.
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(&f[8], "WAVE", 4) != 0) return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= f.size();) {
        const size_t size = u32(at + 4), body = at + 8;
        // A chunk that claims more bytes than the file has left ends the read; the accesses below
        // rely on this bound.
        if (body + size > f.size()) return false;
        if (std::memcmp(&f[at], "fmt ", 4) == 0 && size >= 16) {
            // Only uncompressed (format 1), one-channel, 16-bit sound is accepted.
            if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16) return false;
            rate = static_cast<int>(u32(body + 4));
            format = true;
        } else if (std::memcmp(&f[at], "data", 4) == 0 && format) {
            samples.resize(size / 2);
            for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(u16(body + 2 * i));
            return true;
        }
        // Chunks are padded to an even length and the size field leaves the pad out: a 5-byte
        // chunk at 12 has its body at 20 and the next chunk at 26.
        at = body + size + (size & 1);
    }
    return false;
}

// `to` must not exceed the number of samples. Fewer than two rising crossings give 0, as there is
// no whole period to measure.
double frequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
    double mean = 0;
    for (size_t i = from; i < to; i++) mean += s[i];
    mean /= static_cast<double>(to - from);
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to; i++)
        if (s[i - 1] < mean && s[i] >= mean) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    // n crossings enclose n - 1 periods. Crossings at samples 100, 150 and 200 at a rate of 22000
    // give 22000 * 2 / 100 = 440.
    return crossings < 2 ? 0 : rate * static_cast<double>(crossings - 1) / static_cast<double>(last - first);
}

} // namespace runmedia
