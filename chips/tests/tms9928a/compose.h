// The picture the video processor should show, composed pixel by pixel from
// its video memory and registers by the rules of the chip's documentation,
// without the emulation's code.
#pragma once

#include <array>
#include <cstdint>

namespace tmscompose {

constexpr int WIDTH = 256, HEIGHT = 192;

// Colour numbers 0-15, [y][x].
using Picture = std::array<std::array<uint8_t, WIDTH>, HEIGHT>;

// `size` is a power of two; every table address wraps inside it.
Picture compose(const uint8_t* vram, int size, const int (&regs)[8]);

// The 24-bit RGB of each colour number.
uint32_t rgb(int colour);

} // namespace tmscompose
