/*
 * Turns queued command and speech bytes into signed 8-bit samples. Bytes wait in a ring FIFO until
 * tms5220_process runs: while no phrase is active they are taken as commands, and after Speak
 * External the bytes that follow are read as a bit stream of frames. Parsing a frame moves
 * new_frame to old_frame, set_targets derives the two ends of the interpolation, and the sample
 * loop steps between them while driving the lattice filter. The state is file-wide, so there is
 * one chip.
 */
#include "sound/tms5220.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int FIFO_SIZE = 16;
constexpr int FRAME_SAMPLES = 200;
constexpr int INTERP_SAMPLES = 25;
// Energy code 15 maps to this value in energytable and no other code does, so 511 in a parsed
// frame marks the end of a phrase.
constexpr uint16_t STOP_ENERGY = 511;

constexpr uint16_t energytable[16] = {0, 3, 5, 7, 10, 14, 20, 29, 40, 57, 81, 114, 161, 227, 321, 511};
constexpr uint16_t pitchtable[64] = {
    0,  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,  29,  30,  31,  32,  33,  34,  35,  36,
    37, 38, 39, 40, 41, 42, 43, 45, 47, 49, 51, 53, 54, 57,  59,  61,  63,  66,  69,  71,  73,  77,
    79, 81, 85, 87, 92, 95, 99, 102, 106, 110, 115, 119, 123, 128, 133, 138, 143, 149, 154, 160};
constexpr int k1table[32] = {-32064, -31872, -31808, -31680, -31552, -31424, -31232, -30848, -30592, -30336, -30016,
                             -29696, -29376, -28928, -28480, -27968, -26368, -24256, -21632, -18368, -14528, -10048,
                             -5184,  0,      5184,   10048,  14528,  18368,  21632,  24256,  26368,  27968};
constexpr int k2table[32] = {-20992, -19328, -17536, -15552, -13440, -11200, -8768, -6272, -3712, -1088, 1536,
                             4160,   6720,   9216,   11584,  13824,  15936,  17856, 19648, 21248, 22656, 24000,
                             25152,  26176,  27072,  27840,  28544,  29120,  29632, 30080, 30464, 32384};
constexpr int k3table[16] = {-28160, -24832, -21248, -17920, -14336, -11008, -7424, -4096,
                             -512,   2816,   6400,   9728,   13312,  16640,  20224, 23552};
constexpr int k4table[16] = {-20992, -17408, -13824, -10240, -6656, -3072, 256,   3840,
                             7424,   11008,  14592,  18176,  21760, 25344, 28928, 32256};
constexpr int k5table[16] = {-20992, -17920, -15104, -12032, -8960, -6144, -3072, -256,
                             2816,   5888,   8704,   11776,  14592, 17664, 20736, 23552};
constexpr int k6table[16] = {-16384, -13568, -10752, -7936, -5120, -2304, 768,   3584,
                             6400,   9216,   12032,  14848, 17664, 20480, 23296, 26112};
constexpr int k7table[16] = {-19712, -16640, -13568, -10496, -7424, -4352, -1280, 1792,
                             4864,   7936,   11008,  14080,  17152, 20224, 23040, 26112};
constexpr int k8table[8] = {-16384, -10240, -4096, 1792, 7936, 14080, 20224, 26112};
constexpr int k9table[8] = {-16384, -11264, -6144, -1024, 4096, 9472, 14592, 19712};
constexpr int k10table[8] = {-13056, -8448, -3840, 1024, 5632, 8192, 15104, 19712};
constexpr const int* ktable[10] = {k1table, k2table, k3table, k4table, k5table,
                                   k6table, k7table, k8table, k9table, k10table};
constexpr int kbits[10] = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};

constexpr int8_t chirptable[41] = {0,   42,  -44, 50,  -78, 18, 37, 20, 2,  -31, -59, 2,  95,  90,
                                   5,   15,  38,  -4,  -91, -91, -42, -35, -36, -4, 37, 43, 34, 33,
                                   15,  -1,  -8,  -18, -19, -17, -9, -10, -6,  0,  3,  2,  1};
// Divisors of the remaining distance, by 25-sample period. Energy going from 40 to 114 runs 49,
// 57, 71, 81, 97, 105, 114; the final divisor of 1 lands on the target in spite of rounding.
// Period 0 loads the frame and does not step.
constexpr int interp_coeff[8] = {8, 8, 8, 4, 4, 2, 2, 1};

struct Params {
    uint16_t energy;
    uint16_t pitch;
    int32_t k[10];
};

uint8_t fifo[FIFO_SIZE];
// bits_taken counts the bits already read from the byte at fifo_head, 0 to 7; that byte stays in
// fifo_count until its last bit is gone.
int fifo_head, fifo_tail, fifo_count, bits_taken;
int speak_external, talk_status, buffer_low, buffer_empty, irq_pin;
void (*irq_func)() = nullptr;
Params old_frame, new_frame, current, target;
int sample_count, interp_count, pitch_count;
int32_t u[11], x[10];
int randbit;

