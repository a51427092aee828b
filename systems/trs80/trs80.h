// The TRS-80 Model I and Model III: what the machine, video and record units
// share. The storage units (disc select, CMD loader, cassette) have their own
// header beside this one.
#pragma once

#include "systems/z80home/z80home.h"

struct MemoryMapEntry;
struct PortMapEntry;
struct GfxLayout;
struct GfxDecodeEntry;
struct OsdBitmap;
struct InputPortEntry;
struct SystemDriver;
struct MachineDriver;

// ---- Machine (trs80_machine.cpp) ----------------------------------------------------
extern const MemoryMapEntry trs80_readmem_model1[];
extern const MemoryMapEntry trs80_writemem_model1[];
extern const PortMapEntry trs80_readport_model1[];
extern const PortMapEntry trs80_writeport_model1[];
extern const MemoryMapEntry trs80_readmem_model3[];
extern const MemoryMapEntry trs80_writemem_model3[];
extern const PortMapEntry trs80_readport_model3[];
extern const PortMapEntry trs80_writeport_model3[];

// 0, or the failure code: 1 and 4 no memory, 2 no ROM, 3 short ROM, 5 no
// font, 6 short font, 7 the CMD reader's.
int trs80_rom_load();
int trs80_rom_id(const char* name, const char* gamename); // always 1
void trs80_init_machine();
// Ends a recording, forgets the playback and closes the disc images.
void trs80_shutdown_machine();

int trs80_port_xx_r(int offset);
int trs80_port_ff_r(int offset);
void trs80_port_ff_w(int offset, int data);
// Bit 3 of the last port 0xFF write: 32 characters a line.
int trs80_double_width();
int trs80_printer_r(int offset);
void trs80_printer_w(int offset, int data);
// trs80_keyboard_r and the controller's registers, trs80_status_r to
// trs80_data_w, are wired as on the Colour Genie (systems/z80home/z80home.h).

// ---- Interrupt status (trs80_irq.cpp) -----------------------------------------------
// The CPU's interrupt line for the status unit: cpu_cause_interrupt.
void trs80_connect_interrupts(void (*cause)(int cpu, int code));
int trs80_irq_status_r(int offset);
void trs80_irq_mask_w(int offset, int data);
int trs80_timer_interrupt();
int trs80_fdc_interrupt();
void trs80_fdc_callback(int state);
void trs80_nmi_generate();

// ---- Video (trs80_video.cpp) ----------------------------------------------------------
extern const GfxLayout trs80_charlayout_normal_width_upper;
extern const GfxLayout trs80_charlayout_normal_width_lower;
extern const GfxLayout trs80_charlayout_double_width_upper;
extern const GfxLayout trs80_charlayout_double_width_lower;
extern const GfxDecodeEntry trs80_gfxdecodeinfo[];
constexpr int TRS80_CELLS = 1024;
constexpr int TRS80_FONT_SIZE = 0xC00; // 256 characters of 12 bytes
constexpr int TRS80_ROM_SIZE = 0x3000;

int trs80_vh_start();
void trs80_vh_stop();
int trs80_videoram_r(int offset);
void trs80_videoram_w(int offset, int data);
void trs80_vh_screenrefresh(OsdBitmap* bitmap);
// The decoded pixel of set `set`'s element, at its place before the screen's
// turn: (x, y) within the unturned 12 x 18 or 24 x 18 element.
unsigned char* trs80_element_pixel(int set, int element, int x, int y);

// ---- Records (trs80.cpp) -----------------------------------------------------------------
extern const InputPortEntry trs80_input_ports[];
extern const unsigned char trs80_palette[9 * 3];
extern const unsigned short trs80_colortable[16];
extern const MachineDriver machine_driver_model1;
extern const MachineDriver machine_driver_model3;
extern const SystemDriver trs80_driver;
extern const SystemDriver trs80_m3_driver;
