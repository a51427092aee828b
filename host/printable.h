// Names that come from files, archives or the emulator, made safe to print:
// control characters, bytes outside printable ASCII and the backslash show
// as "\xNN", so no name can move the cursor, clear a terminal or forge a
// line. Only what is printed changes; files are opened by the raw names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

inline void append_printable(std::string& out, unsigned char c) {
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
        out += static_cast<char>(c);
    } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
}

// At most `size` bytes of `field`, ending at its first NUL.
inline std::string printable(const char* field, size_t size = static_cast<size_t>(-1)) {
    std::string out;
    for (size_t i = 0; field && i < size && field[i]; ++i)
        append_printable(out, static_cast<unsigned char>(field[i]));
    return out;
}

// All of `name`, a NUL included.
inline std::string printable(const std::string& name) {
    std::string out;
    for (char c : name)
        append_printable(out, static_cast<unsigned char>(c));
    return out;
}
