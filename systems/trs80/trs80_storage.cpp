// Which drive and side each TRS-80 drive select value names, its disc probe,
// and its CMD loader. A system disc carries a table of all four drives'
// geometry, so the first select probes every drive; any other image is taken
// for one with a sector map.
#include "systems/trs80/trs80_storage.h"

#include <cstdio>

#include "chips/wd179x.h"
#include "core/kivo.h"
#include "systems/storage/cmdfile.h"
#include "systems/storage/drives.h"

namespace trs80 {

namespace {

constexpr int GRANULE = 5; // sectors

struct Select {
    uint8_t data;
    uint8_t drive;
    uint8_t side;
};
constexpr Select selects[] = {
    {0x01, 0, 0}, {0x02, 1, 0}, {0x04, 2, 0}, {0x08, 3, 0}, {0x09, 0, 1}, {0x0A, 1, 1}, {0x0C, 2, 1},
};

void probe(int, HostFile* system_disc);
// The system disc's table covers all four drives.
constexpr DriveRules rules = {"trs80", trs80_fdc_callback, probe, true};
DriveLatch drives = {&rules, {}, 0, {1, 1, 1, 1}};

void warn(const char* what, int drive) {
    if (errorlog) std::fprintf(errorlog, "warning: trs80 drive #%d %s\n", drive, what);
}

// Record i of the system disc's parameter table gives drive i's geometry.
void set_from_record(int i, const uint8_t* r) {
    if (r[3] == 0xFF) warn("has 256 tracks, 255 used", i);
    const uint8_t tracks = r[3] == 0xFF ? 0xFF : static_cast<uint8_t>(r[3] + 1);
    const uint8_t heads = (r[7] & 0x40) ? 2 : 1;
    const auto sectors = static_cast<uint8_t>(r[4] / heads);
    if (sectors == 0) warn("has no sectors per track", i);
    unsigned sector = static_cast<unsigned>(r[0]) * r[5] * GRANULE;
    if (sector > 0xFFFF) {
        warn("directory lies past sector 65535, 65535 used", i);
        sector = 0xFFFF;
    }
    wd179x_set_geometry(static_cast<uint8_t>(i), tracks, heads, sectors, 256, static_cast<uint16_t>(sector),
                        static_cast<uint16_t>(r[9] * GRANULE));
}

void probe(int, HostFile* system_disc) {
    for (int i = 0; i < 4; ++i) {
        HostFile* f = drive_reselect(drives, i);
        if (!f) continue;
        uint8_t mark[2];
        if (image_read_at(f, 0, mark, 2) && mark[0] == 0x00 && mark[1] == 0xFE) {
            uint8_t record[16];
            if (image_read_at(system_disc, 0x200 + 16 * i, record, sizeof record))
                set_from_record(i, record);
            else
                warn("parameter record cut short, geometry kept", i);
        } else {
            // A map image is positioned by its map, whatever geometry it names.
            wd179x_read_sectormap(static_cast<uint8_t>(i), nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

} // namespace trs80

int trs80_cmd_load(HostFile* file) { return cmd_load(file, cmd_rules[CMD_TRS80]); }

void trs80_motor_w(int, int data) {
    using namespace trs80;
    const Select* s = nullptr;
    for (const Select& row : selects)
        if (row.data == (data & 0xFF)) s = &row;
    drive_latch_w(drives, data, s ? s->drive : -1, s ? s->side : 0);
}

int trs80_frame_interrupt() { return drive_frame(trs80::drives); }

void trs80_probe_at_next_select() { drive_probe_at_next_select(trs80::drives); }
