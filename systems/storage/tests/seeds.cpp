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
    const Bytes whole = storagefix::trs80_system_disc(g, {17, 39, 18, 4, 0, 2});
    Bytes plain = whole;
    plain.resize(20000); // the first tracks are enough to reach the code paths
    Bytes seed = script;
    seed.insert(seed.end(), plain.begin(), plain.end());
    storagetest::write_file(dir + "/disc/system", seed);
    seed = script;
    seed.insert(seed.end(), whole.begin(), whole.end());
    storagetest::write_file(dir + "/disc/system_whole", seed);
    storagefix::MapImage m = storagefix::sector_map_image(4, 18, 3, nullptr);
    seed = script;
    seed.insert(seed.end(), m.image.begin(), m.image.end());
    storagetest::write_file(dir + "/disc/map", seed);
    // CMD seeds: each record type once, and a program the size of a large
    // one: a name, 180 blocks of 256 bytes from 0x5200 on (the last ones
    // wrapping past 0xFFFF) and the entry record.
    storagetest::write_file(dir + "/cmd/blocks",
                            {0x01, 0x05, 0x00, 0x52, 1, 2, 3, 0x3C, 0x02, 0x10, 0x52, 7, 8, 0x55, 0x05, 0x07, 0x03,
                             0xF8, 0x3B, 9, 0x02, 0x02, 0x00, 0x52, 0x78, 0x00, 0x52});
    Bytes program = {0x05, 0x06, 'B', 'I', 'G', 'P', 'R', 'G'};
    for (int block = 0; block < 180; ++block) {
        const int at = 0x5200 + 256 * block;
        program.insert(program.end(), {0x01, 0x00, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)});
        for (int i = 0; i < 254; ++i) program.push_back(static_cast<uint8_t>(block * 7 + i * 13));
    }
    program.insert(program.end(), {0x02, 0x02, 0x00, 0x52});
    storagetest::write_file(dir + "/cmd/program", program);
    // Tape seeds: a played file with the header text and a recording's
    // intervals, and a whole recording: leader, sync, name, 128 blocks of
    // 256 bytes with their checksums and the entry, some 33 KB.
    Bytes tape(32, 0);
    const char header[] = "Colour Genie - Virtual Tape File";
    tape.assign(header, header + 32);
    tape.push_back(0);
    Bytes recording = tape;
    const uint8_t body[] = {0x66, 0x55, 'G', 'A', 'M', 'E', ' ', ' ', 0x3C, 1, 2, 3};
    tape.insert(tape.end(), std::begin(body), std::end(body));
    storagetest::write_file(dir + "/tape/header", tape);
    recording.insert(recording.end(), 255, 0xAA);
    recording.insert(recording.end(), {0x66, 0x55, 'L', 'O', 'N', 'G', 'P', 'R'});
    for (int block = 0; block < 128; ++block) {
        const int at = 0x5800 + 256 * block;
        recording.insert(recording.end(), {0x3C, 0x00, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)});
        uint8_t sum = static_cast<uint8_t>((at & 0xFF) + (at >> 8));
        for (int i = 0; i < 256; ++i) {
            const auto b = static_cast<uint8_t>(block + i * 31);
            recording.push_back(b);
            sum = static_cast<uint8_t>(sum + b);
        }
        recording.push_back(sum);
    }
    recording.insert(recording.end(), {0x78, 0x00, 0x58});
    storagetest::write_file(dir + "/tape/recording", recording);
    return 0;
}
