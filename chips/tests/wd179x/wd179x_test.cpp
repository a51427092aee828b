// The controller through its registers, on images composed by the fixtures
// and opened by the real finder in a temporary data directory.
#include <gtest/gtest.h>

#include <cstring>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "systems/storage/tests/fixtures.h"
#include "systems/storage/tests/hostfiles.h"

using storagefix::Bytes;
using storagefix::Geometry;

namespace {

// Each interrupt state the controller reports, in order: 1 raised, 0 dropped. Tests clear it just
// before the step they watch.
std::vector<int> callback_states;
void counting_callback(int state) { callback_states.push_back(state); }

class Wd179x : public ::testing::Test {
protected:
    void SetUp() override {
        game.name = "trs80";
        Machine->gamedrv = &game;
        wd179x_init(1);
        callback_states.clear();
    }
    void TearDown() override {
        // Stops the drives first, since the check below requires that each file has been closed.
        // Both host checks run after every test in this fixture.
        wd179x_stop_drive();
        wd179x_init(0);
        Machine->gamedrv = nullptr;
        EXPECT_EQ(host.null_calls, 0) << "a file call got a null handle";
        EXPECT_EQ(host.open_now, 0);
    }

    // Puts the image in the data directory and selects it in drive 0 with
    // the geometry given (none when g is null).
    void insert(const char* name, const Bytes& image, const Geometry* g, uint16_t dir_sector = 0,
                uint16_t dir_length = 0) {
        // The file must be in place before the select, which opens it.
        host.put(name, image);
        // A failed assertion here leaves only this helper, and the test itself goes on.
        ASSERT_NE(wd179x_select_drive(0, 0, counting_callback, name), nullptr);
        if (g)
            wd179x_set_geometry(0, static_cast<uint8_t>(g->tracks), static_cast<uint8_t>(g->heads),
                                static_cast<uint8_t>(g->spt), static_cast<uint16_t>(g->seclen), dir_sector, dir_length);
    }

    // As a DOS polls: takes bytes while DRQ shows, until BUSY clears; the
    // status that ended the loop.
    int read_transfer(Bytes* out) {
        // The limit turns a transfer that never finishes into a failure instead of a hang.
        for (int guard = 0; guard < 100000; ++guard) {
            int s = wd179x_status_r();
            // DRQ is looked at before BUSY, because both are set while a byte waits. BUSY alone
            // means poll again.
            if (s & WD179X_DRQ) {
                uint8_t b = static_cast<uint8_t>(wd179x_data_r());
                if (out) out->push_back(b);
            } else if (!(s & WD179X_BUSY)) {
                return s;
            }
        }
        ADD_FAILURE() << "the transfer never ended";
        return -1;
    }
    int write_transfer(const Bytes& data) {
        // Zeros follow once the data runs out, so a short buffer still lets the command finish.
        size_t i = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            int s = wd179x_status_r();
            if (s & WD179X_DRQ)
                wd179x_data_w(0, i < data.size() ? data[i++] : 0);
            else if (!(s & WD179X_BUSY))
                return s;
        }
        ADD_FAILURE() << "the transfer never ended";
        return -1;
    }
    void seek_to(int track) {
        // The target track has to be in the data register before the seek command is given. The
        // loop then uses up the busy reads, so the next command starts with the controller idle.
        wd179x_data_w(0, track);
        wd179x_command_w(0, 0x10);
        while (wd179x_status_r() & WD179X_BUSY) {
        }
    }
    int read_sector(int track, int sector, Bytes* out) {
        seek_to(track);
        // Set after the seek and before the command, which takes its sector from this register.
        // The result is the status that ended the transfer.
        wd179x_sector_w(0, sector);
        wd179x_command_w(0, 0x80);
        return read_transfer(out);
    }

    storagetest::HostFiles host{"trs80"};
    // Machine points at this member from SetUp to TearDown.
    SystemDriver game{};
    const Geometry g{};
};

