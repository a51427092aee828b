// What the machine core uses of the system drivers: their image loaders.
#pragma once

#include "core/driver.h"

extern char rom_name[2][NAME_FIELD];

int cgenie_rom_load();

int readinputport(int port);
extern int framecount;
extern int frameskip;
