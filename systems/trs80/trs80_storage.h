// What the TRS-80 machines take from their storage units: the drive select
// latch with its motor time-out and disc probe, the CMD loader and the
// virtual cassette.
#pragma once

struct HostFile;

// Builds the BASIC work area, loads a CMD program into region 0 and points
// the reset jump at it: 0, or 7 when no read buffer can be had.
int trs80_cmd_load(HostFile* file);

// Drive select latch (Model I 0x37E0-0x37E3, Model III port 0xF4).
void trs80_motor_w(int offset, int data);
// Per-frame interrupt: counts the motor time-out down; returns 0.
int trs80_frame_interrupt();
// Marks the drives for a geometry probe at the next select (machine init).
void trs80_probe_at_next_select();

// The controller's interrupt line into the machine.
void trs80_fdc_callback(int state);

namespace trs80 {
// Port 0xFF write with "Virtual Tape" on, when bits 0-1 change: data is the
// new port value.
void tape_port_ff_w(int data);
// Port 0xFF read with "Virtual Tape" on: 1 when the input latch (bit 7) is
// to be set.
int tape_port_ff_r();
// End of run: finishes and closes a recording, and closes a tape being
// played (the host frees the files a run leaves open).
void tape_put_close();
} // namespace trs80
