// The Megadrive VDP's ports. Every address formed here wraps inside the
// memory it reaches: VRAM at 64 KB, colour and scroll RAM at 128 bytes, as
// on the chip, so no register value can reach past them.
#include "systems/genesis/genesis_vdp.h"

#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "core/generic.h"
#include "systems/genesis/genesis.h"

// Turns port writes into changes to the three video memories and to the register fields the
// renderer reads. A control word sets a register or gives half of an address and access code; the
// data port then reads or writes at vdp_address and steps it by vdp_auto_increment. With transfers
// enabled and bit 0x20 in the code, the second half runs a whole copy at once or, in fill mode,
// leaves the work to the next data write. Colour RAM writes mark dirty_colour, which the screen
// refresh clears. genesis_vh_start must come before drawing, since it allocates spritelayer.
unsigned char vdp_vram[VDP_VRAM_SIZE];
unsigned char vdp_cram[VDP_CRAM_SIZE];
unsigned char vdp_vsram[VDP_VSRAM_SIZE];
unsigned char dirty_colour[VDP_COLOURS];

int vdp_h_interrupt, vdp_v_interrupt, vdp_dma_enable, vdp_display_enable, vdp_30cell_enable;
int vdp_display_height;
int vdp_pattern_scroll_a, vdp_pattern_window, vdp_pattern_scroll_b, vdp_pattern_sprite;
int vdp_background_colour;
int vdp_h_scrollmode, vdp_v_scrollmode, vdp_h_width, vdp_h_scroll_addr, vdp_auto_increment;
int vdp_h_scrollsize, vdp_v_scrollsize, vdp_scroll_height;
int vdp_dma_length, vdp_dma_source, vdp_dma_mode, vdp_dma_busy;
int vdp_address, vdp_id, vdp_vram_fill, vdp_ctrl_status;

unsigned char* spritelayer;
unsigned char sprite_line_used[SPRITE_LAYER_H];

