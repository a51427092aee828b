// The sound core: starts, updates and stops the chips named in the running
// machine's four sound slots and hands out the host's sound channels.
#pragma once

#include <cstddef>

// Sound type codes of MachineSound::sound_type; 0 ends the slots.
enum {
    SOUND_CUSTOM = 1,
    SOUND_SAMPLES = 2,
    SOUND_DAC = 3,
    SOUND_AY8910 = 4,
    SOUND_YM2203 = 5,
    SOUND_YM2151 = 6,
    SOUND_YM2151_ALT = 7,
    SOUND_YM3812 = 8,
    SOUND_SN76496 = 9,
    SOUND_POKEY = 10,
    SOUND_NAMCO = 11,
    SOUND_NES = 12,
    SOUND_TMS5220 = 13,
    SOUND_VLM5030 = 14,
    SOUND_ADPCM = 15,
    SOUND_OKIM6295 = 16,
    SOUND_MSM5205 = 17,
};
constexpr int SOUND_TYPE_COUNT = 18;

// Interface record of SOUND_CUSTOM; each hook may be NULL.
struct CustomSoundInterface {
    int (*sh_start)(); // 0 = success
    void (*sh_stop)();
    void (*sh_update)();
};

// Display names by type code ("" for 0).
extern const char* const soundnames[SOUND_TYPE_COUNT];

int sound_start();  // 0 when every chip started, 1 at the first failure
void sound_update(); // one frame of sound
void sound_stop();

// Reserves n consecutive host channels and returns the first.
int get_play_channels(int n);
void reset_play_channels();

// The TRS-80's sound-init hook: 1 when sound_start fails, else 0.
int trs80_sh_sound_init(const char* gamename);

// Helpers shared by the chip units.
// Frame length in samples of the running machine (sample rate / frames per second).
int sound_frame_length();
// A frame buffer of `samples` samples, two bytes each when `bits` is 16 and
// one otherwise; on failure (a negative length, no memory) *failed is set.
void* sound_alloc_buffer(int samples, int bits, bool* failed);
// Hands one frame's block to a host channel at 8 or 16 bits.
void sound_play_block(int channel, const void* buffer, int samples, int rate, int volume, int bits);
