// Wave-table sound (SOUND_NAMCO): up to eight voices, each playing one of
// eight 32-step 4-bit waveforms from the system's sound data, mixed through
// a gain table into one 8-bit channel at the record's own rate. Two
// register layouts: nibble registers (three voices) and byte registers.
#pragma once

#include <cstdint>

struct NamcoInterface {
    int32_t samplerate; // Hz
    int32_t voices;     // 1 to 8
    int32_t gain;
    int32_t volume; // host volume 0-255
};

// Host addresses of the mapped register ranges, filled by the memory map.
extern unsigned char* namco_nibble_soundregs;
extern unsigned char* namco_byte_soundregs;

int namco_sh_start(const NamcoInterface* intf);
void namco_sh_stop();
void namco_sh_update();

void namco_nibble_sound_enable_w(int offset, int data);
void namco_nibble_sound_w(int offset, int data);
void namco_byte_sound_enable_w(int offset, int data);
void namco_byte_sound_w(int offset, int data);
