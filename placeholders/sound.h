// The sound system's start, stop and per-frame update.
#pragma once

int sound_start();  // 0 when every chip started
void sound_stop();
void sound_update();
