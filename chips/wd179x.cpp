// The WD179X works on whole sectors: a read command fetches the sector from
// the image into the drive's buffer at once and the CPU then takes it byte by
// byte; a write collects the bytes and writes the sector with the last one.
// Busy time is a count of status reads, so a polling DOS sees the same
// sequence whatever the host's speed.
#include "chips/wd179x.h"

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "host/osdepend.h"

namespace {

// Each drive keeps its own registers, track buffer, image handle and optional sector map here.
// wd179x_init frees secmap, so that pointer must be null or come from malloc.
Wd179xDrive wd[WD179X_DRIVES];
// Index into wd for the register handlers, which take no drive number. It changes only in
// wd179x_select_drive, after the range check, so wd[drv] needs no check elsewhere.
uint8_t drv;

// Bytes in a whole track, chosen by the density flag. Read Track builds this many, Write Track
// collects this many, and format_track scans the same length, so the drive's buffer must hold at
// least TRACK_DD bytes.
constexpr int TRACK_DD = 6144;
constexpr int TRACK_SD = 3172;
constexpr int MAX_FORMAT_FIELDS = 256;

// Values for last_command, with the option bits dropped: 0x80 and 0x90 are both stored as
// CMD_READ_SECTOR. When a write completes, wd179x_data_w compares against CMD_WRITE_TRACK and
// treats anything else as a sector write.
enum : uint8_t {
    CMD_READ_SECTOR = 0x80,
    CMD_WRITE_SECTOR = 0xA0,
    CMD_READ_TRACK = 0xE0,
    CMD_WRITE_TRACK = 0xF0,
};

void wdlog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void wdlog(const char* format, ...) {
    // With no log file open nothing is formatted, but the arguments have already been evaluated by
    // the caller.
    if (!errorlog) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(errorlog, format, args);
    va_end(args);
}

const char* game_name() { return Machine && Machine->gamedrv ? Machine->gamedrv->name : ""; }

// Builds the table for the 16-bit CRC with polynomial 0x1021, high bit first, at compile time.
// Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts the top bit
// out and leaves 0x1021.
constexpr std::array<uint16_t, 256> make_crc_table() {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint16_t, 256> crc_table = make_crc_table();

// Advances the CRC by one byte. With crc 0xFFFF and byte 0xFE the index is 0xFF ^ 0xFE = 1, so the
// result is 0xFF00 ^ 0x1021 = 0xEF21.
uint16_t crc_step(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ crc_table[((crc >> 8) ^ byte) & 0xFF]);
}

// Passes the interrupt state to the callback given at drive selection: 1 when a transfer's last
// byte has moved, 0 on a status read or a forced interrupt. A null callback is allowed.
void raise(Wd179xDrive& w, int state) {
    if (w.callback) w.callback(state);
}

// A sector-map entry: track, sector, flags (bit 4 side, bit 5 deleted mark).
// The walk never passes the entries the image really holds.
int find_map_entry(const Wd179xDrive& w, uint8_t track, uint8_t head, uint8_t sector) {
    // The returned index is also the sector's position in the image, which seek relies on. If two
    // entries match, the first one wins.
    for (int i = 0; i < w.secmap_entries; ++i) {
        const uint8_t* e = w.secmap + 3 * i;
        // A track byte of 0xFF ends the list early; the unused tail of the map is filled with it.
        if (e[0] == 0xFF) break;
        if (e[0] == track && e[1] == sector && ((e[2] >> 4) & 1) == head) return i;
    }
    return -1;
}

// Positions the image at a sector: 0, or 0x10 when there is no such sector.
uint8_t seek(Wd179xDrive& w, uint8_t track, uint8_t head, uint8_t sector) {
    if (!w.image_file) return WD179X_SEEK_ERROR; // nothing to position
    uint64_t offset;
    // A loaded map replaces the geometry completely: tracks, heads and sec_per_track are not
    // consulted, and a sector exists if the map names it.
    if (w.secmap) {
        int i = find_map_entry(w, track, head, sector);
        if (i < 0) {
            wdlog("WD179X seek #%d track:%d head:%d sector:%d : seek err\n", drv, track, head, sector);
            return WD179X_SEEK_ERROR;
        }
        // Sector data follows the map in entry order, 256 bytes per entry whatever sector_length
        // says. Entry 2 therefore lies 512 bytes after the end of the map.
        offset = WD179X_SECTORMAP_SIZE + 256u * static_cast<unsigned>(i);
        wdlog("WD179X seek #%d track:%d head:%d sector:%d-> offset #0x%08lX\n", drv, track, head, sector,
              static_cast<unsigned long>(offset));
    } else {
        // Each coordinate is checked separately, because one that is too large could still give an
        // offset inside the image and land on another track's or head's sector.
        if (track >= w.tracks) {
            wdlog("WD179X track %d >= %d\n", track, w.tracks);
            return WD179X_SEEK_ERROR;
        }
        if (head >= w.heads) {
            wdlog("WD179X head %d >= %d\n", head, w.heads);
            return WD179X_SEEK_ERROR;
        }
        if (sector >= w.sec_per_track) {
            wdlog("WD179X sector %d >= %d\n", sector, w.sec_per_track);
            return WD179X_SEEK_ERROR;
        }
        // Sectors count from 0 and the heads of a track lie next to each other. With 256-byte
        // sectors, 18 per track and 1 head, track 2 sector 3 is at 256 * (3 + 18 * 2) = 9984, or
        // 0x2700.
        offset = static_cast<uint64_t>(w.sector_length) *
                 (sector + static_cast<uint64_t>(w.sec_per_track) * (head + static_cast<uint64_t>(track) * w.heads));
        wdlog("WD179X seek #%d track:%d head:%d sector:%d-> offset #0x%08lX\n", drv, track, head, sector,
              static_cast<unsigned long>(offset));
        // image_size is computed from the geometry, not measured from the file. It is 0 after
        // wd179x_init, so without a map seeks fail here until wd179x_set_geometry has been called.
        if (offset >= w.image_size) {
            wdlog("WD179X seek offset %ld >= %ld\n", static_cast<long>(offset), static_cast<long>(w.image_size));
            return WD179X_SEEK_ERROR;
        }
    }
    // osd_fseek is given an int, so the range is tested before the cast could change the offset.
    if (offset > static_cast<uint64_t>(INT_MAX) || osd_fseek(w.image_file, static_cast<int>(offset), 0) < 0) {
        wdlog("WD179X seek failed\n");
        return WD179X_SEEK_ERROR;
    }
    return 0;
}

// Ends every read transfer: the data address mark of the sector just read.
uint8_t deleted_mark(const Wd179xDrive& w) {
    if (w.secmap) {
        int i = find_map_entry(w, w.track, w.head, w.sector);
        if (i < 0) return WD179X_SEEK_ERROR;
        return w.secmap[3 * i + 2] & WD179X_DELETED_DAM;
    }
    // Without a map, the directory sectors are the ones reported as deleted. With 18 sectors per
    // track and 1 head, track 17 sector 2 is logical 17 * 18 + 2 = 308, which falls in a directory
    // at 306 of length 10. A dir_length of 0 matches nothing.
    unsigned logical = (static_cast<unsigned>(w.track) * w.heads + w.head) * w.sec_per_track + w.sector;
    if (logical >= w.dir_sector && logical < static_cast<unsigned>(w.dir_sector) + w.dir_length) {
        wdlog("WD179X deleted DAM at sector #%u\n", logical);
        return WD179X_DELETED_DAM;
    }
    return 0;
}

// Opens a transfer of count bytes in either direction. busy_count is 0 so that status reads do not
// count BUSY away; it stays set until the data register has moved the last byte. status_drq is the
// lasting copy of DRQ that each status read puts back.
void start_transfer(Wd179xDrive& w, int count) {
    w.data_offset = 0;
    w.data_count = count;
    w.status_drq = WD179X_DRQ;
    w.status = WD179X_BUSY | WD179X_DRQ;
    w.busy_count = 0;
}

// {count, value} pairs; SECTOR_PART marks where the part repeated per sector
// starts.
struct TrackPair {
    uint8_t count;
    uint8_t value;
};
// A count of 0 ends the template. The values 0xF5, 0xFE, 0xFB, 0x80, 0x81 and 0xF7 are
// instructions to build_track; the others are written as they stand.
constexpr TrackPair template_dd[] = {
    {16, 0x4E}, {8, 0x00},                                                          // track start
    {3, 0xF5},  {1, 0xFE}, {1, 0x80}, {1, 0xF7}, {22, 0x4E}, {12, 0x00}, {3, 0xF5}, // per sector
    {1, 0xFB},  {1, 0x81}, {1, 0xF7}, {16, 0x4E}, {8, 0x00},  {0, 0},
};
constexpr TrackPair template_sd[] = {
    {16, 0xFF}, {8, 0x00}, {1, 0xFC},
    {11, 0xFF}, {6, 0x00}, {1, 0xFE}, {1, 0x80}, {1, 0xF7}, {10, 0xFF}, {4, 0x00},
    {1, 0xFB},  {1, 0x81}, {1, 0xF7}, {0, 0},
};
// Index of the first repeated pair: {3, 0xF5} here and {11, 0xFF} in the single density template.
// Adding or removing a pair in front of them means changing these too.
constexpr int SECTOR_PART_DD = 2;
constexpr int SECTOR_PART_SD = 3;

// Builds a raw track in the buffer by running the template, once through and then from the sector
// part again for each further sector. Sector contents come from the image through seek, so the
// image must be present. On an error it returns before a transfer is set up, leaving the error in
// status.
void build_track(Wd179xDrive& w) {
    const int length = w.density ? TRACK_DD : TRACK_SD;
    const TrackPair* pairs = w.density ? template_dd : template_sd;
    const int sector_part = w.density ? SECTOR_PART_DD : SECTOR_PART_SD;
    int pos = 0;
    uint16_t crc = 0xFFFF;
    int next_id = 0;
    uint8_t data_sector = 0;
    int data_length = 0;
    // Bytes past the end of the track are dropped, so a template step that straddles the end
    // cannot run over.
    auto put = [&](uint8_t v) {
        if (pos < length) w.buffer[pos++] = v;
    };
    // There is no step in the loop header because the end marker sets p itself; an ordinary pair
    // advances it at the bottom.
    for (int p = 0; pos < length;) {
        const TrackPair pair = pairs[p];
        if (pair.count == 0) {
            // next_id counts the IDs written so far. With 18 sectors per track the part repeats
            // until IDs 0 to 17 are out, and the rest of the track is filled with 0xFF.
            if (next_id < w.sec_per_track) {
                p = sector_part;
                continue;
            }
            std::memset(w.buffer + pos, 0xFF, static_cast<size_t>(length - pos));
            pos = length;
            break;
        }
        for (int c = 0; c < pair.count && pos < length; ++c) {
            switch (pair.value) {
            case 0xF5:
                put(0xA1);
                crc = 0xFFFF;
                break;
            // The mark is stored before the CRC is preset, so the CRC covers only the bytes that
            // follow it.
            case 0xFE:
            case 0xFB:
                put(pair.value);
                crc = 0xFFFF;
                break;
            // Writes the ID field: track, head, sector and length code. The code also gives the
            // size of the data field to come: 256-byte sectors give code 1 and 256 bytes, 128-byte
            // sectors give code 0 and 128 bytes.
            case 0x80: {
                const uint8_t id[4] = {w.track, w.head, static_cast<uint8_t>(next_id),
                                       static_cast<uint8_t>(w.sector_length >> 8)};
                for (uint8_t b : id) {
                    put(b);
                    crc = crc_step(crc, b);
                }
                // Kept for the 0x81 step, since next_id has already moved on when the data of this
                // sector is fetched.
                data_sector = id[2];
                data_length = id[3] ? id[3] * 256 : 128;
                ++next_id;
                break;
            }
            case 0x81: {
                if (uint8_t s = seek(w, w.track, w.head, data_sector)) {
                    w.status = s;
                    return;
                }
                // Only what fits before the end of the track is read.
                int n = data_length < length - pos ? data_length : length - pos;
                if (osd_fread(w.image_file, w.buffer + pos, n) != n) {
                    w.status = WD179X_CRC_ERROR;
                    return;
                }
                for (int i = 0; i < n; ++i) crc = crc_step(crc, w.buffer[pos + i]);
                pos += n;
                break;
            }
            case 0xF7:
                put(static_cast<uint8_t>(crc & 0xFF));
                put(static_cast<uint8_t>(crc >> 8));
                break;
            default:
                put(pair.value);
                break;
            }
        }
        ++p;
    }
    w.data_offset = 0;
    w.status_drq = WD179X_DRQ;
    w.busy_count = 0;
    w.data_count = length;
    // The bits can be ORed in because the caller enters with status 0 and errors have returned
    // earlier.
    w.status |= WD179X_BUSY | WD179X_DRQ;
}

// Writes the sectors of a formatted track: each ID's sector number with the
// data that follows its 0xFB mark. Only whole sectors inside the track are
// taken, and no more fields than a track can name.
void format_track(Wd179xDrive& w) {
    const int length = w.density ? TRACK_DD : TRACK_SD;
    const int seclen = w.sector_length;
    struct Field {
        uint8_t sector;
        int start;
    };
    Field fields[MAX_FORMAT_FIELDS];
    int count = 0;
    for (int i = 0; i < length && count < MAX_FORMAT_FIELDS;) {
        // The four bytes after 0xFE are track, head, sector and length. With the mark at 60, the
        // sector number is at 63 and the search for 0xFB starts at 65. The track and head bytes
        // are not used; the drive's own position decides where the data goes.
        const uint8_t* id = static_cast<const uint8_t*>(std::memchr(w.buffer + i, 0xFE, static_cast<size_t>(length - i)));
        if (!id) break;
        int at = static_cast<int>(id - w.buffer);
        if (at + 4 >= length) break;
        uint8_t sector = w.buffer[at + 3];
        int from = at + 5;
        const uint8_t* mark = static_cast<const uint8_t*>(std::memchr(w.buffer + from, 0xFB, static_cast<size_t>(length - from)));
        if (!mark) break;
        int start = static_cast<int>(mark - w.buffer) + 1;
        if (start + seclen > length) {
            wdlog("WD179X format: sector %d runs past the track, skipped\n", sector);
            break;
        }
        fields[count++] = {sector, start};
        // Continues behind the data, so a 0xFE among the sector's bytes is not taken for another
        // ID.
        i = start + seclen;
    }
    for (int f = 0; f < count; ++f) {
        // A sector the image does not have is passed over and the later ones are still written, so
        // status ends with the result of the last one tried. A short write stops the loop at once.
        w.status = seek(w, w.track, w.head, fields[f].sector);
        if (w.status) continue;
        if (osd_fwrite(w.image_file, w.buffer + fields[f].start, seclen) != seclen) {
            w.status = WD179X_LOST_DATA;
            return;
        }
    }
}

// Handles the head movement commands, 0x00 to 0x7F. The move itself is immediate; busy_count only
// makes the following status reads show BUSY for a while. The low two bits give the number of
// status reads per track stepped, from 1 to 4.
void type1_command(Wd179xDrive& w, uint8_t value) {
    const int rate = (value & 3) + 1;
    if (value < 0x10) {
        wdlog("WD179X #%d cmd $%02X RESTORE\n", drv, value);
        // The distance must be taken before track is cleared. From track 10 with rate bits 2 the
        // drive stays busy for 10 * 3 = 30 status reads.
        w.busy_count = static_cast<uint8_t>(w.track * rate);
        w.track = 0;
        w.track_reg = 0;
    } else if (value < 0x20) {
        wdlog("WD179X #%d cmd $%02X SEEK $%02X\n", drv, value, w.data);
        // The target track is whatever was last put in the data register. From track 5 to 20 at
        // rate 1 this gives 15.
        w.busy_count = static_cast<uint8_t>(std::abs(w.data - w.track) * rate);
        w.track = w.data;
    } else if (value < 0x40) {
        // Plain STEP repeats the direction left by the last STEP_IN or STEP_OUT; after wd179x_init
        // that is inward.
        wdlog("WD179X #%d cmd $%02X STEP dir $%02X\n", drv, value, static_cast<uint8_t>(w.direction));
        w.busy_count = static_cast<uint8_t>(rate);
        w.track = static_cast<uint8_t>(w.track + w.direction);
    } else if (value < 0x60) {
        wdlog("WD179X #%d cmd $%02X STEP_IN\n", drv, value);
        w.busy_count = static_cast<uint8_t>(rate);
        w.direction = 1;
        w.track = static_cast<uint8_t>(w.track + 1);
    } else {
        wdlog("WD179X #%d cmd $%02X STEP_OUT\n", drv, value);
        w.busy_count = static_cast<uint8_t>(rate);
        w.direction = -1;
        w.track = static_cast<uint8_t>(w.track - 1);
    }
    if (w.busy_count) w.status = WD179X_BUSY;
    // wd179x_status_r XORs this in, so the INDEX bit flips from one read to the next and polling
    // software sees a turning disk.
    w.status_ipl = WD179X_INDEX;
    if (w.track >= w.tracks) w.status |= WD179X_SEEK_ERROR;
    if (w.track == 0) w.status |= WD179X_TRACK0;
    // Bit 4 lets the track register follow the head. SEEK codes have it set by their range, while
    // RESTORE codes lack it and clear the register themselves.
    if (value & 0x10) w.track_reg = w.track;
    if (value & 0x08) w.status |= WD179X_HEAD_LOADED;
    // Bit 2 asks for a check of the register against the head. STEP_IN as 0x44 from track 5 moves
    // the head to 6 but leaves the register at 5, giving a seek error; 0x54 updates both and
    // passes.
    if ((value & 0x04) && w.track_reg != w.track) w.status |= WD179X_SEEK_ERROR;
}

} // namespace

