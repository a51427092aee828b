// Names that come from files, archives or the emulator, made safe to print:
// control characters, bytes outside printable ASCII and the backslash show
// as "\xNN", so no name can move the cursor, clear a terminal or forge a
// line. Only what is printed changes; files are opened by the raw names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// At most `size` bytes of `field`, ending at its first NUL.
inline std::string printable(const char* field, size_t size = static_cast<size_t>(-1)) {
    std::string out;
    for (size_t i = 0; field && i < size && field[i]; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

inline std::string printable(const std::string& name) {
    std::string out;
    for (char c : name)
        out += c == '\0' ? std::string("\\x00") : printable(&c, 1);
    return out;
}
