// The virtual cassette of both home computers: the pulses the ROM writes on
// port 0xFF become bytes in a host file named after the recording, and a host
// file is played back as pulses on the input bit. One engine; a table row
// holds what differs between the two systems, and each system has its deck.
#pragma once

#include <cstdint>

struct HostFile;

constexpr int TAPE_HEADER_MAX = 9;
constexpr int TAPE_NAME_MAX = 16; // "basicX.cas" or six characters and ".cas"

struct TapeRules {
    int header_bytes;       // bytes collected before the file is named
    int zero_leader;        // zero bytes written ahead of a recording
    uint32_t sync_mask;     // the received half-bits the sync test looks at
    uint32_t sync_leader;   // pattern of the leader (in_sync 0 to 1), or 0: none
    uint32_t sync_byte;     // pattern of the sync byte; bytes are counted after it
    bool sync_after_full;   // the patterns are also tested after full intervals
    bool log_edges;
    bool synth_leader;      // playback starts with 32 bytes of 0xAA
    bool header_text;       // a read file may begin with the header text
    bool restart_at_end;    // the end of the file closes it, to play again
    int (*threshold)();     // cycles between a short and a full interval
    int (*half_bit_time)(); // cycles per played half-bit
    // The file name of a recording from its first bytes; false: not saved.
    bool (*name)(const uint8_t* header, char* out);
    const char* open_log;   // printf format for the name of a played file
};

enum : int { TAPE_CGENIE, TAPE_TRS80 };
extern const TapeRules tape_rules[2];

struct TapeDeck {
    HostFile* out;
    HostFile* in;
    int put_count;          // bytes of the recording so far
    int get_count;          // bytes played so far
    int put_bit_count;      // half-bits
    int get_bit_count;
    uint32_t put_bits;      // half-bits received
    uint32_t get_bits;      // half-bits to play
    int tape_time;          // cycles until the next played half-bit
    int in_sync;
    uint32_t put_cycles;    // cycle stamps, subtracted modulo 2^32
    uint32_t get_cycles;
    uint8_t tape_buffer[TAPE_HEADER_MAX];
};

// The cycle counter the engine reads; cpu_gettotalcycles unless a test
// supplies its own.
extern int (*tape_clock)();

// An edge on the output line.
void tape_put_edge(TapeDeck& deck, const TapeRules& rules);
// A change of the output that is no edge: only the time is taken.
void tape_put_touch(TapeDeck& deck);
void tape_put_close(TapeDeck& deck, const TapeRules& rules);
// A poll of the input: true when a half-bit 1 passes.
bool tape_get_poll(TapeDeck& deck, const TapeRules& rules);

// "%-6.6s.cas" of six name bytes, every byte a host name could not hold
// made '_'.
void tape_name_six(const uint8_t* bytes, char* out);
