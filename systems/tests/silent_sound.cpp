// The host's sound side for machines run with the sample rate 0: nothing is
// played, no samples are found. The streams are apart (silent_streams.cpp),
// for a test that keeps what is streamed.
#include "host/osdepend.h"

unsigned char No_FM = 1;
void osd_update_audio() {}
void osd_ym2203_write(int, int, int) {}
void osd_ym2203_update() {}
void osd_play_sample(int, const signed char*, int, int, int, int) {}
void osd_adjust_sample(int, int, int) {}
void osd_stop_sample(int) {}
int osd_get_sample_status(int) { return -1; }
int osd_ym3812_status() { return 0; }
int osd_ym3812_read() { return 0; }
void osd_ym3812_control(int) {}
void osd_ym3812_write(int) {}
SampleSet* readsamples(const char**, const char*) { return nullptr; }
