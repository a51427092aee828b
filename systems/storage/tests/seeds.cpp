// Writes the fuzz targets' seeds, composed by the fixture generator:
// seeds DIR makes DIR/disc, DIR/cmd and DIR/tape.
#include <sys/stat.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "systems/storage/tests/fixtures.h"
#include "systems/storage/tests/hostfiles.h"

using storagefix::Bytes;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: storage_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const char* sub : {"", "/disc", "/cmd", "/tape"}) mkdir((dir + sub).c_str(), 0755);
    // Disc seeds: a register script (the fuzz target's first 64 bytes) and an image.
    Bytes script = {0x01, 0x03, 0x10, 0x13, 0x80, 0xA0, 0xC0, 0xE4, 0xF4, 0xD0};
    script.resize(64, 0);
    const storagefix::Geometry g{};
    Bytes plain = storagefix::trs80_system_disc(g, {17, 39, 18, 4, 0, 2});
    plain.resize(20000); // the first tracks are enough to reach the code paths
    Bytes seed = script;
    seed.insert(seed.end(), plain.begin(), plain.end());
    storagetest::write_file(dir + "/disc/system", seed);
    storagefix::MapImage m = storagefix::sector_map_image(4, 18, 3, nullptr);
    seed = script;
    seed.insert(seed.end(), m.image.begin(), m.image.end());
    storagetest::write_file(dir + "/disc/map", seed);
    // CMD seeds: each record type once.
    storagetest::write_file(dir + "/cmd/blocks",
                            {0x01, 0x05, 0x00, 0x52, 1, 2, 3, 0x3C, 0x02, 0x10, 0x52, 7, 8, 0x55, 0x05, 0x07, 0x03,
                             0xF8, 0x3B, 9, 0x02, 0x02, 0x00, 0x52, 0x78, 0x00, 0x52});
    // Tape seeds: a played file with the header text and a recording's intervals.
    Bytes tape(32, 0);
    const char header[] = "Colour Genie - Virtual Tape File";
    tape.assign(header, header + 32);
    tape.push_back(0);
    const uint8_t body[] = {0x66, 0x55, 'G', 'A', 'M', 'E', ' ', ' ', 0x3C, 1, 2, 3};
    tape.insert(tape.end(), std::begin(body), std::end(body));
    storagetest::write_file(dir + "/tape/header", tape);
    return 0;
}
