// Up to two 8-bit DACs as the sound type SOUND_DAC: each write holds the
// level (byte - 128) until the next, resolved to 1/32768 of a sample.
#pragma once

#include <cstdint>

constexpr int MAX_DAC = 2;

struct DACInterface {
    int32_t num;          // 1 or 2
    int32_t unused_rate;  // read by nothing
    int32_t volume[MAX_DAC];
    int32_t unused[2];    // read by nothing
};

int DAC_sh_start(const DACInterface* intf);
void DAC_sh_stop();
void DAC_sh_update();
// Handler form: mapped on one address, the offset 0 selects DAC 0.
void DAC_data_w(int num, int data);
void DAC_volume(int num, int volume);
