// kivo-bench fm: how many times faster than real time the FM chips render,
// every channel keyed with all four operators sounding, in 366-sample
// frames at 21960 Hz and 16 bits.
//   fm_opn_realtime   the YM2203 FM part (three channels)
//   fm_alt_realtime   the alternate YM2151 core (eight channels)
//   fm_opm_realtime   the YM2151 on the FM generator (eight channels)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sound/fm.h"
#include "sound/ym2151.h"

namespace {

constexpr int RATE = 21960;
constexpr int FRAME = 366;
int16_t buf[2][FRAME];

// Writes the voice of every channel through the chip's register writer.
void ym2151_voices(void (*w)(int, int, int)) {
    for (int c = 0; c < 8; ++c) {
        w(0, 0x20 + c, 0xC0 | (5 << 3) | 4);
        w(0, 0x28 + c, 0x3A + c);
        for (int s = 0; s < 4; ++s) {
            w(0, 0x40 + 8 * s + c, 0x01 + s);
            w(0, 0x60 + 8 * s + c, 0x10);
            w(0, 0x80 + 8 * s + c, 0x1F);
            w(0, 0xA0 + 8 * s + c, 0x02);
            w(0, 0xE0 + 8 * s + c, 0x2F);
        }
        w(0, 0x08, 0x78 | c);
    }
}

void opn_voices() {
    for (int c = 0; c < 3; ++c) {
        OPNWriteReg(0, 0xB0 + c, (5 << 3) | 4);
        for (int s = 0; s < 4; ++s) {
            OPNWriteReg(0, 0x30 + 4 * s + c, 0x01 + s);
            OPNWriteReg(0, 0x40 + 4 * s + c, 0x10);
            OPNWriteReg(0, 0x50 + 4 * s + c, 0x1F);
            OPNWriteReg(0, 0x60 + 4 * s + c, 0x02);
            OPNWriteReg(0, 0x80 + 4 * s + c, 0x2F);
        }
        OPNWriteReg(0, 0xA4 + c, (4 << 3) | 5);
        OPNWriteReg(0, 0xA0 + c, 0x68 + c);
        OPNWriteReg(0, 0x28, 0xF0 | c);
    }
}

double realtime(void (*update)(), int frames) {
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        update();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return secs > 0 ? frames * double(FRAME) / RATE / secs : 0.0;
}

} // namespace

int bench_fm(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int frames = smoke ? 60 : 6000;
    void* opm_bufs[2] = {buf[0], buf[1]};
    void* mono[1] = {buf[0]};

    if (OPNInit(1, 3000000, RATE, 16, FRAME, mono) != 0)
        return 1;
    opn_voices();
    double opn = realtime(OPNUpdate, frames);
    OPNShutdown();

    if (YMInit(1, 3579545, RATE, 16, FRAME, mono) != 0)
        return 1;
    ym2151_voices(YMWriteReg);
    double alt = realtime(YM2151Update, frames);
    YMShutdown();

    if (OPMInit(1, 3579545, RATE, 16, FRAME, opm_bufs) != 0)
        return 1;
    ym2151_voices(OPMWriteReg);
    double opm = realtime(OPMUpdate, frames);
    OPMShutdown();

    std::printf("fm_opn_realtime %.1f x\n", opn);
    std::printf("fm_alt_realtime %.1f x\n", alt);
    std::printf("fm_opm_realtime %.1f x\n", opm);
    return 0;
}
