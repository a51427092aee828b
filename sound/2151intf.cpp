/*
 * Drives up to three sound chips through one of two cores, chosen by the mode given at start.
 * Start sizes the buffers for one frame, initialises the core and reserves play channels; the
 * update completes those buffers, plays them and rewinds the positions. In between, status reads
 * and data writes pass through catch_up, which can render part of the frame early. Without a
 * successful start, status reads give 0 and data writes are dropped, while register writes are
 * still latched.
 */
#include "sound/2151intf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "sound/fm.h"
#include "sound/sndintrf.h"
#include "sound/ym2151.h"

namespace {

const YM2151Interface* intf = nullptr;
int emu_mode = 0;
bool FMMode = false;  // started
int buffer_len = 0;
int emulation_rate = 0;
int sample_bits = 8;
int sample_posFM[3];
void* bufferFM[6];
int channel = 0;
int volume[3];
int lastreg[3];  // survive between runs

int num = 0;  // chips of the running start

// Mode 0 is stereo and takes two buffers per chip, the other mode one, so three chips need 6 or 3.
int buffer_count() { return emu_mode == 0 ? 2 * num : num; }

void free_buffers(int count) {
    for (int i = 0; i < count; ++i) {
        std::free(bufferFM[i]);
        bufferFM[i] = nullptr;
    }
}

// Every buffer the mode needs, zeroed; false (with none kept) when one fails.
bool alloc_buffers(int count) {
    const size_t bytes = static_cast<size_t>(sample_bits / 8) * static_cast<size_t>(buffer_len);
    for (int i = 0; i < count; ++i) {
        // A zero-length frame still asks for one byte, so that null is read as failure and not as
        // an empty buffer.
        bufferFM[i] = fm_calloc(std::max<size_t>(bytes, 1), 1);
        if (!bufferFM[i]) {
            free_buffers(i);
            return false;
        }
    }
    return true;
}

bool chip_ok(int n) { return FMMode && n < num; }

void catch_up(int n) {
    int target = cpu_scalebyfcount(buffer_len);
    // Small gaps are left to build up instead of rendering on every access: from position 100, a
    // target of 143 does nothing and 144 renders 44 samples.
    if (target - sample_posFM[n] > 43) {
        if (emu_mode == 0)
            OPMUpdateOne(n, target);
        else
            YM2151UpdateOne(n, target);
        sample_posFM[n] = target;
    }
}

int status_r(int n) {
    if (!chip_ok(n))
        return 0;
    catch_up(n);
    return (emu_mode == 0 ? OPMReadStatus(n) : YMReadReg(n)) & 0xFF;
}

void data_w(int n, int data) {
    if (!chip_ok(n))
        return;
    // When enough samples are due, they are rendered with the old register values before this
    // write changes the sound.
    catch_up(n);
    if (emu_mode == 0)
        OPMWriteReg(n, lastreg[n], data);
    else
        YMWriteReg(n, lastreg[n], data);
}

} // namespace

int YM2151_sh_start(const YM2151Interface* in, int mode) {
    if (FMMode || !in || in->num < 1 || in->num > 3)
        return 1;
    // With sound off, a nominal rate still gives a usable buffer length: 1000 / 60 is 16 samples.
    const int rate = Machine->sample_rate ? Machine->sample_rate : 1000;
    const int fps = Machine->drv->frames_per_second;
    if (fps <= 0)
        return 1;
    // Whole samples per frame, with the rate recomputed to match: 22050 at 60 frames gives 367
    // samples and a rate of 22020.
    buffer_len = rate / fps;
    emulation_rate = buffer_len * fps;
    sample_bits = Machine->sample_bits == 16 ? 16 : 8;
    // Only the pointer is kept, and the mono update reads volumes through it, so the caller's
    // structure must outlive the run.
    intf = in;
    num = in->num;
    emu_mode = mode;
    // Set before the core starts, so each failure path below must clear it or later starts would
    // be refused.
    FMMode = true;
    std::fill(std::begin(sample_posFM), std::end(sample_posFM), 0);
    std::fill(std::begin(bufferFM), std::end(bufferFM), nullptr);
    const int count = buffer_count();
    if (!alloc_buffers(count)) {
        FMMode = false;
        return 1;
    }
    if (mode == 0) {
        if (OPMInit(in->num, in->clock, emulation_rate, sample_bits, buffer_len, bufferFM) != 0) {
            free_buffers(count);
            FMMode = false;
            return 1;
        }
        channel = get_play_channels(2 * in->num);
        // A volume above 255 scales all chips down until the loudest is 255: for 510 and 255 the
        // divisor is 131070, giving 255 and 127.
        int m = 255;
        for (int i = 0; i < in->num; ++i)
            m = std::max(m, in->volume[i]);
        for (int i = 0; i < in->num; ++i)
            volume[i] = m == 255 ? in->volume[i] : in->volume[i] * 65535 / (m * 65535 / 255);
        for (int i = 0; i < in->num; ++i)
            OPMSetIrqHandler(i, in->irqhandler[i]);
    } else {
        if (YMInit(in->num, in->clock, emulation_rate, sample_bits, buffer_len, bufferFM) != 0) {
            free_buffers(count);
            FMMode = false;
            return 1;
        }
        channel = get_play_channels(in->num);
        for (int i = 0; i < in->num; ++i)
            YMSetIrqHandler(i, in->irqhandler[i]);
    }
    return 0;
}

void YM2151_sh_stop() {
    if (!FMMode)
        return;
    if (emu_mode == 0) {
        for (int i = 0; i < num; ++i)
            OPMSetIrqHandler(i, nullptr);
        OPMShutdown();
    } else {
        YMShutdown();
    }
    // emu_mode and num still hold the values from start, so the count matches what was allocated.
    free_buffers(buffer_count());
    FMMode = false;
}

void YM2151_sh_update() {
    if (Machine->sample_rate == 0 || !FMMode)
        return;
    if (emu_mode == 0) {
        OPMUpdate();
        for (int i = 0; i < num; ++i) {
            sound_play_block(channel + 2 * i, bufferFM[2 * i], buffer_len, emulation_rate, volume[i], sample_bits);
            sound_play_block(channel + 2 * i + 1, bufferFM[2 * i + 1], buffer_len, emulation_rate, volume[i],
                             sample_bits);
        }
    } else {
        YM2151Update();
        for (int i = 0; i < num; ++i)
            sound_play_block(channel + i, bufferFM[i], buffer_len, emulation_rate, intf->volume[i], sample_bits);
    }
    for (int i = 0; i < num; ++i)
        sample_posFM[i] = 0;
}

int YM2151_status_port_0_r(int) { return status_r(0); }
int YM2151_status_port_1_r(int) { return status_r(1); }
int YM2151_status_port_2_r(int) { return status_r(2); }
// Takes effect only with the next data write to the same chip.
void YM2151_register_port_0_w(int, int data) { lastreg[0] = data; }
void YM2151_register_port_1_w(int, int data) { lastreg[1] = data; }
void YM2151_register_port_2_w(int, int data) { lastreg[2] = data; }
void YM2151_data_port_0_w(int, int data) { data_w(0, data); }
void YM2151_data_port_1_w(int, int data) { data_w(1, data); }
void YM2151_data_port_2_w(int, int data) { data_w(2, data); }
