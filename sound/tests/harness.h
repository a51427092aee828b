// Stands in for the machine core and the host in the sound tests: the frame
// position that cpu_scalebyfcount answers is set by the test, every streamed
// block is captured, zero-delay timers wait until the test fires them, and
// errorlog is a temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/driver.h"

struct TimerEntry;

struct Block {
    int channel;
    int length;
    int rate;
    int volume;
    int bits;
    std::vector<int> samples;
};

namespace harness {

// A fresh machine at this sample rate, sample width and frame rate, with
// empty sound slots, no blocks and a new errorlog.
void reset(int sample_rate, int bits = 8, int fps = 60);
MachineDriver& driver();
// cpu_scalebyfcount(v) answers v * num / den from now on.
void set_position(int64_t num, int64_t den);
// Every captured block, in order.
const std::vector<Block>& blocks();
// The samples of every block of one channel, in order.
std::vector<int> channel_samples(int channel);
int audio_updates();
// What has been written to errorlog so far.
std::string log();
// Runs the pending zero-delay timers; the next timer_set answers NULL
// when `refuse` is set.
void fire_timers();
void refuse_timers(bool refuse);
// Timers set with a duration above 0, in order; the test fires one by
// calling its callback with its parameter.
struct Timer {
    double duration;
    int param;
    void (*callback)(int);
    TimerEntry* handle;
};
const std::vector<Timer>& timers();
const std::vector<TimerEntry*>& removed_timers();
void set_pc(int pc);

// Every timer_pulse since the last reset.
struct Pulse {
    double period;
    int param;
    void (*callback)(int);
};
const std::vector<Pulse>& pulses();

// Every osd_play_sample, osd_adjust_sample and osd_stop_sample since the
// last reset; osd_get_sample_status answers -1 as the host does.
struct SampleCall {
    enum Kind { PLAY, ADJUST, STOP } kind;
    int channel;
    const signed char* data;
    int length;
    int freq;
    int volume;
    int loop;
};
const std::vector<SampleCall>& sample_calls();
// readsamples gives a set with an entry for each of its names found here
// (entry i held by the host as reference i + 1, at 11025 Hz, volume 200),
// or NULL with `none`; it records the game name it was asked for.
void load_samples(const std::vector<std::string>& names, bool none = false);
const std::string& samples_game();

} // namespace harness

// Rising crossings of the midpoint between the lowest and highest sample,
// as a frequency in Hz at `rate` samples per second.
double measured_frequency(const std::vector<int>& samples, int rate);
