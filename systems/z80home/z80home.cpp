/*
 * Answers keyboard and disc controller reads from the input ports and the controller's registers,
 * and cleans up after a failed load by reporting it and releasing the memory regions.
 */
#include "systems/z80home/z80home.h"

#include <cstdio>
#include <cstdlib>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/memory.h"

int matrix_keyboard_r(int offset) {
    int value = 0;
    // An offset with low byte 0x05 selects rows 0 and 2, so ports 1 and 3 are merged.
    for (int row = 0; row < 8; row++)
        if (offset & (1 << row)) value |= readinputport(row + 1);
    return value;
}

int floppy_status_r(int) { return (readinputport(0) & HOME_SWITCH_FLOPPY) ? wd179x_status_r() : 0; }
int floppy_track_r(int) { return wd179x_track_r(); }
int floppy_sector_r(int) { return wd179x_sector_r(); }
int floppy_data_r(int) { return wd179x_data_r(); }

int load_failed(int code, const char* line, bool log, int regions) {
    if (log && errorlog) std::fprintf(errorlog, "%s", line);
    std::printf("%s", line);
    for (int r = 0; r < regions; r++) {
        std::free(Machine->memory_region[r]);
        clear_memory_region(r);
    }
    ROM = RAM = nullptr;
    return code;
}
