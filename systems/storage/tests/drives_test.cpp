// The two home computers' drive select latches: their decoding, the motor
// time-out and the disc-geometry probes on generated discs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "core/kivo.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/tests/fixtures.h"
#include "systems/storage/tests/hostfiles.h"
#include "systems/trs80/trs80_storage.h"

using storagefix::Bytes;

namespace {

// A machine of 64 KB in region 0, an errorlog in memory and the files double.
class Drives : public ::testing::Test {
protected:
    // Empties the drive names and sets up a fresh log, so a test calls disc() and looks at the log
    // after start(), not before.
    void start(const char* system) {
        host = std::make_unique<storagetest::HostFiles>(system);
        game.name = system;
        Machine->gamedrv = &game;
        new_memory_region(0, static_cast<unsigned char*>(std::calloc(0x10000, 1)), 0x10000);
        std::memset(floppy_name, 0, sizeof floppy_name);
        errorlog = open_memstream(&log_buffer, &log_size);
        wd179x_init(1);
        // The latches live outside the fixture and keep their flags from test to test, so both
        // systems are marked whichever one is under test.
        cgenie_probe_at_next_select();
        trs80_probe_at_next_select();
    }
    void TearDown() override { stop(); }
    // Undoes start(); safe to call twice.
    void stop() {
        // `host` doubles as the sign that start() has run; it is reset last, after its counters
        // have been checked.
        if (!host) return;
        wd179x_stop_drive();
        // The motor count of both systems back to 0.
        for (int i = 0; i < 300; ++i) {
            // A latch write sets the count to 300, so 300 frames are enough to empty it whatever
            // the test left.
            cgenie_frame_interrupt();
            trs80_frame_interrupt();
        }
        wd179x_init(0);
        // Closing the stream still updates `log_buffer`, so the buffer may be freed only
        // afterwards.
        if (errorlog) std::fclose(errorlog);
        errorlog = nullptr;
        std::free(log_buffer);
        log_buffer = nullptr;
        log_size = 0;
        free_memory_regions();
        Machine->gamedrv = nullptr;
        EXPECT_EQ(host->null_calls, 0);
        EXPECT_EQ(host->open_now, 0);
        host.reset();
    }
    std::string log() {
        // A memory stream brings `log_buffer` and `log_size` up to date only at a flush or close;
        // without this the string could be stale.
        std::fflush(errorlog);
        return std::string(log_buffer, log_size);
    }
    // Puts an image into the files double and names it as the drive's floppy. Nothing is opened
    // until a select.
    void disc(int drive, const char* name, const Bytes& image) {
        host->put(name, image);
        std::strcpy(floppy_name[drive], name);
    }
    const Wd179xDrive& drive(int d) { return *wd179x_drive(d); }

