// The host's mixer (see mixer.h).
#include "platform/mixer.h"

#include <algorithm>

void Mixer::reset() {
    // Volumes go back to 100 and the queues are emptied, but the sample lookup stays installed.
    for (MixChannel& c : channel)
        c = MixChannel{};
    master = 100;
}

bool Mixer::allowed(const ChannelBuffer& buffer) {
    // All channels are checked before take changes anything, so a refused buffer leaves the mixer
    // as it was.
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        const int32_t cmd = buffer.channel[i].command;
        if ((cmd & SOUND_CMD_NEW_DATA) && !(cmd & SOUND_CMD_DATA_COPIED))
            return false;
    }
    return true;
}

bool Mixer::take(const ChannelBuffer& buffer) {
    if (!allowed(buffer))
        return false;
    if (buffer.flags & CHANNEL_FLAG_VOLUME)
        master = std::clamp(buffer.master_volume, 0, 100);
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        const SoundChannel& s = buffer.channel[i];
        MixChannel& c = channel[i];
        const int32_t cmd = s.command;
        if (cmd & SOUND_CMD_FREQUENCY)
            c.frequency = s.frequency;
        if (cmd & SOUND_CMD_VOLUME)
            c.volume = std::clamp(s.volume, 0, 100);
        // The command bits are handled in a fixed order, stop, restart, then data, so one word can
        // stop a channel and start it again with new data.
        if (cmd & SOUND_CMD_STOP) {
            c.queue.clear();
            c.last.clear();
            c.looped = false;
            c.position = 0;
        }
        if (cmd & SOUND_CMD_RESTART) {
            c.position = 0;
            // A sound that has already played out has left the queue; its last block is put back
            // so that it can be heard again.
            if (c.queue.empty() && !c.last.empty())
                c.queue.push_back(c.last);
        }
        if (cmd & SOUND_CMD_NEW_DATA) {
            const int32_t n = std::clamp(s.length, 0, SOUND_CHANNEL_DATA);
            std::vector<int8_t> block(s.own_data, s.own_data + n);
            if (cmd & SOUND_CMD_LOOP) {
                // The first looped block replaces what was playing; later ones are appended, which
                // is how a stream is fed.
                if (!c.looped) {
                    c.queue.clear();
                    c.position = 0;
                }
                c.looped = true;
                c.queue.push_back(std::move(block));
                // The position belongs to the front block, so it restarts when a fifth block
                // pushes the oldest out.
                while (c.queue.size() > MIX_QUEUE) {
                    c.queue.pop_front();
                    c.position = 0;
                }
            } else {
                c.looped = false;
                c.queue.clear();
                c.last.clear();
                c.queue.push_back(std::move(block));
                c.position = 0;
            }
        }
        if (cmd & SOUND_CMD_HOST_SAMPLE) {
            const HostHeldSample* held = sample ? sample(s.data) : nullptr;
            c.queue.clear();
            c.last.clear();
            c.position = 0;
            c.looped = (cmd & SOUND_CMD_LOOP) != 0;
            // An unknown sample leaves the channel silent: queue and last block are both empty, so
            // even a looped channel has nothing to repeat.
            if (held)
                c.queue.push_back(held->data);
        }
    }
    return true;
}

namespace {

// Moves to the next block when the front one is used up; false when nothing
// is left to play.
bool settle(MixChannel& c) {
    for (;;) {
        if (c.queue.empty()) {
            if (!c.looped || c.last.empty())
                return false;
            c.queue.push_back(c.last);
        }
        const uint64_t size = c.queue.front().size();
        // An empty block is dropped without becoming the last block, so it cannot be what a loop
        // repeats.
        if (size == 0) {
            c.queue.pop_front();
            if (c.queue.empty())
                return false;
            continue;
        }
        if ((c.position >> 32) < size)
            return true;
        // The overshoot is carried into the next block: at 100.5 in a block of 100 samples, play
        // goes on at 0.5.
        c.position -= size << 32;
        c.last = std::move(c.queue.front());
        c.queue.pop_front();
    }
}

} // namespace

void Mixer::mix(int16_t* out, size_t samples) {
    std::vector<int32_t> sum(samples, 0);
    for (MixChannel& c : channel) {
        if (c.frequency <= 0 || (c.queue.empty() && !c.looped))
            continue;
        // Source samples per output sample in 32.32 fixed point; 24000 Hz gives one half,
        // 0x80000000.
        const uint64_t step = (static_cast<uint64_t>(c.frequency) << 32) / MIX_RATE;
        const int32_t scale = c.volume * master; // of 10000
        for (size_t i = 0; i < samples; ++i) {
            if (!settle(c))
                break;
            const std::vector<int8_t>& block = c.queue.front();
            const size_t at = static_cast<size_t>(c.position >> 32);
            const int32_t s0 = block[at];
            int32_t s1 = s0;
            if (at + 1 < block.size())
                s1 = block[at + 1];
            else if (c.queue.size() > 1 && !c.queue[1].empty())
                s1 = c.queue[1][0];
            const int64_t frac = static_cast<int64_t>(c.position & 0xFFFFFFFFu);
            const int64_t v = (static_cast<int64_t>(s0) << 32) + (s1 - s0) * frac; // 8.32
            // The shift leaves a 16-bit scale. Halfway between 10 and 20 is 15, which becomes
            // 3840, and with volume 100 and master 50 adds 1920.
            sum[i] += static_cast<int32_t>((v >> 24) * scale / 10000);
            c.position += step;
        }
    }
    // Channels are summed in 32 bits and clipped once here, so a loud channel can still be
    // cancelled by another.
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
}
