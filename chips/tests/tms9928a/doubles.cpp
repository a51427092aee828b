/*
 * Drives the real chip through its ports and repeats each register and memory write in a copy of
 * its own, from which the expected picture is composed. A write the chip loses or misplaces
 * therefore shows as differing pixels. The chip's functions and Machine are global, so only one
 * Chip may live at a time.
 */
#include "chips/tests/tms9928a/doubles.h"

#include <gtest/gtest.h>

#include <utility>

#include "chips/TMS9928A.h"
#include "core/driver.h"
#include "host/osdepend.h"

namespace tmstest {

Chip::Chip(int orientation) {
    for (int n = 0; n < 16; n++) pens[static_cast<size_t>(n)] = static_cast<unsigned short>(PEN_BASE + n);
    Machine->pens = pens.data();
    Machine->orientation = orientation;
    EXPECT_EQ(TMS9928A_start(0x4000), 0);
    screen = osd_new_bitmap(256, 192, 8);
}

Chip::~Chip() {
    TMS9928A_stop();
    osd_free_bitmap(screen);
    // The pens live in this object, so the global pointer must not outlast it.
    Machine->pens = nullptr;
    Machine->orientation = 0;
}

void Chip::control(int byte) { TMS9928A_register_w(byte); }

void Chip::reg(int r, int value) {
    // The value goes first, then the register number with bit 7 set. A byte still waiting in the
    // latch would put the pair out of step.
    control(value);
    control(0x80 | r);
    if (r < 8) regs[r] = value;
}

void Chip::write(int address, const std::vector<uint8_t>& bytes) {
    control(address & 0xFF);
    control(0x40 | ((address >> 8) & 0x3F));
    for (size_t i = 0; i < bytes.size(); i++) {
        TMS9928A_vram_w(bytes[i]);
        // Wraps as the chip's address does: two bytes written at 0x3FFF land at 0x3FFF and 0.
        vram[(static_cast<size_t>(address) + i) & 0x3FFF] = bytes[i];
    }
}

void Chip::fill(int address, int length, int byte) {
    write(address, std::vector<uint8_t>(static_cast<size_t>(length), static_cast<uint8_t>(byte)));
}

int Chip::read(int address) {
    control(address & 0xFF);
    control((address >> 8) & 0x3F);
    return TMS9928A_vram_r();
}

void Chip::refresh() { TMS9928A_refresh(screen); }

int Chip::colour(int x, int y) const {
    const int o = Machine->orientation;
    // Swap comes before the flips, which work on the turned bitmap: with swap and flip X, (10, 20)
    // becomes (width - 21, 10).
    if (o & ORIENT_SWAP_XY) std::swap(x, y);
    if (o & ORIENT_FLIP_X) x = screen->width - 1 - x;
    if (o & ORIENT_FLIP_Y) y = screen->height - 1 - y;
    const int p = screen->line[y][x] - PEN_BASE;
    return p >= 0 && p < 16 ? p : -1;
}

tmscompose::Picture Chip::composed() const { return tmscompose::compose(vram.data(), 0x4000, regs); }

int Chip::differences(const char* what) const {
    const tmscompose::Picture want = composed();
    // Counts each mismatch but reports only the first four.
    int wrong = 0;
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 256; x++)
            if (colour(x, y) != want[static_cast<size_t>(y)][static_cast<size_t>(x)] && wrong++ < 4)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " colour " << colour(x, y) << ", composed "
                              << int(want[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return wrong;
}

} // namespace tmstest

// ---- The host's bitmaps (the shared plain rows), the run unit's frame counters ------

void osd_mark_dirty(int, int, int, int, int) {}
int framecount;
int frameskip;
