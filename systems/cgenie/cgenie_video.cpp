// The Colour Genie's side of its screen: video, colour and font RAM, and
// port 0xFF with the background colour, the font banks, the rendering mode
// and the cassette bit.
#include <cstring>

#include "chips/m6845.h"
#include "chips/wd179x.h"
#include "core/common.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "host/osdepend.h"
#include "sound/dac.h"
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/cgenie_storage.h"

unsigned char* fontram;

namespace {

int port_ff = 0xFF;

// Font RAM is characters 256-383 of set 0; region 1 keeps a copy, so that
// an element can be decoded again from it (turned as the screen is).
void decode_font_char(int element) {
    decodechar(Machine->gfx[0], element, Machine->memory_region[1], &cgenie_charlayout);
}

void set_background(int data) {
    unsigned char r = 0, g = 0, b = 0;
    if (data & 0x04) {
        r = 0x70, b = 0x70;
    } else {
        switch ((data >> 6) & 3) {
        case 1: r = 0x70, g = 0x28, b = 0x20; break;
        case 2: r = 0x28, g = 0x70, b = 0x20; break;
        case 3: r = g = b = 0x48; break;
        default: break;
        }
    }
    osd_modify_pen(0, r, g, b);
    osd_modify_pen(Machine->pens[0], r, g, b);
}

} // namespace

void cgenie_videoram_w(int offset, int data) {
    if (videoram[offset] == data) return;
    videoram[offset] = static_cast<unsigned char>(data);
    dirtybuffer[offset] = 1;
}

int cgenie_colorram_r(int offset) { return colorram[offset] | 0xF0; }

// The screen takes the colour of position p from cell p & 0x3FF, whatever
// the start address.
void cgenie_colorram_w(int offset, int data) {
    data &= 0x0F;
    if (colorram[offset] == data) return;
    colorram[offset] = static_cast<unsigned char>(data);
    for (int k = 0; k < 16; k++) dirtybuffer[offset + k * 0x400] = 1;
}

int cgenie_fontram_r(int offset) { return fontram[offset]; }

void cgenie_fontram_w(int offset, int data) {
    offset &= 0x3FF;
    if (fontram[offset] == data) return;
    fontram[offset] = static_cast<unsigned char>(data);
    Machine->memory_region[1][CGENIE_FONT_FILE + offset] = static_cast<unsigned char>(data);
    decode_font_char(256 + (offset >> 3));
    const int code = 0x80 + (offset >> 3);
    m6845_invalidate_range(code, code);
}

void cgenie_video_reset() {
    unsigned char* mem = Machine->memory_region[0];
    std::memset(mem + CGENIE_COLOUR_RAM, 0, 0x400);
    std::memset(mem + CGENIE_FONT_RAM, 0xFF, 0x400);
    std::memset(Machine->memory_region[1] + CGENIE_FONT_FILE, 0xFF, 0x400);
    if (Machine->gfx[0])
        for (int element = 256; element < 384; element++) decode_font_char(element);
    scrbitmap_dirty = 1;
}

int cgenie_port_ff_value() { return port_ff; }
void cgenie_video_power_on() { port_ff = 0xFF; }

int cgenie_port_ff_r(int) {
    if (readinputport(0) & CGENIE_SW_TAPE) {
        if (cgenie::tape_get_bit()) port_ff ^= 0x01;
    }
    return port_ff;
}

void cgenie_port_ff_w(int, int data) {
    const int changed = port_ff ^ data;
    if (changed & 0x01) {
        if (readinputport(0) & CGENIE_SW_TAPE) cgenie::tape_put_bit();
        else DAC_data_w(0, (data & 0x01) ? 127 : 0);
    }
    if (changed & 0xC4) set_background(data);
    if (changed & 0x18) {
        m6845_font_offset[2] = (data & 0x10) ? 0 : 0x80;
        m6845_font_offset[3] = (data & 0x08) ? 0 : 0x80;
    }
    // A mode change redraws every cell, which covers the font banks too.
    if (changed & 0x20) {
        m6845_invalidate_range(0x00, 0xFF);
        m6845_mode_select(data & 0x20);
    } else if ((changed & 0x18) == 0x18) {
        m6845_invalidate_range(0x80, 0xFF);
    } else if (changed & 0x10) {
        m6845_invalidate_range(0x80, 0xBF);
    } else if (changed & 0x08) {
        m6845_invalidate_range(0xC0, 0xFF);
    }
    port_ff = data;
}

// The machine has no shutdown of its own: what a run leaves open ends with
// its video.
void cgenie_vh_stop() {
    m6845_vh_stop();
    cgenie::tape_put_close(); // and the tape being played
    wd179x_stop_drive();
    cgenie_machine_stop();
}
