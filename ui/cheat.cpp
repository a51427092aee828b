// The cheat engine. Cheats write bytes straight into a CPU's memory and read
// them back through that CPU's memory read function with its context
// swapped in, so handler side effects happen as they would for the CPU.
// Here: the cheat list and the active cheats applied on every drawn frame,
// the watch display, the search tables and the cheat file; the pages that
// drive them are in cheat_pages.cpp.
#include "ui/cheat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "ui/usrintrf.h"

int he_did_cheat = 0;

CheatEntry LoadedCheatTable[MAX_LOADED_CHEATS + 1];
int LoadedCheatTotal = 0;
CheatEntry CheatTable[MAX_ACTIVE_CHEATS + 1];
int CheatTotal = 0;
int CheatEnabled = 0;
int Watches[MAX_WATCHES];
int WatchesFlag = 0;
int WatchX = 0, WatchY = 0;

CheatRegion StartRam[MAX_CHEAT_REGIONS + 1];
CheatRegion BackupRam[MAX_CHEAT_REGIONS + 1];
CheatRegion FlagTable[MAX_CHEAT_REGIONS + 1];
int CurrentMethod = 0;
int StartValue = 0;
int iCheatInitialized = 0;

namespace {

constexpr const char* CHEAT_FILE = "CHEAT.DAT";
constexpr int FILE_CHEATS = 99;

// ---- Layout ---------------------------------------------------------------------

int fw() { return Machine->uifont ? Machine->uifont->width : 8; }
int fh() { return Machine->uifont ? Machine->uifont->height : 8; }

// ---- Memory ---------------------------------------------------------------------

const MachineCpu& slot(int n) { return Machine->drv->cpu[n]; }
bool is_cpu(int n) { return Machine->drv != nullptr && n >= 0 && n < cpu_gettotalcpu() && n < MAX_CPU; }
const CpuInterface& row(int n) { return cpuintf[cpu_type_row(slot(n).cpu_type) % CPU_TYPE_COUNT]; }

int bank_of(const MemoryMapEntry& e) {
    if (e.handler.is_function()) return 0;
    int code = e.handler.code;
    return code <= MAP_BANK1 && code >= MAP_BANK8 ? -9 - code : 0;
}

// The first read-map entry of CPU n holding `address`: the one the CPU sees.
const MemoryMapEntry* read_entry(int n, uint32_t address) {
    for (const MemoryMapEntry* e = slot(n).readmem; e && e->start != MAP_END; e++)
        if (static_cast<uint32_t>(e->start) <= address && address <= static_cast<uint32_t>(e->end)) return e;
    return nullptr;
}

// Bytes behind bank k from its host address: the rest of the memory region
// or block it points into, none while it is not switched in, and the map's
// whole range when the driver gave it memory of its own.
long bank_left(int k) {
    const auto p = reinterpret_cast<uintptr_t>(cpu_bankbase[k]);
    if (p == 0) return 0;
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) {
        if (Machine->memory_region[r] == nullptr) continue;
        const auto base = reinterpret_cast<uintptr_t>(Machine->memory_region[r]);
        const auto length = static_cast<uintptr_t>(std::max(Machine->memory_region_length[r], 0));
        if (p >= base && p < base + length) return static_cast<long>(base + length - p);
    }
    for (const ExtMemoryEntry& ext : ext_memory) {
        if (ext.data == nullptr) break;
        const auto base = reinterpret_cast<uintptr_t>(ext.data);
        const auto length = static_cast<uintptr_t>(ext.end - ext.start + 1);
        if (p >= base && p < base + length) return static_cast<long>(base + length - p);
    }
    return LONG_MAX;
}

// The bank range of CPU n's read map holding `address`, or NULL.
const MemoryMapEntry* bank_entry(int n, uint32_t address) {
    const MemoryMapEntry* e = read_entry(n, address);
    return e != nullptr && bank_of(*e) != 0 ? e : nullptr;
}

// One of the machine's CPUs, and an address within its mask (tested before
// memory_find_base, which would wrap it silently).
bool in_range(int n, int address) {
    return is_cpu(n) && static_cast<uint32_t>(address) <= cheat_address_mask(n);
}

