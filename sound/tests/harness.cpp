#include "sound/tests/harness.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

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
std::vector<harness::Timer> timers_set;
std::vector<TimerEntry*> timers_removed;
TimerEntry timer_pool[256];
bool refusing = false;
TimerEntry timer_entry;
int pc_value = 0;
std::vector<harness::Pulse> recorded_pulses;
std::vector<harness::SampleCall> recorded_samples;
std::vector<std::string> loadable_samples;
bool no_samples = false;
std::string asked_game;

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
    timers_set.clear();
    timers_removed.clear();
    refusing = false;
    recorded_pulses.clear();
    std::srand(1); // noise sources repeat from run to run
    recorded_samples.clear();
    loadable_samples.clear();
    no_samples = false;
    asked_game.clear();
    reset_play_channels(); // chips started on their own count from channel 0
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
    std::fflush(errorlog);
    long end = std::ftell(errorlog);
    std::rewind(errorlog);
    text.resize(static_cast<size_t>(end));
    size_t got = std::fread(text.data(), 1, text.size(), errorlog);
    text.resize(got);
    std::fseek(errorlog, 0, SEEK_END);
    return text;
}

void fire_timers() {
    std::vector<Pending> now;
    now.swap(pending);
    for (const Pending& p : now)
        p.callback(p.param);
}

void refuse_timers(bool refuse) { refusing = refuse; }
const std::vector<Timer>& timers() { return timers_set; }
const std::vector<TimerEntry*>& removed_timers() { return timers_removed; }
void set_pc(int pc) { pc_value = pc; }
const std::vector<Pulse>& pulses() { return recorded_pulses; }
const std::vector<SampleCall>& sample_calls() { return recorded_samples; }
void load_samples(const std::vector<std::string>& names, bool none) {
    loadable_samples = names;
    no_samples = none;
}
const std::string& samples_game() { return asked_game; }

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
    if (crossings < 2)
        return 0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

// ---- the machine core and host services the sound units call ----------------

int cpu_scalebyfcount(int value) {
    int64_t v = static_cast<int64_t>(value) * pos_num / pos_den;
    return static_cast<int>(std::min<int64_t>(v, value));
}

int cpu_getpc() { return pc_value; }

TimerEntry* timer_set(double duration, int param, void (*callback)(int)) {
    if (refusing)
        return nullptr;
    if (duration > 0) {
        // Timed ones wait for the test to call them; each has its own handle.
        TimerEntry* t = &timer_pool[timers_set.size() % 256];
        timers_set.push_back({duration, param, callback, t});
        return t;
    }
    pending.push_back({param, callback});
    return &timer_entry;
}

void timer_remove(TimerEntry* timer) { timers_removed.push_back(timer); }
TimerEntry* timer_pulse(double period, int param, void (*callback)(int)) {
    recorded_pulses.push_back({period, param, callback});
    return &timer_entry;
}

void osd_play_streamed_sample(int channel, const signed char* data, int len, int freq, int volume) {
    capture(channel, data, len, freq, volume, 8);
}
void osd_play_streamed_sample_16(int channel, const signed short* data, int len, int freq, int volume) {
    capture(channel, data, len, freq, volume, 16);
}
void osd_update_audio() { ++updates; }

void osd_play_sample(int channel, const signed char* data, int len, int freq, int volume, int loop) {
    recorded_samples.push_back({harness::SampleCall::PLAY, channel, data, len, freq, volume, loop});
}
void osd_adjust_sample(int channel, int freq, int volume) {
    recorded_samples.push_back({harness::SampleCall::ADJUST, channel, nullptr, 0, freq, volume, 0});
}
void osd_stop_sample(int channel) {
    recorded_samples.push_back({harness::SampleCall::STOP, channel, nullptr, 0, 0, 0, 0});
}
int osd_get_sample_status(int) { return -1; }

SampleSet* readsamples(const char** names, const char* game) {
    asked_game = game ? game : "";
    if (no_samples || !names)
        return nullptr;
    int total = 0;
    while (names[total])
        ++total;
    auto* set = static_cast<SampleSet*>(
        std::calloc(1, offsetof(SampleSet, sample) + sizeof(SampleEntry*) * static_cast<size_t>(total ? total : 1)));
    set->total = total;
    for (int i = 0; i < total; ++i) {
        if (std::find(loadable_samples.begin(), loadable_samples.end(), names[i]) == loadable_samples.end())
            continue;
        auto* e = static_cast<SampleEntry*>(std::calloc(1, sizeof(SampleEntry)));
        e->length = -(i + 1);
        e->frequency = 11025;
        e->resolution = 8;
        e->volume = 200;
        set->sample[i] = e;
    }
    return set;
}
void osd_ym2203_write(int, int, int) {}
void osd_ym2203_update() {}
int osd_ym3812_status() { return 0; }
int osd_ym3812_read() { return 0; }
void osd_ym3812_control(int) {}
void osd_ym3812_write(int) {}
