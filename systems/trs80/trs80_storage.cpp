// The TRS-80's drive select latch, disc probe, CMD loader and cassette.
#include "systems/trs80/trs80_storage.h"

int trs80_cmd_load(HostFile*) { return 0; }
void trs80_motor_w(int, int) {}
int trs80_frame_interrupt() { return 0; }
void trs80_probe_at_next_select() {}

namespace trs80 {
void tape_port_ff_w(int) {}
int tape_port_ff_r() { return 0; }
void tape_put_close() {}
} // namespace trs80
