// Stand-in for the sound system until it is built: nothing starts, nothing sounds.
#include "placeholders/sound.h"

int sound_start() { return 0; }
void sound_stop() {}
void sound_update() {}
