// The NES's sound registers 0x4000-0x4015 as the sound type SOUND_NES: up
// to two chips of two pulse channels and a triangle channel, each with an
// 11-bit period and a length counter, at one fixed amplitude.
#pragma once

#include <cstdint>

constexpr int MAX_NESPSG = 2;

struct NESInterface {
    int32_t num;   // 1 or 2
    int32_t clock; // Hz (12 x the CPU clock)
    int32_t volume[MAX_NESPSG]; // bits 0-7: host volume
};

// Chip core.
int NESInit(int num, int clock, int rate, int sample_bits, int frame_length, void** buffers);
void NESResetChip(int chip);
void NESWriteReg(int chip, int r, int v);
int NESReadReg(int chip, int r);
void NESUpdateOne(int chip, int end);
void NESUpdate();
void NESSetClock(int chip, int clock, int rate);
void NESShutdown();

// Interface layer.
int NESPSG_sh_start(const NESInterface* intf);
void NESPSG_sh_stop();
void NESPSG_sh_update();
void NESPSG_0_w(int offset, int data);
void NESPSG_1_w(int offset, int data);
int NESPSG_0_r(int offset);
int NESPSG_1_r(int offset);
