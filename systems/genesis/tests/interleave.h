// The interleaved layout of a Megadrive image, written from a plain one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gentest {

// A 512-byte header (bytes 8-10 0xAA 0xBB 0x06), then per 16 KB block of
// the plain image its odd bytes and then its even ones; the last block is
// padded with zeros.
inline std::vector<uint8_t> interleave(const std::vector<uint8_t>& plain) {
    constexpr size_t BLOCK = 0x4000;
    const size_t blocks = (plain.size() + BLOCK - 1) / BLOCK;
    std::vector<uint8_t> out(0x200 + blocks * BLOCK);
    out[8] = 0xAA;
    out[9] = 0xBB;
    out[10] = 0x06;
    for (size_t b = 0; b < blocks; b++)
        for (size_t j = 0; j < BLOCK / 2; j++) {
            const size_t even = b * BLOCK + 2 * j, odd = even + 1;
            out[0x200 + b * BLOCK + j] = odd < plain.size() ? plain[odd] : 0;
            out[0x200 + b * BLOCK + BLOCK / 2 + j] = even < plain.size() ? plain[even] : 0;
        }
    return out;
}

} // namespace gentest
