// The cheat engine. Cheats write bytes straight into a CPU's memory and read
// them back through that CPU's memory read function with its context
// swapped in, so handler side effects happen as they would for the CPU. The
// pages are modal loops like the rest of the user interface: every drawn
// list is one frame handed to the host.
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
constexpr int NAME_CHARS = 25;

// ---- Layout and keys -----------------------------------------------------------

int fw() { return Machine->uifont ? Machine->uifont->width : 8; }
int fh() { return Machine->uifont ? Machine->uifont->height : 8; }
int ui_w() { return Machine->uiwidth; }
int ui_h() { return Machine->uiheight; }
int len_of(const char* s) { return static_cast<int>(std::strlen(s)); }
int centred(const char* s) { return (ui_w() - len_of(s) * fw()) / 2; }

void clear_screen() { osd_clearbitmap(Machine->scrbitmap); }

void wait_release(int key) {
    while (osd_key_pressed(key)) {
    }
}

void leave_page(int key) {
    wait_release(key);
    clear_screen();
}

// Clears bitmap rows y0..y1 (inclusive) from x0 over `width` pixels, clipped
// to the bitmap: the layouts can place a row below a short screen. The
// coordinates are those of orientation 0, in which the pages draw their text.
void clear_rows(int x0, int y0, int y1, int width) {
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    const ClipRect area{x0, x0 + width - 1, y0, y1};
    fillbitmap(Machine->scrbitmap, 0, &area);
    Machine->orientation = saved;
}

// UI rows y0..y1 over the UI width.
void clear_ui_rows(int y0, int y1) {
    clear_rows(Machine->uixmin, Machine->uiymin + y0, Machine->uiymin + y1, ui_w());
}

// Draws a list of lines (a NULL text ends it) without erasing.
void draw(const DisplayTextLine* lines) { displaytext(lines, 0); }

