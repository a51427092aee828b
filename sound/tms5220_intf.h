// The sound type SOUND_TMS5220: the speech core rendered at its own rate
// (baseclock / 80) into one host channel, with the CPU-side handlers, each
// bringing the speech up to the current point of the frame first.
#pragma once

#include <cstdint>

struct TMS5220Interface {
    int32_t baseclock; // Hz
    int32_t volume;    // host volume 0-255
    void (*irq)();     // called when the chip raises its interrupt, or none
};

int tms5220_sh_start(const TMS5220Interface* intf);
void tms5220_sh_stop();
void tms5220_sh_update();

void tms5220_data_w(int offset, int data);
int tms5220_status_r(int offset);
int tms5220_ready_r(int offset);
int tms5220_int_r(int offset);