// A bank range counts as present by the map alone: the banks are set only
// when the machine starts, after the cheat file is read.
bool loadable(int n, int address) {
    return in_range(n, address) &&
           (bank_entry(n, static_cast<uint32_t>(address)) != nullptr || memory_find_base(n, address) != nullptr);
}

// A byte read as CPU n reads it.
int read_byte(int n, int address) {
    if (!is_cpu(n) || row(n).memory_read == nullptr) return 0;
    const int running = cpu_getactivecpu();
    memorycontextswap(n);
    int value = row(n).memory_read(address) & 0xFF;
    if (n != running) memorycontextswap(running);
    return value;
}

void write_byte(int n, int address, int data) {
    if (unsigned char* p = cheat_byte(n, address)) *p = static_cast<unsigned char>(data);
}

constexpr int PERIODS[3] = {60, 120, 300};

// A type-1 entry leaves the list here: the caller goes on with slot i + 1,
// so the entry moving into slot i waits for the next frame.
void apply(int i) {
    CheatEntry& e = CheatTable[i];
    if (e.type == 0) {
        write_byte(e.cpu, e.address, e.data);
        return;
    }
    if (e.count != 0) {
        e.count--;
        return;
    }
    switch (e.type) {
    case 1:
        write_byte(e.cpu, e.address, e.data);
        remove_active_cheat(i, true);
        break;
    case 2: case 3: case 4:
        write_byte(e.cpu, e.address, e.data);
        e.count = PERIODS[e.type - 2];
        break;
    case 5: case 6: case 7:
        if (read_byte(e.cpu, e.address) != (e.data & 0xFF)) {
            e.count = PERIODS[e.type - 5];
            e.type += 95;
        }
        break;
    case 8: case 9: case 10: case 11:
        if (read_byte(e.cpu, e.address) != (e.data & 0xFF)) {
            e.count = 1;
            e.type += 95;
            e.backup = read_byte(e.cpu, e.address);
        }
        break;
    case 100: case 101: case 102:
        write_byte(e.cpu, e.address, e.data);
        e.type -= 95;
        break;
    case 103: case 104: case 105: case 106:
        if (read_byte(e.cpu, e.address) != e.backup - (e.type - 102)) write_byte(e.cpu, e.address, e.data);
        e.type -= 95;
        break;
    default: break;
    }
}

// ---- Cheat file ------------------------------------------------------------------

bool every_char(const char* s, int (*test)(int)) {
    if (*s == 0) return false;
    for (; *s; s++)
        if (!test(static_cast<unsigned char>(*s))) return false;
    return true;
}

// A decimal number, optionally signed, within low..high.
bool parse_decimal(const char* s, long long low, long long high, long long* out) {
    const char* p = s;
    if (*p == '+' || *p == '-') p++;
    if (!every_char(p, [](int c) { return c >= '0' && c <= '9' ? 1 : 0; })) return false;
    while (p[0] == '0' && p[1] != 0) p++;
    if (std::strlen(p) > 11) return false; // past any int32
    long long v = 0;
    for (; *p; p++) v = v * 10 + (*p - '0');
    if (*s == '-') v = -v;
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

bool parse_hex(const char* s, int max_digits, uint32_t* out) {
    if (!every_char(s, [](int c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ? 1 : 0;
        }))
        return false;
    if (std::strlen(s) > static_cast<size_t>(max_digits)) return false;
    uint32_t v = 0;
    for (; *s; s++) {
        int c = static_cast<unsigned char>(*s);
        v = v << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    *out = v;
    return true;
}

// Why the fields of one cheat line fail, or NULL when `e` holds them.
const char* parse_line(char* line, CheatEntry* e) {
    char* field[6];
    int n = 0;
    for (char* t = std::strtok(line, ":"); t && n < 6; t = n < 6 ? std::strtok(nullptr, ":") : nullptr)
        field[n++] = t;
    if (n < 6) return "fields missing";
    long long cpu, type;
    uint32_t address, value;
    if (!parse_decimal(field[1], 0, MAX_CPU - 1, &cpu) || !is_cpu(static_cast<int>(cpu))) return "bad CPU";
    if (!parse_hex(field[2], 8, &address) || !loadable(static_cast<int>(cpu), static_cast<int>(address)))
        return "bad address";
    // Leading zeros aside, a value has at most two digits.
    const char* v = field[3];
    while (v[0] == '0' && v[1] != 0) v++;
    if (!parse_hex(v, 2, &value)) return "bad value";
    if (!parse_decimal(field[4], INT32_MIN, INT32_MAX, &type)) return "bad type";
    *e = CheatEntry{};
    e->cpu = static_cast<int32_t>(cpu);
    e->address = static_cast<int32_t>(address);
    e->data = static_cast<int32_t>(value);
    e->type = static_cast<int32_t>(type);
    std::snprintf(e->name, sizeof e->name, "%s", field[5]);
    return nullptr;
}

} // namespace

// ---- Watches --------------------------------------------------------------------

bool watch_on(int i) { return static_cast<uint32_t>(Watches[i]) != cheat_address_mask(0); }

// "%02X " per watch that is on, in order. Built on every drawn frame, so
// the digits are placed by hand rather than formatted.
void watch_text(char* out) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    int n = 0;
    for (int i = 0; i < MAX_WATCHES; i++) {
        if (!watch_on(i)) continue;
        const int b = read_byte(0, Watches[i]);
        out[n++] = HEX[b >> 4];
        out[n++] = HEX[b & 15];
        out[n++] = ' ';
    }
    out[n] = 0;
}

