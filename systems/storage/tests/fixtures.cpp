/*
 * Builds disc images, a raw track and tape timings in memory, for tests to compare with what the
 * storage code does. sector_byte is the common fill: plain_disc lays it over a whole geometry, and
 * the two DOS disc builders then overwrite a few bytes of that image, so the fill has to come
 * first. sector_map_image puts the same fill behind a shuffled table of entries.
 */
#include "systems/storage/tests/fixtures.h"

#include <algorithm>
#include <cstring>

namespace storagefix {

// Each byte enters at the top of the register and is worked off bit 7 first; with n = 0 the start
// value 0xFFFF comes back.
uint16_t crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The sum is cut to 8 bits, and i >> 8 counts only in sectors longer than 256 bytes; (19, 0, 2, 1)
// gives 133 + 58 + 3 = 194.
uint8_t sector_byte(int t, int h, int s, int i) { return static_cast<uint8_t>(t * 7 + h * 131 + s * 29 + i * 3 + (i >> 8)); }

Bytes plain_disc(const Geometry& g) {
    Bytes out(g.size());
    for (int t = 0; t < g.tracks; ++t)
        for (int h = 0; h < g.heads; ++h)
            for (int s = 0; s < g.spt; ++s)
                for (int i = 0; i < g.seclen; ++i) out[g.offset(t, h, s) + i] = sector_byte(t, h, s, i);
    return out;
}

void set_trs80_record(Bytes& image, int drive, const Trs80Record& r) {
    uint8_t* rec = image.data() + 0x200 + 16 * drive;
    // Clears the fill pattern, so that the bytes of the record not set below are 0.
    std::memset(rec, 0, 16);
    rec[0] = r.dir_track;
    rec[3] = r.last_track;
    rec[4] = r.sec_per_cyl;
    rec[5] = r.granules;
    rec[7] = r.flags;
    rec[9] = r.dir_granules;
}

Bytes trs80_system_disc(const Geometry& g, const Trs80Record& r0) {
    Bytes image = plain_disc(g);
    image[0] = 0x00;
    image[1] = 0xFE;
    set_trs80_record(image, 0, r0);
    return image;
}

size_t MapImage::offset(int t, int h, int s) const {
    // Entry i owns the 256 bytes at 8704 + 256 * i, so entry 2 is at 9216; no data lies below
    // 8704, which leaves 0 free to mean absent.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i][0] == t && entries[i][1] == s && ((entries[i][2] >> 4) & 1) == h) return 8704 + 256 * i;
    return 0;
}

MapImage sector_map_image(int tracks, int spt, uint32_t seed, bool (*deleted)(int t, int s)) {
    MapImage m;
    for (int t = 0; t < tracks; ++t)
        for (int s = 0; s < spt; ++s)
            m.entries.push_back({static_cast<uint8_t>(t), static_cast<uint8_t>(s),
                                 static_cast<uint8_t>(deleted && deleted(t, s) ? 0x20 : 0)});
    for (size_t i = m.entries.size(); i > 1; --i) { // Fisher-Yates on a fixed generator
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the pick uses bits 8 and up.
        std::swap(m.entries[i - 1], m.entries[(seed >> 8) % i]);
    }
    m.image.assign(8704 + 256 * m.entries.size(), 0);
    for (size_t i = 0; i < m.entries.size(); ++i) {
        std::memcpy(m.image.data() + 3 * i, m.entries[i].data(), 3);
        for (int b = 0; b < 256; ++b) m.image[8704 + 256 * i + b] = sector_byte(m.entries[i][0], 0, m.entries[i][1], b);
    }
    // Ends the table: 720 entries fill bytes 0 to 2159 and this goes at 2160, before zeros that
    // would look like entries for track 0, sector 0.
    m.image[3 * m.entries.size()] = 0xFF;
    return m;
}

Bytes expected_track(int t, int h, int spt, bool dd, const std::vector<Bytes>& sectors) {
    const size_t length = dd ? 6144 : 3172;
    Bytes out;
    auto run = [&](int n, uint8_t v) { out.insert(out.end(), static_cast<size_t>(n), v); };
    auto with_crc = [&](const uint8_t* p, size_t n) {
        out.insert(out.end(), p, p + n);
        // The check value covers just the n bytes given, not the mark before them, and goes out
        // low byte first.
        uint16_t c = crc16(p, n);
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    };
    if (dd) {
        run(16, 0x4E);
        run(8, 0x00);
    } else {
        run(16, 0xFF);
        run(8, 0x00);
        run(1, 0xFC);
    }
    for (int s = 0; s < spt && out.size() < length; ++s) {
        const uint8_t id[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(h), static_cast<uint8_t>(s), 1};
        if (dd) {
            run(3, 0xA1);
        } else {
            run(11, 0xFF);
            run(6, 0x00);
        }
        run(1, 0xFE);
        with_crc(id, 4);
        if (dd) {
            run(22, 0x4E);
            run(12, 0x00);
            run(3, 0xA1);
        } else {
            run(10, 0xFF);
            run(4, 0x00);
        }
        run(1, 0xFB);
        with_crc(sectors[static_cast<size_t>(s)].data(), 256);
        if (dd) {
            run(16, 0x4E);
            run(8, 0x00);
        }
    }
    if (out.size() > length) out.resize(length);
    // In double density 18 sectors take 24 + 18 * 330 = 5964 bytes, which leaves 180 of 0xFF; in
    // single density the eleventh sector passes 3172 and is cut.
    out.resize(length, 0xFF);
    return out;
}

Bytes cgenie_dos_disc(const uint8_t* p, const char* dirname, int entry) {
    Geometry g;
    g.tracks = p[3];
    // p[4] counts the sectors of both heads together, so 36 means two heads of 18.
    g.heads = p[4] > 18 ? 2 : 1;
    g.spt = p[4] / g.heads;
    Bytes image = plain_disc(g);
    image[p[4] * 256u + 0] = 0x00;
    image[p[4] * 256u + 1] = 0xFE;
    image[p[4] * 256u + 2] = p[0];
    // With p[0] = 20, p[4] = 10, p[5] = 2, p[8] = 5 and entry 2 this is (10 + 200) * 256 + 64 =
    // 53824.
    const size_t dir = (p[4] + static_cast<size_t>(p[0]) * p[5] * p[8]) * 256 + 32u * entry;
    std::memcpy(image.data() + dir + 5, dirname, 11);
    return image;
}

std::vector<uint32_t> tape_edges(const Bytes& bytes, uint32_t start, uint32_t half_bit) {
    std::vector<uint32_t> edges;
    uint32_t t = start;
    for (uint8_t b : bytes)
        for (int k = 7; k >= 0; --k) {
            edges.push_back(t); // clock
            t += half_bit;
            if (b & (1 << k)) edges.push_back(t);
            t += half_bit;
        }
    // Byte 0x80 from 0 with half_bit 10 gives 0, 10, 20, 40 and on to 140, then 160 here; an empty
    // stream gives just the start.
    edges.push_back(t); // the clock that closes the last bit
    return edges;
}

} // namespace storagefix
