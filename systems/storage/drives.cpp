/*
 * Maps a machine's latch write onto a wd179x select and runs the countdown that stops the drives.
 * A write stores the side, restarts the count and may run the machine's probe; a call per frame
 * takes the count down.
 */
#include "systems/storage/drives.h"

#include <cstdio>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "core/kivo.h"
#include "host/osdepend.h"

namespace {
constexpr int MOTOR_FRAMES = 300;
} // namespace

void drive_latch_w(DriveLatch& latch, int data, int drive, int side) {
    const DriveRules& rules = *latch.rules;
    if (errorlog) std::fprintf(errorlog, "%s motor_w $%02X\n", rules.system, data & 0xFF);
    if (drive < 0) return;
    latch.head[drive] = static_cast<uint8_t>(side);
    latch.motor_count = MOTOR_FRAMES;
    HostFile* f = drive_reselect(latch, drive);
    // A select that finds no image keeps its flag, so the probe waits for one.
    if (!f || !latch.unprobed[drive]) return;
    if (rules.probe_all) {
        for (uint8_t& flag : latch.unprobed) flag = 0;
    } else {
        latch.unprobed[drive] = 0;
    }
    rules.probe(drive, f);
    if (rules.probe_all) drive_reselect(latch, drive);
}

HostFile* drive_reselect(DriveLatch& latch, int drive) {
    return wd179x_select_drive(static_cast<uint8_t>(drive), latch.head[drive], latch.rules->controller_line,
                               floppy_name[drive]);
}

void drive_probe_at_next_select(DriveLatch& latch) {
    for (uint8_t& flag : latch.unprobed) flag = 1;
}

int drive_frame(DriveLatch& latch) {
    // Testing for 0 first keeps an idle count from wrapping, and the stop comes once, on the step
    // from 1 to 0.
    if (latch.motor_count && --latch.motor_count == 0) wd179x_stop_drive();
    return 0;
}

bool image_read_at(HostFile* f, int offset, uint8_t* out, int length) {
    return osd_fseek(f, offset, 0) >= 0 && osd_fread(f, out, length) == length;
}