// Raises hex digit k (1 = leftmost) of an address of `bits` bits: F becomes
// 0 and nothing carries. "4" to "6" work only where the width has them.
uint32_t raise_digit(uint32_t address, int k, int bits) {
    if (k < 1 || k > 6) return address;
    if ((k == 4 && bits <= 15) || (k == 5 && bits <= 19) || (k == 6 && bits <= 23)) return address;
    int digits = bits / 4;
    if (k > digits) return address;
    int shift = (digits - k) * 4;
    uint32_t digit = (address >> shift) & 0xF;
    digit = digit == 0xF ? 0 : digit + 1;
    return (address & ~(0xFu << shift)) | (digit << shift);
}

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
void activate(const CheatEntry& e) {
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
void remove_active(int i, bool spent = false) {
    for (int j = i; j < CheatTotal - 1; j++) {
        const int32_t backup = CheatTable[j].backup;
        CheatTable[j] = CheatTable[j + 1];
        if (spent) CheatTable[j].backup = backup;
    }
    CheatTotal--;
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
        remove_active(i, true);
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

void active_block(int names_x, int y) {
    xprintf(0, y, "Active Cheats:");
    DisplayTextLine list[MAX_ACTIVE_CHEATS + 1];
    int n = 0;
    if (CheatTotal == 0) {
        list[n++] = {"--- None ---", UI_COLOR_PLAIN, (ui_w() - 12 * fw()) / 2, y + 3 + fh()};
    } else {
        for (int i = 0; i < CheatTotal; i++)
            list[n++] = {CheatTable[i].name, UI_COLOR_PLAIN, names_x, y + 3 + fh() + i * fh()};
    }
    list[n] = {nullptr, 0, 0, 0};
    draw(list);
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
    if (len_of(p) > 11) return false; // past any int32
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
    if (len_of(s) > max_digits) return false;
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

// ---- Search --------------------------------------------------------------------

int region_length(int r) { return StartRam[r].end - StartRam[r].start + 1; }

// Where region r's bytes are now: its bank, or the memory block it was cut to.
const unsigned char* region_source(int r) {
    if (StartRam[r].bank) return cpu_bankbase[StartRam[r].bank];
    return memory_find_base(0, StartRam[r].start);
}

void snapshot(CheatRegion* table) {
    for (int r = 0; table[r].buffer; r++)
        if (const unsigned char* src = region_source(r)) std::memcpy(table[r].buffer, src, region_length(r));
}

int count_matches() {
    int count = 0;
    for (int r = 0; FlagTable[r].buffer; r++)
        for (int i = 0; i < region_length(r); i++) count += FlagTable[r].buffer[i] != 0;
    return count;
}

// The region holding `address`, or -1.
int region_of(int address) {
    for (int r = 0; StartRam[r].buffer; r++)
        if (StartRam[r].start <= address && address <= StartRam[r].end) return r;
    return -1;
}

int start_byte(int address) {
    int r = region_of(address);
    return r < 0 ? 0 : StartRam[r].buffer[address - StartRam[r].start];
}

bool add_match(int address) {
    if (LoadedCheatTotal >= MAX_LOADED_CHEATS) return false;
    CheatEntry& e = LoadedCheatTable[LoadedCheatTotal++];
    e = CheatEntry{};
    e.address = address;
    e.data = start_byte(address);
    std::snprintf(e.name, sizeof e.name, "%04X = %02X", static_cast<unsigned>(address), e.data);
    return true;
}

// A page of up to 10 matches.
struct MatchPage {
    int address[10];
    int n = 0;
};

// The first page: the first flagged addresses across every region.
MatchPage first_page() {
    MatchPage p;
    for (int r = 0; FlagTable[r].buffer && p.n < 10; r++)
        for (int i = 0; i < region_length(r) && p.n < 10; i++)
            if (FlagTable[r].buffer[i]) p.address[p.n++] = FlagTable[r].start + i;
    return p;
}

// A next page stays in the one region holding `from`.
MatchPage page_from(int from) {
    MatchPage p;
    int r = region_of(from);
    if (r < 0) return p;
    for (int a = from; a <= FlagTable[r].end && p.n < 10; a++)
        if (FlagTable[r].buffer[a - FlagTable[r].start]) p.address[p.n++] = a;
    return p;
}

// One value chosen with the arrow keys: ENTER, ESC or TAB end the choice
// (returned), F1 too when `f1` is set.
int choose_value(int* value, int low, int high, int y, const char* format, bool f1) {
    char text[40];
    for (;;) {
        std::snprintf(text, sizeof text, format, *value, *value & 0xFF);
        xprintf(0, y, "%s", text);
        int key = osd_read_keyrepeat();
        if (key == OSD_KEY_UP || key == OSD_KEY_RIGHT) {
            if (*value < high) ++*value;
        } else if (key == OSD_KEY_LEFT || key == OSD_KEY_DOWN) {
            if (*value > low) --*value;
        } else if (key == OSD_KEY_ENTER || key == OSD_KEY_ESC || key == OSD_KEY_TAB || (f1 && key == OSD_KEY_F1)) {
            return key;
        }
    }
}

// A centred choice list from y; returns the key that ended it (ENTER, ESC,
// TAB or F1) with the choice in *selected.
int choose_line(const char* const* texts, int n, int y, int* selected) {
    DisplayTextLine list[4];
    for (;;) {
        for (int i = 0; i < n; i++)
            list[i] = {texts[i], i == *selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN, centred(texts[i]), y + i * fh()};
        list[n] = {nullptr, 0, 0, 0};
        draw(list);
        int key = osd_read_keyrepeat();
        if (key == OSD_KEY_DOWN) *selected = *selected + 1 < n ? *selected + 1 : 0;
        else if (key == OSD_KEY_UP) *selected = *selected > 0 ? *selected - 1 : n - 1;
        else if (key == OSD_KEY_ENTER || key == OSD_KEY_ESC || key == OSD_KEY_TAB || key == OSD_KEY_F1) return key;
    }
}

void prompt(const char* const* lines, int n, int y) {
    for (int i = 0; i < n; i++) xprintf(0, y + i * fh(), "%s", lines[i]);
}

// ---- Help pages --------------------------------------------------------------------

// A help page: each text one line from y 0, a leading '@' marking the
// highlight colour (and not drawn); one key read; a clear before and after.
constexpr int HELP_LINES = 31;

void help_page(const char* const* lines, int n) {
    DisplayTextLine list[HELP_LINES + 1];
    for (int i = 0; i < n; i++) {
        bool high = lines[i][0] == '@';
        list[i] = {lines[i] + (high ? 1 : 0), high ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN, 0, i * fh()};
    }
    list[n] = {nullptr, 0, 0, 0};
    clear_screen();
    draw(list);
    osd_read_key();
    clear_screen();
}

template <size_t N> void help_page(const char* const (&lines)[N]) {
    static_assert(N <= HELP_LINES, "a help page's lines fit its list");
    help_page(lines, static_cast<int>(N));
}

constexpr const char* SEARCH_HELP_1[] = {
    "@   Cheat Search Help 1", "", "", "@Lives Or Some Other Value:", " Searches for a specific",
    " value that you specify.", "", "@Timers:", " Starts by storing all of", " the game's memory, and then",
    " looking for values that", " have changed by a specific", " amount from the value that",
    " was stored when the search", " was started or continued.", "", "@Energy:", " Similar to Timers. Searches",
    " for values that are Greater", " than, Less than, or Equal", " to the values stored when",
    " the search was started or", " continued.", "", "", "@Press any key to continue...",
};
constexpr const char* SEARCH_HELP_2[] = {
    "@   Cheat Search Help 2", "", "", "@Status:", " Searches for a Bit or Flag", " that may or may not have",
    " toggled its value since", " the search was started.", "", "@Slow But Sure:", " This search stores all of",
    " the game's memory, and then", " looks for values that are", " the Same As, or Different",
    " from the values stored when", " the search was started.", "", "", "@ Press any key to return...",
};
constexpr const char* LIST_HELP[] = {
    "@       Cheat List Help", "", "", "@Delete:", "  Delete the selected Cheat", "  from the Cheat List.",
    "  (Not from the Cheat File!)", "", "@Add:", "  Add a new (blank) Cheat to", "  the Cheat List.", "",
    "@Save:", "  Save the selected Cheat in", "  the Cheat File.", "", "@Watch:", "  Activate a Memory Watcher",
    "  at the address that the", "  selected Cheat modifies.", "", "@Edit:", "  Edit the Properties of the",
    "  selected Cheat.", "", "", "@ Press any key to return...",
};
constexpr const char* EDIT_HELP_1[] = {
    "@     Edit Cheat Help 1", "", "", "@Name:", " Displays the Name of this", " Cheat. It can be edited by",
    " hitting <ENTER> while it is", " selected.  Cheat Names are", " limited to 25 characters.",
    " You can use <SHIFT> to", " uppercase a character, but", " only one character at a", " time!", "",
    "@CPU:", " Specifies the CPU (memory", " region) that gets affected.", "", "@Address:",
    " The Address of the location", " in memory that gets set to", " the new value.", "", "",
    "@Press any key to continue...",
};
constexpr const char* EDIT_HELP_2[] = {
    "@     Edit Cheat Help 2", "", "", "@Value:", " The new value that gets", " placed into the specified",
    " Address while the Cheat is", " active.", "", "@Type:", " Specifies how the Cheat",
    " will actually work. See the", " CHEAT.DOC file for details.", "", "@Notes:", " Use the Right and Left",
    " arrow keys to increment and", " decrement values, or to", " select from pre-defined",
    " Cheat Names.  The <1>, <2>,", " <3>, <4> etc. keys are used", " to increment the number in",
    " that specific column of a", " value.", "", "", "@ Press any key to return...",
};

// ---- Name editor keys ----------------------------------------------------------------

struct KeyChars {
    char plain[116] = {};
    char caps[116] = {};
    constexpr void put(int code, const char* p, const char* c) {
        for (int i = 0; p[i]; i++) {
            plain[code + i] = p[i];
            caps[code + i] = c[i];
        }
    }
};

constexpr KeyChars key_chars = [] {
    KeyChars k;
    k.put(2, "1234567890-=", "!@#$%^&*()_+");
    k.put(16, "qwertyuiop[]", "QWERTYUIOP{}");
    k.put(30, "asdfghjkl;'`", "ASDFGHJKL:\"~");
    k.put(44, "zxcvbnm,./", "ZXCVBNM<>?");
    k.put(55, "8", "*");
    k.put(57, " ", " ");
    k.put(74, "-", "-");
    k.put(76, "5", "5");
    k.put(78, "+", "+");
    k.put(101, "1234", "1234");
    k.put(106, "67890", "67890");
    k.put(112, "=/*", "=/*");
    return k;
}();

constexpr const char* PRESET_NAMES[] = {"Infinite Lives", "Infinite Lives PL1", "Infinite Lives PL2", "Invincibility",
                                        "Infinite Time",  "Infinite Ammo",      "---> <ENTER> To Edit <---"};
constexpr int PRESETS = 7;

} // namespace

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
        xprintf(0, (ui_h() - fh()) / 2, CheatEnabled ? "Cheats On" : "Cheats Off");
        wait_release(OSD_KEY_F7);
        clear_screen();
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

// ---- Cheat menu ----------------------------------------------------------------------

void DisplayCheats(int x, int y) { active_block(x - 4 * fw(), y); }

int cheat_menu() {
    static constexpr const char* items[] = {"Load And/Or Enable A Cheat", "Start A New Cheat Search",
                                            "Continue Search", "Memory Watch", "", "Return To Main Menu"};
    constexpr int COUNT = 6, EMPTY = 4, LAST = 5;
    DisplayTextLine list[COUNT + 1];
    for (int i = 0; i < COUNT; i++) list[i] = {items[i], 0, centred(items[i]), i * (fh() + 2) + (i == LAST ? fh() : 0)};
    list[COUNT] = {nullptr, 0, 0, 0};
    const int names_x = list[LAST].x - 4 * fw();
    clear_screen();
    active_block(names_x, list[LAST].y + 6 * fh());
    int selected = 0, key = 0;
    for (;;) {
        for (int i = 0; i < COUNT; i++) list[i].color = i == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        draw(list);
        key = osd_read_keyrepeat();
        if (key == OSD_KEY_DOWN) {
            selected = selected + 1 < COUNT ? selected + 1 : 0;
            if (selected == EMPTY) selected++;
        } else if (key == OSD_KEY_UP) {
            selected = selected > 0 ? selected - 1 : COUNT - 1;
            if (selected == EMPTY) selected--;
        } else if (key == OSD_KEY_ESC || key == OSD_KEY_TAB || (key == OSD_KEY_ENTER && selected == LAST)) {
            break;
        } else if (key == OSD_KEY_ENTER) {
            if (selected == 3) {
                ChooseWatch();
                continue;
            }
            if (selected == 0) SelectCheat();
            else if (selected == 1) StartCheat();
            else ContinueCheat();
            active_block(names_x, list[LAST].y + 2 * fh());
        }
    }
    leave_page(key);
    return 0;
}

// ---- Cheat list page -------------------------------------------------------------------

void CheatListHelp() { help_page(LIST_HELP); }

void SelectCheat() {
    const int x = ui_w() < 35 * fw() ? 0 : ui_w() / 2 - 15 * fw();
    const int y0 = 6 * fh() + 10;
    int first = 0, selected = 0, key = 0;
    auto lines = [&] { return std::clamp(LoadedCheatTotal - first, 0, 10); };
    auto y_active = [&] { return y0 + std::min(LoadedCheatTotal, 10) * fh() + 3 + 2 * fh(); };
    auto block = [&] {
        clear_screen();
        active_block(x, y_active());
    };
    auto page_changed = [&] { clear_ui_rows(y0, y_active()); };
    block();
    for (;;) {
        if (LoadedCheatTotal == 0) {
            xprintf(0, 0, "<INS>: Add New Cheat");
            xprintf(0, 3 * fh(), "No Cheats Available!");
        } else {
            xprintf(0, 0, "<DEL>: Delete  <INS>: Add");
            xprintf(0, fh() + 1, "<F1>: Save  <F2>: Watch");
            xprintf(0, 2 * fh() + 2, "<F3>: Edit  <F10>: Show Help");
            xprintf(0, 3 * fh() + 3, "<ENTER>: Enable/Disable");
            xprintf(0, 4 * fh() + 7, "Select a Cheat (%d Total)", LoadedCheatTotal);
        }
        DisplayTextLine list[11];
        const int n = lines();
        for (int j = 0; j < n; j++)
            list[j] = {LoadedCheatTable[first + j].name, j == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN, x,
                       y0 + j * fh()};
        list[n] = {nullptr, 0, 0, 0};
        draw(list);
        key = osd_read_keyrepeat();
        CheatEntry* e = n > 0 ? &LoadedCheatTable[first + selected] : nullptr;
        switch (key) {
        case OSD_KEY_DOWN:
            if (selected + 1 < n) {
                selected++;
            } else {
                selected = 0;
                if (LoadedCheatTotal > 10) {
                    first = LoadedCheatTotal > first + 10 ? first + 10 : 0;
                    page_changed();
                }
            }
            break;
        case OSD_KEY_UP:
            if (selected > 0) {
                selected--;
            } else {
                if (LoadedCheatTotal > 10) {
                    first = first == 0 ? LoadedCheatTotal - 1 : first > 10 ? first - 10 : 0;
                    page_changed();
                }
                selected = std::max(lines() - 1, 0);
            }
            break;
        case OSD_KEY_INS:
            if (LoadedCheatTotal >= MAX_LOADED_CHEATS) {
                xprintf(0, y_active() - fh() - 4, "(Cheat List Is Full.)");
            } else {
                LoadedCheatTable[LoadedCheatTotal] = CheatEntry{};
                std::snprintf(LoadedCheatTable[LoadedCheatTotal].name, sizeof LoadedCheatTable[0].name,
                              "---- New Cheat ----");
                LoadedCheatTotal++;
                first = selected = 0;
                block();
            }
            break;
        case OSD_KEY_DEL:
            if (e == nullptr) break;
            for (int i = 0; i < CheatTotal; i++)
                if (CheatTable[i].address == e->address && CheatTable[i].data == e->data) {
                    remove_active(i);
                    break;
                }
            for (int i = first + selected; i < LoadedCheatTotal - 1; i++) LoadedCheatTable[i] = LoadedCheatTable[i + 1];
            LoadedCheatTotal--;
            if (lines() == 0 && first > 0) {
                first = first > 10 ? first - 10 : 0;
                selected = lines() - 1;
            } else if (selected >= lines()) {
                selected = std::max(lines() - 1, 0);
            }
            block();
            break;
        case OSD_KEY_ENTER: {
            if (e == nullptr) break;
            int found = -1;
            for (int i = 0; i < CheatTotal && found < 0; i++)
                if (CheatTable[i].address == e->address) found = i;
            if (found >= 0) {
                remove_active(found);
            } else if (CheatTotal >= MAX_ACTIVE_CHEATS) {
                xprintf(0, y_active() - fh() - 4, "(Limit Of 10 Active Cheats)");
                break;
            } else {
                activate(*e);
            }
            block();
            break;
        }
        case OSD_KEY_F1:
            if (e && SaveCheat(*e)) xprintf(x + (len_of(e->name) + 1) * fw(), y0 + selected * fh(), "(Saved)");
            break;
        case OSD_KEY_F2:
            if (e && e->cpu == 0)
                for (int i = 0; i < MAX_WATCHES; i++)
                    if (!watch_on(i)) {
                        Watches[i] = e->address;
                        WatchesFlag = 1;
                        xprintf(x + (len_of(e->name) + 1) * fw(), y0 + selected * fh(), "(Watch)");
                        break;
                    }
            break;
        case OSD_KEY_F3:
            if (e) EditCheat(first + selected);
            break;
        case OSD_KEY_F10: CheatListHelp(); break;
        default: break;
        }
        if (key == OSD_KEY_ESC || key == OSD_KEY_TAB) break;
    }
    leave_page(key);
}

// ---- Memory search ---------------------------------------------------------------------

void StartSearchHelp() {
    help_page(SEARCH_HELP_1);
    help_page(SEARCH_HELP_2);
}

constexpr const char* METHODS[] = {"Lives, Or Some Other Value", "Timers (+/- Some Value)", "Energy (Greater Or Less)",
                                   "Status (A Bit Or Flag)", "Slow But Sure (Changed Or Not)"};

void StartCheat() {
    static constexpr const char* title = "- Choose A Search Method -";
    const char* rows[9] = {METHODS[0], METHODS[1], METHODS[2], METHODS[3], METHODS[4], "", "Show Help", "",
                           "Return To Cheat Menu"};
    DisplayTextLine list[10];
    for (int i = 0; i < 9; i++)
        list[i] = {rows[i], 0, centred(rows[i]), (3 * fh() + 25) + i * (fh() + 2) + (i == 8 ? 2 * fh() : 0)};
    list[9] = {nullptr, 0, 0, 0};
    clear_screen();
    xprintf(0, 25, "%s", title);
    int selected = 0, key = 0;
    for (;;) {
        for (int i = 0; i < 9; i++) list[i].color = i == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        draw(list);
        key = osd_read_keyrepeat();
        if (key == OSD_KEY_DOWN) {
            selected = selected + 1 < 9 ? selected + 1 : 0;
            if (selected == 5 || selected == 7) selected++;
        } else if (key == OSD_KEY_UP) {
            selected = selected > 0 ? selected - 1 : 8;
            if (selected == 5 || selected == 7) selected--;
        } else if (key == OSD_KEY_ESC || key == OSD_KEY_TAB || (key == OSD_KEY_ENTER && selected == 8)) {
            leave_page(key);
            return;
        } else if (key == OSD_KEY_ENTER && selected == 6) {
            StartSearchHelp();
            xprintf(0, 25, "%s", title);
        } else if (key == OSD_KEY_ENTER) {
            CurrentMethod = selected + 1;
            break;
        }
    }
    leave_page(key);
    const int value_y = 25 + 3 * fh();
    int v = 0;
    if (CurrentMethod == 1) {
        xprintf(0, 25, "Enter Value To Search For:");
        xprintf(0, 25 + fh(), "(Arrow Keys Change Value)");
        choose_value(&v, 0, 255, value_y, "%03d  (0x%02X)", false);
        StartValue = v;
    } else {
        StartValue = 0;
    }
    if (build_tables()) return;
    snapshot(StartRam);
    snapshot(BackupRam);
    for (int r = 0; FlagTable[r].buffer; r++) std::memset(FlagTable[r].buffer, 0xFF, region_length(r));
    int y;
    if (CurrentMethod == 1) {
        for (int r = 0; FlagTable[r].buffer; r++)
            for (int i = 0; i < region_length(r); i++) {
                int b = StartRam[r].buffer[i];
                if (b != v && b != v - 1) FlagTable[r].buffer[i] = 0;
            }
        y = value_y + 2 * fh();
        xprintf(0, y, "Matches Found: %d", count_matches());
    } else {
        y = 25 + 7 * fh();
        xprintf(0, y, "Search Initialized.");
        iCheatInitialized = 1;
    }
    xprintf(0, y + 4 * fh(), "Press A Key To Continue...");
    leave_page(osd_read_key());
}

void ContinueCheat() {
    clear_screen();
    if (CurrentMethod == 0) {
        StartCheat();
        return;
    }
    const int method = CurrentMethod;
    const bool fresh = iCheatInitialized == 1;
    const int y = 10;
    int value = StartValue, choice = 0, key = 0, results_y = 0;
    static constexpr const char* value_lines[] = {"Enter The New Value:", "(Arrow Keys Change Value)",
                                                  "Press <ENTER> When Done.", "<F1> Starts A New Search."};
    const char* diff_lines[] = {"Enter How Much The Value", fresh ? "Has Changed Since You" : "Has Changed Since The",
                                fresh ? "Started The Search:" : "Last Check:", "(Arrow Keys Change Value)",
                                "Press <ENTER> When Done.", "<F1> Starts A New Search."};
    const char* energy_lines[] = {"Choose The Expression That", "Specifies What Occured Since",
                                  fresh ? "You Started The Search:" : "The Last Check:"};
    static constexpr const char* energy_choices[] = {"New Value is Less", "New Value is Equal", "New value is Greater"};
    static constexpr const char* choose_lines[] = {"Choose One Of The Following:", "<F1> Starts A New Search."};
    static constexpr const char* status_choices[] = {"Bit is Same as Start", "Bit is Opposite from Start"};
    static constexpr const char* slow_choices[] = {"Memory is Same as Start", "Memory is Different from Start"};
    // The prompt block, drawn again whenever the match list changes page.
    auto draw_prompt = [&] {
        switch (method) {
        case 1:
            prompt(value_lines, 4, y);
            break;
        case 2:
            prompt(diff_lines, 6, y);
            break;
        case 3:
            prompt(energy_lines, 3, y);
            xprintf(0, y + 4 * fh(), "<F1> Starts A New Search.");
            break;
        default:
            prompt(choose_lines, 2, y);
            break;
        }
    };
    draw_prompt();
    if (method == 1) {
        value = std::clamp(value, 0, 255);
        key = choose_value(&value, 0, 255, y + 5 * fh(), "%03d  (0x%02X)", true);
        results_y = y + 7 * fh();
    } else if (method == 2) {
        value = std::clamp(value, -127, 128);
        key = choose_value(&value, -127, 128, y + 7 * fh(), "%+04d  (0x%02X)", true);
        results_y = y + 9 * fh();
    } else if (method == 3) {
        key = choose_line(energy_choices, 3, y + 7 * fh(), &choice);
        results_y = y + 9 * fh() + 3 * fh();
    } else {
        key = choose_line(method == 4 ? status_choices : slow_choices, 2, y + 3 * fh(), &choice);
        results_y = y + 4 * fh() + 3 * fh();
    }
    if (key == OSD_KEY_F1) {
        StartCheat();
        return;
    }
    if (key != OSD_KEY_ENTER) {
        leave_page(key);
        return;
    }

    for (int r = 0; FlagTable[r].buffer; r++) {
        const unsigned char* now = region_source(r);
        if (now == nullptr) continue;
        unsigned char* flag = FlagTable[r].buffer;
        const unsigned char* start = StartRam[r].buffer;
        const unsigned char* last = BackupRam[r].buffer;
        for (int i = 0; i < region_length(r); i++) {
            if (flag[i] == 0) continue;
            const int b = now[i];
            bool keep = true;
            switch (method) {
            case 1: keep = b == value || b == value - 1; break;
            case 2: keep = b == last[i] + value; break;
            case 3: keep = choice == 0 ? b < last[i] : choice == 1 ? b == last[i] : b > last[i]; break;
            case 4:
                flag[i] &= static_cast<unsigned char>(choice == 0 ? ~(b ^ start[i]) : (b ^ start[i]));
                keep = flag[i] != 0;
                break;
            default: keep = choice == 0 ? b == start[i] : b != start[i]; break;
            }
            if (!keep) flag[i] = 0;
        }
    }
    if (method <= 2) StartValue = value;
    if (method == 2 || method == 3) snapshot(BackupRam);
    if (method >= 2) iCheatInitialized = 0;

    // The results and the match list.
    const int count = count_matches();
    const int title_y = results_y + 2 * fh();
    const int list_y = title_y + 2 * fh();
    const int list_x = (ui_w() - 9 * fw()) / 2;
    auto draw_results = [&] {
        xprintf(0, results_y, "Matches Found: %d", count);
        xprintf(0, title_y, "%s",
                count > 10 ? "Here Are 10 Matches:" : count > 0 ? "Here Is The List:" : "(No Matches Found)");
    };
    draw_results();
    MatchPage page = first_page();
    int selected = 0;
    char texts[10][24];
    auto new_page = [&](const MatchPage& p) {
        page = p;
        selected = 0;
        clear_screen();
        draw_prompt();
        draw_results();
    };
    for (;;) {
        DisplayTextLine list[14];
        for (int j = 0; j < page.n; j++) {
            std::snprintf(texts[j], sizeof texts[j], "%04X = %02X", static_cast<unsigned>(page.address[j]),
                          start_byte(page.address[j]));
            list[j] = {texts[j], j == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN, list_x, list_y + j * fh()};
        }
        const int hints_y = list_y + (page.n + 2) * fh();
        list[page.n] = {"<ENTER> To Add Entry To List", 0, centred("<ENTER> To Add Entry To List"), hints_y};
        list[page.n + 1] = {"<F2> To Add All To List", 0, centred("<F2> To Add All To List"), hints_y + fh()};
        list[page.n + 2] = {"<PAGE DOWN> To Scroll", 0, centred("<PAGE DOWN> To Scroll"), hints_y + 2 * fh()};
        list[page.n + 3] = {nullptr, 0, 0, 0};
        draw(list);
        const int message_y = hints_y + 4 * fh();
        key = osd_read_keyrepeat();
        if (key == OSD_KEY_DOWN) {
            if (selected + 1 < page.n) selected++;
            else if (page.n == 10) new_page(page_from(page.address[9] + 1));
            else selected = 0;
        } else if (key == OSD_KEY_UP) {
            selected = selected > 0 ? selected - 1 : std::max(page.n - 1, 0);
        } else if (key == OSD_KEY_HOME) {
            new_page(first_page());
        } else if (key == OSD_KEY_PGDN) {
            if (page.n > 0) new_page(page_from(page.n == 10 ? page.address[9] + 1 : 0));
        } else if (key == OSD_KEY_ENTER || key == OSD_KEY_F2) {
            if (page.n == 0) continue;
            if (LoadedCheatTotal >= MAX_LOADED_CHEATS) {
                xprintf(0, message_y, "Not Added: Cheat List Is Full.");
                continue;
            }
            if (key == OSD_KEY_ENTER) {
                // The line's text is the match's name, and its address.
                unsigned address = 0;
                std::sscanf(texts[selected], "%X", &address);
                add_match(static_cast<int>(address));
                xprintf(0, message_y, "%s Added", texts[selected]);
                continue;
            }
            int added = 0;
            for (int r = 0; FlagTable[r].buffer; r++)
                for (int i = 0; i < region_length(r); i++)
                    if (FlagTable[r].buffer[i] && add_match(FlagTable[r].start + i)) added++;
            xprintf(0, message_y, "%d Added", added);
            if (LoadedCheatTotal >= MAX_LOADED_CHEATS) xprintf(0, message_y + fh(), "(Cheat List Is Full.)");
        } else {
            break;
        }
    }
    leave_page(key);
}

// ---- Cheat editor ------------------------------------------------------------------------

const char* pAddrTemplate(int cpu) {
    static char format[20];
    int bits = cheat_address_bits(cpu);
    std::snprintf(format, sizeof format, "%s",
                  bits == 16 ? "Addr:    $%04X" : bits == 20 ? "Addr:   $%05X" : "Addr:  $%06X");
    return format;
}

void EditCheatHelp() {
    help_page(EDIT_HELP_1);
    help_page(EDIT_HELP_2);
}

void EditCheat(int index) {
    if (index < 0 || index >= LoadedCheatTotal) return;
    CheatEntry& e = LoadedCheatTable[index];
    static constexpr const char* help[] = {
        "To edit a Cheat name, press", "<ENTER> while Cheat name", "is selected.", "To edit Cheat values,  or to",
        "select a pre-defined Cheat",  "Name, use:", "<+> and Right arrow key: +1", "<-> and Left  arrow key: -1",
        "<1>/<2>/<3>/<4>: +1 digit",   "", "<F10> To Show Help"};
    constexpr int HELP = 11, FIELDS = 5;
    DisplayTextLine list[HELP + FIELDS + 1];
    for (int i = 0; i < HELP; i++) list[i] = {help[i], 0, centred(help[i]), 20 + i * (fh() + 2)};
    const int fx = ui_w() < 35 * fw() ? 0 : ui_w() / 2 - 15 * fw();
    const int fy = list[HELP - 1].y + 3 * fh();
    char text[FIELDS][100];
    auto format = [&] {
        if ((6 + len_of(e.name)) * fw() > ui_w()) std::snprintf(text[0], sizeof text[0], "%.79s", e.name);
        else std::snprintf(text[0], sizeof text[0], "Name: %.79s", e.name);
        std::snprintf(text[1], sizeof text[1], "CPU:        %1d", e.cpu);
        std::snprintf(text[2], sizeof text[2], pAddrTemplate(e.cpu), static_cast<unsigned>(e.address));
        std::snprintf(text[3], sizeof text[3], "Value:    %03d  (0x%02X)", e.data, e.data & 0xFF);
        std::snprintf(text[4], sizeof text[4], "Type:      %02d", e.type);
    };
    for (int i = 0; i < FIELDS; i++) list[HELP + i] = {text[i], 0, fx, fy + i * fh()};
    list[HELP + FIELDS] = {nullptr, 0, 0, 0};
    const int type_y = fy + 4 * fh();
    int selected = 0, preset = -1, key = 0;
    const int cpus = std::max(cpu_gettotalcpu(), 1);
    auto set_preset = [&](int p) {
        preset = p;
        std::snprintf(e.name, sizeof e.name, "%s", PRESET_NAMES[p]);
        clear_ui_rows(fy, fy + fh());
    };
    auto set_cpu = [&](int cpu) {
        e.cpu = cpu;
        e.address = static_cast<int32_t>(static_cast<uint32_t>(e.address) & cheat_address_mask(cpu));
    };
    clear_screen();
    for (;;) {
        format();
        for (int i = 0; i < FIELDS; i++) list[HELP + i].color = i == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        draw(list);
        key = osd_read_keyrepeat();
        const uint32_t mask = cheat_address_mask(e.cpu);
        const auto address = static_cast<uint32_t>(e.address);
        if (key == OSD_KEY_DOWN) {
            selected = selected + 1 < FIELDS ? selected + 1 : 0;
        } else if (key == OSD_KEY_UP) {
            selected = selected > 0 ? selected - 1 : FIELDS - 1;
        } else if (key == OSD_KEY_LEFT || key == OSD_KEY_MINUS_PAD) {
            switch (selected) {
            case 0: set_preset(preset <= 0 ? PRESETS - 1 : preset - 1); break;
            case 1: set_cpu(e.cpu <= 0 ? cpus - 1 : e.cpu - 1); break;
            case 2: e.address = static_cast<int32_t>(address == 0 ? mask : address - 1); break;
            case 3: e.data = e.data <= 0 ? 255 : e.data - 1; break;
            default: e.type = e.type <= 0 ? 11 : e.type - 1; break;
            }
        } else if (key == OSD_KEY_RIGHT || key == OSD_KEY_PLUS_PAD) {
            switch (selected) {
            case 0: set_preset(preset < 0 || preset >= PRESETS - 1 ? 0 : preset + 1); break;
            case 1: set_cpu(e.cpu + 1 >= cpus ? 0 : e.cpu + 1); break;
            case 2: e.address = static_cast<int32_t>(address >= mask ? 0 : address + 1); break;
            case 3: e.data = e.data >= 255 ? 0 : e.data + 1; break;
            default: e.type = e.type + 1 > 11 ? 0 : e.type + 1; break;
            }
        } else if (key >= OSD_KEY_1 && key <= OSD_KEY_6) {
            if (selected == 2)
                e.address = static_cast<int32_t>(raise_digit(address, key - OSD_KEY_1 + 1, cheat_address_bits(e.cpu)));
        } else if (key == OSD_KEY_ENTER && selected == 0) {
            // The name editor.
            for (int i = 0; i < FIELDS; i++) list[HELP + i].color = UI_COLOR_PLAIN;
            draw(list);
            xprintf(0, type_y + 3 * fh(), "Edit the Cheat name:");
            const int ye = type_y + 4 * fh() + 3;
            char buffer[NAME_CHARS + 1] = {};
            std::memcpy(buffer, e.name, strnlen(e.name, NAME_CHARS));
            for (;;) {
                clear_ui_rows(ye, ye + fh());
                xprintfForEdit(0, ye, "%s", buffer);
                int k = osd_read_keyrepeat();
                int length = len_of(buffer);
                if (k == OSD_KEY_BACKSPACE) {
                    if (length > 0) buffer[length - 1] = 0;
                } else if (k == OSD_KEY_ENTER) {
                    std::snprintf(e.name, sizeof e.name, "%s", buffer);
                    break;
                } else if (k == OSD_KEY_ESC || k == OSD_KEY_TAB) {
                    break;
                } else if (length < NAME_CHARS && k > 0 && k < 116) {
                    bool shift = osd_key_pressed(OSD_KEY_LEFTSHIFT) || osd_key_pressed(OSD_KEY_RIGHTSHIFT) ||
                                 osd_key_pressed(OSD_KEY_CAPSLOCK);
                    char c = shift ? key_chars.caps[k] : key_chars.plain[k];
                    if (c) {
                        buffer[length] = c;
                        buffer[length + 1] = 0;
                    }
                }
            }
            clear_screen();
        } else if (key == OSD_KEY_F10) {
            EditCheatHelp();
        } else if (key == OSD_KEY_ESC || key == OSD_KEY_TAB) {
            break;
        }
    }
    leave_page(key);
}

// ---- Memory watch editor -----------------------------------------------------------------

void ChooseWatch() {
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    clear_screen();
    static constexpr const char* help[] = {"<+> and Right arrow key: +1", "<-> and Left  arrow key: -1",
                                           "<1/2/3/4/5/6>: +1 digit",     "<Delete> to disable a watch",
                                           "<Enter> to copy previous watch", "<I>, <J>, <K>, and <L> move",
                                           "the watch positions",         "(All \42F\42s means watch disabled)"};
    constexpr int HELP = 8;
    DisplayTextLine list[HELP + MAX_WATCHES + 1];
    for (int i = 0; i < HELP; i++) list[i] = {help[i], 0, centred(help[i]), 35 + i * (fh() + 2)};
    const int bits = cheat_address_bits(0);
    const uint32_t mask = cheat_address_mask(0);
    const char* format = bits == 16 ? "  $%04X" : bits == 20 ? " $%05X" : "$%06X";
    const int ax = (ui_w() - 5 * fw()) / 2, ay = list[HELP - 1].y + 3 * fh();
    char lines[MAX_WATCHES][16];
    for (int i = 0; i < MAX_WATCHES; i++) list[HELP + i] = {lines[i], 0, ax, ay + i * fh()};
    list[HELP + MAX_WATCHES] = {nullptr, 0, 0, 0};
    int selected = 0, key = 0;
    for (;;) {
        char text[3 * MAX_WATCHES + 1];
        watch_text(text);
        const int width = len_of(text) * fw();
        clear_rows(0, WatchY == 0 ? 0 : WatchY - 1, WatchY + fh(), Machine->scrbitmap ? Machine->scrbitmap->width : 0);
        // Longer values pull the display back from the right edge, but
        // never further left than -1.
        if (WatchX > -1 && WatchX >= ui_w() - width) WatchX = std::max(ui_w() - width - 1, -1);
        draw_watch_text(text);
        for (int i = 0; i < MAX_WATCHES; i++) {
            std::snprintf(lines[i], sizeof lines[i], format, static_cast<unsigned>(Watches[i]) & mask);
            list[HELP + i].color = i == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        }
        draw(list);
        key = osd_read_keyrepeat();
        uint32_t w = static_cast<uint32_t>(Watches[selected]); // the watch before DOWN or UP moves
        switch (key) {
        case OSD_KEY_DOWN: selected = selected + 1 < MAX_WATCHES ? selected + 1 : 0; break;
        case OSD_KEY_UP: selected = selected > 0 ? selected - 1 : MAX_WATCHES - 1; break;
        case OSD_KEY_J: if (WatchX != 0) WatchX--; break;
        case OSD_KEY_L: if (WatchX <= ui_w() - width) WatchX++; break;
        case OSD_KEY_I: if (WatchY != 0) WatchY--; break;
        case OSD_KEY_K: if (WatchY <= ui_h() - fh() - 1) WatchY++; break;
        case OSD_KEY_LEFT: case OSD_KEY_MINUS_PAD: w = w == 0 ? mask : w - 1; break;
        case OSD_KEY_RIGHT: case OSD_KEY_PLUS_PAD: w = w >= mask ? 0 : w + 1; break;
        case OSD_KEY_PGDN: w = (w - 0x100) & mask; break;
        case OSD_KEY_PGUP: w = (w + 0x100) & mask; break;
        case OSD_KEY_DEL: w = mask; break;
        case OSD_KEY_ENTER: if (selected > 0) w = static_cast<uint32_t>(Watches[selected - 1]); break;
        default:
            if (key >= OSD_KEY_1 && key <= OSD_KEY_6) w = raise_digit(w, key - OSD_KEY_1 + 1, bits);
            break;
        }
        if (key != OSD_KEY_DOWN && key != OSD_KEY_UP) Watches[selected] = static_cast<int>(w);
        if (key == OSD_KEY_ESC || key == OSD_KEY_TAB) break;
    }
    wait_release(key);
    WatchesFlag = 0;
    for (int i = 0; i < MAX_WATCHES; i++)
        if (watch_on(i)) WatchesFlag = 1;
    clear_screen();
    Machine->orientation = saved;
}