// In screen-bitmap pixels, without the UI origin.
void draw_watch_text(const char* text) {
    if (Machine->uifont == nullptr) return;
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    for (int i = 0; text[i]; i++)
        drawgfx(Machine->scrbitmap, Machine->uifont, static_cast<unsigned char>(text[i]), 0, 0, 0,
                WatchX + i * fw(), WatchY, nullptr, DRAWMODE_OPAQUE, 0);
    Machine->orientation = saved;
}

// ---- Active cheats -----------------------------------------------------------------

// The slot's noted value stays: only a change seen by types 8-11 sets it.
void activate_cheat(const CheatEntry& e) {
    CheatEntry& a = CheatTable[CheatTotal++];
    const int32_t backup = a.backup;
    a = e;
    a.count = 0;
    a.backup = backup;
    CheatEnabled = 1;
    he_did_cheat = 1;
}

// The later entries move down. A type-1 entry leaving after its write
// (`spent`) leaves each slot its own noted value.
void remove_active_cheat(int i, bool spent) {
    for (int j = i; j < CheatTotal - 1; j++) {
        const int32_t backup = CheatTable[j].backup;
        CheatTable[j] = CheatTable[j + 1];
        if (spent) CheatTable[j].backup = backup;
    }
    CheatTotal--;
}

// ---- Engine --------------------------------------------------------------------------

int cheat_address_bits(int cpu) {
    if (!is_cpu(cpu)) return 16;
    return row(cpu).address_bits;
}

uint32_t cheat_address_mask(int cpu) {
    int bits = cheat_address_bits(cpu);
    return bits <= 0 ? 0 : bits >= 32 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> (32 - bits);
}

unsigned char* cheat_byte(int cpu, int address) {
    if (!in_range(cpu, address)) return nullptr;
    const auto a = static_cast<uint32_t>(address);
    if (const MemoryMapEntry* e = bank_entry(cpu, a)) {
        const int k = bank_of(*e);
        const long offset = static_cast<long>(a - static_cast<uint32_t>(e->start));
        return offset < bank_left(k) ? cpu_bankbase[k] + offset : nullptr;
    }
    return memory_find_base(cpu, address);
}

void InitCheat() {
    he_did_cheat = 0;
    CheatEnabled = 0;
    CheatTotal = 0;
    LoadedCheatTotal = 0;
    CurrentMethod = 0;
    free_tables();
    for (int& w : Watches) w = static_cast<int>(cheat_address_mask(0));
    WatchesFlag = 0;
    WatchX = Machine->uixmin;
    WatchY = Machine->uiymin;
    LoadCheatFile();
}

void StopCheat() { free_tables(); }

void DoCheat(int) {
    if (WatchesFlag) {
        char text[3 * MAX_WATCHES + 1];
        watch_text(text);
        draw_watch_text(text);
    }
    if (CheatEnabled == 1) {
        for (int i = 0; i < CheatTotal; i++) apply(i);
    }
    if (CheatTotal != 0 && osd_key_pressed(OSD_KEY_F7)) {
        CheatEnabled = CheatEnabled == 0 ? 1 : 0;
        xprintf(0, (Machine->uiheight - fh()) / 2, CheatEnabled ? "Cheats On" : "Cheats Off");
        while (osd_key_pressed(OSD_KEY_F7)) {
        }
        osd_clearbitmap(Machine->scrbitmap);
        if (Machine->drv->vh_update) Machine->drv->vh_update(Machine->scrbitmap);
    }
}