    std::unique_ptr<storagetest::HostFiles> host;
    SystemDriver game{};
    char* log_buffer = nullptr;
    size_t log_size = 0;
};

// One latch value and the drive and side it must select.
struct Decode {
    int data;
    int drive; // -1: ignored
    int side;
};

TEST_F(Drives, BothLatchesDecodeDriveAndSide) {
    // The highest of bits 0 to 3 names the drive and 0x10 is the side: 0x05 has bits 0 and 2 and
    // gives drive 2, 0x1F gives drive 3 on side 1. With none of the four bits set the write is
    // ignored.
    const Decode cgenie[] = {{0x01, 0, 0}, {0x05, 2, 0}, {0x11, 0, 1}, {0x08, 3, 0}, {0x1F, 3, 1},
                             {0x12, 1, 1}, {0x00, -1, 0}, {0x20, -1, 0}};
    // Here 0x08 has two meanings: alone it is drive 3, with one lower bit it is side 1 of that
    // drive, so 0x09 is drive 0 on side 1. Two lower bits together, as in 0x03 or 0x0B, make the
    // write ignored.
    const Decode trs80[] = {{0x01, 0, 0}, {0x02, 1, 0}, {0x04, 2, 0}, {0x08, 3, 0}, {0x09, 0, 1}, {0x0A, 1, 1},
                            {0x0C, 2, 1}, {0x03, -1, 0}, {0x05, -1, 0}, {0x00, -1, 0}, {0x0B, -1, 0}};
    struct System {
        const char* name;
        void (*motor_w)(int, int);
        const Decode* rows;
        size_t count;
    };
    const System systems[] = {{"cgenie", cgenie_motor_w, cgenie, std::size(cgenie)},
                              {"trs80", trs80_motor_w, trs80, std::size(trs80)}};
    for (const System& s : systems) {
        SCOPED_TRACE(s.name);
        start(s.name);
        const storagefix::Geometry g{};
        for (int d = 0; d < 4; ++d) {
            static const char* names[] = {"d0.dsk", "d1.dsk", "d2.dsk", "d3.dsk"};
            disc(d, names[d], storagefix::plain_disc(g));
            // Opened once, so that a select shows its side.
            wd179x_select_drive(static_cast<uint8_t>(d), 0, nullptr, floppy_name[d]);
        }
        for (size_t i = 0; i < s.count; ++i) {
            const Decode& row = s.rows[i];
            SCOPED_TRACE(row.data);
            // Drive 7 appears in no row, so a write that is ignored leaves 7 selected and a row
            // cannot pass on the selection of the row before it.
            wd179x_select_drive(7, 0, nullptr, "");
            s.motor_w(0, row.data);
            if (row.drive < 0) {
                EXPECT_EQ(wd179x_selected(), 7);
                continue;
            }
            EXPECT_EQ(wd179x_selected(), row.drive);
            EXPECT_EQ(drive(row.drive).head, row.side);
        }
        // The next start() replaces the host and the memory region, so this system is taken down
        // first. After the last one, TearDown finds nothing left to undo.
        stop();
    }
}

TEST_F(Drives, MotorTimeOutClosesTheImagesAndTheNextSelectReopensWithoutAProbe) {
    start("trs80");
    disc(0, "sys.dsk", storagefix::trs80_system_disc({}, {17, 39, 18, 4, 0, 2}));
    trs80_motor_w(0, 0x01);
    ASSERT_NE(drive(0).image_file, nullptr);
    // 299 of the 300 frames, each returning 0.
    for (int frame = 1; frame < 300; ++frame) EXPECT_EQ(trs80_frame_interrupt(), 0);
    EXPECT_NE(drive(0).image_file, nullptr) << "open after 299 frames";
    // One frame was left on the count. Without a restart the first frame of the next loop would
    // close the image.
    trs80_motor_w(0, 0x01); // the latch written again restarts the count
    for (int frame = 1; frame < 300; ++frame) trs80_frame_interrupt();
    EXPECT_NE(drive(0).image_file, nullptr);
    trs80_frame_interrupt();
    EXPECT_EQ(drive(0).image_file, nullptr) << "closed by the 300th";
    EXPECT_EQ(host->open_now, 0);
    // The first select has probed and logged already, so the search for a second probe begins
    // where the log ends now.
    const std::string before = log();
    trs80_motor_w(0, 0x01);
    EXPECT_NE(drive(0).image_file, nullptr);
    EXPECT_EQ(log().find("geometry", before.size()), std::string::npos) << "no probe after the reopen";
}

TEST_F(Drives, ColourGenieRecognisesItsDosDiscs) {
    struct Case {
        const char* name;
        int entry;          // of pdrive
        const char* dirname;
        int dir_entry;      // 16 or 24
        int drive;
        bool match;
        int tracks, heads, spt, dir_sector, dir_length;
    };
    const Case cases[] = {
        {"entry 0 in drive 0", 0, "DIR     SYS", 16, 0, true, 40, 1, 10, 210, 10},
        {"36 sectors a cylinder", 3, "DIR     SYS", 24, 1, true, 40, 2, 18, 36 + 24 * 6 * 5, 30},
        {"the second directory name", 8, "GDOSDIR SYS", 16, 2, true, 80, 1, 10, 10 + 40 * 2 * 5, 10},
        {"no directory file", 0, "BASIC   CMD", 16, 3, false, 40, 1, 18, 0, 0},
    };
    // One start serves all the cases, which works because each uses a drive of its own: on this
    // machine a probe clears the flag of its drive alone, so the next drive is still probed.
    start("cgenie");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static int n = 0;
        static char names[8][16];
        std::snprintf(names[n], sizeof names[n], "dos%d.dsk", n);
        disc(c.drive, names[n++], storagefix::cgenie_dos_disc(pdrive[c.entry].p, c.dirname, c.dir_entry));
        // One bit per drive and no side bit: drive 2 is written as 0x04, on side 0.
        cgenie_motor_w(0, 1 << c.drive);
        const Wd179xDrive& d = drive(c.drive);
        EXPECT_EQ(d.tracks, c.tracks);
        EXPECT_EQ(d.heads, c.heads);
        EXPECT_EQ(d.sec_per_track, c.spt);
        EXPECT_EQ(d.dir_sector, c.dir_sector);
        EXPECT_EQ(d.dir_length, c.dir_length);
        // A recognised disc gets its size in bytes, 40 x 1 x 10 x 256 = 102400 for the first case;
        // an unrecognised one stays at 0.
        EXPECT_EQ(d.image_size, c.match ? static_cast<uint64_t>(c.tracks) * c.heads * c.spt * 256 : 0u);
        // Ten bytes per drive, so drive 3's start at 0x5A8F. A match copies the pdrive entry
        // there; otherwise the zeros of the freshly allocated region remain.
        const uint8_t* dos = Machine->memory_region[0] + 0x5A71 + 10 * c.drive;
        if (c.match)
            EXPECT_EQ(0, std::memcmp(dos, pdrive[c.entry].p, 10));
        else
            EXPECT_EQ(Bytes(dos, dos + 10), Bytes(10, 0));
    }
}

