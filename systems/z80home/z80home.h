// The memory and port handlers both Z80 home computers wire the same way,
// and their loaders' clean-up. Port 0 holds the switches, the floppy switch
// at bit 7 on both; ports 1-8 are the keyboard matrix's rows, active high.
#pragma once

#include "chips/wd179x.h"

constexpr int HOME_SWITCH_FLOPPY = 0x80;

// The OR of the rows whose bits are set in the address's low byte.
int matrix_keyboard_r(int offset);

// The controller's status, or 0 while the floppy switch is off; its other
// registers answer either way. Writes go to the controller's own handlers.
int floppy_status_r(int offset);
int floppy_track_r(int offset);
int floppy_sector_r(int offset);
int floppy_data_r(int offset);

// The two machines' names for the handlers their maps share.
inline constexpr auto &cgenie_keyboard_r = matrix_keyboard_r, &trs80_keyboard_r = matrix_keyboard_r;
inline constexpr auto &cgenie_status_r = floppy_status_r, &trs80_status_r = floppy_status_r;
inline constexpr auto &cgenie_track_r = floppy_track_r, &trs80_track_r = floppy_track_r;
inline constexpr auto &cgenie_sector_r = floppy_sector_r, &trs80_sector_r = floppy_sector_r;
inline constexpr auto &cgenie_data_r = floppy_data_r, &trs80_data_r = floppy_data_r;
inline constexpr auto &cgenie_command_w = wd179x_command_w, &trs80_command_w = wd179x_command_w;
inline constexpr auto &cgenie_track_w = wd179x_track_w, &trs80_track_w = wd179x_track_w;
inline constexpr auto &cgenie_sector_w = wd179x_sector_w, &trs80_sector_w = wd179x_sector_w;
inline constexpr auto &cgenie_data_w = wd179x_data_w, &trs80_data_w = wd179x_data_w;

// A load that failed: prints `line` (the user must learn which file is
// missing, and the log is usually closed), logs it too when `log`, frees
// and forgets regions 0 to `regions` - 1 and the ROM and RAM pointers, so
// that the run's end frees nothing twice. Returns `code`.
int load_failed(int code, const char* line, bool log, int regions);
