// The chip on its own: a screen bitmap laid out as the host lays it out,
// pens that differ from the colour numbers, and a helper that drives the
// two ports as a program does while keeping its own copy of what it wrote.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chips/tests/tms9928a/compose.h"

struct OsdBitmap;

namespace tmstest {

constexpr int PEN_BASE = 100; // colour n is drawn with pen 100 + n

class Chip {
  public:
    // Starts the chip with 16 KB and a screen turned by `orientation`.
    explicit Chip(int orientation = 0);
    ~Chip();
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    void control(int byte);
    void reg(int r, int value);
    void write(int address, const std::vector<uint8_t>& bytes);
    void write(int address, int byte) { write(address, std::vector<uint8_t>{static_cast<uint8_t>(byte)}); }
    void fill(int address, int length, int byte);
    int read(int address);

    // A drawn frame.
    void refresh();
    // The colour number of unturned pixel (x, y) of the screen, or -1 for a
    // pen that is no colour's.
    int colour(int x, int y) const;
    // The composer's picture of what this helper wrote.
    tmscompose::Picture composed() const;
    // Pixels unlike the composed picture, the first few reported.
    int differences(const char* what) const;

    std::array<uint8_t, 0x4000> vram{};
    int regs[8] = {0, 0x10, 0, 0, 0, 0, 0, 0};
    OsdBitmap* screen = nullptr;

  private:
    std::array<unsigned short, 16> pens{};
};

} // namespace tmstest
