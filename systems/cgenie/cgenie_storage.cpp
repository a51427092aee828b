// How the Colour Genie's drive select latch names a drive and side, its disc
// probe, and its CMD loader. A disc is recognised by the DOS's own drive
// parameter records, which are also copied into the running DOS; each drive
// is probed at its own first select.
#include "systems/cgenie/cgenie_storage.h"

#include <cstring>

#include "chips/wd179x.h"
#include "systems/storage/cmdfile.h"
#include "systems/storage/drives.h"
#include "systems/storage/region.h"

const DriveParams pdrive[PDRIVE_ENTRIES] = {
    {{20, 40, 7, 40, 10, 2, 0, 0, 5, 2}},  {{20, 40, 7, 40, 20, 4, 0, 64, 5, 4}},
    {{24, 48, 83, 40, 18, 3, 0, 3, 5, 3}}, {{24, 48, 83, 40, 36, 6, 0, 67, 5, 6}},
    {{20, 40, 7, 40, 10, 2, 0, 4, 5, 2}},  {{20, 40, 7, 40, 20, 4, 0, 68, 5, 4}},
    {{24, 48, 83, 40, 18, 3, 0, 7, 5, 3}}, {{24, 48, 83, 40, 36, 6, 0, 71, 5, 6}},
    {{40, 80, 7, 80, 10, 2, 0, 0, 5, 2}},  {{40, 80, 7, 80, 20, 4, 0, 64, 5, 4}},
    {{48, 96, 83, 80, 18, 3, 0, 3, 5, 3}}, {{48, 96, 83, 80, 36, 6, 0, 67, 5, 6}},
};

namespace cgenie {

namespace {

constexpr uint32_t DOS_PARAMS = 0x5A71; // the DOS's own drive records, 10 bytes each
// The two system directory files a disc of the DOS holds.
constexpr char DIRECTORY_NAMES[2][12] = {"DIR     SYS", "GDOSDIR SYS"};

// 1 when directory entry `entry` is a system directory file, 0 when it is
// not, -1 when it cannot be read (which ends the look at this record).
int directory_entry(HostFile* f, int sector, int entry) {
    uint8_t e[16];
    if (!image_read_at(f, sector * 256 + 32 * entry, e, sizeof e)) return -1;
    for (const char* name : DIRECTORY_NAMES)
        if (std::memcmp(e + 5, name, 11) == 0) return 1;
    return 0;
}

void probe(int drive, HostFile* f) {
    for (const DriveParams& entry : pdrive) {
        const uint8_t* p = entry.p;
        uint8_t boot[16];
        if (!image_read_at(f, p[4] * 256, boot, sizeof boot)) continue;
        if (boot[0] != 0x00 || boot[1] != 0xFE || boot[2] != p[0]) continue;
        const int sector = p[4] + p[0] * p[5] * p[8];
        const int length = p[9] * p[8];
        const int first = directory_entry(f, sector, 16);
        if (first < 0 || (first == 0 && directory_entry(f, sector, 24) != 1)) continue;
        const uint8_t heads = p[4] > 18 ? 2 : 1;
        wd179x_set_geometry(static_cast<uint8_t>(drive), p[3], heads, static_cast<uint8_t>(p[4] / heads), 256,
                            static_cast<uint16_t>(sector), static_cast<uint16_t>(length));
        for (int i = 0; i < 10; ++i)
            if (uint8_t* b = region0_at(DOS_PARAMS + 10u * drive + i)) *b = p[i];
        return;
    }
}

// Each drive is probed at its own first select.
constexpr DriveRules rules = {"cgenie", cgenie_fdc_callback, probe, false};
DriveLatch drives = {&rules, {}, 0, {1, 1, 1, 1}};

} // namespace

} // namespace cgenie

int cgenie_cmd_load(HostFile* file) { return cmd_load(file, cmd_rules[CMD_CGENIE]); }

void cgenie_motor_w(int, int data) {
    int drive = -1;
    for (int bit = 3; bit >= 0 && drive < 0; --bit)
        if (data & (1 << bit)) drive = bit;
    drive_latch_w(cgenie::drives, data, drive, (data >> 4) & 1);
}

int cgenie_frame_interrupt() { return drive_frame(cgenie::drives); }

void cgenie_probe_at_next_select() { drive_probe_at_next_select(cgenie::drives); }
