// What the system drivers share with the machine core: the image names and
// the per-frame input state.
#pragma once

#include "core/driver.h"

extern char rom_name[2][NAME_FIELD];


int readinputport(int port);
extern int framecount;
extern int frameskip;
