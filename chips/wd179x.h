// The WD179X floppy-disc controller, working on disc image files that the
// host opens: up to eight drives, whole sectors moved through one track
// buffer per drive, and busy time counted in status reads.
#pragma once

#include <cstdint>

struct HostFile;

constexpr int WD179X_DRIVES = 8;
constexpr int WD179X_TRACK_BUFFER = 6144; // one double-density track
constexpr int WD179X_SECTORMAP_SIZE = 8704;
constexpr int WD179X_SECTORMAP_ENTRIES = WD179X_SECTORMAP_SIZE / 3;

// Status bits; their meaning depends on the type of the last command.
enum : uint8_t {
    WD179X_BUSY = 0x01,
    WD179X_DRQ = 0x02,       // type II/III; the index pulse for type I
    WD179X_INDEX = 0x02,
    WD179X_TRACK0 = 0x04,    // type I
    WD179X_LOST_DATA = 0x04, // type II/III: short read or write
    WD179X_CRC_ERROR = 0x08,
    WD179X_SEEK_ERROR = 0x10, // also record not found
    WD179X_HEAD_LOADED = 0x20, // type I
    WD179X_DELETED_DAM = 0x20, // type II/III
    WD179X_NOT_READY = 0x80,
};

// The machine's interrupt line: 1 raises the request, 0 drops it.
using Wd179xCallback = void (*)(int state);

struct Wd179xDrive {
    Wd179xCallback callback;
    uint8_t tracks;
    uint8_t heads;
    uint8_t density;          // 1 double, 0 single
    uint8_t sec_per_track;
    uint16_t sector_length;
    uint8_t head;
    uint8_t track;            // where the head really is
    uint8_t track_reg;        // what the CPU sees
    int8_t direction;
    uint8_t sector;
    uint8_t address_counter;  // sector the next Read Address reports
    uint8_t data;
    uint8_t last_command;
    uint8_t status;
    uint8_t status_drq;
    uint8_t status_ipl;       // index bits
    uint8_t busy_count;
    uint8_t buffer[WD179X_TRACK_BUFFER];
    int data_offset;
    int data_count;
    const char* image_name;   // the caller's text, not copied
    HostFile* image_file;
    uint64_t image_size;
    uint16_t dir_sector;
    uint16_t dir_length;
    uint8_t* secmap;          // WD179X_SECTORMAP_SIZE bytes, or null
    int secmap_entries;       // whole entries the image's map really holds
};

// Resets all drives; track0 non-zero shows track 0 in the status.
void wd179x_init(int track0);
// Selects a drive and side and opens its image; the open file or null.
HostFile* wd179x_select_drive(uint8_t drive, uint8_t head, Wd179xCallback callback, const char* name);
// Motor off: every image closed, status cleared.
void wd179x_stop_drive();
// Reads the drive's sector map and gives the largest track, side and sector
// numbers it names.
void wd179x_read_sectormap(uint8_t drive, uint8_t* tracks, uint8_t* heads, uint8_t* sectors);
void wd179x_set_geometry(uint8_t drive, uint8_t tracks, uint8_t heads, uint8_t sectors,
                         uint16_t sector_length, uint16_t dir_sector, uint16_t dir_length);

// The four registers, on the selected drive.
int wd179x_status_r();
int wd179x_track_r();
int wd179x_sector_r();
int wd179x_data_r();
void wd179x_command_w(int offset, int data);
void wd179x_track_w(int offset, int data);
void wd179x_sector_w(int offset, int data);
void wd179x_data_w(int offset, int data);

// Hands the drive an image already open (served from memory, say) under a
// name; the drive closes it like one it opened.
void wd179x_use_image(uint8_t drive, const char* name, HostFile* file);

// Read-only views of the drives, for tests and the benchmark.
const Wd179xDrive* wd179x_drive(int drive);
int wd179x_selected();
