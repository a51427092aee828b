/*
 * Mixes up to eight looping 32-step waveforms into one 8-bit mono stream. A register write first
 * renders the current frame up to the point the CPU has reached, then decodes the registers into
 * per-voice frequency, volume and waveform, so a change is heard from that point on. The frame
 * update renders what remains and passes the whole frame to the host. Nothing plays until a start
 * has succeeded, and the register writes also need their register pointer set.
 */
#include "sound/namco.h"

#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"

unsigned char* namco_nibble_soundregs = nullptr;
unsigned char* namco_byte_soundregs = nullptr;

namespace {

constexpr int MAX_VOICES = 8;
constexpr int NIBBLE_VOICES = 3; // the nibble registers hold three voices
constexpr int WAVEFORM_BYTES = 32;

const NamcoInterface* intf = nullptr;
int buffer_len = 0;
int emulation_rate = 0;
int channel = 0;
int sample_pos = 0;
int8_t* output_buffer = nullptr;
int16_t* mixer_buffer = nullptr;
int8_t* mixer_table = nullptr;
// Points at the middle of mixer_table, so a signed voice sum indexes it directly.
int8_t* mixer_lookup = nullptr;
int32_t sound_enable = 0;
const uint8_t* sound_data = nullptr;

int32_t freq[MAX_VOICES];
int32_t volume[MAX_VOICES];
const uint8_t* wave[MAX_VOICES];
uint32_t counter[MAX_VOICES];

void release() {
    std::free(mixer_table);
    std::free(mixer_buffer);
    std::free(output_buffer);
    mixer_table = nullptr;
    mixer_lookup = nullptr;
    mixer_buffer = nullptr;
    output_buffer = nullptr;
}

void namco_update(int8_t* buffer, int count) {
    if (count <= 0)
        return;
    if (!sound_enable) {
        std::memset(buffer, 0, static_cast<size_t>(count));
        return;
    }
    std::memset(mixer_buffer, 0, static_cast<size_t>(count) * sizeof *mixer_buffer);
    for (int v = 0; v < intf->voices; ++v) {
        // A voice skipped here keeps its phase and resumes where it stopped.
        if (volume[v] == 0 || freq[v] == 0)
            continue;
        const uint8_t* w = wave[v];
        for (int j = 0; j < count; ++j) {
            counter[v] += static_cast<uint32_t>(freq[v]);
            // Bits 15 to 19 of the counter pick the waveform step, so a frequency of 32768 moves
            // one step per sample and higher bits simply wrap. A step spans -8 to 7; at volume 15
            // a voice adds -120 to 105, which stays inside its 128 table entries on either side.
            mixer_buffer[j] = static_cast<int16_t>(mixer_buffer[j] + volume[v] * ((w[(counter[v] >> 15) & 31] & 0x0F) - 8));
        }
    }
    for (int j = 0; j < count; ++j)
        buffer[j] = mixer_lookup[mixer_buffer[j]];
}

void catch_up() {
    const int target = cpu_scalebyfcount(buffer_len);
    namco_update(output_buffer + sample_pos, target - sample_pos);
    sample_pos = target;
}

} // namespace

