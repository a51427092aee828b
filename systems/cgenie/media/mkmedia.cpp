// Makes the Colour Genie's files that the project cannot ship: a font of
// 256 characters, a DOS ROM that only signs itself, and two disc images, one
// a DOS disc the drive probe recognises and one it does not.
//
// mkmedia DIR writes DIR/cgenie1.fnt, DIR/cgdos.rom, DIR/pdrive0.dsk and
// DIR/unknown.dsk.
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

// Printable ASCII in the user interface's outlines; every other code gets a
// full top row over its own number, so no two characters look alike. 127 is
// a solid block: the cursor.
std::vector<uint8_t> font() {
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmedia DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!write(dir + "/cgenie1.fnt", font()) || !write(dir + "/cgdos.rom", dos_rom()) ||
        !write(dir + "/pdrive0.dsk", pdrive_disc()) || !write(dir + "/unknown.dsk", unknown_disc())) {
        std::fprintf(stderr, "mkmedia: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
