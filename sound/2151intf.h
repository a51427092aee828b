// The YM2151 as the sound types SOUND_YM2151 (mode 0: the FM generator's
// stereo OPM) and SOUND_YM2151_ALT (mode 1: the alternate mono core), with
// the status, register and data handlers of up to three chips.
#pragma once

#include <cstdint>

struct YM2151Interface {
    int32_t num;  // 1 to 3
    int32_t clock;
    int32_t volume[3];
    void (*irqhandler[3])();
};

int YM2151_sh_start(const YM2151Interface* intf, int mode);
void YM2151_sh_stop();
void YM2151_sh_update();

int YM2151_status_port_0_r(int offset);
int YM2151_status_port_1_r(int offset);
int YM2151_status_port_2_r(int offset);
void YM2151_register_port_0_w(int offset, int data);
void YM2151_register_port_1_w(int offset, int data);
void YM2151_register_port_2_w(int offset, int data);
void YM2151_data_port_0_w(int offset, int data);
void YM2151_data_port_1_w(int offset, int data);
void YM2151_data_port_2_w(int offset, int data);
