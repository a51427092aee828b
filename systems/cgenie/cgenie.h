// State the Colour Genie's units share: the memory map and its handlers,
// the ports, the interrupts and the video hooks beside the 6845's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "systems/z80home/z80home.h"

struct MemoryMapEntry;
struct PortMapEntry;
struct GfxDecodeEntry;
struct GfxLayout;
struct SystemDriver;

// Region 0: the CPU's 64 KB, then the DOS and extension ROM images.
constexpr int CGENIE_MEMORY = 0x13000;
constexpr int CGENIE_DOS_IMAGE = 0x10000;
constexpr int CGENIE_EXT_IMAGE = 0x12000;
constexpr int CGENIE_COLOUR_RAM = 0xF000;
constexpr int CGENIE_FONT_RAM = 0xF400;
// Region 1: the font file's 256 characters, then the 128 of font RAM.
constexpr int CGENIE_CHARGEN = 0xC00;
constexpr int CGENIE_FONT_FILE = 0x800;
// Port 0's switches.
constexpr int CGENIE_SW_FLOPPY = HOME_SWITCH_FLOPPY;
constexpr int CGENIE_SW_DOS = 0x40;
constexpr int CGENIE_SW_EXT = 0x20;
constexpr int CGENIE_SW_TAPE = 0x10;

constexpr int CGENIE_COLORS = 17;
extern const unsigned char cgenie_palette[CGENIE_COLORS * 3];
extern const unsigned short cgenie_colortable[36];
extern const GfxLayout cgenie_charlayout;
extern const GfxLayout cgenie_gfxlayout;
extern const GfxDecodeEntry cgenie_gfxdecodeinfo[];
extern const SystemDriver cgenie_driver;

// ---- Machine (cgenie_machine.cpp) ------------------------------------------------
extern const MemoryMapEntry cgenie_readmem[];
extern const MemoryMapEntry cgenie_writemem[];
extern const PortMapEntry cgenie_readport[];
extern const PortMapEntry cgenie_writeport[];
int cgenie_rom_load();
// The loader's allocations of its three regions, for tests of running out
// of memory; std::malloc.
extern void* (*cgenie_malloc)(size_t bytes);
int cgenie_rom_id(const char* name, const char* gamename);
void cgenie_init_machine();
// Port 0's switch bits from the working input table (the port itself is
// not computed yet when the load and the first init run).
int cgenie_switches();
void cgenie_dos_rom_w(int offset, int data);
void cgenie_ext_rom_w(int offset, int data);
int cgenie_psg_port_a_r(int port);
int cgenie_psg_port_b_r(int port);
void cgenie_psg_port_a_w(int port, int data);
void cgenie_psg_port_b_w(int port, int data);
int cgenie_sh_control_port_r(int offset);
void cgenie_sh_control_port_w(int offset, int data);
int cgenie_sh_data_port_r(int offset);
void cgenie_sh_data_port_w(int offset, int data);
// cgenie_keyboard_r and the controller's registers, cgenie_status_r to
// cgenie_data_w, are wired as on the TRS-80 (systems/z80home/z80home.h).

// ---- Interrupts (cgenie_irq.cpp) -------------------------------------------------
// No request pending, once per run; requests go to `cause` (cpu_cause_interrupt).
void cgenie_irq_power_on(void (*cause)(int cpu, int code));
int cgenie_timer_interrupt();
int cgenie_irq_status_r(int offset); // the status; clears the timer and controller bits

// ---- Video and port 0xFF (cgenie_video.cpp) -----------------------------------------
extern unsigned char* fontram;
void cgenie_videoram_w(int offset, int data);
int cgenie_colorram_r(int offset);
void cgenie_colorram_w(int offset, int data);
int cgenie_fontram_r(int offset);
void cgenie_fontram_w(int offset, int data);
int cgenie_port_ff_r(int offset);
void cgenie_port_ff_w(int offset, int data);
int cgenie_port_ff_value(); // the last value written
void cgenie_video_power_on(); // port 0xFF as at power-on, once per run
// Machine init's share of the video: colour RAM cleared, font RAM and its
// characters filled with 0xFF, the whole screen drawn again.
void cgenie_video_reset();
void cgenie_vh_stop();
// Undoes the run's program-wide changes (the Z80 wait state).
void cgenie_machine_stop();
