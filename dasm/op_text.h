// The opcode tables of the 6805 and 6800/6808 disassemblers write each entry
// as "mnemonic_form" (form: im, di, ix, ix1, ix2, ex, ...) or as a bare name
// for the forms without an operand field of that kind.
#pragma once

#include <cstddef>
#include <cstring>

struct OpText {
    char mnemonic[5]; // at most four letters before the "_"
    size_t length;    // of the mnemonic
    const char* form; // after the "_", or nullptr for a bare name
};

inline OpText split_op_text(const char* text) {
    OpText t{};
    const size_t len = std::strlen(text);
    const char* underscore = nullptr;
    if (len > 3 && text[3] == '_') underscore = text + 3;
    else if (len > 4 && text[4] == '_') underscore = text + 4;
    if (underscore == nullptr) return t;
    t.length = static_cast<size_t>(underscore - text);
    std::memcpy(t.mnemonic, text, t.length);
    t.mnemonic[t.length] = '\0';
    t.form = underscore + 1;
    return t;
}