void wd179x_init(int track0) {
    for (Wd179xDrive& w : wd) {
        w.tracks = 40;
        w.heads = 1;
        w.density = 1;
        w.sec_per_track = 18;
        w.sector_length = 256;
        w.head = 0;
        w.track = 0;
        w.track_reg = 0;
        w.direction = 1;
        w.sector = 0;
        w.data = 0;
        w.status = track0 ? WD179X_TRACK0 : 0;
        w.status_drq = 0;
        w.status_ipl = 0;
        w.busy_count = 0;
        w.data_offset = 0;
        w.data_count = 0;
        w.image_name = nullptr;
        w.image_size = 0;
        w.dir_sector = 0;
        w.dir_length = 0;
        // free accepts null, so drives without a map need no test. Clearing the pointer prevents a
        // second free on the next init and sends seek back to the geometry.
        std::free(w.secmap);
        w.secmap = nullptr;
        w.secmap_entries = 0;
    }
}

// Makes a drive current and returns its open image, or null if there is none. The name pointer is
// stored without copying the text, so the string must stay valid while the drive may still refer
// to it. An out-of-range drive leaves the current selection alone.
HostFile* wd179x_select_drive(uint8_t drive, uint8_t head, Wd179xCallback callback, const char* name) {
    if (drive >= WD179X_DRIVES) return nullptr;
    wdlog("WD179X select #%d head %d\n", drive, head);
    drv = drive;
    Wd179xDrive& w = wd[drive];
    w.head = head;
    w.status_ipl = WD179X_INDEX;
    w.callback = callback;
    if (!name) name = "";
    // Names are compared by content, so selecting the same image through another pointer keeps the
    // file open.
    if (w.image_name && std::strcmp(w.image_name, name) != 0 && w.image_file) {
        wdlog("WD179X close image #%d %s\n", drive, w.image_name);
        osd_fclose(w.image_file);
        w.image_file = nullptr;
    }
    if (!name[0]) {
        w.status = WD179X_NOT_READY;
        return nullptr;
    }
    w.image_name = name;
    // Selecting a drive again is cheap and keeps its track and sector; these are reset only when a
    // file is newly opened below.
    if (w.image_file) return w.image_file;
    wdlog("WD179X open image #%d %s\n", drive, name);
    w.image_file = osd_fopen(game_name(), name, FILETYPE_DRIVE_IMAGE, 1);
    if (w.image_file) {
        w.track = 0;
        w.head = 0;
        w.sector = 0;
    }
    return w.image_file;
}

