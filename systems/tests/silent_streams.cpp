// The host's streamed sound, dropped.
#include "host/osdepend.h"

void osd_play_streamed_sample(int, const signed char*, int, int, int) {}
void osd_play_streamed_sample_16(int, const signed short*, int, int, int) {}
