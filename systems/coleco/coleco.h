// The ColecoVision: a Z80 with an 8 KB BIOS, 1 KB of RAM seen eight times, a
// cartridge of up to 32 KB, the TMS9928A, an SN76496 and two controllers.
#pragma once

#include "core/memory.h"

struct SystemDriver;
struct OsdBitmap;

// ---- Machine (coleco_machine.cpp) ----------------------------------------------------
extern unsigned char* coleco_rom;           // the BIOS, image offset 0
extern unsigned char* coleco_ram;           // image offset 0x6000
extern unsigned char* coleco_cartridge_rom; // image offset 0x8000
extern const MemoryMapEntry coleco_readmem[];
extern const MemoryMapEntry coleco_writemem[];
extern const PortMapEntry coleco_readport[];
extern const PortMapEntry coleco_writeport[];

// 0 when the BIOS and the named cartridge (or none) are loaded, 1 when not;
// each failure prints its line.
int coleco_load_rom();
// 1 for an empty name or a file that starts with a cartridge header.
int coleco_id_rom(const char* name, const char* gamename);

int coleco_ram_r(int offset);
void coleco_ram_w(int offset, int data);
int coleco_VDP_r(int offset);
void coleco_VDP_w(int offset, int data);
void coleco_paddle_toggle_1_w(int offset, int data); // keypad mode
void coleco_paddle_toggle_2_w(int offset, int data); // joystick mode
int coleco_paddle_r(int offset);
// Once per frame: the NMI when the video processor asks for it.
int coleco_interrupt();

// ---- Video (coleco_video.cpp) -------------------------------------------------------
int coleco_vh_start();
void coleco_vh_stop();
void coleco_vh_screenrefresh(OsdBitmap* bitmap);

// ---- The system record (coleco.cpp) ---------------------------------------------------
extern const SystemDriver coleco_driver;
