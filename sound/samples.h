// Recorded samples played through the host's channels: the sample channels
// of SOUND_SAMPLES, and a phoneme speech chip that plays one recorded
// sample per phoneme.
#pragma once

#include <cstdint>

struct SamplesInterface {
    int32_t channels; // host channels to reserve
};

int samples_sh_start(const SamplesInterface* intf);
void samples_sh_stop();
void samples_sh_update();

void sample_start(int channel, int samplenum, int loop);
void sample_adjust(int channel, int freq, int volume);
void sample_stop(int channel);
int sample_playing(int channel);

void sh_votrax_start(int channel);
void sh_votrax_stop();
void votrax_w(int data);
int votrax_status_r();
