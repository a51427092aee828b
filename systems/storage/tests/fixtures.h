// Disc, tape and program fixtures composed from the formats alone, apart
// from the units under test (their own check value, their own track layout).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace storagefix {

using Bytes = std::vector<uint8_t>;

// CRC-CCITT from 0xFFFF, bit by bit.
uint16_t crc16(const uint8_t* p, size_t n);

struct Geometry {
    int tracks = 40;
    int heads = 1;
    int spt = 18;
    int seclen = 256;
    size_t size() const { return static_cast<size_t>(tracks) * heads * spt * seclen; }
    size_t offset(int t, int h, int s) const {
        return static_cast<size_t>(seclen) * (s + static_cast<size_t>(spt) * (h + static_cast<size_t>(t) * heads));
    }
};

// Byte i of sector (t, h, s): tells every sector of a disc apart.
uint8_t sector_byte(int t, int h, int s, int i);
Bytes plain_disc(const Geometry& g);

// A TRS-80 drive parameter record (16 bytes at 0x200 + 16 x drive).
struct Trs80Record {
    uint8_t dir_track, last_track, sec_per_cyl, granules, flags, dir_granules;
};
void set_trs80_record(Bytes& image, int drive, const Trs80Record& r);
// A system disc: 0x00 0xFE at 0 and the record for drive 0.
Bytes trs80_system_disc(const Geometry& g, const Trs80Record& r0);

// A sector-map image of tracks x spt 256-byte sectors in shuffled order;
// sector (t, s) holds sector_byte(t, 0, s, i), and `deleted` marks entries.
struct MapImage {
    Bytes image;
    std::vector<std::array<uint8_t, 3>> entries;
    size_t offset(int t, int h, int s) const; // of the sector's data; 0 when absent
};
MapImage sector_map_image(int tracks, int spt, uint32_t seed, bool (*deleted)(int t, int s));

// The 6144 (double) or 3172 (single density) bytes a Read Track gives of
// track t, head h, with `sector(s)` the 256 bytes of sector s.
Bytes expected_track(int t, int h, int spt, bool double_density, const std::vector<Bytes>& sectors);

// A Colour Genie DOS disc for drive parameter record p (p0..p9) whose
// directory entry `entry` carries the 11-character `dirname`.
Bytes cgenie_dos_disc(const uint8_t* p, const char* dirname, int entry);

// Half-bit intervals of a byte stream in the cassette code, as edge times:
// the clocks of each bit, bit 7 first, and a data edge for each 1.
std::vector<uint32_t> tape_edges(const Bytes& bytes, uint32_t start, uint32_t half_bit);

} // namespace storagefix
