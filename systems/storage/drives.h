// The drive select latch of both home computers: a write selects a drive
// and side, restarts the motor time-out that closes every image 300 frames
// after the last select, and at the first select after a reset probes the
// disc images for their geometry. Each machine has its latch and a record of
// what is its own: how it probes, and whether one probe sets every drive.
// How a latch value names the drive stays with the machine.
#pragma once

#include <cstdint>

struct HostFile;

struct DriveRules {
    const char* system;                 // in the log line of each write
    void (*controller_line)(int state); // the controller's interrupt into the machine
    // Sets the geometry of `drive`, whose image is `image` (the probe may
    // select the others with drive_reselect).
    void (*probe)(int drive, HostFile* image);
    bool probe_all; // one probe sets all four drives, then the drive is selected again
};

struct DriveLatch {
    const DriveRules* rules;
    uint8_t head[4]; // the side last selected on each drive
    uint16_t motor_count;
    uint8_t unprobed[4];
};

// A write of `data` to the latch, which names `side` of `drive` (-1: no
// drive, the write is ignored).
void drive_latch_w(DriveLatch& latch, int data, int drive, int side);
// Selects `drive` on the side it had, leaving the time-out.
HostFile* drive_reselect(DriveLatch& latch, int drive);
// Marks all four drives for a probe at their next select (machine init).
void drive_probe_at_next_select(DriveLatch& latch);
// One frame of the time-out: at its end every image is closed. Returns 0,
// the per-frame interrupt's result.
int drive_frame(DriveLatch& latch);

// Exactly `length` bytes at `offset` of an image.
bool image_read_at(HostFile* f, int offset, uint8_t* out, int length);
