// Fixture machines of the cheat engine's tests and fuzzer.
#pragma once

#include "core/driver.h"

// Two 16-bit CPUs of the test kit's maps.
MachineDriver cheat_machine16();
// CPU 0 a 68000 with ROM from 0 to 0x3FFFFF, handlers at 0xA10000 and
// 0xC00000 and bank 2 at 0xFF0000-0xFFFFFF; CPU 1 a Z80 of the test maps.
MachineDriver cheat_megadrive_shaped();
extern int megadrive_io_reads;