namespace {

// Stored, but nothing in this machine acts on them.
int hv_counter_stopped, vdp_h_interrupt_reg, vdp_scrollmode, vdp_screenmode, vdp_interlace;
int vdp_window_h, vdp_window_v;

// These outlive a run, as the chip's own latch would.
int second_word_pending;
unsigned last_ctrl_word;

// State of the one transfer that can be under way: genesis_initialise_dma loads it and
// genesis_dma_poll uses it up. The target may be null, so it is used only while vdp_dma_busy is
// set.
unsigned char* current_dma_target;
int current_dma_size;
int current_dma_src;
int current_dma_left; // bytes
int current_dma_dest;
int current_dma_increment;
int current_dma_id;

// The generic video start wants a video RAM; nothing reads it.
unsigned char unused_videoram[0x4000];

// Plane size in cells. The sizes are powers of two because the renderer wraps with size * 8 - 1 as
// a mask: 64 cells give 511.
int scroll_size(int bits) {
    switch (bits & 3) {
    case 0: return 32;
    case 1: return 64;
    case 3: return 128;
    default: return 2;
    }
}

void set_register(int reg, int v) {
    switch (reg) {
    case 0:
        vdp_h_interrupt = (v >> 4) & 1;
        hv_counter_stopped = (v >> 1) & 1;
        break;
    case 1:
        vdp_display_enable = (v >> 6) & 1;
        vdp_v_interrupt = (v >> 5) & 1;
        vdp_dma_enable = (v >> 4) & 1;
        vdp_30cell_enable = (v >> 3) & 1;
        vdp_display_height = (v & 8) ? 240 : 224;
        break;
    // The bases are kept unwrapped: 0x30 gives 0xC000, but 0xFF gives 0x3FC00, past the end of
    // VRAM, so a reader has to mask the address.
    case 2: vdp_pattern_scroll_a = v * 0x400; break;
    case 3: vdp_pattern_window = v * 0x400; break;
    case 4: vdp_pattern_scroll_b = v * 0x2000; break;
    case 5: vdp_pattern_sprite = v * 0x200; break;
    case 7:
        vdp_background_colour = v;
        dirty_colour[0] = 1;
        break;
    case 10: vdp_h_interrupt_reg = v; break;
    case 11:
        vdp_scrollmode = v;
        vdp_h_scrollmode = v & 3;
        vdp_v_scrollmode = (v >> 2) & 1;
        break;
    case 12:
        vdp_screenmode = v;
        vdp_h_width = (v & 1) ? 320 : 256;
        vdp_interlace = (v >> 1) & 3;
        break;
    case 13: vdp_h_scroll_addr = v * 0x400; break;
    case 15: vdp_auto_increment = v; break;
    case 16:
        vdp_h_scrollsize = scroll_size(v);
        vdp_v_scrollsize = scroll_size(v >> 4);
        vdp_scroll_height = vdp_v_scrollsize * 8;
        break;
    case 17: vdp_window_h = v; break;
    case 18: vdp_window_v = v; break;
    case 19: vdp_dma_length = (vdp_dma_length & 0xFF00) | v; break;
    case 20: vdp_dma_length = (vdp_dma_length & 0x00FF) | v << 8; break;
    // Registers 21 to 23 hold a word address in three parts, shifted one further left to count
    // bytes. Each clears just its own bits, so they can be written in any order: 0x34, 0x12 and
    // 0x05 give 0x68 + 0x2400 + 0xA0000 = 0xA2468.
    case 21: vdp_dma_source = (vdp_dma_source & ~0x1FE) | v << 1; break;
    case 22: vdp_dma_source = (vdp_dma_source & ~0x1FE00) | v << 9; break;
    case 23:
        vdp_dma_source = (vdp_dma_source & ~0xFE0000) | (v & 0x7F) << 17;
        vdp_dma_mode = v >> 6;
        break;
    default: break;
    }
}

// Colour RAM marks the colour of each byte it takes.
void mark_colours(const unsigned char* target, int hi, int lo) {
    // Comparing the pointer lets put_word serve all three memories. Both bytes are marked because
    // an odd address touches two colours: bytes 0x0B and 0x0C belong to colours 5 and 6.
    if (target == vdp_cram) {
        dirty_colour[hi >> 1] = 1;
        dirty_colour[lo >> 1] = 1;
    }
}

// Two bytes at a and a + 1 of a target, each wrapped.
void put_word(unsigned char* target, int size, int a, unsigned word) {
    // The masks need a size that is a power of two. Each byte wraps by itself, so in colour RAM a
    // word at 0x7F puts its low byte at 0.
    const int hi = a & (size - 1), lo = (a + 1) & (size - 1);
    target[hi] = static_cast<unsigned char>(word >> 8);
    target[lo] = static_cast<unsigned char>(word);
    mark_colours(target, hi, lo);
}

unsigned get_word(const unsigned char* target, int size, int a) {
    // Reads drop the lowest address bit, unlike put_word, so even + 1 stays inside the memory
    // without a second mask.
    const int even = a & (size - 1) & ~1;
    return static_cast<unsigned>(target[even]) << 8 | target[even + 1];
}

unsigned char source_byte(int a) {
    if (a < 0x400000) {
        const unsigned char* cart = Machine->memory_region[0];
        return cart ? cart[a & 0x3FFFFF] : 0;
    }
    return genesis_sharedram[a & 0xFFFF];
}

void start_transfer() {
    const int source = vdp_dma_source;
    // The length counts words, so a transfer has at most 2 * 0xFFFF = 131070 bytes, which is below
    // the budget passed to the poll.
    const int bytes = 2 * vdp_dma_length;
    if (vdp_dma_mode == 0) genesis_initialise_dma(source & 0x3FFFFF, vdp_address, bytes, vdp_id, vdp_auto_increment);
    else if (vdp_dma_mode == 1)
        genesis_initialise_dma(0xFF0000 | (source & 0xFFFF), vdp_address, bytes, vdp_id, vdp_auto_increment);
    else return; // a fill waits for the data port; a copy is not done
    // The budget is larger than any transfer, which so ends here.
    genesis_dma_poll(165535);
}

} // namespace

