// Picture and sound files the front ends write: PNG pictures and WAV mixes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/hostcore.h"

// Writes the frame's picture as an 8-bit RGB PNG; false when it could not.
bool write_frame_png(const std::string& path, const HostFrame& frame);

// A 16-bit mono WAV file written as the mix comes; the sizes are put in at close.
struct WavWriter {
    FILE* file = nullptr;
    uint32_t samples = 0;
    int rate_ = 0;
    bool open(const std::string& path, int rate);
    void add(const int16_t* data, size_t n);
    bool close();
};
