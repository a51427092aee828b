/*
 * Renders speech in step with the emulated CPU into a one-frame buffer and hands that buffer to a
 * host channel once per frame. The CPU-side handlers call tms5220_update to render up to the
 * present point, and tms5220_sh_update completes the rest and rewinds sample_pos. While the core
 * is not started the buffer is null and rendering is skipped.
 */
#include "sound/tms5220_intf.h"

#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"
#include "sound/tms5220.h"

namespace {

const TMS5220Interface* intf = nullptr;
int8_t* buffer = nullptr;
int buffer_len = 0;
int emulation_rate = 0;
int sample_pos = 0;
int channel = 0;

// Unforced calls leave gaps under 100 samples for later, so a byte written meanwhile may act up to
// 99 samples early.
void tms5220_update(bool forced) {
    if (!buffer)
        return;
    int end = cpu_scalebyfcount(buffer_len);
    if (end > buffer_len)
        end = buffer_len;
    // A forced catch-up of 0 samples still lets the core take commands.
    if (end < sample_pos || (!forced && end - sample_pos < 100))
        return;
    tms5220_process(buffer + sample_pos, end - sample_pos);
    sample_pos = end;
}

} // namespace

int tms5220_sh_start(const TMS5220Interface* in) {
    const int fps = Machine->drv->frames_per_second;
    sample_pos = 0;
    buffer_len = in->baseclock / 80 / fps;
    // Worked back from the whole-sample frame length, so playback uses up one buffer per frame:
    // 640000 Hz at 60 frames gives 133 samples and 7980 Hz, not 8000.
    emulation_rate = buffer_len * fps;
    bool failed = false;
    std::free(buffer);
    buffer = static_cast<int8_t*>(sound_alloc_buffer(buffer_len, 8, &failed));
    if (failed) {
        buffer = nullptr;
        intf = nullptr;
        return 1;
    }
    std::memset(buffer, 0, static_cast<size_t>(buffer_len));
    intf = in;
    tms5220_reset();
    tms5220_set_irq(in->irq);
    channel = get_play_channels(1);
    return 0;
}

void tms5220_sh_stop() {
    std::free(buffer);
    buffer = nullptr;
    intf = nullptr;
}

void tms5220_sh_update() {
    if (!buffer)
        return;
    // With sound off the speech still runs to the frame's end, so that the
    // FIFO drains and the status bits fall as they would with sound.
    if (sample_pos < buffer_len)
        tms5220_process(buffer + sample_pos, buffer_len - sample_pos);
    if (Machine->sample_rate != 0)
        osd_play_streamed_sample(channel, reinterpret_cast<const signed char*>(buffer), buffer_len, emulation_rate,
                                 intf->volume);
    sample_pos = 0;
}

void tms5220_data_w(int, int data) {
    tms5220_update(false);
    tms5220_data_write(data);
}

int tms5220_status_r(int) {
    // Forced, so that waiting command bytes are taken and the status bits are current however
    // short the gap.
    tms5220_update(true);
    return tms5220_status_read();
}

int tms5220_ready_r(int) {
    tms5220_update(false);
    return tms5220_ready_read();
}

int tms5220_int_r(int) {
    tms5220_update(false);
    return tms5220_int_read();
}
