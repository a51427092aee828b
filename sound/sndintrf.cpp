/*
 * Drives the sound chips of the running machine through a table of start, stop and update
 * functions indexed by sound type. The start, update and stop walks visit the machine's slots in
 * order and call the table row, or the slot's own hooks for SOUND_CUSTOM, along with the machine's
 * own hooks. Channels are reserved from one shared counter during the start, so the slot order
 * decides their numbers. The remaining helpers size, allocate and play frame buffers for the chip
 * units.
 */
#include "sound/sndintrf.h"

#include <cstdlib>

#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/ay8910.h"
#include "sound/dac.h"
#include "sound/nes_psg.h"
#include "sound/pending_chips.h"
#include "sound/sn76496.h"

// Indexed by sound type, so the order must follow the enum in sndintrf.h, as must sound_ops.
const char* const soundnames[SOUND_TYPE_COUNT] = {
    "",        "<custom>", "<samples>", "DAC",     "AY-3-8910",     "YM2203",
    "YM2151",  "YM2151",   "YM3812",    "SN76496", "Pokey",         "Namco",
    "NES",     "TMS5220",  "VLM5030",   "ADPCM samples", "OKIM6295 ADPCM", "MSM5205 ADPCM",
};

namespace {

int reserved_channel = 0;

struct SoundOps {
    int (*start)(const void* intf);
    void (*stop)();
    void (*update)();
};

// Gives a typed start function the common void pointer signature. Nothing checks the cast: the
// slot's sound_interface must point to the record type named in the row.
template <typename T, int (*F)(const T*)>
int start_as(const void* intf) { return F(static_cast<const T*>(intf)); }

int ym2151_start(const void* intf) { return YM2151_sh_start(static_cast<const YM2151Interface*>(intf), 0); }
int ym2151_alt_start(const void* intf) { return YM2151_sh_start(static_cast<const YM2151Interface*>(intf), 1); }

// Row 0 and SOUND_CUSTOM are handled by the walks themselves.
constexpr SoundOps sound_ops[SOUND_TYPE_COUNT] = {
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {start_as<SamplesInterface, samples_sh_start>, samples_sh_stop, samples_sh_update},
    {start_as<DACInterface, DAC_sh_start>, DAC_sh_stop, DAC_sh_update},
    {start_as<AY8910Interface, AY8910_sh_start>, PSG_sh_stop, PSG_sh_update},
    {start_as<AY8910Interface, YM2203_sh_start>, PSG_sh_stop, PSG_sh_update},
    {ym2151_start, YM2151_sh_stop, YM2151_sh_update},
    {ym2151_alt_start, YM2151_sh_stop, YM2151_sh_update},
    {YM3812_sh_start, YM3812_sh_stop, YM3812_sh_update},
    {start_as<SN76496Interface, SN76496_sh_start>, SN76496_sh_stop, SN76496_sh_update},
    {start_as<POKEYInterface, pokey_sh_start>, pokey_sh_stop, pokey_sh_update},
    {start_as<NamcoInterface, namco_sh_start>, namco_sh_stop, namco_sh_update},
    {start_as<NESInterface, NESPSG_sh_start>, NESPSG_sh_stop, NESPSG_sh_update},
    {start_as<TMS5220Interface, tms5220_sh_start>, tms5220_sh_stop, tms5220_sh_update},
    {start_as<VLM5030Interface, VLM5030_sh_start>, VLM5030_sh_stop, VLM5030_sh_update},
    {start_as<ADPCMInterface, ADPCM_sh_start>, ADPCM_sh_stop, ADPCM_sh_update},
    {start_as<OKIM6295Interface, OKIM6295_sh_start>, OKIM6295_sh_stop, OKIM6295_sh_update},
    {start_as<MSM5205Interface, MSM5205_sh_start>, MSM5205_sh_stop, MSM5205_sh_update},
};

// The slots in use: up to the first type 0, at most MAX_SOUND.
int slot_count(const MachineDriver* drv) {
    // A 0 ends the list even if later slots are filled: types 9, 0, 3 count as 1.
    int n = 0;
    while (n < MAX_SOUND && drv->sound[n].sound_type != 0)
        ++n;
    return n;
}

const CustomSoundInterface* custom_of(const MachineSound& slot) {
    return static_cast<const CustomSoundInterface*>(slot.sound_interface);
}

void stop_slot(const MachineSound& slot) {
    int type = slot.sound_type;
    if (type == SOUND_CUSTOM) {
        if (const CustomSoundInterface* c = custom_of(slot); c && c->sh_stop)
            c->sh_stop();
    } else if (type > 0 && type < SOUND_TYPE_COUNT) {
        sound_ops[type].stop();
    }
}

} // namespace