Bytes sector_of(const Geometry& g, int t, int h, int s) {
    Bytes b(static_cast<size_t>(g.seclen));
    // The bytes depend on track, head, sector and position, so data from the wrong place does not
    // pass as the right sector.
    for (int i = 0; i < g.seclen; ++i) b[static_cast<size_t>(i)] = storagefix::sector_byte(t, h, s, i);
    return b;
}

TEST_F(Wd179x, StatusShowsItsChangesOneReadLate) {
    insert("a.dsk", storagefix::plain_disc(g), &g);
    seek_to(5);
    // Seek 5 -> 20 at rate bits 3: 60 reads still busy, the 61st clear, and
    // the index bit alternating throughout.
    wd179x_data_w(0, 20);
    // The low two bits are the rate and each track costs rate + 1 reads: 15 tracks times 4 gives
    // 60.
    wd179x_command_w(0, 0x13);
    int previous_index = -1;
    for (int read = 1; read <= 61; ++read) {
        int s = wd179x_status_r();
        EXPECT_EQ((s & WD179X_BUSY) != 0, read <= 60) << "read " << read;
        // The first read has nothing to be compared with.
        if (previous_index >= 0) {
            EXPECT_NE(s & WD179X_INDEX, previous_index) << "read " << read;
        }
        previous_index = s & WD179X_INDEX;
    }
    EXPECT_EQ(wd179x_track_r(), 20);
    // A seek to the track it is on: no busy time, the old bits kept and the
    // type I bits added.
    const uint8_t kept = wd179x_drive(0)->status;
    wd179x_data_w(0, 20);
    wd179x_command_w(0, 0x18); // head load
    // Looks into the drive itself, because a status read would change what is being checked.
    EXPECT_EQ(wd179x_drive(0)->busy_count, 0);
    EXPECT_EQ(wd179x_drive(0)->status, kept | WD179X_HEAD_LOADED);

    // During a Read Sector a status read right after a data read shows DRQ
    // clear, the next one set again.
    wd179x_sector_w(0, 3);
    wd179x_command_w(0, 0x80);
    // The first status read already offers a byte. The data read then hides DRQ for exactly one
    // status read, which a polling loop must put up with.
    EXPECT_EQ(wd179x_status_r(), WD179X_BUSY | WD179X_DRQ);
    wd179x_data_r();
    EXPECT_EQ(wd179x_status_r(), WD179X_BUSY);
    EXPECT_EQ(wd179x_status_r(), WD179X_BUSY | WD179X_DRQ);
}

