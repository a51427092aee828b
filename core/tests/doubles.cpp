// Doubles of the hooks the scheduler calls in the run unit, the input ports
// and the sound core. They log what happened, and updatescreen ends the run
// after a set number of frames.
#include "core/tests/testkit.h"

int double_frames_to_run = 0;
int double_frames_seen = 0;

int updatescreen() {
    double_frames_seen++;
    log_event("updatescreen", -1, double_frames_seen);
    return double_frames_to_run != 0 && double_frames_seen >= double_frames_to_run;
}

void (*double_vblank_start_hook)() = nullptr;

void update_input_ports() {
    log_event("vblank_start", -1, cpu_getvblank());
    if (double_vblank_start_hook) double_vblank_start_hook();
}
void inputport_vblank_end() { log_event("vblank_end"); }
void sound_update() { log_event("sound_update"); }