TEST_F(Drives, ColourGenieProbesADriveOnceItHasAnImage) {
    start("cgenie");
    cgenie_motor_w(0, 0x02); // drive 1 without image: nothing probed, flag kept
    EXPECT_EQ(drive(1).status, WD179X_NOT_READY);
    disc(1, "late.dsk", storagefix::cgenie_dos_disc(pdrive[0].p, "DIR     SYS", 16));
    cgenie_motor_w(0, 0x02);
    // The 10 sectors come from the disc's pdrive entry, which shows that the select without an
    // image had not used up the probe.
    EXPECT_EQ(drive(1).sec_per_track, 10);
    // Probed once: a geometry set since stays at the next select.
    wd179x_set_geometry(1, 40, 1, 18, 256, 0, 0);
    // The 18 set by hand acts as a marker: another probe would put the 10 back.
    cgenie_motor_w(0, 0x02);
    EXPECT_EQ(drive(1).sec_per_track, 18);
    cgenie_probe_at_next_select();
    cgenie_motor_w(0, 0x02);
    EXPECT_EQ(drive(1).sec_per_track, 10) << "probed again after a machine init";
}

TEST_F(Drives, Trs80ProbesEveryDriveFromTheSelectedSystemDisc) {
    start("trs80");
    const storagefix::Geometry g{};
    // Last track 39 makes 40 tracks, and the directory starts at sector 17 x 4 x 5 = 340.
    Bytes system = storagefix::trs80_system_disc(g, {17, 39, 18, 4, 0, 2});
    // Drive 1's record, read from the system disc in drive 0: 80 tracks, two
    // sides of 18.
    storagefix::set_trs80_record(system, 1, {20, 79, 36, 3, 0x40, 3});
    disc(0, "sys.dsk", system);
    Bytes data_disc = storagefix::plain_disc(g);
    // These two bytes mark the image as one without a sector map, so drive 1 takes its geometry
    // from the system disc's record.
    data_disc[0] = 0x00;
    data_disc[1] = 0xFE;
    disc(1, "data.dsk", data_disc);
    disc(2, "map.dsk", storagefix::sector_map_image(35, 10, 5, nullptr).image);
    trs80_motor_w(0, 0x01);
    EXPECT_EQ(wd179x_selected(), 0) << "the drive written is selected again";
    struct Expect {
        int drive, tracks, heads, spt, dir_sector, dir_length;
    };
    // Drive 1 has 79 + 1 = 80 tracks; its 36 sectors are split over two sides, 18 each, and its
    // directory starts at 20 x 3 x 5 = 300 with a length of 3 x 5 = 15.
    const Expect rows[] = {{0, 40, 1, 18, 17 * 4 * 5, 10}, {1, 80, 2, 18, 20 * 3 * 5, 15}};
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.drive);
        const Wd179xDrive& d = drive(e.drive);
        EXPECT_EQ(d.tracks, e.tracks);
        EXPECT_EQ(d.heads, e.heads);
        EXPECT_EQ(d.sec_per_track, e.spt);
        EXPECT_EQ(d.dir_sector, e.dir_sector);
        EXPECT_EQ(d.dir_length, e.dir_length);
    }
    ASSERT_NE(drive(2).secmap, nullptr) << "an image not starting 0x00 0xFE has a sector map";
    EXPECT_NE(log().find("drive #2 is 35 tracks, 1 heads, 10 sec/track"), std::string::npos);
    // The probe covers all four drives, and one without an image must come through it with no file
    // open.
    EXPECT_EQ(drive(3).image_file, nullptr);
}