unsigned char* get_dma_dest_address(int id, int* size) {
    int n = 0;
    unsigned char* target = nullptr;
    switch (id) {
    case 0x00: case 0x01: case 0x21: target = vdp_vram, n = VDP_VRAM_SIZE; break;
    case 0x03: case 0x08: case 0x23: target = vdp_cram, n = VDP_CRAM_SIZE; break;
    case 0x04: case 0x05: case 0x25: target = vdp_vsram, n = VDP_VSRAM_SIZE; break;
    default: break;
    }
    if (size) *size = n;
    return target;
}

void genesis_initialise_dma(int source, int address, int bytes, int id, int increment) {
    current_dma_target = get_dma_dest_address(id, &current_dma_size);
    current_dma_id = id;
    current_dma_src = source;
    current_dma_left = bytes;
    current_dma_dest = address;
    current_dma_increment = increment;
    // An access code without a target, or a count of zero, leaves busy clear, and the poll then
    // touches nothing.
    vdp_dma_busy = current_dma_target != nullptr && bytes > 0;
}

void genesis_dma_poll(int budget) {
    // Stops when the transfer ends or the budget cannot pay for another word; the state is kept,
    // so a later call goes on from there. vdp_address and the length register are not moved.
    while (vdp_dma_busy && budget >= 2) {
        const int s = current_dma_src;
        const unsigned word = static_cast<unsigned>(source_byte(s)) << 8 | source_byte(s + 1);
        put_word(current_dma_target, current_dma_size, current_dma_dest, word);
        // The source counts in its 128 KB window; its top bits stay.
        current_dma_src = (s & ~0x1FFFF) | ((s + 2) & 0x1FFFF);
        current_dma_dest = (current_dma_dest + current_dma_increment) & 0xFFFF;
        current_dma_left -= 2;
        budget -= 2;
        if (current_dma_left <= 0) vdp_dma_busy = 0;
    }
}

void genesis_vdp_ctrl_w(int offset, int data) {
    // The upper half of data is a mask of the bits to keep from the last control word, so a write
    // of one byte still yields a full word. With 0xFF00 in the upper half, the old high byte is
    // joined to the new low byte.
    const unsigned word = (static_cast<unsigned>(data) & 0xFFFF) | (last_ctrl_word & (static_cast<unsigned>(data) >> 16));
    last_ctrl_word = word;
    if (offset != 0 && offset != 2) return;
    // Top bits 100 mean a register write, tested before the pending flag, so such a word also
    // abandons a half-given command. 0x8F02 puts 2 into register 15.
    if ((word & 0xE000) == 0x8000) {
        second_word_pending = 0;
        set_register((word >> 8) & 0x1F, word & 0xFF);
    } else if (!second_word_pending) {
        // The first half replaces address and code outright; the second can then merge its bits in
        // with OR.
        vdp_address = word & 0x3FFF;
        vdp_id = (word >> 14) & 3;
        second_word_pending = 1;
    } else {
        second_word_pending = 0;
        // The second half brings address bits 14 and 15 and code bits 2 to 5. The pair 0x4000,
        // 0x0003 gives code 1 at 0xC000, a VRAM write; 0xC000, 0x0080 gives code 0x23, a transfer
        // to colour RAM at 0.
        vdp_address |= (word & 3) << 14;
        vdp_id |= (word >> 2) & 0x3C;
        if (vdp_dma_enable && (vdp_id & 0x20)) start_transfer();
    }
}

int genesis_vdp_ctrl_r(int offset) {
    if (offset != 0 && offset != 2) return -1;
    // Bit 3 is drawn at random on each read, so a loop that waits for it to be set or clear comes
    // to an end without any beam timing.
    vdp_ctrl_status = std::rand() & 8;
    return vdp_ctrl_status;
}

