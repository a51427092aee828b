// Half-bit code: a byte is 16 half-bits sent bit 7 first, each data bit a
// clock half-bit 1 and then the bit itself; a 1 is an edge on the line. The
// writer turns the intervals between edges back into half-bits (a short one
// is one half-bit, a full one two) and the reader plays them at a fixed
// half-bit time.
#include "systems/storage/cassette.h"

#include <cstdio>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "systems/storage/region.h"

namespace {

constexpr uint32_t RECORDING_GAP = 4000; // cycles between edges that end a recording
constexpr uint32_t PLAYBACK_GAP = 4000;  // cycles between polls that stop the tape
constexpr int LEADER_BYTES = 32;
constexpr char HEADER_TEXT[] = "Colour Genie - Virtual Tape File";
static_assert(sizeof HEADER_TEXT - 1 == 32);

const char* game_name() { return Machine && Machine->gamedrv ? Machine->gamedrv->name : ""; }

// The host's own rule for a name byte.
char name_char(uint8_t c) { return (c < 0x20 || c > 0x7E || c == '/' || c == '\\') ? '_' : static_cast<char>(c); }

void basic_name(uint8_t c, char* out) { std::snprintf(out, TAPE_NAME_MAX, "basic%c.cas", name_char(c)); }

int cgenie_threshold() { return (region0_byte(0x4310) + region0_byte(0x4311)) * 12; }
int cgenie_half_bit() { return region0_byte(0x4312) * 10; }
int trs80_threshold() { return 2000; }
int trs80_half_bit() { return 1570; }

bool cgenie_name(const uint8_t* h, char* out) {
    if (h[1] == 'U' && h[8] == '<')
        tape_name_six(h + 2, out);
    else
        basic_name(h[1], out);
    return true;
}

bool trs80_name(const uint8_t* h, char* out) {
    if (h[1] == 0xD3) {
        basic_name(h[4], out);
        return true;
    }
    if (h[1] == 0x55) {
        tape_name_six(h + 2, out);
        return true;
    }
    return false;
}

int clock_now() { return cpu_gettotalcycles(); }

// A recording the host could not take is lost as a whole: its file is given
// back at once (the host keeps the old one and says so) and the rest of the
// recording is dropped as if it had never been created.
void drop_recording(TapeDeck& deck) {
    osd_fclose(deck.out);
    deck.out = nullptr;
}

void put_byte(TapeDeck& deck, const TapeRules& rules, uint8_t byte) {
    if (deck.put_count < rules.header_bytes) {
        deck.tape_buffer[deck.put_count++] = byte;
        if (deck.put_count < rules.header_bytes) return;
        char name[TAPE_NAME_MAX];
        if (!rules.name(deck.tape_buffer, name)) return;
        deck.out = osd_fopen(game_name(), name, FILETYPE_DRIVE_IMAGE, 2);
        if (!deck.out) return;
        const uint8_t zero[256] = {};
        bool whole = true;
        for (int left = rules.zero_leader; whole && left > 0; left -= 256) {
            const int n = left < 256 ? left : 256;
            whole = osd_fwrite(deck.out, zero, n) == n;
        }
        if (whole) whole = osd_fwrite(deck.out, deck.tape_buffer, rules.header_bytes) == rules.header_bytes;
        if (!whole) drop_recording(deck);
        return;
    }
    ++deck.put_count;
    if (deck.out && osd_fwrite(deck.out, &byte, 1) != 1) drop_recording(deck);
}

// Bits 15, 13, ..., 1 of the received half-bits are the byte's bits 7 ... 0.
uint8_t byte_of(uint32_t bits) {
    uint8_t b = 0;
    for (int k = 7; k >= 0; --k) b = static_cast<uint8_t>(b << 1 | ((bits >> (2 * k + 1)) & 1));
    return b;
}

void get_open(TapeDeck& deck, const TapeRules& rules) {
    uint8_t raw[6];
    for (int i = 0; i < 6; ++i) raw[i] = region0_byte(0x41E8 + i);
    char name[TAPE_NAME_MAX];
    tape_name_six(raw, name);
    deck.in = osd_fopen(game_name(), name, FILETYPE_DRIVE_IMAGE, 0);
    deck.get_count = 0;
    if (errorlog) std::fprintf(errorlog, rules.open_log, name);
    if (!deck.in || !rules.header_text) return;
    uint8_t head[33];
    int got = osd_fread(deck.in, head, 33);
    if (got == 33 && std::memcmp(head, HEADER_TEXT, 32) == 0) {
        // The 33rd byte is already read: when it is the NUL, nothing more goes.
        for (uint8_t c = head[32]; c != 0;)
            if (osd_fread(deck.in, &c, 1) != 1) break;
    } else {
        osd_fseek(deck.in, 0, 0);
    }
}

// The tape stops: the next poll that wants a byte opens it from its start.
void get_close(TapeDeck& deck) {
    if (deck.in) osd_fclose(deck.in);
    deck.in = nullptr;
    deck.tape_time = 0;
    deck.get_bits = 0;
    deck.get_bit_count = 0;
}

void get_byte(TapeDeck& deck, const TapeRules& rules) {
    uint8_t byte = 0;
    if (rules.synth_leader && deck.get_count < LEADER_BYTES) {
        byte = 0xAA;
    } else if (osd_fread(deck.in, &byte, 1) != 1) {
        byte = 0;
        if (rules.restart_at_end) {
            osd_fclose(deck.in);
            deck.in = nullptr;
        }
    }
    deck.get_bits |= 0xAAAA;
    for (int k = 0; k < 8; ++k)
        if (byte & (1 << k)) deck.get_bits ^= 1u << (2 * k);
    deck.get_bit_count = 16;
    ++deck.get_count;
}

} // namespace