int get_play_channels(int n) {
    // After a reset, requests for 3 and then 2 channels return 0 and 3 and leave the counter at 5.
    int first = reserved_channel;
    reserved_channel += n;
    return first;
}

void reset_play_channels() { reserved_channel = 0; }

int sound_start() {
    const MachineDriver* drv = Machine->drv;
    // Reset before the first hook, since that hook and the chip starts may reserve channels.
    reserved_channel = 0;
    if (drv->sh_start && drv->sh_start() != 0)
        return 1;
    int slots = slot_count(drv);
    for (int i = 0; i < slots; ++i) {
        const MachineSound& slot = drv->sound[i];
        int type = slot.sound_type;
        // Stays 0 for an unknown type or a custom slot without a start hook, which therefore count
        // as started.
        int result = 0;
        if (type == SOUND_CUSTOM) {
            if (const CustomSoundInterface* c = custom_of(slot); c && c->sh_start)
                result = c->sh_start();
        } else if (type > 0 && type < SOUND_TYPE_COUNT) {
            result = sound_ops[type].start(slot.sound_interface);
        }
        // Slot i itself is not stopped, so a start function that fails must first release what it
        // allocated, as SN76496_sh_start does with free_buffers.
        if (result != 0) {
            // The caller ends the run without sound_stop, so whatever started
            // already is released here.
            for (int j = 0; j < i; ++j)
                stop_slot(drv->sound[j]);
            if (drv->sh_stop)
                drv->sh_stop();
            return 1;
        }
    }
    return 0;
}

void sound_update() {
    const MachineDriver* drv = Machine->drv;
    if (drv->sh_update)
        drv->sh_update();
    int slots = slot_count(drv);
    for (int i = 0; i < slots; ++i) {
        const MachineSound& slot = drv->sound[i];
        int type = slot.sound_type;
        if (type == SOUND_CUSTOM) {
            if (const CustomSoundInterface* c = custom_of(slot); c && c->sh_update)
                c->sh_update();
        } else if (type > 0 && type < SOUND_TYPE_COUNT) {
            sound_ops[type].update();
        }
    }
    // Comes last, when the slots have had their update for this frame.
    osd_update_audio();
}

void sound_stop() {
    const MachineDriver* drv = Machine->drv;
    int slots = slot_count(drv);
    for (int i = 0; i < slots; ++i)
        stop_slot(drv->sound[i]);
    if (drv->sh_stop)
        drv->sh_stop();
}

int trs80_sh_sound_init(const char*) { return sound_start() != 0 ? 1 : 0; }

// The remainder is dropped: 22000 / 60 gives 366.
int sound_frame_length() { return Machine->sample_rate / Machine->drv->frames_per_second; }

// The caller owns the buffer and releases it with free; its contents are not cleared. *failed is
// written only on failure, so it must be false beforehand. 367 samples take 734 bytes at 16 bits
// and 367 at other widths.
void* sound_alloc_buffer(int samples, int bits, bool* failed) {
    if (samples < 0) {
        *failed = true;
        return nullptr;
    }
    // Every chip renders one byte a sample unless asked for 16 bits, so an
    // odd width from the run request must not shrink the buffer.
    size_t bytes = static_cast<size_t>(samples) * (bits == 16 ? 2 : 1);
    // malloc(0) may answer NULL; an empty buffer is not a failure.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        *failed = true;
    return p;
}

// bits must match the width the buffer was rendered with; a value other than 16 is played as
// 8-bit.
void sound_play_block(int channel, const void* buffer, int samples, int rate, int volume, int bits) {
    if (bits == 16)
        osd_play_streamed_sample_16(channel, static_cast<const signed short*>(buffer), samples, rate, volume);
    else
        osd_play_streamed_sample(channel, static_cast<const signed char*>(buffer), samples, rate, volume);
}