int namco_sh_start(const NamcoInterface* in) {
    // The eight waveforms are read from the system's sound data.
    if (in->voices < 1 || in->voices > MAX_VOICES || !Machine->gamedrv || !Machine->gamedrv->sound_data)
        return 1;
    const int fps = Machine->drv->frames_per_second;
    buffer_len = in->samplerate / fps;
    if (buffer_len < 0)
        return 1;
    // The rate is rebuilt from whole samples per frame: 22050 at 60 frames gives 367 samples and a
    // rate of 22020.
    emulation_rate = buffer_len * fps;
    channel = get_play_channels(1);
    // The extra sample keeps the allocations nonzero when the frame length is 0.
    const size_t frame = static_cast<size_t>(buffer_len) + 1;
    output_buffer = static_cast<int8_t*>(std::malloc(frame));
    mixer_buffer = static_cast<int16_t*>(std::malloc(frame * sizeof *mixer_buffer));
    mixer_table = static_cast<int8_t*>(std::malloc(static_cast<size_t>(in->voices) * 256));
    if (!output_buffer || !mixer_buffer || !mixer_table) {
        release();
        return 1;
    }
    // Set only once every buffer exists, because the other entry points take a non-null intf to
    // mean started.
    intf = in;
    mixer_lookup = mixer_table + 128 * in->voices;
    for (int i = 0; i < 128 * in->voices; ++i) {
        // With three voices and gain 16, a sum of 360 becomes 120; larger gains clip at 127 either
        // way.
        int v = i * in->gain / (16 * in->voices);
        if (v >= 128)
            v = 127;
        mixer_lookup[i] = static_cast<int8_t>(v);
        mixer_lookup[-i] = static_cast<int8_t>(-v);
    }
    sound_data = static_cast<const uint8_t*>(Machine->gamedrv->sound_data);
    sample_pos = 0;
    sound_enable = 1;
    for (int v = 0; v < MAX_VOICES; ++v) {
        freq[v] = volume[v] = 0;
        counter[v] = 0;
        wave[v] = sound_data;
    }
    return 0;
}

void namco_sh_stop() {
    release();
    intf = nullptr;
}

void namco_sh_update() {
    if (!intf || Machine->sample_rate == 0)
        return;
    namco_update(output_buffer + sample_pos, buffer_len - sample_pos);
    sample_pos = 0;
    osd_play_streamed_sample(channel, reinterpret_cast<const signed char*>(output_buffer), buffer_len, emulation_rate,
                             intf->volume);
}

void namco_nibble_sound_enable_w(int, int data) { sound_enable = data; }

void namco_nibble_sound_w(int offset, int data) {
    if (!intf || !namco_nibble_soundregs)
        return;
    // Must precede the store and decode, so that earlier samples use the old settings.
    catch_up();
    unsigned char* reg = namco_nibble_soundregs;
    reg[offset] = static_cast<unsigned char>(data & 0x0F);
    const int voices = intf->voices < NIBBLE_VOICES ? intf->voices : NIBBLE_VOICES;
    for (int v = 0; v < voices; ++v) {
        const int b = 5 * v;
        int32_t f = reg[b + 20] * 4096 + reg[b + 19] * 256 + reg[b + 18] * 16 + reg[b + 17];
        // Only voice 0 has a fifth, lowest digit; the others are shifted to the same 20-bit scale.
        // For voice 1 that digit's place, register 21, is voice 0's volume.
        f = v == 0 ? f * 16 + reg[16] : f * 16;
        freq[v] = f;
        volume[v] = reg[b + 21];
        wave[v] = sound_data + (reg[b + 5] & 7) * WAVEFORM_BYTES;
    }
}

// The offset written to carries the on/off state; the data is ignored.
void namco_byte_sound_enable_w(int offset, int) { sound_enable = offset; }

void namco_byte_sound_w(int offset, int data) {
    if (!intf || !namco_byte_soundregs)
        return;
    catch_up();
    unsigned char* reg = namco_byte_soundregs;
    reg[offset] = static_cast<unsigned char>(data);
    for (int v = 0; v < intf->voices; ++v) {
        const int b = 8 * v;
        freq[v] = (reg[b + 6] & 0x0F) * 65536 + reg[b + 5] * 256 + reg[b + 4];
        // The mixer table covers 4-bit volumes only.
        volume[v] = reg[b + 3] & 0x0F;
        // One register serves both fields: 0x31 selects waveform 3, at byte 96, and adds 65536 to
        // the frequency.
        wave[v] = sound_data + ((reg[b + 6] >> 4) & 7) * WAVEFORM_BYTES;
    }
}
