// 4-bit ADPCM sample player on up to eight voices, one host channel each,
// for three sound types: SOUND_ADPCM (samples started by a trigger value
// from a sample list), SOUND_OKIM6295 (the OKI MSM6295 command protocol
// with a sample table in memory) and SOUND_MSM5205 (nibbles fed by the CPU
// into a ring buffer, paced by a periodic timer).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_ADPCM = 8;
constexpr int MAX_OKIM6295 = 2;
constexpr int MAX_MSM5205 = 8;

struct ADPCMsample {
    int32_t num;    // trigger value
    int32_t offset; // first byte in the region
    int32_t length; // in nibbles; 0 or below ends a list
};

struct ADPCMInterface {
    int32_t num;       // voices, 1 to 8
    int32_t frequency; // render rate in Hz
    int32_t region;
    // Fills an empty list of at most `max` entries; none: the running
    // system's sound data is the list.
    void (*init)(const ADPCMInterface* intf, ADPCMsample* list, int max);
    int32_t volume[MAX_ADPCM];
};

struct OKIM6295Interface {
    int32_t num; // chips, 1 or 2, four voices each
    int32_t frequency;
    int32_t region;
    int32_t volume[MAX_OKIM6295];
};

struct MSM5205Interface {
    int32_t num; // chips, 1 to 8, one voice each
    int32_t frequency; // render and VCLK rate
    void (*vclk)(int param);
    int32_t volume[MAX_MSM5205];
};

// Every buffer the player takes comes from here, so that a test can make
// any one of them fail.
extern void* (*adpcm_alloc)(size_t bytes);

int ADPCM_sh_start(const ADPCMInterface* intf);
void ADPCM_sh_stop();
void ADPCM_sh_update();
void ADPCM_trigger(int voice, int which);
void ADPCM_stop(int voice);
int ADPCM_playing(int voice);

int OKIM6295_sh_start(const OKIM6295Interface* intf);
void OKIM6295_sh_stop();
void OKIM6295_sh_update();
int OKIM6295_status_r(int chip);
void OKIM6295_data_w(int chip, int data);

int MSM5205_sh_start(const MSM5205Interface* intf);
void MSM5205_sh_stop();
void MSM5205_sh_update();
void MSM5205_reset_w(int chip, int data);
void MSM5205_data_w(int chip, int data);

// Difference added to the signal by nibble n at step index s (0-48).
int adpcm_difference(int s, int n);