int (*tape_clock)() = clock_now;

const TapeRules tape_rules[2] = {
    // Leader bytes 0xAA, then the sync byte 0x66.
    {9, 0, 0xFFFF, 0xCCCC, 0x3C3C, true, true, true, true, false, cgenie_threshold, cgenie_half_bit, cgenie_name,
     "tape_get_open filename %s\n"},
    // A zero leader, then the sync byte 0xA5.
    {8, 256, 0xFFFFFFFF, 0, 0xCC33, false, false, false, false, true, trs80_threshold, trs80_half_bit, trs80_name, "filename %s\n"},
};

void tape_name_six(const uint8_t* bytes, char* out) {
    int n = 0;
    for (; n < 6 && bytes[n]; ++n) out[n] = name_char(bytes[n]);
    for (; n < 6; ++n) out[n] = ' ';
    std::memcpy(out + 6, ".cas", 5);
}

void tape_put_touch(TapeDeck& deck) { deck.put_cycles = static_cast<uint32_t>(tape_clock()); }

void tape_put_edge(TapeDeck& deck, const TapeRules& rules) {
    const uint32_t now = static_cast<uint32_t>(tape_clock());
    const uint32_t d = now - deck.put_cycles;
    if (d > RECORDING_GAP) {
        tape_put_close(deck, rules);
        deck.in_sync = 0;
        deck.put_bits = 0;
        deck.put_bit_count = 0;
    } else {
        const int threshold = rules.threshold();
        const bool is_short = static_cast<int>(d) < threshold;
        deck.put_bits = is_short ? deck.put_bits * 2 + 1 : deck.put_bits * 4;
        const int synced = rules.sync_leader ? 2 : 1;
        if (deck.in_sync == synced) {
            deck.put_bit_count += is_short ? 1 : 2;
        } else if (is_short || rules.sync_after_full) {
            const uint32_t bits = deck.put_bits & rules.sync_mask;
            if (deck.in_sync == 0 && rules.sync_leader && bits == rules.sync_leader) {
                deck.in_sync = 1;
            } else if (deck.in_sync == synced - 1 && bits == rules.sync_byte) {
                deck.in_sync = synced;
                deck.put_bit_count = 16;
            }
        }
        if (rules.log_edges && errorlog)
            std::fprintf(errorlog, "%4d %4d %d bits %04X\n", static_cast<int>(d), threshold, deck.in_sync,
                         deck.put_bits & 0xFFFF);
        if (deck.put_bit_count >= 16) {
            const uint8_t byte = byte_of(deck.put_bits);
            deck.put_bit_count -= 16;
            deck.put_bits = 0;
            put_byte(deck, rules, byte);
        }
    }
    deck.put_cycles = now;
}

void tape_put_close(TapeDeck& deck, const TapeRules& rules) {
    if (deck.out && deck.put_bit_count) {
        uint32_t bits = deck.put_bits;
        for (int n = deck.put_bit_count; n < 16; ++n) bits <<= 1;
        deck.put_bit_count = 0;
        put_byte(deck, rules, byte_of(bits));
    }
    if (deck.out) osd_fclose(deck.out);
    deck.out = nullptr;
    deck.put_count = 0;
    deck.put_bit_count = 0;
}

void tape_end_run(TapeDeck& deck, const TapeRules& rules) {
    tape_put_close(deck, rules);
    get_close(deck);
}

bool tape_get_poll(TapeDeck& deck, const TapeRules& rules) {
    const uint32_t now = static_cast<uint32_t>(tape_clock());
    const uint32_t d = now - deck.get_cycles;
    bool toggle = false;
    if (d >= PLAYBACK_GAP) {
        get_close(deck);
    } else {
        deck.tape_time -= static_cast<int>(d);
        if (deck.tape_time <= 0) {
            --deck.get_bit_count;
            deck.tape_time += rules.half_bit_time();
            if (deck.get_bit_count <= 0) {
                if (!deck.in) get_open(deck, rules);
                if (deck.in)
                    get_byte(deck, rules);
                else
                    deck.get_bit_count = 16; // no tape: asked for again a byte time later
            }
            deck.get_bits <<= 1;
            toggle = (deck.get_bits & 0x10000) != 0;
            deck.get_bits &= 0xFFFF;
        }
    }
    deck.get_cycles = now;
    return toggle;
}
