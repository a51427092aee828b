// Stands in for the machine core and the host in the sound tests: the frame
// position that cpu_scalebyfcount answers is set by the test, every streamed
// block is captured, zero-delay timers wait until the test fires them, and
// errorlog is a temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/driver.h"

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
void set_pc(int pc);

} // namespace harness

// Rising crossings of the midpoint between the lowest and highest sample,
// as a frequency in Hz at `rate` samples per second.
double measured_frequency(const std::vector<int>& samples, int rate);