// Closes the images of all drives. image_name is kept, but with image_file null the next selection
// under that name opens the file again.
void wd179x_stop_drive() {
    for (int d = 0; d < WD179X_DRIVES; ++d) {
        Wd179xDrive& w = wd[d];
        w.busy_count = 0;
        w.status = 0;
        w.status_drq = 0;
        w.status_ipl = 0;
        if (w.image_file) {
            osd_fclose(w.image_file);
            w.image_file = nullptr;
            wdlog("WD179X drive #%d image %s closed\n", d, w.image_name ? w.image_name : "");
        }
    }
}

// Loads the map from the start of the drive's image and reports the highest track, head and sector
// numbers found, not counts: a 40-track image numbered from 0 gives 39. The results are 0 when the
// drive is out of range or has no image. Each output pointer may be null.
void wd179x_read_sectormap(uint8_t drive, uint8_t* tracks, uint8_t* heads, uint8_t* sectors) {
    uint8_t t = 0, h = 0, s = 0;
    if (drive < WD179X_DRIVES && wd[drive].image_file) {
        Wd179xDrive& w = wd[drive];
        // An earlier map's memory is reused. Once allocated, the map governs seek even if the read
        // below fails; it then has no entries and each lookup misses.
        if (!w.secmap) w.secmap = static_cast<uint8_t*>(std::malloc(WD179X_SECTORMAP_SIZE));
        if (w.secmap) {
            int got = 0;
            if (osd_fseek(w.image_file, 0, 0) >= 0) got = osd_fread(w.image_file, w.secmap, WD179X_SECTORMAP_SIZE);
            if (got < 0) got = 0;
            std::memset(w.secmap + got, 0xFF, static_cast<size_t>(WD179X_SECTORMAP_SIZE - got));
            // A short file's map ends after its last whole entry.
            w.secmap_entries = got / 3;
            for (int i = 0; i < w.secmap_entries; ++i) {
                const uint8_t* e = w.secmap + 3 * i;
                if (e[0] == 0xFF) break;
                if (e[0] > t) t = e[0];
                if (e[1] > s) s = e[1];
                if (((e[2] >> 4) & 1) > h) h = 1;
            }
            if (s == 0xFF) wdlog("warning: WD179X drive #%d map names sector 255, 255 sec/track assumed\n", drive);
            wdlog("WD179X geometry for drive #%d is %d tracks, %d heads, %d sec/track\n", drive, t + 1, h + 1,
                  s == 0xFF ? 255 : s + 1);
        }
    }
    if (tracks) *tracks = t;
    if (heads) *heads = h;
    if (sectors) *sectors = s;
}