// One probe sets all four drives: a select of another drive after it
// probes nothing until the next machine init, and a select that finds no
// image leaves the probe for later.
TEST_F(Drives, Trs80ProbesOnceForAllDrivesUntilTheNextInit) {
    start("trs80");
    Bytes system = storagefix::trs80_system_disc({}, {17, 39, 18, 4, 0, 2});
    storagefix::set_trs80_record(system, 1, {20, 79, 36, 3, 0x40, 3});
    Bytes data_disc = storagefix::plain_disc({});
    data_disc[0] = 0x00;
    data_disc[1] = 0xFE;
    disc(0, "sys.dsk", system);
    disc(1, "data.dsk", data_disc);
    // Sets 9 sectors, a number the record does not give, so that afterwards 18 means probed and 9
    // means left alone.
    auto mark_drive_1 = [] { wd179x_set_geometry(1, 40, 1, 9, 256, 0, 0); };
    const struct {
        const char* what;
        int data;
        bool init_first;
        // The steps depend on their order: the first finds no image and keeps the flags, the
        // second uses them all up, and only the init before the last sets them again.
        int spt; // drive 1's afterwards: 18 probed from the record, 9 kept
    } steps[] = {
        {"drive 3 has no image", 0x08, false, 9},
        {"drive 0's system disc", 0x01, false, 18},
        {"drive 1 after the probe", 0x02, false, 9},
        {"drive 0 again", 0x01, false, 9},
        {"drive 0 after a machine init", 0x01, true, 18},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        mark_drive_1();
        // Marks the drives before the write, since the flags are looked at during the select.
        if (s.init_first) trs80_probe_at_next_select();
        trs80_motor_w(0, s.data);
        EXPECT_EQ(drive(1).sec_per_track, s.spt);
    }
}

TEST_F(Drives, Trs80ProbeOverflowsAreClampedAndLogged) {
    struct Case {
        const char* name;
        storagefix::Trs80Record record;
        int tracks, spt, dir_sector;
        const char* logged;
    };
    // Each record goes past one limit. Last track 255 would make 256 tracks and is held at 255;
    // 250 x 250 x 5 = 312500 is held at 65535; one sector split over two sides comes to 0 for each
    // side.
    const Case cases[] = {
        {"last track 255", {1, 255, 18, 3, 0, 2}, 255, 18, 15, "255 used"},
        {"directory past sector 65535", {250, 39, 18, 250, 0, 2}, 40, 18, 65535, "65535 used"},
        {"no sectors", {1, 39, 1, 3, 0x40, 2}, 40, 0, 15, "no sectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new start for each case gives an empty log, so the message found belongs to this case,
        // and marks the drives for a probe again.
        start("trs80");
        disc(0, "sys.dsk", storagefix::trs80_system_disc({}, c.record));
        trs80_motor_w(0, 0x01);
        EXPECT_EQ(drive(0).tracks, c.tracks);
        EXPECT_EQ(drive(0).sec_per_track, c.spt);
        EXPECT_EQ(drive(0).dir_sector, c.dir_sector);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        stop();
    }
    // A map naming sector 255.
    start("trs80");
    Bytes map(8704 + 256, 0);
    // The image starts with 3, not 0x00, so it is read as a sector map, and this one entry is
    // enough to bring the logged count to 255.
    const uint8_t entry[] = {3, 255, 0, 0xFF};
    std::memcpy(map.data(), entry, sizeof entry);
    disc(0, "map.dsk", map);
    trs80_motor_w(0, 0x01);
    EXPECT_NE(log().find("255 sec/track"), std::string::npos) << log();
    // A system disc too short for its record keeps the drive's geometry.
    stop();
    start("trs80");
    // The record asks for 80 tracks, but the image ends after 0x208 = 520 bytes. The 40 tracks and
    // size 0 checked below show that none of the record was applied.
    Bytes cut = storagefix::trs80_system_disc({}, {17, 79, 20, 4, 0, 2});
    cut.resize(0x208);
    disc(0, "cut.dsk", cut);
    trs80_motor_w(0, 0x01);
    EXPECT_EQ(drive(0).tracks, 40);
    EXPECT_EQ(drive(0).image_size, 0u);
    EXPECT_NE(log().find("cut short"), std::string::npos);
}

} // namespace
