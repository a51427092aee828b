// The host's mixer: 16 channels of streamed blocks and host-held samples,
// driven by the command words of each hand-over, mixed to 48000 Hz 16-bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/hostrecords.h"

constexpr int MIX_RATE = 48000;
constexpr size_t MIX_QUEUE = 4; // streamed blocks a channel holds; the oldest goes first

struct MixChannel {
    int32_t frequency = 0;
    int32_t volume = 100;
    bool looped = false; // an empty queue repeats the last block
    std::deque<std::vector<int8_t>> queue;
    std::vector<int8_t> last;
    uint64_t position = 0; // in the front block, 32.32 source samples
};

struct HostHeldSample {
    std::vector<int8_t> data;
    int32_t frequency;
};

struct Mixer {
    std::array<MixChannel, SOUND_CHANNELS> channel;
    int32_t master = 100;
    // The host's samples by reference, for SOUND_CMD_HOST_SAMPLE.
    std::function<const HostHeldSample*(intptr_t)> sample;

    void reset();
    // Takes a buffer's master volume (when flagged) and command words; false,
    // taking nothing, on a command the protocol does not allow (see allowed).
    bool take(const ChannelBuffer& buffer);
    // False when a command brings new data that was not copied.
    static bool allowed(const ChannelBuffer& buffer);
    void mix(int16_t* out, size_t samples);
};
