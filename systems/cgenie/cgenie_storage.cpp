// The Colour Genie's drive select latch, disc probe, CMD loader and cassette.
#include "systems/cgenie/cgenie_storage.h"

const DriveParams pdrive[PDRIVE_ENTRIES] = {
    {{20, 40, 7, 40, 10, 2, 0, 0, 5, 2}},   {{20, 40, 7, 40, 20, 4, 0, 64, 5, 4}},
    {{24, 48, 83, 40, 18, 3, 0, 3, 5, 3}},  {{24, 48, 83, 40, 36, 6, 0, 67, 5, 6}},
    {{20, 40, 7, 40, 10, 2, 0, 4, 5, 2}},   {{20, 40, 7, 40, 20, 4, 0, 68, 5, 4}},
    {{24, 48, 83, 40, 18, 3, 0, 7, 5, 3}},  {{24, 48, 83, 40, 36, 6, 0, 71, 5, 6}},
    {{40, 80, 7, 80, 10, 2, 0, 0, 5, 2}},   {{40, 80, 7, 80, 20, 4, 0, 64, 5, 4}},
    {{48, 96, 83, 80, 18, 3, 0, 3, 5, 3}},  {{48, 96, 83, 80, 36, 6, 0, 67, 5, 6}},
};

int cgenie_cmd_load(HostFile*) { return 0; }
void cgenie_motor_w(int, int) {}
int cgenie_frame_interrupt() { return 0; }
void cgenie_probe_at_next_select() {}

namespace cgenie {
void tape_put_bit() {}
int tape_get_bit() { return 0; }
void tape_put_close() {}
} // namespace cgenie
