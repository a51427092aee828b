// SN76496 sound generators (up to four): three square-wave tones and a noise
// channel, each with a 4-bit attenuator, as the sound type SOUND_SN76496.
#pragma once

#include <cstdint>

constexpr int MAX_76496 = 4;

struct SN76496Interface {
    int32_t num;   // 1 to 4
    int32_t clock; // Hz
    // 0-255: host volume with the normal table; above 255: the raised
    // table (top volume x 257 / 8) at host volume 255.
    int32_t volume[MAX_76496];
};

int SN76496_sh_start(const SN76496Interface* intf);
void SN76496_sh_stop();
void SN76496_sh_update();

void SN76496_0_w(int offset, int data);
void SN76496_1_w(int offset, int data);
void SN76496_2_w(int offset, int data);
void SN76496_3_w(int offset, int data);
