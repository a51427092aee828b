// Makes the Colour Genie's files that the project cannot ship: a font of
// 256 characters, a DOS ROM that only signs itself, and two disc images, one
// a DOS disc the drive probe recognises and one it does not; and a font for
// the tests alone, in which no two characters look alike.
//
// mkmedia DIR TESTDIR writes DIR/cgenie1.fnt, DIR/cgdos.rom, DIR/pdrive0.dsk,
// DIR/unknown.dsk and TESTDIR/cgenie1.fnt.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/usrintrf.h"

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The 2 x 3 block of graphics code 0x80 + bits: bit 0 top left, bit 1 top
// right, bit 2 and 3 the middle, bit 4 and 5 the bottom; the 8 rows split 3,
// 2, 3 so that the middle block sits in the middle.
void block(uint8_t* g, int bits) {
    constexpr int band[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    for (int row = 0; row < 8; row++) {
        const int pair = bits >> (2 * band[row]);
        g[row] = static_cast<uint8_t>(((pair & 1) ? 0xF0 : 0) | ((pair & 2) ? 0x0F : 0));
    }
}

// What the runs use: printable ASCII in the user interface's outlines, 127 a
// solid block (the cursor), 0x80-0xBF the graphics blocks; 0x00-0x1F repeat
// the capitals 0x40-0x5F and 0xC0-0xFF the blocks, as the TRS-80's do.
std::vector<uint8_t> font() {
    std::vector<uint8_t> f(2048);
    for (int c = 0; c < 256; c++) {
        uint8_t* g = &f[8 * static_cast<size_t>(c)];
        const int shown = c < 0x20 ? c + 0x40 : c;
        if (shown >= 0x20 && shown < 0x7F) {
            std::memcpy(g, fontdata + 8 * shown, 8);
        } else if (shown == 0x7F) {
            std::memset(g, 0xFF, 8);
        } else {
            block(g, c & 0x3F);
        }
    }
    return f;
}

// The tests read pictures back code by code: printable ASCII as above, and
// every other code a full top row over its own number.
std::vector<uint8_t> test_font() {
    std::vector<uint8_t> f(2048);
    for (int c = 0; c < 256; c++) {
        uint8_t* g = &f[8 * static_cast<size_t>(c)];
        if (c >= 0x20 && c < 0x7F) {
            std::memcpy(g, fontdata + 8 * c, 8);
        } else if (c == 0x7F) {
            std::memset(g, 0xFF, 8);
        } else {
            g[0] = 0xFF;
            g[1] = static_cast<uint8_t>(c);
            g[2] = static_cast<uint8_t>(~c);
            g[3] = 0x81;
            g[4] = static_cast<uint8_t>(c ^ 0x5A);
            g[5] = 0x81;
            g[6] = 0xFF;
        }
    }
    return f;
}

std::vector<uint8_t> dos_rom() {
    std::vector<uint8_t> rom(0x2000, 0);
    const char sig[] = "KIVO CGDOS";
    std::memcpy(rom.data(), sig, sizeof sig - 1);
    for (size_t i = 0x100; i < rom.size(); i++) rom[i] = static_cast<uint8_t>(i * 7);
    return rom;
}

// 40 tracks of 10 sectors of 256 bytes, one side: the DOS's first drive
// record. Sector 10 (track 1) begins 0x00 0xFE and the directory track, the
// directory starts at sector 10 + 20 * 2 * 5 = 210, and its entry 16 names
// the system directory file.
std::vector<uint8_t> pdrive_disc() {
    std::vector<uint8_t> d(40 * 10 * 256, 0xE5);
    const char text[] = "KIVO DISC TRACK 0 SECTOR 0";
    std::memset(d.data(), ' ', 256);
    std::memcpy(d.data(), text, sizeof text - 1);
    d[2560] = 0x00;
    d[2561] = 0xFE;
    d[2562] = 20;
    const size_t entry = 210 * 256 + 32 * 16;
    std::memset(&d[entry], 0, 32);
    std::memcpy(&d[entry + 5], "DIR     SYS", 11);
    return d;
}

std::vector<uint8_t> unknown_disc() {
    std::vector<uint8_t> d(40 * 10 * 256);
    for (size_t i = 0; i < d.size(); i++) d[i] = static_cast<uint8_t>(i * 13 + 1);
    return d;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkmedia DIR TESTDIR\n");
        return 2;
    }
    const std::string dir = argv[1], test_dir = argv[2];
    if (!write(dir + "/cgenie1.fnt", font()) || !write(dir + "/cgdos.rom", dos_rom()) ||
        !write(dir + "/pdrive0.dsk", pdrive_disc()) || !write(dir + "/unknown.dsk", unknown_disc())) {
        std::fprintf(stderr, "mkmedia: cannot write into %s\n", dir.c_str());
        return 1;
    }
    if (!write(test_dir + "/cgenie1.fnt", test_font())) {
        std::fprintf(stderr, "mkmedia: cannot write into %s\n", test_dir.c_str());
        return 1;
    }
    return 0;
}