// Takes counts, unlike the highest numbers returned by wd179x_read_sectormap. A refused call
// leaves the old geometry in place.
void wd179x_set_geometry(uint8_t drive, uint8_t tracks, uint8_t heads, uint8_t sectors, uint16_t sector_length,
                         uint16_t dir_sector, uint16_t dir_length) {
    if (drive >= WD179X_DRIVES) {
        wdlog("WD179X drive #%d not supported!\n", drive);
        return;
    }
    // Whole sectors are read straight into the track buffer, so none may be longer than it.
    if (sector_length > WD179X_TRACK_BUFFER) {
        wdlog("error: WD179X drive #%d sector length %d exceeds the track buffer\n", drive, sector_length);
        return;
    }
    wdlog("WD179X geometry for drive #%d is %d tracks, %d heads, %d sec/track\n", drive, tracks, heads, sectors);
    if (dir_length) wdlog("WD179X directory at sector # %d, %d sectors\n", dir_sector, dir_length);
    Wd179xDrive& w = wd[drive];
    w.tracks = tracks;
    w.heads = heads;
    w.sec_per_track = sectors;
    w.sector_length = sector_length;
    w.dir_sector = dir_sector;
    w.dir_length = dir_length;
    // The cast makes the whole product 64 bits wide. For 40 tracks, 1 head and 18 sectors of 256
    // bytes it is 184320.
    w.image_size = static_cast<uint64_t>(tracks) * heads * sectors * sector_length;
}

