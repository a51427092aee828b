// What the Colour Genie's machine takes from its storage units: the drive
// select latch with its motor time-out and disc probe, the CMD loader and the
// virtual cassette.
#pragma once

#include <cstdint>

struct HostFile;

// A drive parameter record of the Colour Genie's DOS (p0..p9).
struct DriveParams {
    uint8_t p[10];
};
constexpr int PDRIVE_ENTRIES = 12;
extern const DriveParams pdrive[PDRIVE_ENTRIES];

// Loads a CMD program into region 0 and patches the ROM to enter it: 0, or 7
// when no read buffer can be had.
int cgenie_cmd_load(HostFile* file);

// Drive select latch (0xFFE0-0xFFE3).
void cgenie_motor_w(int offset, int data);
// Per-frame interrupt: counts the motor time-out down; returns 0.
int cgenie_frame_interrupt();
// Marks all four drives for a geometry probe at their next select (machine
// init, with the floppy switch on).
void cgenie_probe_at_next_select();

// The controller's interrupt line into the machine.
void cgenie_fdc_callback(int state);

namespace cgenie {
// Port 0xFF bit 0 changed while the cassette is on.
void tape_put_bit();
// Port 0xFF is read while the cassette is on: 1 when bit 0 toggles.
int tape_get_bit();
// End of run: finishes and closes a recording, and closes a tape being
// played (the host frees the files a run leaves open).
void tape_put_close();
} // namespace cgenie
