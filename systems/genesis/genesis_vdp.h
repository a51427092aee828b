// The Megadrive's video processor as the 68000 sees it: control and data
// ports, the memory-to-VDP transfer and the fill, and the state the
// renderer draws from.
#pragma once

// ---- Video memories: 68000 words, high byte first ----------------------------
constexpr int VDP_VRAM_SIZE = 0x10000;
constexpr int VDP_CRAM_SIZE = 0x80;  // 64 colours, 0000 BBB0 GGG0 RRR0
constexpr int VDP_VSRAM_SIZE = 0x80; // even words plane A, odd words plane B
constexpr int VDP_COLOURS = 64;
extern unsigned char vdp_vram[VDP_VRAM_SIZE];
extern unsigned char vdp_cram[VDP_CRAM_SIZE];
extern unsigned char vdp_vsram[VDP_VSRAM_SIZE];
extern unsigned char dirty_colour[VDP_COLOURS]; // colours the palette must take again

// ---- Register fields -----------------------------------------------------------
extern int vdp_h_interrupt;       // reg 0 bit 4
extern int vdp_v_interrupt;       // reg 1 bit 5
extern int vdp_dma_enable;        // reg 1 bit 4
extern int vdp_display_enable;    // reg 1 bit 6 (no effect)
extern int vdp_30cell_enable;     // reg 1 bit 3 (no effect)
extern int vdp_display_height;
extern int vdp_pattern_scroll_a;  // VRAM bases; past 64 KB they wrap when read
extern int vdp_pattern_window;
extern int vdp_pattern_scroll_b;
extern int vdp_pattern_sprite;
extern int vdp_background_colour; // reg 7
extern int vdp_h_scrollmode;      // 0 screen, 1 and 2 eight lines, 3 line
extern int vdp_v_scrollmode;      // 0 screen, 1 two cells
extern int vdp_h_width;           // 256 or 320
extern int vdp_h_scroll_addr;
extern int vdp_auto_increment;
extern int vdp_h_scrollsize;      // plane size in cells: 32, 64, 128, 2, or 0 before reg 16
extern int vdp_v_scrollsize;
extern int vdp_scroll_height;
extern int vdp_dma_length;        // words
extern int vdp_dma_source;        // byte address
extern int vdp_dma_mode;          // reg 23 >> 6
extern int vdp_dma_busy;
extern int vdp_address;
extern int vdp_id;                // access code; bit 0x20 asks for a transfer
extern int vdp_vram_fill;
extern int vdp_ctrl_status;

// ---- Ports (16-bit handlers, offsets from the port's first address) -------------
void genesis_vdp_ctrl_w(int offset, int data);
int genesis_vdp_ctrl_r(int offset);
void genesis_vdp_data_w(int offset, int data);
int genesis_vdp_data_r(int offset);
int genesis_vdp_hv_r(int offset);
void genesis_vdp_hv_w(int offset, int data);
void genesis_videoram1_w(int offset, int data);

// A transfer of `bytes` bytes from 68000 address `source` (the cartridge
// below 0x400000, else work RAM) to `address` of the target of access code
// `id`, then the copy of up to `budget` bytes of it.
void genesis_initialise_dma(int source, int address, int bytes, int id, int increment);
void genesis_dma_poll(int budget);
// The target memory of an access code and its size, or NULL.
unsigned char* get_dma_dest_address(int id, int* size = nullptr);

int genesis_vh_start(); // 0, or 1 when memory ran out
void genesis_vh_stop();

// The sprite layer, in screen coordinates (sprite coordinate - 128): only
// the visible window is ever read, so it holds just that.
constexpr int SPRITE_LAYER_W = 320;
constexpr int SPRITE_LAYER_H = 224;
extern unsigned char* spritelayer;
extern unsigned char sprite_line_used[SPRITE_LAYER_H]; // a line holds a sprite pixel
