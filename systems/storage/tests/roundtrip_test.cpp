// Whole runs of a DOS-like Z80 program on the controller and the TRS-80's
// drive select: format, write, read back, Read Track and Read Address, on a
// plain system disc and on a sector-map image.
#include <gtest/gtest.h>

#include <cstring>

#include "chips/wd179x.h"
#include "core/kivo.h"
#include "cpu/z80/tests/testmachine.h"
#include "systems/storage/tests/fixtures.h"
#include "systems/storage/tests/hostfiles.h"
#include "systems/trs80/trs80_storage.h"

using storagefix::Bytes;

namespace {

constexpr int TRACK = 19; // as disc.asm
constexpr int SECTORS = 18;
// The areas do not overlap: the track takes 0x8000 to 0x97FF, 20 addresses of 6 bytes start at
// 0x9C00, 18 status bytes at 0x9F00, and the sectors take 0xA000 to 0xB1FF.
constexpr uint16_t TRACKBUF = 0x8000, ADDRESSES = 0x9C00, STATUSES = 0x9F00, SECTORBUF = 0xA000;

int port_in(int port) {
    // Only the low 8 bits choose the port, whatever the upper part of the number holds.
    switch (port & 0xFF) {
    case 0xF0: return wd179x_status_r();
    case 0xF1: return wd179x_track_r();
    case 0xF2: return wd179x_sector_r();
    case 0xF3: return wd179x_data_r();
    default: return 0xFF;
    }
}

void port_out(int port, int value) {
    switch (port & 0xFF) {
    case 0xF0: wd179x_command_w(0, value); break;
    case 0xF1: wd179x_track_w(0, value); break;
    case 0xF2: wd179x_sector_w(0, value); break;
    case 0xF3: wd179x_data_w(0, value); break;
    case 0xF4: trs80_motor_w(0, value); break;
    default: break;
    }
}

// Marks sectors 0, 3, 6, 9, 12 and 15 of the track under test, so that marked and unmarked sectors
// alternate within it.
bool map_directory(int t, int s) { return t == TRACK && s % 3 == 0; }

// What the program leaves in sector s of the track it formats.
Bytes written_sector(int s) {
    // Odd sectors keep this filler throughout; even ones hold a rising count, so sector 2 starts
    // at 0x20 and wraps after 0xFF.
    Bytes b(256, 0xE5);
    if (s % 2 == 0)
        for (int i = 0; i < 256; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(16 * s + i);
    return b;
}

TEST(DiscRoundTrip, ADosProgramFormatsWritesAndReadsATrack) {
    const storagefix::Geometry g{};
    // Directory track 17, 4 granules a track, 2 directory granules: sectors
    // 340-349, that is sectors 0-7 of the formatted track.
    const storagefix::Trs80Record record{17, 39, 18, 4, 0, 2};
    const storagefix::MapImage map = storagefix::sector_map_image(40, SECTORS, 7, map_directory);
    struct Case {
        const char* name;
        Bytes image;
        bool is_map;
    };
    const Case cases[] = {{"plain system disc", storagefix::trs80_system_disc(g, record), false},
                          {"sector map", map.image, true}};
    const Bytes program = storagetest::read_file(STORAGE_PROGRAMS "/disc.bin");
    // read_file gives empty bytes for a missing program, which stops the test here instead of
    // running blank memory.
    ASSERT_FALSE(program.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case starts the list of asked names and the counters afresh.
        storagetest::HostFiles host("trs80");
        SystemDriver game{};
        game.name = "trs80";
        z80test::machine_start(0, port_in, port_out);
        // game is a local of this pass, so the pointer is set back to null at the end, before game
        // goes out of scope.
        Machine->gamedrv = &game;
        host.put("sys.dsk", c.image);
        std::memset(floppy_name, 0, sizeof floppy_name);
        std::strcpy(floppy_name[0], "sys.dsk");
        wd179x_init(1);
        trs80_probe_at_next_select();

        std::memcpy(z80test::ram(), program.data(), program.size());
        Z80_RegisterSet r{};
        r.RequestingDevice = r.ServicedDevice = -1;
        z80test::set_regs(r);
        // Runs until the program halts, but for at most 2000 slices, so a program that waits
        // forever fails the check below and does not hang the test.
        for (int slice = 0; slice < 2000 && !z80test::get_regs().HALT; ++slice) Z80_Execute(100000);
        ASSERT_TRUE(z80test::get_regs().HALT) << "the program never finished";
        wd179x_stop_drive();

        // The image, byte for byte and at its size.
        Bytes expected = c.image;
        // expected starts as the untouched image and only the 18 sectors are replaced, so a stray
        // write anywhere else on the disc shows up as well.
        std::vector<Bytes> sectors;
        for (int s = 0; s < SECTORS; ++s) {
            sectors.push_back(written_sector(s));
            const size_t at = c.is_map ? map.offset(TRACK, 0, s) : g.offset(TRACK, 0, s);
            // MapImage::offset answers 0 for an absent sector; on the plain disc the first of
            // these lies at 342 * 256 = 87552.
            ASSERT_NE(at, 0u);
            std::memcpy(expected.data() + at, sectors.back().data(), 256);
        }
        EXPECT_EQ(host.get("sys.dsk"), expected);

        const uint8_t* ram = z80test::ram();
        for (int s = 0; s < SECTORS; ++s) {
            EXPECT_TRUE(std::equal(sectors[static_cast<size_t>(s)].begin(), sectors[static_cast<size_t>(s)].end(),
                                   ram + SECTORBUF + 256 * s))
                << "sector " << s << " read back";
            // Track 19 begins at sector 19 * 18 = 342 of the plain disc, so the directory's last
            // sector, 349, is sector 7 here.
            const bool directory = c.is_map ? map_directory(TRACK, s) : s < 8;
            EXPECT_EQ(ram[STATUSES + s], directory ? 0x20 : 0x00) << "final status of sector " << s;
        }
        const Bytes track = storagefix::expected_track(TRACK, 0, SECTORS, true, sectors);
        // Compares all 6144 bytes, gaps, marks, check values and the closing 0xFF run included.
        EXPECT_TRUE(std::equal(track.begin(), track.end(), ram + TRACKBUF)) << "Read Track";
        // The first address may be that of any sector, so the rest are checked relative to it:
        // from 16 they go 17, 0, 1. Twenty reads of an 18-sector track pass the wrap at least
        // once.
        const int first = ram[ADDRESSES + 2];
        for (int n = 0; n < 20; ++n) {
            const uint8_t* id = ram + ADDRESSES + 6 * n;
            EXPECT_EQ(id[0], TRACK);
            EXPECT_EQ(id[1], 0);
            EXPECT_EQ(id[2], (first + n) % SECTORS) << "Read Address " << n;
            EXPECT_EQ(id[3], 1);
            // The check value is stored low byte first and covers the four address bytes alone, as
            // in expected_track.
            EXPECT_EQ(id[4] | id[5] << 8, storagefix::crc16(id, 4));
        }
        EXPECT_EQ(host.null_calls, 0);
        // Every file opened during the run must have been closed by now, including the image
        // behind the stopped drive.
        EXPECT_EQ(host.open_now, 0);
        z80test::machine_stop();
        Machine->gamedrv = nullptr;
    }
}

} // namespace