TEST_F(Wd179x, TypeOneCommands) {
    insert("a.dsk", storagefix::plain_disc(g), &g);
    struct Case {
        const char* name;
        int start;      // track before
        int command;
        int data;       // data register
        int track;      // physical track after
        int track_reg;  // register after
        int busy;
        int status_bits; // type I bits that must be set
    };
    // Busy counts are tracks moved times rate + 1: 2 to 9 at rate bits 1 gives 14. Stepping out
    // from 0 wraps to 255 in a byte. The verify case moves the head to 4 while the register keeps
    // 3, and that mismatch is the seek error.
    const Case cases[] = {
        {"restore from 7, rate 1", 7, 0x00, 0, 0, 0, 7, WD179X_TRACK0},
        {"seek 2 -> 9, rate 2", 2, 0x11, 9, 9, 9, 14, 0},
        {"step in without update", 4, 0x40, 0, 5, 4, 1, 0},
        {"step in with update", 4, 0x50, 0, 5, 5, 1, 0},
        {"step out of track 0", 0, 0x70, 0, 255, 255, 1, WD179X_SEEK_ERROR},
        {"step out to track 0", 1, 0x73, 0, 0, 0, 4, WD179X_TRACK0},
        {"verify fails without update", 3, 0x44, 0, 4, 3, 1, WD179X_SEEK_ERROR},
        {"seek past the last track", 0, 0x10, 45, 45, 45, 45, WD179X_SEEK_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to place the head as well as the register: the cases that step in from 4 expect it
        // to arrive at 5.
        wd179x_track_w(0, c.start);
        wd179x_data_w(0, c.data);
        wd179x_command_w(0, c.command);
        const Wd179xDrive* d = wd179x_drive(0);
        EXPECT_EQ(d->track, c.track);
        EXPECT_EQ(d->track_reg, c.track_reg);
        EXPECT_EQ(d->busy_count, c.busy);
        EXPECT_EQ(d->status & c.status_bits, c.status_bits);
        EXPECT_EQ(d->status & WD179X_BUSY, c.busy ? WD179X_BUSY : 0);
        EXPECT_EQ(d->status_ipl, WD179X_INDEX);
        // Runs out the busy time so that the next case starts idle.
        while (wd179x_status_r() & WD179X_BUSY) {
        }
    }
    // Step follows the last direction.
    wd179x_track_w(0, 10);
    // Steps out from 10 to 9; the plain step after it carries on in the same direction, to 8.
    wd179x_command_w(0, 0x60);
    wd179x_command_w(0, 0x30);
    EXPECT_EQ(wd179x_drive(0)->track, 8);
    EXPECT_TRUE(callback_states.empty() || callback_states == std::vector<int>(callback_states.size(), 0))
        << "type I commands raise no interrupt";
}

TEST_F(Wd179x, ReadsAndWritesWholeSectors) {
    Bytes image = storagefix::plain_disc(g);
    insert("a.dsk", image, &g, 40, 3); // the directory is sectors 40-42
    Bytes got;
    EXPECT_EQ(read_sector(1, 17, &got), 0);
    EXPECT_EQ(got, sector_of(g, 1, 0, 17));

    // A directory sector reads with the deleted mark and raises the
    // interrupt with its last byte; the next status read drops it.
    seek_to(2);
    // With 18 sectors a track, track 2 sector 5 is 2 * 18 + 5 = 41, inside the directory.
    wd179x_sector_w(0, 5); // logical 41
    wd179x_command_w(0, 0x80);
    callback_states.clear();
    // Exactly one sector's bytes and no status read after the last, so the raised interrupt can
    // still be seen.
    for (int i = 0; i < 256; ++i) {
        wd179x_status_r();
        wd179x_data_r();
    }
    EXPECT_EQ(callback_states.back(), 1);
    // Taken from the drive, since a status read here would already drop the interrupt.
    EXPECT_EQ(wd179x_drive(0)->status, WD179X_DELETED_DAM);
    EXPECT_EQ(wd179x_status_r(), WD179X_DELETED_DAM);
    EXPECT_EQ(callback_states.back(), 0);

    Bytes pattern(256);
    // Each value occurs once, so a shifted or repeated byte would show.
    for (int i = 0; i < 256; ++i) pattern[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
    // The last track, where a write that ran too far would make the file longer.
    seek_to(39);
    wd179x_sector_w(0, 0);
    wd179x_command_w(0, 0xA0);
    EXPECT_EQ(write_transfer(pattern), 0);
    // Closes the file before its contents are compared.
    wd179x_stop_drive();
    // Only this sector is changed in the expected image, so the full comparison also finds stray
    // writes.
    std::memcpy(image.data() + g.offset(39, 0, 0), pattern.data(), 256);
    EXPECT_EQ(host.get("a.dsk"), image) << "written in place, at the same size";
}

TEST_F(Wd179x, ForceInterruptEndsATransfer) {
    insert("a.dsk", storagefix::plain_disc(g), &g);
    seek_to(3);
    wd179x_sector_w(0, 4);
    wd179x_command_w(0, 0x80);
    // Stops well short of the 256 bytes, so the command below finds a transfer still running.
    for (int i = 0; i < 10; ++i) wd179x_data_r();
    callback_states.clear();
    wd179x_command_w(0, 0xD0);
    const Wd179xDrive* d = wd179x_drive(0);
    EXPECT_EQ(d->data_count, 0);
    EXPECT_EQ(d->status_drq, 0);
    EXPECT_EQ(d->status & 0x03, 0);
    // The forced end reports state 0 once and raises nothing.
    EXPECT_EQ(callback_states, std::vector<int>{0});
    // The same value twice shows that the data register no longer moves through the sector.
    const int data = wd179x_data_r();
    EXPECT_EQ(wd179x_data_r(), data) << "nothing more to read";
}

TEST_F(Wd179x, ReadAddressCountsSectorsAndWraps) {
    Geometry ten = g;
    // Fewer sectors than the twelve reads below, so the counter has to wrap on the way.
    ten.spt = 10;
    insert("a.dsk", storagefix::plain_disc(ten), &ten);
    seek_to(6);
    wd179x_sector_w(0, 0);
    // The counter outlives a reset and may have been moved by earlier tests, so the start is read
    // and not assumed to be 0.
    const int first = wd179x_drive(0)->address_counter;
    for (int n = 0; n < 12; ++n) {
        wd179x_command_w(0, 0xC0);
        Bytes id;
        EXPECT_EQ(read_transfer(&id), 0);
        ASSERT_EQ(id.size(), 6u);
        // Track first, then the sector at index 2 and the length code at 3, where 1 stands for 256
        // bytes. The last two bytes are the checksum.
        EXPECT_EQ(id[0], 6);
        EXPECT_EQ(id[2], (first + n) % 10);
        EXPECT_EQ(id[3], 1);
        const uint16_t crc = storagefix::crc16(id.data(), 4);
        // The checksum covers the first four bytes and arrives low byte first.
        EXPECT_EQ(id[4] | id[5] << 8, crc);
    }
    wd179x_init(1);
    EXPECT_EQ(wd179x_drive(0)->address_counter, (first + 12) % 10) << "the counter survives a reset";
}

TEST_F(Wd179x, ReadTrackFollowsTheTemplate) {
    struct Case {
        const char* name;
        int spt;
        bool dd;
    };
    // Forty sectors of 256 bytes are 10240 bytes of data alone, which tests where the track is cut
    // off.
    const Case cases[] = {{"double density, 18 sectors", 18, true},
                          {"single density, 10 sectors", 10, false},
                          {"40 sectors: more than a track holds", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry geo = g;
        geo.spt = c.spt;
        host.put("t.dsk", storagefix::plain_disc(geo));
        // The reset and the select must bring back double density, because the last case needs it
        // after the single density one.
        wd179x_init(1);
        ASSERT_NE(wd179x_select_drive(0, 0, counting_callback, "t.dsk"), nullptr);
        wd179x_set_geometry(0, 40, 1, static_cast<uint8_t>(c.spt), 256, 0, 0);
        // Switches the controller to single density; it has to come before the track is read.
        if (!c.dd) wd179x_command_w(0, 0xFE);
        seek_to(3);
        std::vector<Bytes> sectors;
        for (int s = 0; s < c.spt; ++s) sectors.push_back(sector_of(geo, 3, 0, s));
        wd179x_sector_w(0, 0);
        wd179x_command_w(0, 0xE0);
        Bytes track;
        read_transfer(&track);
        EXPECT_EQ(track, storagefix::expected_track(3, 0, c.spt, c.dd, sectors));
        // The next case puts another image under the same name, and a drive still holding that
        // name would not open it again.
        wd179x_stop_drive();
    }
}

TEST_F(Wd179x, WriteTrackWritesTheSectorsOfItsFields) {
    Bytes image = storagefix::plain_disc(g);
    insert("w.dsk", image, &g);
    seek_to(7);
    auto field = [](Bytes& t, uint8_t sector, uint8_t fill) {
        // Three 0xF5 and the ID mark 0xFE, then track 7, side 0, the sector and length code 1.
        // After 0xF7 and a short gap, 0xFB marks the data. With 256 fill bytes and the closing
        // 0xF7 a field is 270 bytes long.
        const uint8_t head[] = {0xF5, 0xF5, 0xF5, 0xFE, 7, 0, sector, 1, 0xF7, 0x4E, 0x4E, 0xF5, 0xFB};
        t.insert(t.end(), std::begin(head), std::end(head));
        t.insert(t.end(), 256, fill);
        t.push_back(0xF7);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> fields; // sector, fill
        bool mark_at_end;  // a last 0xFE ... 0xFB too close to the end
        int status;
    };
    // Sector 30 does not exist on this disc and must be passed over, while the field for sector 6
    // after it is still written. Without an ID mark the status stays at 0x03, BUSY and DRQ.
    const Case cases[] = {
        {"three fields", {{2, 0x11}, {0, 0x22}, {17, 0x33}}, false, 0},
        {"no ID mark", {}, false, 0x03},
        {"a data mark in the last bytes", {{5, 0x44}}, true, 0},
        {"a field past the geometry", {{30, 0x55}, {6, 0x66}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes track(40, 0x4E);
        for (auto [sector, fill] : c.fields) field(track, sector, fill);
        // Leaves room for the eight tail bytes, so they end exactly at 6144.
        track.resize(6144 - 8, 0x4E);
        if (c.mark_at_end) {
            // Only two bytes follow this data mark, too few for a sector, so sector 9 must stay as
            // it was.
            const uint8_t tail[] = {0xFE, 7, 0, 9, 1, 0xFB, 0x99, 0x99};
            track.insert(track.end(), std::begin(tail), std::end(tail));
        }
        track.resize(6144, 0x4E);
        // Without an ID mark the command never ends, so the bytes go in
        // without the status loop.
        wd179x_command_w(0, 0xF0);
        for (uint8_t b : track) wd179x_data_w(0, b);
        EXPECT_EQ(wd179x_drive(0)->status, c.status);
        // The expected image gathers the writes of all cases so far, as the file does.
        for (auto [sector, fill] : c.fields)
            if (sector < 18) std::memset(image.data() + g.offset(7, 0, sector), fill, 256);
        // Also gets rid of the command left waiting by the case without an ID mark.
        wd179x_stop_drive();
        EXPECT_EQ(host.get("w.dsk"), image);
        // The geometry is not given again, so the later cases need the drive to have kept it.
        ASSERT_NE(wd179x_select_drive(0, 0, counting_callback, "w.dsk"), nullptr);
        seek_to(7);
    }
}

TEST_F(Wd179x, FieldsBeyondOneTrackAreNotTaken) {
    // 300 ID marks with data marks: only fields whose sector lies whole in
    // the track are written, and nothing past the image.
    Bytes image = storagefix::plain_disc(g);
    insert("w.dsk", image, &g);
    seek_to(1);
    Bytes track;
    for (int i = 0; i < 300; ++i) {
        // Seven bytes a field, with the data mark at offset 5. A sector's 256 bytes therefore run
        // over the fields that follow.
        const uint8_t f[] = {0xFE, 1, 0, static_cast<uint8_t>(i % 18), 1, 0xFB, static_cast<uint8_t>(i)};
        track.insert(track.end(), std::begin(f), std::end(f));
    }
    track.resize(6144, 0x4E);
    wd179x_command_w(0, 0xF0);
    write_transfer(track);
    wd179x_stop_drive();
    Bytes after = host.get("w.dsk");
    ASSERT_EQ(after.size(), image.size());
    // Field k starts at 7k + 6 and covers 256 bytes; the next search begins
    // after them, so the fields taken are those at 7k with k a multiple of 38.
    for (int k = 0; k < 300 && 7 * k + 6 + 256 <= 6144; k += 38) {
        const size_t at = g.offset(1, 0, k % 18);
        EXPECT_TRUE(std::equal(after.begin() + static_cast<long>(at), after.begin() + static_cast<long>(at) + 256,
                               track.begin() + 7 * k + 6))
            << "field " << k;
        std::memcpy(image.data() + at, track.data() + 7 * k + 6, 256);
    }
    // Shows that the skipped fields left no trace anywhere in the image.
    EXPECT_EQ(after, image);
}

TEST_F(Wd179x, MissingImagesAndGeometry) {
    // An empty name: not ready, no file asked for.
    EXPECT_EQ(wd179x_select_drive(1, 0, counting_callback, ""), nullptr);
    EXPECT_EQ(wd179x_drive(1)->status, WD179X_NOT_READY);
    // The host was not even asked for a file.
    EXPECT_TRUE(host.asked.empty());
    // A drive whose image the host cannot open: every transfer fails at once.
    EXPECT_EQ(wd179x_select_drive(2, 0, counting_callback, "missing.dsk"), nullptr);
    struct Case {
        const char* name;
        int command;
    };
    const Case commands[] = {{"read sector", 0x80}, {"read address", 0xC0}, {"read track", 0xE0}};
    for (const Case& c : commands) {
        SCOPED_TRACE(c.name);
        // Goes to drive 2: the select returned no file but still made that drive the current one.
        wd179x_command_w(0, c.command);
        EXPECT_EQ(wd179x_drive(2)->status, WD179X_SEEK_ERROR);
    }
    // The write takes all its bytes first and reports the error at the end.
    wd179x_command_w(0, 0xA0);
    for (int i = 0; i < 256; ++i) wd179x_data_w(0, i);
    EXPECT_EQ(wd179x_drive(2)->status, WD179X_SEEK_ERROR);
    // A plain image whose geometry was never set has size 0.
    insert("plain.dsk", storagefix::plain_disc(g), nullptr);
    EXPECT_EQ(wd179x_drive(0)->image_size, 0u);
    wd179x_command_w(0, 0x80);
    EXPECT_EQ(wd179x_drive(0)->status, WD179X_SEEK_ERROR);
    // Sector lengths beyond the track buffer are refused.
    wd179x_set_geometry(0, 40, 1, 18, 8192, 0, 0);
    // The refused call leaves the earlier length in place.
    EXPECT_EQ(wd179x_drive(0)->sector_length, 256);
}

TEST_F(Wd179x, SelectKeepsOneOpenFilePerName) {
    host.put("a.dsk", storagefix::plain_disc(g));
    host.put("b.dsk", storagefix::plain_disc(g));
    HostFile* a = wd179x_select_drive(0, 0, counting_callback, "a.dsk");
    ASSERT_NE(a, nullptr);
    // Only the head changes, so the same handle comes back.
    EXPECT_EQ(wd179x_select_drive(0, 1, counting_callback, "a.dsk"), a);
    EXPECT_EQ(host.asked.size(), 1u) << "the same name again is not reopened";
    EXPECT_EQ(wd179x_drive(0)->head, 1);
    ASSERT_NE(wd179x_select_drive(0, 0, counting_callback, "b.dsk"), nullptr);
    EXPECT_EQ(host.open_now, 1) << "another name closes the first";
    // Drive number 8 is out of range, and the refusal leaves drive 0 selected.
    EXPECT_EQ(wd179x_select_drive(8, 0, counting_callback, "a.dsk"), nullptr);
    EXPECT_EQ(wd179x_selected(), 0);
}

TEST_F(Wd179x, WritesToAMemoryImageFailAsLostData) {
    host.serve_memory("m.dsk", storagefix::plain_disc(g));
    ASSERT_NE(wd179x_select_drive(0, 0, counting_callback, "m.dsk"), nullptr);
    wd179x_set_geometry(0, 40, 1, 18, 256, 0, 0);
    Bytes got;
    EXPECT_EQ(read_sector(4, 4, &got), 0);
    EXPECT_EQ(got, sector_of(g, 4, 0, 4));
    // The sector register still holds 4 from the read. The command accepts the whole sector, and
    // the failed write shows only in its final status.
    wd179x_command_w(0, 0xA0);
    EXPECT_EQ(write_transfer(Bytes(256, 0xAB)), WD179X_LOST_DATA);
}

TEST_F(Wd179x, SectorMapImages) {
    // Marks the first four sectors of track 17 as the directory, which the second case expects to
    // see as deleted data.
    auto dir = [](int t, int s) { return t == 17 && s < 4; };
    storagefix::MapImage m = storagefix::sector_map_image(40, 18, 99, dir);
    // No geometry is given, so tracks and sectors have to come from the map in the image.
    insert("m.dsk", m.image, nullptr);
    uint8_t t = 0, h = 0, s = 0;
    wd179x_read_sectormap(0, &t, &h, &s);
    // The highest numbers found, not counts: 40 tracks of 18 sectors give 39 and 17.
    EXPECT_EQ(t, 39);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 17);
    struct Case {
        const char* name;
        int track, head, sector;
        int status;
    };
    const Case cases[] = {
        {"a sector", 3, 0, 9, 0},
        {"a directory sector", 17, 0, 2, WD179X_DELETED_DAM},
        {"no such sector", 3, 0, 20, WD179X_SEEK_ERROR},
        {"no such side", 3, 1, 9, WD179X_SEEK_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is already open, so this only changes the head.
        wd179x_select_drive(0, static_cast<uint8_t>(c.head), counting_callback, "m.dsk");
        Bytes got;
        EXPECT_EQ(read_sector(c.track, c.sector, &got), c.status);
        // A sector that was not found delivers no data to compare.
        if (c.status != WD179X_SEEK_ERROR) {
            EXPECT_EQ(got, sector_of(g, c.track, 0, c.sector));
        }
    }
}

TEST_F(Wd179x, ShortAndUnendedMapsStopAtTheirLastEntry) {
    struct Case {
        const char* name;
        size_t length; // bytes of the image
        int whole;     // entries the map really holds
    };
    // An entry is three bytes and the map ends at 8704, where the sectors begin: 8704 / 3 leaves
    // 2901 whole entries. 99 bytes hold 33, and 17 bytes hold five with two bytes over.
    const Case cases[] = {{"no end mark", 8704 + 2901 * 256, 2901},
                          {"shorter than the map", 99, 33},
                          {"an entry cut in two", 3 * 5 + 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries (i / 250, i % 250, 0) with no end mark.
        Bytes image(c.length, 0);
        // Going three bytes past the map also writes entry 2901 at 8703 to 8705, across the end. A
        // reader that did not stop at the last whole entry would find it there.
        for (size_t i = 0; 3 * i + 2 < std::min<size_t>(c.length, 8704 + 3); ++i) {
            if (3 * i + 2 >= image.size()) break;
            image[3 * i] = static_cast<uint8_t>(i / 250);
            image[3 * i + 1] = static_cast<uint8_t>(i % 250);
        }
        // Track 0, sector 5 without its third byte. Taken as an entry, it would answer the search
        // below.
        if (c.length == 3 * 5 + 2) image[15] = 0, image[16] = 5; // the sixth entry, cut short
        host.put("u.dsk", image);
        wd179x_init(1);
        ASSERT_NE(wd179x_select_drive(0, 0, counting_callback, "u.dsk"), nullptr);
        uint8_t t, h, s;
        wd179x_read_sectormap(0, &t, &h, &s);
        EXPECT_EQ(wd179x_drive(0)->secmap_entries, c.whole);
        auto status_of = [&](int entry) {
            // Finds track and sector by the same rule that filled the map: entry 2900 is track 11,
            // sector 150.
            wd179x_track_w(0, entry / 250);
            wd179x_sector_w(0, entry % 250);
            wd179x_command_w(0, 0x80);
            // A command that finds its sector leaves BUSY and DRQ set here, as no data is read.
            return wd179x_drive(0)->status;
        };
        EXPECT_EQ(status_of(c.whole), WD179X_SEEK_ERROR) << "the entry after the last whole one";
        // Only this image holds any sector data. Its last entry uses the final 256 bytes of the
        // file.
        if (c.length > 8704) {
            EXPECT_EQ(status_of(c.whole - 1), WD179X_BUSY | WD179X_DRQ);
        }
        wd179x_stop_drive();
    }
}

} // namespace