// ---- Cheat file --------------------------------------------------------------------

void LoadCheatFile() {
    FILE* f = std::fopen(CHEAT_FILE, "r");
    if (f == nullptr) return;
    const char* system = Machine->gamedrv->name;
    const size_t n = std::strlen(system);
    char line[80];
    if (n + 1 >= sizeof line) {
        std::fclose(f);
        return;
    }
    for (int number = 1;; number++) {
        std::memset(line, 0, sizeof line);
        if (std::fgets(line, sizeof line, f) == nullptr) break;
        // A long line keeps its first 79 characters; the rest is not a line.
        if (std::memchr(line, '\n', sizeof line - 1) == nullptr) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        if (line[0] == ';' || std::strncmp(line, system, n) != 0 || line[n] != ':') continue;
        if (LoadedCheatTotal >= FILE_CHEATS) break;
        size_t len = std::strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
        CheatEntry e;
        if (const char* why = parse_line(line, &e)) {
            std::printf("CHEAT.DAT line %d skipped: %s\n", number, why);
            std::fflush(stdout);
            continue;
        }
        LoadedCheatTable[LoadedCheatTotal++] = e;
    }
    std::fclose(f);
}

int SaveCheat(const CheatEntry& e) {
    // A file edited by hand may end without a newline: the appended line
    // would join its last line and both cheats would be lost.
    bool newline_first = false;
    if (FILE* r = std::fopen(CHEAT_FILE, "rb")) {
        newline_first = std::fseek(r, -1, SEEK_END) == 0 && std::fgetc(r) != '\n';
        std::fclose(r);
    }
    FILE* f = std::fopen(CHEAT_FILE, "a");
    if (f == nullptr) return 0;
    int bits = cheat_address_bits(e.cpu);
    const char* format = bits == 16 ? "%s:%d:%04X:%X:%d:%s\n" : bits == 20 ? "%s:%d:%05X:%X:%d:%s\n"
                                                                            : "%s:%d:%06X:%X:%d:%s\n";
    bool written = !newline_first || std::fputc('\n', f) != EOF;
    written = std::fprintf(f, format, Machine->gamedrv->name, e.cpu, static_cast<unsigned>(e.address),
                           static_cast<unsigned>(e.data), e.type, e.name) >= 0 && written;
    // The bytes reach the file only when it is closed; a full disk shows there.
    return std::fclose(f) == 0 && written ? 1 : 0;
}

// ---- Search tables -----------------------------------------------------------------

void free_tables() {
    for (CheatRegion* table : {StartRam, BackupRam, FlagTable})
        for (int r = 0; r <= MAX_CHEAT_REGIONS; r++) {
            std::free(table[r].buffer);
            table[r] = CheatRegion{};
        }
}

int build_tables() {
    free_tables();
    const MemoryMapEntry* map = slot(0).readmem;
    int entries = 0;
    while (map && map[entries].start != MAP_END) entries++;
    int r = 0;
    for (int i = entries - 1; i >= 0 && r < MAX_CHEAT_REGIONS; i--) {
        const MemoryMapEntry& e = map[i];
        int bank = bank_of(e);
        long left;
        if (bank) left = bank_left(bank);
        else if (e.handler == MAP_RAM) left = memory_block_left(0, e.start);
        else continue;
        // A range can name more than the memory behind it holds; the
        // snapshots copy only what is there.
        if (left <= 0) continue;
        int end = e.end;
        if (left < static_cast<long>(end) - e.start + 1) end = static_cast<int>(e.start + (left - 1));
        if (end < e.start) continue;
        const size_t size = static_cast<size_t>(end - e.start) + 1;
        for (CheatRegion* table : {StartRam, BackupRam, FlagTable}) {
            table[r] = {e.start, end, bank, static_cast<unsigned char*>(std::calloc(size, 1))};
            if (table[r].buffer == nullptr) {
                free_tables();
                return 1;
            }
        }
        r++;
    }
    return 0;
}
