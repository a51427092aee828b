// PNG pictures and WAV mixes (see media.h).
#include "platform/media.h"

#include <png.h>

#include <vector>

namespace {

// WAV fields are little-endian, so the bytes are split off by shifts, low byte first, and the
// result does not depend on the machine's byte order.
void put16(FILE* f, uint32_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(FILE* f, uint32_t v) {
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

// Called twice per file: open writes it with a count of 0 to reserve the place, and close writes
// it again over the same 44 bytes with the real count.
void header(FILE* f, int rate, uint32_t samples) {
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: the remaining 36 of the header plus two per
    // sample, so 100 samples give 236.
    put32(f, 36 + samples * 2);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, static_cast<uint32_t>(rate));
    put32(f, static_cast<uint32_t>(rate) * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, samples * 2);
}

} // namespace

bool write_frame_png(const std::string& path, const HostFrame& frame) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    bool ok = png && info;
    // libpng reports an error by jumping back here, which then falls through to the clean-up. The
    // row buffer is built before this point so that a jump cannot skip its destructor.
    if (ok && setjmp(png_jmpbuf(png)))
        ok = false;
    else if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t c = frame.rgb[src[x]];
                row[3 * x] = static_cast<png_byte>(c >> 16);
                row[3 * x + 1] = static_cast<png_byte>(c >> 8);
                row[3 * x + 2] = static_cast<png_byte>(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The close stands first so that it runs even after a failed picture; a failed final flush
    // counts as failure too.
    return std::fclose(f) == 0 && ok;
}

bool WavWriter::open(const std::string& path, int rate) {
    file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    header(file, rate, 0);
    rate_ = rate;
    return true;
}

void WavWriter::add(const int16_t* data, size_t n) {
    if (!file)
        return;
    for (size_t i = 0; i < n; ++i)
        put16(file, static_cast<uint16_t>(data[i]));
    samples += static_cast<uint32_t>(n);
}

bool WavWriter::close() {
    if (!file)
        return true;
    // The file position returns to the start, so nothing may be added after this.
    std::fseek(file, 0, SEEK_SET);
    header(file, rate_, samples);
    const bool ok = std::fclose(file) == 0;
    file = nullptr;
    return ok;
}
