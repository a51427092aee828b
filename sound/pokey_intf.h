// The sound type SOUND_POKEY: up to four POKEY chips mixed into one host
// channel, with per-chip handlers, a 64-byte four-chip window and the
// paddle and RANDOM register reads.
#pragma once

#include <cstdint>

#include "sound/pokey.h"

struct POKEYInterface {
    int32_t num;    // 1 to 4
    int32_t clock;  // Hz
    int32_t volume; // host volume 0-255
    int32_t gain;   // low 8 bits multiply each channel's 4-bit volume
    int32_t clip;   // low 8 bits: 1 limits the output to -128..127
    int (*pot0_r[MAX_POKEYS])(int offset);
    int (*pot1_r[MAX_POKEYS])(int offset);
    int (*pot2_r[MAX_POKEYS])(int offset);
    int (*pot3_r[MAX_POKEYS])(int offset);
    int (*pot4_r[MAX_POKEYS])(int offset);
    int (*pot5_r[MAX_POKEYS])(int offset);
    int (*pot6_r[MAX_POKEYS])(int offset);
    int (*pot7_r[MAX_POKEYS])(int offset);
    int (*allpot_r[MAX_POKEYS])(int offset);
};

int pokey_sh_start(const POKEYInterface* intf);
void pokey_sh_stop();
void pokey_sh_update();

int Read_pokey_regs(uint16_t offset, uint8_t chip);
int pokey1_r(int offset);
int pokey2_r(int offset);
int pokey3_r(int offset);
int pokey4_r(int offset);
void pokey1_w(int offset, int data);
void pokey2_w(int offset, int data);
void pokey3_w(int offset, int data);
void pokey4_w(int offset, int data);
int quad_pokey_r(int offset);
void quad_pokey_w(int offset, int data);
