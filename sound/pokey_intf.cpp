/*
 * Connects the CPU's register accesses to the POKEY core and plays one buffer per frame. A write
 * first renders the buffer up to the current point of the frame and then changes the register, so
 * earlier samples keep the old sound; pokey_sh_update renders the rest, plays the buffer and
 * starts again at 0. Reads are answered here, from the interface's handlers or a random byte. A
 * non-null intf marks the sound as running, and reads, writes and updates do nothing useful
 * without it.
 */
#include "sound/pokey_intf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"

namespace {

const POKEYInterface* intf = nullptr;
int8_t* buffer = nullptr;
int buffer_len = 0;
int emulation_rate = 0;
int sample_pos = 0;
int channel = 0;
// Last value read from RANDOM for each chip, returned unchanged while the chip's rng is 0.
uint8_t pokey_random[MAX_POKEYS];

void catch_up() {
    const int now = cpu_scalebyfcount(buffer_len);
    // Gaps of up to 9 samples are left for later, so a burst of writes does not cause a render
    // each. From position 100, nothing is rendered until now reaches 110.
    if (now - sample_pos > 9) {
        Pokey_process(buffer + sample_pos, static_cast<uint16_t>(now - sample_pos));
        sample_pos = now;
    }
}

void write_chip(int offset, int data, int chip) {
    if (!intf)
        return;
    catch_up();
    Update_pokey_sound(static_cast<uint16_t>(offset), static_cast<uint8_t>(data), static_cast<uint8_t>(chip),
                       static_cast<uint8_t>(intf->gain));
}

// Address bit 5 becomes register bit 3; bits 3-4 pick the chip.
int quad_register(int offset) { return (offset & 7) | ((offset >> 2) & 8); }
// Offset 0x2A, for example, is register 10 of chip 1.
int quad_chip(int offset) { return (offset >> 3) & 3; }

} // namespace

int pokey_sh_start(const POKEYInterface* in) {
    // The core keeps four chips' registers.
    if (in->num < 1 || in->num > MAX_POKEYS)
        return 1;
    const int fps = Machine->drv->frames_per_second;
    intf = in;
    buffer_len = Machine->sample_rate / fps;
    // A whole number of samples per frame can lower the rate: 22050 Hz at 60 frames gives 367
    // samples and 22020 Hz.
    emulation_rate = buffer_len * fps;
    sample_pos = 0;
    // One channel is enough, since the core mixes all chips into a single stream.
    channel = get_play_channels(1);
    bool failed = false;
    buffer = static_cast<int8_t*>(sound_alloc_buffer(buffer_len, 8, &failed));
    if (failed) {
        intf = nullptr;
        return 1;
    }
    std::memset(buffer, 0, static_cast<size_t>(buffer_len));
    if (Pokey_sound_init(static_cast<uint32_t>(in->clock), static_cast<uint16_t>(emulation_rate),
                         static_cast<uint8_t>(in->num), static_cast<uint8_t>(in->clip)) != 0) {
        // Clearing intf as well turns later reads, writes and updates into no-ops.
        std::free(buffer);
        buffer = nullptr;
        intf = nullptr;
        return 1;
    }
    for (int i = 0; i < in->num; ++i)
        pokey_random[i] = static_cast<uint8_t>(std::rand());
    return 0;
}

void pokey_sh_stop() {
    Pokey_sound_exit();
    std::free(buffer);
    buffer = nullptr;
    intf = nullptr;
}

void pokey_sh_update() {
    if (Machine->sample_rate == 0 || !intf)
        return;
    // Covers whatever the writes of this frame have not rendered yet, which is the whole buffer if
    // there were none.
    if (sample_pos < buffer_len)
        Pokey_process(buffer + sample_pos, static_cast<uint16_t>(buffer_len - sample_pos));
    osd_play_streamed_sample(channel, reinterpret_cast<const signed char*>(buffer), buffer_len, emulation_rate,
                             intf->volume);
    sample_pos = 0;
}

int Read_pokey_regs(uint16_t offset, uint8_t chip) {
    if (!intf || chip >= MAX_POKEYS)
        return 0;
    const int reg = offset & 0x0F;
    if (reg <= 8) {
        int (*const* pots[9])(int) = {intf->pot0_r, intf->pot1_r, intf->pot2_r, intf->pot3_r, intf->pot4_r,
                                      intf->pot5_r, intf->pot6_r, intf->pot7_r, intf->allpot_r};
        // Each register has one handler per chip, and a null handler reads as 0.
        int (*read)(int) = pots[reg][chip];
        return read ? read(offset) : 0;
    }
    if (reg == 10) {
        if (rng[chip]) {
            // The old high nibble moves down and a fresh one comes in above it: 0xA7 with new bits
            // 0x50 becomes 0x5A.
            pokey_random[chip] = static_cast<uint8_t>((pokey_random[chip] >> 4) | (std::rand() & 0xF0));
            if (errorlog)
                std::fprintf(errorlog, "RNG #%d data: %02x\n", chip, pokey_random[chip]);
        }
        return pokey_random[chip];
    }
    if (errorlog)
        std::fprintf(errorlog, "Pokey #%d read from register %02x\n", chip, offset);
    return 0;
}

int pokey1_r(int offset) { return Read_pokey_regs(static_cast<uint16_t>(offset), 0); }
int pokey2_r(int offset) { return Read_pokey_regs(static_cast<uint16_t>(offset), 1); }
int pokey3_r(int offset) { return Read_pokey_regs(static_cast<uint16_t>(offset), 2); }
int pokey4_r(int offset) { return Read_pokey_regs(static_cast<uint16_t>(offset), 3); }
void pokey1_w(int offset, int data) { write_chip(offset, data, 0); }
void pokey2_w(int offset, int data) { write_chip(offset, data, 1); }
void pokey3_w(int offset, int data) { write_chip(offset, data, 2); }
void pokey4_w(int offset, int data) { write_chip(offset, data, 3); }

int quad_pokey_r(int offset) {
    return Read_pokey_regs(static_cast<uint16_t>(quad_register(offset)), static_cast<uint8_t>(quad_chip(offset)));
}

void quad_pokey_w(int offset, int data) {
    // Bit 5 is masked out because it belongs to the register number; offsets from 0x40 up are
    // ignored.
    if (((offset >> 3) & ~4) > 3)
        return;
    write_chip(quad_register(offset), data, quad_chip(offset));
}
