// A ZIP archive of stored members, built in memory so that a test shows the
// bytes it works on.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds a ZIP of uncompressed members in one pass: local headers and data collect in out, the
// matching central directory entries in dir, and the directory and end record follow last. Names
// are written byte for byte, control characters included, and an empty list gives just the end
// record.
inline std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out, dir;
    // ZIP fields are little-endian: 0x0102 is written as 02 01.
    auto u16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
    for (const auto& [name, data] : members) {
        auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Taken before the local header is appended, because the directory entry must point at
        // that header.
        auto offset = static_cast<uint32_t>(out.size());
        auto size = static_cast<uint32_t>(data.size());
        auto name_len = static_cast<uint32_t>(name.size());
        u32(out, 0x04034b50), u16(out, 10), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
        u32(out, crc), u32(out, size), u32(out, size), u16(out, name_len), u16(out, 0);
        out += name + data;
        u32(dir, 0x02014b50), u16(dir, 20), u16(dir, 10), u16(dir, 0), u16(dir, 0), u16(dir, 0), u16(dir, 0);
        u32(dir, crc), u32(dir, size), u32(dir, size), u16(dir, name_len);
        u16(dir, 0), u16(dir, 0), u16(dir, 0), u16(dir, 0), u32(dir, 0), u32(dir, offset);
        dir += name;
    }
    // The directory's start, read before dir is appended; the end record stores it.
    auto at = static_cast<uint32_t>(out.size());
    auto count = static_cast<uint32_t>(members.size());
    out += dir;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, count), u16(out, count);
    u32(out, static_cast<uint32_t>(dir.size())), u32(out, at), u16(out, 0);
    return out;
}