void genesis_vdp_data_w(int, int data) {
    int size = 0;
    // An ordinary write, unless transfers are enabled and the code asks for one. Codes other than
    // 1, 3 and 5 store nothing, yet the address still advances.
    if (!vdp_dma_enable || !(vdp_id & 0x20)) {
        unsigned char* target = nullptr;
        switch (vdp_id) {
        case 1: target = vdp_vram, size = VDP_VRAM_SIZE; break;
        case 3: target = vdp_cram, size = VDP_CRAM_SIZE; break;
        case 5: target = vdp_vsram, size = VDP_VSRAM_SIZE; break;
        default: break;
        }
        if (target) {
            const int hi = vdp_address & (size - 1), lo = (vdp_address + 1) & (size - 1);
            genesis_store_word(target[hi], target[lo], data);
            mark_colours(target, hi, lo);
        }
        vdp_address = (vdp_address + vdp_auto_increment) & 0xFFFF;
        return;
    }
    // The fill: the written word, `length` times from the address, which
    // itself stays.
    unsigned char lo_byte = static_cast<unsigned char>(vdp_vram_fill);
    // genesis_store_word works on two separate bytes, so the previous fill word is split for it
    // and joined again afterwards.
    unsigned char hi_byte = static_cast<unsigned char>(vdp_vram_fill >> 8);
    genesis_store_word(hi_byte, lo_byte, data);
    vdp_vram_fill = hi_byte << 8 | lo_byte;
    unsigned char* target = get_dma_dest_address(vdp_id, &size);
    if (!target) return;
    int a = vdp_address;
    for (int n = 0; n < vdp_dma_length; n++) {
        put_word(target, size, a, static_cast<unsigned>(vdp_vram_fill));
        a = (a + vdp_auto_increment) & 0xFFFF;
    }
}

int genesis_vdp_data_r(int) {
    int size = 0;
    const unsigned char* target = nullptr;
    switch (vdp_id) {
    case 0: target = vdp_vram, size = VDP_VRAM_SIZE; break;
    case 4: target = vdp_vsram, size = VDP_VSRAM_SIZE; break;
    case 8: target = vdp_cram, size = VDP_CRAM_SIZE; break;
    default: break;
    }
    // The address is rounded down for the read alone; vdp_address keeps its low bit when it is
    // stepped.
    const int value = target ? static_cast<int>(get_word(target, size, vdp_address)) : 0;
    vdp_address = (vdp_address + vdp_auto_increment) & 0xFFFF;
    return value;
}

int genesis_vdp_hv_r(int) { return 0; }
void genesis_vdp_hv_w(int, int) {}
void genesis_videoram1_w(int, int) {}

int genesis_vh_start() {
    // Set before generic_vh_start, which wants a video RAM to be there.
    videoram = unused_videoram;
    if (generic_vh_start() != 0) return 1;
    spritelayer = static_cast<unsigned char*>(std::calloc(SPRITE_LAYER_W * SPRITE_LAYER_H, 1));
    if (!spritelayer) {
        generic_vh_stop();
        return 1;
    }
    std::memset(sprite_line_used, 0, sizeof sprite_line_used);
    std::memset(dirty_colour, 1, sizeof dirty_colour);
    std::memset(vdp_vram, 0, sizeof vdp_vram);
    // Frames repeat from run to run: the status bit is drawn from here.
    std::srand(1);
    vdp_ctrl_status = 2;
    // Goes through set_register so that derived fields such as the pattern bases are reset too.
    // The assignments below must follow, because the loop leaves values they replace, such as
    // plane sizes of 32 cells.
    for (int reg = 0; reg < 24; reg++)
        if (reg != 7) set_register(reg, 0);
    vdp_background_colour = 0;
    vdp_dma_length = vdp_dma_source = vdp_dma_mode = vdp_dma_busy = 0;
    vdp_30cell_enable = 1;
    vdp_display_height = 224;
    vdp_h_width = 256;
    // Zero marks planes not yet sized by register 16; the renderer's mask becomes 0 * 8 - 1 = -1,
    // which cuts nothing off.
    vdp_h_scrollsize = vdp_v_scrollsize = 0;
    vdp_scroll_height = 224;
    vdp_address = vdp_id = vdp_vram_fill = 0;
    return 0;
}

void genesis_vh_stop() {
    std::free(spritelayer);
    spritelayer = nullptr;
    generic_vh_stop();
}