void cause_interrupt() {
    irq_pin = 1;
    if (irq_func)
        irq_func();
}

// Raises the interrupt on the change to fewer than 8 bytes, not for as long as the FIFO stays
// there, so repeated calls give one interrupt per drain.
void check_buffer_low() {
    if (fifo_count >= 8) {
        buffer_low = 0;
    } else {
        if (!buffer_low)
            cause_interrupt();
        buffer_low = 1;
    }
}

void empty_fifo() {
    fifo_head = fifo_tail = fifo_count = bits_taken = 0;
}

// Bits leave a byte lowest first but build the value highest first: four bits from a byte 0x01
// give 8. Nothing here tests for an empty FIFO, so callers must compare the bits left beforehand.
int extract_bits(int count) {
    int val = 0;
    while (count--) {
        val = (val << 1) | ((fifo[fifo_head] >> bits_taken) & 1);
        if (++bits_taken == 8) {
            bits_taken = 0;
            fifo_head = (fifo_head + 1) % FIFO_SIZE;
            --fifo_count;
        }
    }
    return val;
}

void process_command() {
    if (bits_taken > 0) {
        bits_taken = 0;
        fifo_head = (fifo_head + 1) % FIFO_SIZE;
        --fifo_count;
    }
    if (fifo_count > 0) {
        const int cmd = fifo[fifo_head];
        fifo_head = (fifo_head + 1) % FIFO_SIZE;
        --fifo_count;
        if ((cmd & 0x70) == 0x60) {
            speak_external = 1;
            if (!buffer_empty) {
                buffer_empty = 1;
                cause_interrupt();
            }
        }
    }
    check_buffer_low();
}

int underrun() {
    buffer_empty = 1;
    speak_external = 0;
    talk_status = 0;
    empty_fifo();
    cause_interrupt();
    return 0;
}

// Returns 0 after an underrun and 1 otherwise. With consume at 0 the frame is read ahead and the
// FIFO position put back, so the next call reads the same bits and the first frame serves as both
// start and target. An underrun or a stop code empties the FIFO in either mode.
int parse_frame(int consume) {
    old_frame = new_frame;
    new_frame = Params{};
    // The stop code has already emptied the FIFO, so this must return before the bits are counted,
    // or the phrase would end as an underrun.
    if (old_frame.energy == STOP_ENERGY)
        return 1;
    int bits = fifo_count * 8 - bits_taken;
    const int saved_head = fifo_head, saved_count = fifo_count, saved_bits = bits_taken;

    auto finish = [&] {
        if (!consume) {
            fifo_head = saved_head;
            fifo_count = saved_count;
            bits_taken = saved_bits;
        }
        check_buffer_low();
        return 1;
    };

    if (bits < 4)
        return underrun();
    const int energy = extract_bits(4);
    bits -= 4;
    new_frame.energy = energytable[energy];
    if (energy == 15) {
        // The stop code drops everything queued after it.
        empty_fifo();
        check_buffer_low();
        return 1;
    }
    if (energy == 0)
        return finish();
    if (bits < 1)
        return underrun();
    const int repeat = extract_bits(1);
    bits -= 1;
    if (bits < 6)
        return underrun();
    const int pitch = extract_bits(6);
    bits -= 6;
    new_frame.pitch = pitchtable[pitch];
    if (repeat) {
        std::memcpy(new_frame.k, old_frame.k, sizeof new_frame.k);
        return finish();
    }
    // Unvoiced frames carry k1 to k4, 5+5+4+4 = 18 bits; voiced ones carry ten coefficients in 39
    // bits. Those not sent stay 0 from the cleared new_frame.
    const int coefficients = pitch == 0 ? 4 : 10;
    if (bits < (pitch == 0 ? 18 : 39))
        return underrun();
    for (int i = 0; i < coefficients; ++i)
        new_frame.k[i] = ktable[i][extract_bits(kbits[i])];
    return finish();
}

void set_targets() {
    current = old_frame;
    // From silence there is nothing to blend, so this frame stays silent and the new sound starts
    // at full value in the next one.
    if (current.energy == 0) {
        target = current;
    } else if (new_frame.energy == STOP_ENERGY) {
        // A phrase ends by fading over one last frame with its pitch and coefficients held.
        target = current;
        target.energy = 0;
    } else {
        target.energy = new_frame.energy;
        target.pitch = new_frame.pitch;
        for (int i = 0; i < 4; ++i)
            target.k[i] = new_frame.k[i];
        for (int i = 4; i < 10; ++i) {
            // An unvoiced start has no k5 to k10, so they stay 0 for the whole frame instead of
            // sliding towards a voiced target.
            if (current.pitch == 0)
                current.k[i] = target.k[i] = 0;
            else
                target.k[i] = new_frame.k[i];
        }
    }
}

} // namespace