// Returns the status as it was on entry; the changes below show up on the next read. With
// busy_count 3, three reads return BUSY and the fourth does not. Each read also drops the
// interrupt line through the callback.
int wd179x_status_r() {
    Wd179xDrive& w = wd[drv];
    uint8_t result = w.status;
    raise(w, 0);
    if (w.busy_count && --w.busy_count == 0) w.status &= static_cast<uint8_t>(~WD179X_BUSY);
    // Restores the DRQ bit that wd179x_data_r clears with each byte, for as long as status_drq
    // says the transfer is running.
    w.status = static_cast<uint8_t>((w.status ^ w.status_ipl) | w.status_drq);
    wdlog("wd179x_status_r: %02x\n", result);
    return result;
}

int wd179x_track_r() {
    wdlog("wd179x_track_r: %02x\n", wd[drv].track_reg);
    return wd[drv].track_reg;
}

int wd179x_sector_r() {
    wdlog("wd179x_sector_r: %02x\n", wd[drv].sector);
    return wd[drv].sector;
}

int wd179x_data_r() {
    Wd179xDrive& w = wd[drv];
    // With no transfer running, the read simply returns the data register, which holds the last
    // byte read or written.
    if (w.data_count > 0) {
        w.status &= static_cast<uint8_t>(~WD179X_DRQ);
        // The last byte ends the transfer: status_drq is cleared so status reads stop restoring
        // DRQ, BUSY goes, the deleted mark is added and the interrupt is raised.
        if (--w.data_count == 0) {
            w.status_drq = 0;
            w.status &= static_cast<uint8_t>(~WD179X_BUSY);
            w.status |= deleted_mark(w);
            raise(w, 1);
        }
        if (w.data_offset < WD179X_TRACK_BUFFER) w.data = w.buffer[w.data_offset++];
    }
    return w.data;
}

