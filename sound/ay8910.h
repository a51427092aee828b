// AY-3-8910 programmable sound generators (up to five) and the interface
// that makes them the sound types SOUND_AY8910 and SOUND_YM2203 (an AY plus
// an FM part on the registers above 15).
#pragma once

#include <cstdint>

constexpr int MAX_8910 = 5;

struct AY8910Interface {
    int32_t num;   // 1 to 5
    int32_t clock; // Hz
    // Bits 0-7 host volume, 8-15 gain in 0.2 dB steps, 16-31 (signed) the
    // FM channel's host volume of a YM2203.
    int32_t volume[MAX_8910];
    int (*portAread[MAX_8910])(int port);
    int (*portBread[MAX_8910])(int port);
    void (*portAwrite[MAX_8910])(int port, int data);
    void (*portBwrite[MAX_8910])(int port, int data);
    void (*handler[MAX_8910])(); // YM2203 interrupt
};

// Chip core.
int AYInit(int num, int clock, int rate, int sample_bits, int frame_length, void** buffers);
void AYResetChip(int chip);
void AYWriteReg(int chip, int r, int v);
unsigned char AYReadReg(int chip, int r);
void AYUpdateOne(int chip, int end);
void AYUpdate();
void AYSetClock(int chip, int clock, int rate);
void AYSetGain(int chip, int gain);
void AYShutdown();
int AYPortHandler(int chip, int port, int write, int data);

// Interface layer.
int PSG_sh_start(const AY8910Interface* intf, int mode, int rate);
int AY8910_sh_start(const AY8910Interface* intf);
int YM2203_sh_start(const AY8910Interface* intf);
void PSG_sh_stop();
void PSG_sh_update();

void PSG_control_port_0_w(int offset, int data);
void PSG_control_port_1_w(int offset, int data);
void PSG_control_port_2_w(int offset, int data);
void PSG_control_port_3_w(int offset, int data);
void PSG_control_port_4_w(int offset, int data);
void PSG_write_port_0_w(int offset, int data);
void PSG_write_port_1_w(int offset, int data);
void PSG_write_port_2_w(int offset, int data);
void PSG_write_port_3_w(int offset, int data);
void PSG_write_port_4_w(int offset, int data);
int PSG_read_port_0_r(int offset);
int PSG_read_port_1_r(int offset);
int PSG_read_port_2_r(int offset);
int PSG_read_port_3_r(int offset);
int PSG_read_port_4_r(int offset);
int YM2203_status_port_0_r(int offset);
int YM2203_status_port_1_r(int offset);
int YM2203_status_port_2_r(int offset);
int YM2203_status_port_3_r(int offset);
int YM2203_status_port_4_r(int offset);
