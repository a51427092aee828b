// The TRS-80's drive select latch, its motor time-out and disc probe, and its
// CMD loader. A system disc carries a table of its drives' geometry; any
// other image is taken for one with a sector map.
#include "systems/trs80/trs80_storage.h"

#include <cstdio>

#include "chips/wd179x.h"
#include "core/kivo.h"
#include "host/osdepend.h"
#include "systems/storage/cmdfile.h"

namespace trs80 {

namespace {

constexpr int MOTOR_FRAMES = 300;
constexpr int GRANULE = 5; // sectors

struct Select {
    uint8_t data;
    uint8_t drive;
    uint8_t side;
};
constexpr Select selects[] = {
    {0x01, 0, 0}, {0x02, 1, 0}, {0x04, 2, 0}, {0x08, 3, 0}, {0x09, 0, 1}, {0x0A, 1, 1}, {0x0C, 2, 1},
};

uint8_t head[4];
uint8_t motor_drive;
uint16_t motor_count;
uint8_t first_fdc_access = 1;
uint8_t tracks[4], heads[4], s_p_t[4];
uint16_t dir_sector[4], dir_length[4];

bool read_at(HostFile* f, int offset, uint8_t* out, int length) {
    return osd_fseek(f, offset, 0) >= 0 && osd_fread(f, out, length) == length;
}

void warn(const char* what, int drive) {
    if (errorlog) std::fprintf(errorlog, "warning: trs80 drive #%d %s\n", drive, what);
}

// Record i of the system disc's parameter table gives drive i's geometry.
void set_from_record(int i, const uint8_t* r) {
    if (r[3] == 0xFF) warn("has 256 tracks, 255 used", i);
    tracks[i] = r[3] == 0xFF ? 0xFF : static_cast<uint8_t>(r[3] + 1);
    heads[i] = (r[7] & 0x40) ? 2 : 1;
    s_p_t[i] = static_cast<uint8_t>(r[4] / heads[i]);
    if (s_p_t[i] == 0) warn("has no sectors per track", i);
    unsigned sector = static_cast<unsigned>(r[0]) * r[5] * GRANULE;
    if (sector > 0xFFFF) {
        warn("directory lies past sector 65535, 65535 used", i);
        sector = 0xFFFF;
    }
    dir_sector[i] = static_cast<uint16_t>(sector);
    dir_length[i] = static_cast<uint16_t>(r[9] * GRANULE);
    wd179x_set_geometry(static_cast<uint8_t>(i), tracks[i], heads[i], s_p_t[i], 256, dir_sector[i], dir_length[i]);
}

void probe(HostFile* system_disc) {
    for (int i = 0; i < 4; ++i) {
        HostFile* f = wd179x_select_drive(static_cast<uint8_t>(i), head[i], trs80_fdc_callback, floppy_name[i]);
        if (!f) continue;
        uint8_t mark[2];
        if (read_at(f, 0, mark, 2) && mark[0] == 0x00 && mark[1] == 0xFE) {
            uint8_t record[16];
            if (read_at(system_disc, 0x200 + 16 * i, record, sizeof record))
                set_from_record(i, record);
            else
                warn("parameter record cut short, geometry kept", i);
        } else {
            wd179x_read_sectormap(static_cast<uint8_t>(i), &tracks[i], &heads[i], &s_p_t[i]);
        }
    }
}

} // namespace


} // namespace trs80

int trs80_cmd_load(HostFile* file) { return cmd_load(file, cmd_rules[CMD_TRS80]); }

void trs80_motor_w(int, int data) {
    using namespace trs80;
    if (errorlog) std::fprintf(errorlog, "trs80 motor_w $%02X\n", data & 0xFF);
    const Select* s = nullptr;
    for (const Select& row : selects)
        if (row.data == (data & 0xFF)) s = &row;
    if (!s) return;
    head[s->drive] = s->side;
    motor_drive = s->drive;
    motor_count = MOTOR_FRAMES;
    HostFile* f = wd179x_select_drive(s->drive, s->side, trs80_fdc_callback, floppy_name[s->drive]);
    if (!f) return;
    if (first_fdc_access) {
        first_fdc_access = 0;
        probe(f);
        // The probe selected the other drives.
        wd179x_select_drive(s->drive, head[s->drive], trs80_fdc_callback, floppy_name[s->drive]);
    }
}

int trs80_frame_interrupt() {
    using namespace trs80;
    if (motor_count && --motor_count == 0) wd179x_stop_drive();
    return 0;
}

void trs80_probe_at_next_select() { trs80::first_fdc_access = 1; }
