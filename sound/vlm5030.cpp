/*
 * Plays phrases that are chosen through a latch and started by pin changes. ST going high raises
 * BSY, and ST going low starts the latched phrase. With a speech ROM, start_phrase sends the speak
 * command and VLM5030_update then tops up the speech core's FIFO from the ROM, again at each read
 * of BSY; without one the phrase goes to a host sample channel. VLM5030_rom being null or not
 * tells the two modes apart.
 */
#include "sound/vlm5030.h"

#include <cstdio>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"
#include "sound/tms5220_intf.h"

namespace {

const VLM5030Interface* intf = nullptr;
const uint8_t* VLM5030_rom = nullptr;
int rom_size = 0;
int latch_data = 0;
int VLM5030_address = 0;
int VLM5030_end = 0;
int pin_ST = 0, pin_RST = 0, pin_BSY = 0;
int buffer_len = 0;
int sample_pos = 0;
int channel = 0;
int vcu_level = 0;

// At 640000 / 80 the speech runs at 8000 Hz. No interrupt handler is needed, since the FIFO is
// filled by polling its ready state.
const TMS5220Interface tms5220_interface = {640000, 255, nullptr};

void VLM5030_update() {
    if (Machine->sample_rate == 0)
        return;
    if (VLM5030_rom) {
        const int now = cpu_scalebyfcount(buffer_len);
        if (now - sample_pos > 9) {
            while (pin_BSY && tms5220_ready_r(0)) {
                // A read while ST is still high feeds on from the last
                // phrase's end, which may be the end of the ROM.
                if (VLM5030_address >= rom_size) {
                    pin_BSY = 0;
                    break;
                }
                tms5220_data_w(0, VLM5030_rom[VLM5030_address]);
                ++VLM5030_address;
                // The end is exclusive. BSY falls when the last byte is handed over, while the
                // core may still be speaking from its FIFO.
                if (VLM5030_address >= VLM5030_end)
                    pin_BSY = 0;
            }
            sample_pos = now;
        }
    } else if (!pin_ST && pin_BSY && osd_get_sample_status(channel) != 0) {
        // While ST is high the phrase has not started, so the channel's state must not be taken
        // for its end.
        pin_BSY = 0;
    }
}

// The phrase's start and end from the table at the start of the ROM; false
// when the entry or the phrase lies outside the ROM.
bool phrase_bounds(int p) {
    // The table holds big-endian words, and a phrase ends where the next entry points: p of 4 or 5
    // reads its start from bytes 4 and 5 and its end from bytes 6 and 7. The stored address and
    // end change only when both pass the checks.
    const int entry = p & 0xFFFE;
    if (entry + 3 >= rom_size)
        return false;
    const int start = (VLM5030_rom[entry] << 8) | VLM5030_rom[entry + 1];
    const int end = (VLM5030_rom[entry + 2] << 8) | VLM5030_rom[entry + 3];
    if (start >= rom_size || end > rom_size)
        return false;
    VLM5030_address = start;
    VLM5030_end = end;
    return true;
}

void start_phrase() {
    const int p = latch_data;
    if (VLM5030_rom) {
        if (!phrase_bounds(p)) {
            if (errorlog)
                std::fprintf(errorlog, "error: VLM5030 phrase %d lies outside the speech ROM\n", p);
            pin_BSY = 0;
            return;
        }
        // The command must go ahead of the frame bytes, as an idle core takes what it receives as
        // commands.
        tms5220_data_w(0, 0x60);
        VLM5030_update();
        return;
    }
    const SampleSet* set = Machine->samples;
    // Latched values are table offsets of 2 bytes per phrase, so 4 plays sample 2.
    const int num = p / 2;
    if (set && num < set->total && set->sample[num]) {
        const SampleEntry* e = set->sample[num];
        osd_play_sample(channel, e->data, e->length, e->frequency, e->volume, 0);
    }
}

} // namespace

int VLM5030_sh_start(const VLM5030Interface* in) {
    const int fps = Machine->drv->frames_per_second;
    pin_ST = pin_RST = pin_BSY = 0;
    sample_pos = 0;
    buffer_len = Machine->sample_rate / fps;
    VLM5030_rom = nullptr;
    rom_size = 0;
    intf = in;
    vcu_level = in->vcu;
    if (in->region != -1) {
        // Phrase addresses come from the ROM itself, so it must be there.
        if (in->region < 0 || in->region >= MAX_MEMORY_REGIONS || !Machine->memory_region[in->region])
            return 1;
        VLM5030_rom = Machine->memory_region[in->region];
        rom_size = Machine->memory_region_length[in->region];
        if (tms5220_sh_start(&tms5220_interface) != 0) {
            VLM5030_rom = nullptr;
            return 1;
        }
    }
    channel = get_play_channels(1);
    return 0;
}

void VLM5030_sh_stop() {
    // A ROM pointer also means that the core was started, so it is tested before being cleared.
    if (VLM5030_rom)
        tms5220_sh_stop();
    VLM5030_rom = nullptr;
    intf = nullptr;
}

void VLM5030_sh_update() {
    if (VLM5030_rom && Machine->sample_rate != 0) {
        tms5220_sh_update();
        sample_pos = 0;
    }
}

void VLM5030_data_w(int, int data) { latch_data = data; }

void VLM5030_ST(int level) {
    if (!pin_ST && level) {
        pin_ST = 1;
        pin_BSY = 1;
    } else if (pin_ST && !level) {
        pin_ST = 0;
        // At sample rate 0 VLM5030_update returns at once and would leave BSY high for good, so it
        // drops here.
        if (Machine->sample_rate == 0) {
            pin_BSY = 0;
            return;
        }
        start_phrase();
    }
}

void VLM5030_RST(int level) {
    if (!pin_RST && level) {
        pin_RST = 1;
        if (pin_BSY) {
            osd_stop_sample(channel);
            pin_BSY = 0;
        }
    } else if (pin_RST && !level) {
        pin_RST = 0;
    }
}

void VLM5030_VCU(int level) { vcu_level = level; }

int VLM5030_vcu_level() { return vcu_level; }

int VLM5030_BSY() {
    VLM5030_update();
    return pin_BSY;
}
