// The run unit: one run of one system, from the option record to teardown,
// and the per-frame hook the CPU loop calls.
#pragma once

#include <cstddef>

#include "core/driver.h"

extern int frameskip;  // drawn frames are every (frameskip + 1)-th
extern int framecount; // emulated frames since the last drawn one
extern int kivo_debug;
extern char rom_name[2][NAME_FIELD];
extern char floppy_name[4][NAME_FIELD];
extern char hard_name[2][NAME_FIELD];
extern char cassette_name[2][NAME_FIELD];

int init_machine();      // 0 ok; on failure everything it made is released
void shutdown_machine(); // tolerates a partly made machine
int run_machine();       // 0 ok, 1 failure
int updatescreen();      // 1 ends the run
int kivo_highscore_enabled();

// Test seam: the allocation of the run's working input-port table.
extern void* (*kivo_alloc)(size_t bytes);
