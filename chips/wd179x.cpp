#include "chips/wd179x.h"

namespace {
Wd179xDrive wd[WD179X_DRIVES];
uint8_t drv;
} // namespace

void wd179x_init(int) {}
HostFile* wd179x_select_drive(uint8_t, uint8_t, Wd179xCallback, const char*) { return nullptr; }
void wd179x_stop_drive() {}
void wd179x_read_sectormap(uint8_t, uint8_t*, uint8_t*, uint8_t*) {}
void wd179x_set_geometry(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t, uint16_t) {}
int wd179x_status_r() { return 0; }
int wd179x_track_r() { return 0; }
int wd179x_sector_r() { return 0; }
int wd179x_data_r() { return 0; }
void wd179x_command_w(int, int) {}
void wd179x_track_w(int, int) {}
void wd179x_sector_w(int, int) {}
void wd179x_data_w(int, int) {}
const Wd179xDrive* wd179x_drive(int drive) { return drive >= 0 && drive < WD179X_DRIVES ? &wd[drive] : nullptr; }
int wd179x_selected() { return drv; }
