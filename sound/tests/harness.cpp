/*
 * Implements the globals and functions the sound units link against, and keeps what they do in
 * file-scope state that a test can read back. Streamed blocks of either width pass through one
 * template into a single list, while timer callbacks queue until a test fires them. Everything is
 * shared and outlives a test, so reset() has to run before each new scenario.
 */
#include "sound/tests/harness.h"

#include <algorithm>
#include <cstdio>

#include "core/cpuintrf.h"
#include "core/timer.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"

MachineState* Machine = nullptr;
FILE* errorlog = nullptr;
unsigned char No_FM = 1;

namespace {

MachineState machine;
MachineDriver machine_driver;
int64_t pos_num = 0, pos_den = 1;
std::vector<Block> captured;
int updates = 0;
struct Pending {
    int param;
    void (*callback)(int);
};
std::vector<Pending> pending;
bool refusing = false;
TimerEntry timer_entry;
int pc_value = 0;

// Widens 8-bit and 16-bit samples to int and copies them, so a block stays valid after the caller
// reuses its buffer.
template <typename T>
void capture(int channel, const T* data, int len, int freq, int volume, int bits) {
    Block b{channel, len, freq, volume, bits, {}};
    b.samples.assign(data, data + len);
    captured.push_back(std::move(b));
}

} // namespace

namespace harness {

void reset(int sample_rate, int bits, int fps) {
    machine = MachineState{};
    machine_driver = MachineDriver{};
    machine_driver.frames_per_second = fps;
    machine.drv = &machine_driver;
    machine.sample_rate = sample_rate;
    machine.sample_bits = bits;
    Machine = &machine;
    pos_num = 0;
    pos_den = 1;
    captured.clear();
    updates = 0;
    pending.clear();
    refusing = false;
    reset_play_channels(); // chips started on their own count from channel 0
    // Closing the previous temporary file also deletes it, so each reset starts with an empty log.
    if (errorlog)
        std::fclose(errorlog);
    errorlog = std::tmpfile();
}

MachineDriver& driver() { return machine_driver; }
void set_position(int64_t num, int64_t den) {
    pos_num = num;
    pos_den = den;
}
const std::vector<Block>& blocks() { return captured; }

std::vector<int> channel_samples(int channel) {
    std::vector<int> out;
    for (const Block& b : captured)
        if (b.channel == channel)
            out.insert(out.end(), b.samples.begin(), b.samples.end());
    return out;
}

int audio_updates() { return updates; }

std::string log() {
    std::string text;
    if (!errorlog)
        return text;
    // The stream must be flushed or repositioned between writing and reading. The position is at
    // the end here, so ftell gives the length.
    std::fflush(errorlog);
    long end = std::ftell(errorlog);
    std::rewind(errorlog);
    text.resize(static_cast<size_t>(end));
    size_t got = std::fread(text.data(), 1, text.size(), errorlog);
    text.resize(got);
    // Back to the end, so later messages append and the next ftell again gives the full length.
    std::fseek(errorlog, 0, SEEK_END);
    return text;
}

void fire_timers() {
    std::vector<Pending> now;
    // A callback may call timer_set; its entry lands in the emptied list and waits for the next
    // call instead of growing the vector being walked.
    now.swap(pending);
    for (const Pending& p : now)
        p.callback(p.param);
}

void refuse_timers(bool refuse) { refusing = refuse; }
void set_pc(int pc) { pc_value = pc; }

} // namespace harness

double measured_frequency(const std::vector<int>& s, int rate) {
    if (s.size() < 2)
        return 0;
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    const double mid = (*lo + *hi) / 2.0;
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < mid && s[i] >= mid) {
            // Where the line between the two samples meets the midpoint.
            double t = static_cast<double>(i - 1) + (mid - s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // A constant signal has no crossings, and one crossing spans no period. Samples 0, 42, 0, 42
    // cross 21 at 0.5 and 2.5: one period of two samples, so 11000 Hz at rate 22000.
    if (crossings < 2)
        return 0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

// ---- the machine core and host services the sound units call ----------------

int cpu_scalebyfcount(int value) {
    // Multiplied in 64 bits before dividing: 366 at position 19/366 gives 19. The result is capped
    // at value.
    int64_t v = static_cast<int64_t>(value) * pos_num / pos_den;
    return static_cast<int>(std::min<int64_t>(v, value));
}

int cpu_getpc() { return pc_value; }

TimerEntry* timer_set(double, int param, void (*callback)(int)) {
    // Refusal lasts until refuse_timers(false) or reset(), and a refused callback is not queued.
    if (refusing)
        return nullptr;
    pending.push_back({param, callback});
    return &timer_entry;
}

void osd_play_streamed_sample(int channel, const signed char* data, int len, int freq, int volume) {
    capture(channel, data, len, freq, volume, 8);
}
void osd_play_streamed_sample_16(int channel, const signed short* data, int len, int freq, int volume) {
    capture(channel, data, len, freq, volume, 16);
}
void osd_update_audio() { ++updates; }
void osd_ym2203_write(int, int, int) {}
void osd_ym2203_update() {}