void tms5220_reset() {
    std::memset(fifo, 0, sizeof fifo);
    empty_fifo();
    irq_pin = buffer_empty = talk_status = speak_external = 0;
    // An empty FIFO already counts as low here; starting at 0 would raise an interrupt on the
    // first byte written.
    buffer_low = 1;
    old_frame = new_frame = current = target = Params{};
    sample_count = interp_count = pitch_count = 0;
    randbit = 0;
    std::memset(u, 0, sizeof u);
    std::memset(x, 0, sizeof x);
}

void tms5220_set_irq(void (*func)()) { irq_func = func; }

void tms5220_data_write(int data) {
    if (fifo_count < FIFO_SIZE) {
        fifo[fifo_tail] = static_cast<uint8_t>(data);
        fifo_tail = (fifo_tail + 1) % FIFO_SIZE;
        ++fifo_count;
    }
    check_buffer_low();
}

int tms5220_status_read() {
    irq_pin = 0;
    return talk_status * 128 + buffer_low * 64 + buffer_empty * 32;
}

// Reports not ready from 15 bytes on, one short of full.
int tms5220_ready_read() { return fifo_count < FIFO_SIZE - 1 ? 1 : 0; }

int tms5220_int_read() { return irq_pin; }

void tms5220_process(int8_t* buffer, int n) {
    int i = 0;
    for (;;) {
        while (!speak_external && fifo_count > 0)
            process_command();
        if (n <= 0)
            return;
        if (!speak_external)
            break;
        if (!talk_status) {
            // Speech waits for 9 bytes, 72 bits. The longest frame takes 4+1+6+39 = 50, so the
            // read-ahead cannot run dry.
            if (fifo_count <= 8)
                break;
            parse_frame(0);
            talk_status = 1;
            buffer_empty = 0;
        }
        bool stopped = false;
        while (n > 0 && speak_external) {
            if (interp_count == 0 && sample_count == 0) {
                if (!parse_frame(1))
                    break;
                set_targets();
                // The stop frame reaches old_frame one frame after it was parsed, once the fade is
                // over. Going round the outer loop again lets a command queued during the fade be
                // taken within this call.
                if (current.energy == STOP_ENERGY) {
                    talk_status = speak_external = 0;
                    pitch_count = sample_count = interp_count = 0;
                    current.energy = target.energy = 0;
                    cause_interrupt();
                    stopped = true;
                    break;
                }
            } else if (interp_count == 0) {
                const int d = interp_coeff[sample_count / INTERP_SAMPLES];
                current.energy = static_cast<uint16_t>(current.energy + (target.energy - current.energy) / d);
                if (old_frame.pitch != 0)
                    current.pitch = static_cast<uint16_t>(current.pitch + (target.pitch - current.pitch) / d);
                for (int k = 0; k < 10; ++k)
                    current.k[k] += (target.k[k] - current.k[k]) / d;
            }

            int excitation;
            if (old_frame.energy == 0) {
                excitation = 0;
            } else if (old_frame.pitch == 0) {
                randbit = (std::rand() & 1) ? 1 : -1;
                excitation = randbit * current.energy / 4;
            } else {
                // The chirp has 41 entries; a longer pitch period is filled up with silence, and a
                // shorter one restarts the chirp early.
                excitation = pitch_count <= 40 ? chirptable[pitch_count] * current.energy / 256 : 0;
            }

            u[10] = excitation;
            for (int j = 9; j >= 0; --j)
                u[j] = static_cast<int32_t>(u[j + 1] - int64_t{current.k[j]} * x[j] / 32768);
            // Runs downwards because x[j] needs x[j - 1] from the previous sample; going up would
            // pass the fresh value along the chain.
            for (int j = 9; j >= 1; --j)
                x[j] = static_cast<int32_t>(x[j - 1] + int64_t{current.k[j - 1]} * u[j - 1] / 32768);
            x[0] = u[0];

            int out;
            // Four filter units make one output step: 511 gives 127 and -512 gives -128, so values
            // beyond these are clamped.
            if (u[0] > 511)
                out = 127;
            else if (u[0] < -512)
                out = -128;
            else
                out = u[0] >> 2;
            buffer[i++] = static_cast<int8_t>(out);
            --n;

            sample_count = (sample_count + 1) % FRAME_SAMPLES;
            pitch_count = current.pitch ? (pitch_count + 1) % current.pitch : 0;
            interp_count = (interp_count + 1) % INTERP_SAMPLES;
        }
        if (!stopped)
            break;
    }
    while (n-- > 0)
        buffer[i++] = 0;
}
