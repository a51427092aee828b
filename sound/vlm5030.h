// The sound type SOUND_VLM5030: a pin-driven speech chip (ST, RST, VCU,
// BSY) whose latched phrase is fed from a speech ROM to the TMS5220 speech
// core as LPC frames, or, without a ROM, played as a recorded sample.
#pragma once

#include <cstdint>

struct VLM5030Interface {
    int32_t unused0;
    int32_t unused1;
    int32_t region; // speech ROM, or -1: phrases are samples
    int32_t vcu;
};

int VLM5030_sh_start(const VLM5030Interface* intf);
void VLM5030_sh_stop();
void VLM5030_sh_update();

void VLM5030_data_w(int offset, int data);
void VLM5030_ST(int level);
void VLM5030_RST(int level);
void VLM5030_VCU(int level);
int VLM5030_BSY();
// The level last given to VLM5030_VCU.
int VLM5030_vcu_level();