// Decodes a command byte. The order of the tests matters: 0xFE and 0xFF would otherwise run as
// Write Track, and a forced interrupt must work while a transfer is still open.
void wd179x_command_w(int, int data) {
    Wd179xDrive& w = wd[drv];
    const uint8_t value = static_cast<uint8_t>(data);
    // These two codes set the density, 0xFE single and 0xFF double, and leave status and any
    // transfer untouched.
    if (value == 0xFE || value == 0xFF) {
        w.density = value & 1;
        return;
    }
    if ((value & 0xF0) == 0xD0) {
        wdlog("WD179X #%d cmd $%02X FORCE_INT\n", drv, value);
        // Drops the rest of the transfer. A write stopped this way leaves the image unchanged,
        // since the buffer is written out only with its last byte.
        w.data_count = 0;
        w.data_offset = 0;
        w.status_drq = 0;
        w.status_ipl = WD179X_INDEX;
        w.status &= 0xFC;
        raise(w, 0);
        w.busy_count = 0;
        return;
    }
    if (value < 0x80) {
        type1_command(w, value);
        return;
    }
    // Stops the INDEX flipping, which belongs to head movement commands.
    w.status_ipl = 0;
    switch (value & 0xF0) {
    case 0x80:
    case 0x90:
        wdlog("WD179X #%d cmd $%02X READ_SEC\n", drv, value);
        w.last_command = CMD_READ_SECTOR;
        w.status = seek(w, w.track, w.head, w.sector);
        if (w.status) return;
        w.data_offset = 0;
        w.data_count = w.sector_length;
        if (osd_fread(w.image_file, w.buffer, w.sector_length) != w.sector_length) {
            w.status = WD179X_LOST_DATA;
            return;
        }
        w.status_drq = WD179X_DRQ;
        w.status = WD179X_BUSY | WD179X_DRQ;
        w.busy_count = 0;
        break;
    case 0xA0:
    case 0xB0:
        wdlog("WD179X #%d cmd $%02X WRITE_SEC\n", drv, value);
        w.last_command = CMD_WRITE_SECTOR;
        // Nothing is looked up yet. wd179x_data_w seeks when the last byte arrives, so a missing
        // sector is reported after the transfer, not before it.
        start_transfer(w, w.sector_length);
        break;
    case 0xC0: {
        wdlog("WD179X #%d cmd $%02X READ_DAM\n", drv, value);
        w.status = seek(w, w.track, w.head, w.sector);
        if (w.status) return;
        // address_counter stands in for the sector passing under the head: repeated commands
        // return sector 0, 1, 2 and so on, wrapping at sec_per_track. The current sector must
        // still exist for the seek above to succeed.
        const uint8_t id[4] = {w.track, w.head, w.address_counter, static_cast<uint8_t>(w.sector_length >> 8)};
        uint16_t crc = 0xFFFF;
        for (int i = 0; i < 4; ++i) {
            w.buffer[i] = id[i];
            crc = crc_step(crc, id[i]);
        }
        w.buffer[4] = static_cast<uint8_t>(crc & 0xFF);
        w.buffer[5] = static_cast<uint8_t>(crc >> 8);
        if (++w.address_counter >= w.sec_per_track) w.address_counter = 0;
        start_transfer(w, 6);
        break;
    }
    case 0xE0:
        wdlog("WD179X #%d cmd $%02X READ_TRK\n", drv, value);
        w.last_command = CMD_READ_TRACK;
        // Confirms that the position exists and leaves status at 0, which build_track needs.
        w.status = seek(w, w.track, w.head, w.sector);
        if (!w.status) build_track(w);
        break;
    default: // 0xF0-0xFD
        wdlog("WD179X #%d cmd $%02X WRITE_TRK\n", drv, value);
        w.last_command = CMD_WRITE_TRACK;
        start_transfer(w, w.density ? TRACK_DD : TRACK_SD);
        break;
    }
}

void wd179x_track_w(int, int data) {
    Wd179xDrive& w = wd[drv];
    // Sets the head position along with the register, so a following SEEK measures its distance
    // from here.
    w.track_reg = w.track = static_cast<uint8_t>(data);
    wdlog("WD179X #%d trk $%02X\n", drv, w.track_reg);
}

void wd179x_sector_w(int, int data) {
    Wd179xDrive& w = wd[drv];
    w.sector = static_cast<uint8_t>(data);
    wdlog("WD179X #%d sec $%02X\n", drv, w.sector);
}

void wd179x_data_w(int, int data) {
    Wd179xDrive& w = wd[drv];
    if (w.data_count > 0) {
        if (w.data_offset < WD179X_TRACK_BUFFER) w.buffer[w.data_offset++] = static_cast<uint8_t>(data);
        if (--w.data_count == 0) {
            wdlog("WD179X buffered %d byte\n", w.data_offset);
            w.status_drq = 0;
            if (w.last_command == CMD_WRITE_TRACK) {
                format_track(w);
            } else {
                // The result of seek replaces the whole status, which also removes BUSY and DRQ.
                // The target is the position held now, at the last byte.
                w.status = seek(w, w.track, w.head, w.sector);
                if (!w.status && osd_fwrite(w.image_file, w.buffer, w.sector_length) != w.sector_length)
                    w.status = WD179X_LOST_DATA;
            }
            w.data_offset = 0;
            raise(w, 1);
        }
    } else {
        wdlog("WD179X #%d data $%02X\n", drv, static_cast<uint8_t>(data));
    }
    // The register is loaded during transfers as well as outside them; this is how software passes
    // the target track to SEEK.
    w.data = static_cast<uint8_t>(data);
}

// Puts an already open file in a drive and takes ownership: the file is closed here if the drive
// number is out of range, otherwise on a later image change or stop. It must not be the handle the
// drive already holds, because that one is closed first.
void wd179x_use_image(uint8_t drive, const char* name, HostFile* file) {
    if (drive >= WD179X_DRIVES) {
        if (file) osd_fclose(file);
        return;
    }
    Wd179xDrive& w = wd[drive];
    if (w.image_file) osd_fclose(w.image_file);
    w.image_name = name;
    w.image_file = file;
}

// Gives read-only access to a drive's state, or null for a number out of range.
const Wd179xDrive* wd179x_drive(int drive) { return drive >= 0 && drive < WD179X_DRIVES ? &wd[drive] : nullptr; }
int wd179x_selected() { return drv; }
