// The cheat engine's pages: the cheat menu and list, the memory search and
// its match list, the cheat editor and the watch editor. They are modal
// loops like the rest of the user interface: every drawn list is one frame
// handed to the host.
#include "ui/cheat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "ui/usrintrf.h"

namespace {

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

// ---- Active cheats -----------------------------------------------------------------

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

namespace {

// The cheat list page: ten names a page from `first`, at x from y0.
struct ListPage {
    int x, y0;
    int first, selected;
};

int page_lines(const ListPage& p) { return std::clamp(LoadedCheatTotal - p.first, 0, 10); }

// The active-cheat block stands below the longest page.
int active_y(const ListPage& p) { return p.y0 + std::min(LoadedCheatTotal, 10) * fh() + 3 + 2 * fh(); }

// From a clear screen: the active-cheat block now, the rest on the next pass.
void redraw_list(const ListPage& p) {
    clear_screen();
    active_block(p.x, active_y(p));
}

void list_paged(const ListPage& p) { clear_ui_rows(p.y0, active_y(p)); }

// The key lines and one page of names; returns the number of names shown.
int draw_list(const ListPage& p) {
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
    const int n = page_lines(p);
    for (int j = 0; j < n; j++)
        list[j] = {LoadedCheatTable[p.first + j].name, j == p.selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN, p.x,
                   p.y0 + j * fh()};
    list[n] = {nullptr, 0, 0, 0};
    draw(list);
    return n;
}

void list_down(ListPage& p, int n) {
    if (p.selected + 1 < n) {
        p.selected++;
        return;
    }
    p.selected = 0;
    if (LoadedCheatTotal > 10) {
        p.first = LoadedCheatTotal > p.first + 10 ? p.first + 10 : 0;
        list_paged(p);
    }
}

// From the top of the first page to a page that starts at the last cheat.
void list_up(ListPage& p) {
    if (p.selected > 0) {
        p.selected--;
        return;
    }
    if (LoadedCheatTotal > 10) {
        p.first = p.first == 0 ? LoadedCheatTotal - 1 : p.first > 10 ? p.first - 10 : 0;
        list_paged(p);
    }
    p.selected = std::max(page_lines(p) - 1, 0);
}

void list_insert(ListPage& p) {
    if (LoadedCheatTotal >= MAX_LOADED_CHEATS) {
        xprintf(0, active_y(p) - fh() - 4, "(Cheat List Is Full.)");
        return;
    }
    LoadedCheatTable[LoadedCheatTotal] = CheatEntry{};
    std::snprintf(LoadedCheatTable[LoadedCheatTotal].name, sizeof LoadedCheatTable[0].name, "---- New Cheat ----");
    LoadedCheatTotal++;
    p.first = p.selected = 0;
    redraw_list(p);
}

// The first active cheat of the same address and value goes with the entry.
void list_delete(ListPage& p, const CheatEntry& e) {
    for (int i = 0; i < CheatTotal; i++)
        if (CheatTable[i].address == e.address && CheatTable[i].data == e.data) {
            remove_active_cheat(i);
            break;
        }
    for (int i = p.first + p.selected; i < LoadedCheatTotal - 1; i++) LoadedCheatTable[i] = LoadedCheatTable[i + 1];
    LoadedCheatTotal--;
    if (page_lines(p) == 0 && p.first > 0) {
        p.first = p.first > 10 ? p.first - 10 : 0;
        p.selected = page_lines(p) - 1;
    } else if (p.selected >= page_lines(p)) {
        p.selected = std::max(page_lines(p) - 1, 0);
    }
    redraw_list(p);
}

// An active cheat of the same address goes, whatever its value or type.
void list_toggle(const ListPage& p, const CheatEntry& e) {
    int found = -1;
    for (int i = 0; i < CheatTotal && found < 0; i++)
        if (CheatTable[i].address == e.address) found = i;
    if (found >= 0) {
        remove_active_cheat(found);
    } else if (CheatTotal >= MAX_ACTIVE_CHEATS) {
        xprintf(0, active_y(p) - fh() - 4, "(Limit Of 10 Active Cheats)");
        return;
    } else {
        activate_cheat(e);
    }
    redraw_list(p);
}

// One character after the selected name.
void list_note(const ListPage& p, const CheatEntry& e, const char* note) {
    xprintf(p.x + (len_of(e.name) + 1) * fw(), p.y0 + p.selected * fh(), "%s", note);
}

// The first watch that is off takes the address of a CPU 0 cheat.
void list_watch(const ListPage& p, const CheatEntry& e) {
    if (e.cpu != 0) return;
    for (int i = 0; i < MAX_WATCHES; i++)
        if (!watch_on(i)) {
            Watches[i] = e.address;
            WatchesFlag = 1;
            list_note(p, e, "(Watch)");
            return;
        }
}

} // namespace

void CheatListHelp() { help_page(LIST_HELP); }

void SelectCheat() {
    ListPage p{ui_w() < 35 * fw() ? 0 : ui_w() / 2 - 15 * fw(), 6 * fh() + 10, 0, 0};
    int key = 0;
    redraw_list(p);
    for (;;) {
        const int n = draw_list(p);
        key = osd_read_keyrepeat();
        CheatEntry* e = n > 0 ? &LoadedCheatTable[p.first + p.selected] : nullptr;
        switch (key) {
        case OSD_KEY_DOWN: list_down(p, n); break;
        case OSD_KEY_UP: list_up(p); break;
        case OSD_KEY_INS: list_insert(p); break;
        case OSD_KEY_DEL:
            if (e) list_delete(p, *e);
            break;
        case OSD_KEY_ENTER:
            if (e) list_toggle(p, *e);
            break;
        case OSD_KEY_F1:
            if (e && SaveCheat(*e)) list_note(p, *e, "(Saved)");
            break;
        case OSD_KEY_F2:
            if (e) list_watch(p, *e);
            break;
        case OSD_KEY_F3:
            if (e) EditCheat(p.first + p.selected);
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

namespace {

constexpr const char* METHODS[] = {"Lives, Or Some Other Value", "Timers (+/- Some Value)", "Energy (Greater Or Less)",
                                   "Status (A Bit Or Flag)", "Slow But Sure (Changed Or Not)"};

// The method menu sets CurrentMethod; false when it was left without one.
bool choose_method() {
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
            return false;
        } else if (key == OSD_KEY_ENTER && selected == 6) {
            StartSearchHelp();
            xprintf(0, 25, "%s", title);
        } else if (key == OSD_KEY_ENTER) {
            CurrentMethod = selected + 1;
            break;
        }
    }
    leave_page(key);
    return true;
}

// The tables and both snapshots, every address a candidate; the value
// search (value v) narrows them at once. Its result goes below the value
// line at value_y.
void begin_search(int v, int value_y) {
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

// One check of a running search: its method, the prompts' wording (no
// check since the start), the value or choice entered and the y where its
// results go.
struct Check {
    int method;
    bool fresh;
    int value;
    int choice;
    int results_y;
};

constexpr int CHECK_Y = 10;

// The prompt block, drawn again whenever the match list changes page.
void draw_check_prompt(const Check& c) {
    static constexpr const char* value_lines[] = {"Enter The New Value:", "(Arrow Keys Change Value)",
                                                  "Press <ENTER> When Done.", "<F1> Starts A New Search."};
    const char* diff_lines[] = {"Enter How Much The Value",
                                c.fresh ? "Has Changed Since You" : "Has Changed Since The",
                                c.fresh ? "Started The Search:" : "Last Check:", "(Arrow Keys Change Value)",
                                "Press <ENTER> When Done.", "<F1> Starts A New Search."};
    const char* energy_lines[] = {"Choose The Expression That", "Specifies What Occured Since",
                                  c.fresh ? "You Started The Search:" : "The Last Check:"};
    static constexpr const char* choose_lines[] = {"Choose One Of The Following:", "<F1> Starts A New Search."};
    switch (c.method) {
    case 1:
        prompt(value_lines, 4, CHECK_Y);
        break;
    case 2:
        prompt(diff_lines, 6, CHECK_Y);
        break;
    case 3:
        prompt(energy_lines, 3, CHECK_Y);
        xprintf(0, CHECK_Y + 4 * fh(), "<F1> Starts A New Search.");
        break;
    default:
        prompt(choose_lines, 2, CHECK_Y);
        break;
    }
}

// The value or choice of the check; returns the key that ended it.
int ask_check(Check& c) {
    static constexpr const char* energy_choices[] = {"New Value is Less", "New Value is Equal", "New value is Greater"};
    static constexpr const char* status_choices[] = {"Bit is Same as Start", "Bit is Opposite from Start"};
    static constexpr const char* slow_choices[] = {"Memory is Same as Start", "Memory is Different from Start"};
    const int y = CHECK_Y;
    draw_check_prompt(c);
    int key;
    if (c.method == 1) {
        c.value = std::clamp(c.value, 0, 255);
        key = choose_value(&c.value, 0, 255, y + 5 * fh(), "%03d  (0x%02X)", true);
        c.results_y = y + 7 * fh();
    } else if (c.method == 2) {
        c.value = std::clamp(c.value, -127, 128);
        key = choose_value(&c.value, -127, 128, y + 7 * fh(), "%+04d  (0x%02X)", true);
        c.results_y = y + 9 * fh();
    } else if (c.method == 3) {
        key = choose_line(energy_choices, 3, y + 7 * fh(), &c.choice);
        c.results_y = y + 9 * fh() + 3 * fh();
    } else {
        key = choose_line(c.method == 4 ? status_choices : slow_choices, 2, y + 3 * fh(), &c.choice);
        c.results_y = y + 4 * fh() + 3 * fh();
    }
    return key;
}

// Whether a candidate byte b stays, against its bytes at the start and at
// the last check; the status search narrows the flag's bits instead.
bool keeps(const Check& c, int b, int start, int last, unsigned char* flag) {
    switch (c.method) {
    case 1: return b == c.value || b == c.value - 1;
    case 2: return b == last + c.value;
    case 3: return c.choice == 0 ? b < last : c.choice == 1 ? b == last : b > last;
    case 4:
        *flag &= static_cast<unsigned char>(c.choice == 0 ? ~(b ^ start) : (b ^ start));
        return *flag != 0;
    default: return c.choice == 0 ? b == start : b != start;
    }
}

// Drops the candidates that fail the check; the check becomes the
// reference of the next one where its method compares with the last.
void apply_check(const Check& c) {
    for (int r = 0; FlagTable[r].buffer; r++) {
        const unsigned char* now = region_source(r);
        if (now == nullptr) continue;
        unsigned char* flag = FlagTable[r].buffer;
        const unsigned char* start = StartRam[r].buffer;
        const unsigned char* last = BackupRam[r].buffer;
        for (int i = 0; i < region_length(r); i++)
            if (flag[i] != 0 && !keeps(c, now[i], start[i], last[i], &flag[i])) flag[i] = 0;
    }
    if (c.method <= 2) StartValue = c.value;
    if (c.method == 2 || c.method == 3) snapshot(BackupRam);
    if (c.method >= 2) iCheatInitialized = 0;
}

// The match list below a check's prompt: the count, one page of matches and
// the texts of its lines, which are also the names of the cheats they add.
struct MatchList {
    int count;
    int results_y, title_y, list_y, list_x;
    MatchPage page;
    int selected;
    char texts[10][24];
};

void draw_results(const MatchList& m) {
    xprintf(0, m.results_y, "Matches Found: %d", m.count);
    xprintf(0, m.title_y, "%s",
            m.count > 10 ? "Here Are 10 Matches:" : m.count > 0 ? "Here Is The List:" : "(No Matches Found)");
}

void new_match_page(MatchList& m, const Check& c, const MatchPage& p) {
    m.page = p;
    m.selected = 0;
    clear_screen();
    draw_check_prompt(c);
    draw_results(m);
}

// The page's lines and key hints; returns the y of the messages below them.
int draw_matches(MatchList& m) {
    DisplayTextLine list[14];
    const MatchPage& page = m.page;
    for (int j = 0; j < page.n; j++) {
        std::snprintf(m.texts[j], sizeof m.texts[j], "%04X = %02X", static_cast<unsigned>(page.address[j]),
                      start_byte(page.address[j]));
        list[j] = {m.texts[j], j == m.selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN, m.list_x, m.list_y + j * fh()};
    }
    const int hints_y = m.list_y + (page.n + 2) * fh();
    list[page.n] = {"<ENTER> To Add Entry To List", 0, centred("<ENTER> To Add Entry To List"), hints_y};
    list[page.n + 1] = {"<F2> To Add All To List", 0, centred("<F2> To Add All To List"), hints_y + fh()};
    list[page.n + 2] = {"<PAGE DOWN> To Scroll", 0, centred("<PAGE DOWN> To Scroll"), hints_y + 2 * fh()};
    list[page.n + 3] = {nullptr, 0, 0, 0};
    draw(list);
    return hints_y + 4 * fh();
}

// ENTER adds the selected match, F2 every match, while the list has room.
void add_matches(const MatchList& m, int key, int message_y) {
    if (LoadedCheatTotal >= MAX_LOADED_CHEATS) {
        xprintf(0, message_y, "Not Added: Cheat List Is Full.");
        return;
    }
    if (key == OSD_KEY_ENTER) {
        // The line's text is the match's name, and its address.
        unsigned address = 0;
        std::sscanf(m.texts[m.selected], "%X", &address);
        add_match(static_cast<int>(address));
        xprintf(0, message_y, "%s Added", m.texts[m.selected]);
        return;
    }
    int added = 0;
    for (int r = 0; FlagTable[r].buffer; r++)
        for (int i = 0; i < region_length(r); i++)
            if (FlagTable[r].buffer[i] && add_match(FlagTable[r].start + i)) added++;
    xprintf(0, message_y, "%d Added", added);
    if (LoadedCheatTotal >= MAX_LOADED_CHEATS) xprintf(0, message_y + fh(), "(Cheat List Is Full.)");
}

// The match list of a check done; returns the key that left it.
int browse_matches(const Check& c) {
    MatchList m{};
    m.count = count_matches();
    m.results_y = c.results_y;
    m.title_y = m.results_y + 2 * fh();
    m.list_y = m.title_y + 2 * fh();
    m.list_x = (ui_w() - 9 * fw()) / 2;
    draw_results(m);
    m.page = first_page();
    for (;;) {
        const int message_y = draw_matches(m);
        const int key = osd_read_keyrepeat();
        const MatchPage& page = m.page;
        if (key == OSD_KEY_DOWN) {
            if (m.selected + 1 < page.n) m.selected++;
            else if (page.n == 10) new_match_page(m, c, page_from(page.address[9] + 1));
            else m.selected = 0;
        } else if (key == OSD_KEY_UP) {
            m.selected = m.selected > 0 ? m.selected - 1 : std::max(page.n - 1, 0);
        } else if (key == OSD_KEY_HOME) {
            new_match_page(m, c, first_page());
        } else if (key == OSD_KEY_PGDN) {
            if (page.n > 0) new_match_page(m, c, page_from(page.n == 10 ? page.address[9] + 1 : 0));
        } else if (key == OSD_KEY_ENTER || key == OSD_KEY_F2) {
            if (page.n > 0) add_matches(m, key, message_y);
        } else {
            return key;
        }
    }
}

} // namespace

void StartCheat() {
    if (!choose_method()) return;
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
    begin_search(v, value_y);
}

void ContinueCheat() {
    clear_screen();
    if (CurrentMethod == 0) {
        StartCheat();
        return;
    }
    Check c{CurrentMethod, iCheatInitialized == 1, StartValue, 0, 0};
    const int key = ask_check(c);
    if (key == OSD_KEY_F1) {
        StartCheat();
        return;
    }
    if (key != OSD_KEY_ENTER) {
        leave_page(key);
        return;
    }
    apply_check(c);
    leave_page(browse_matches(c));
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

namespace {

constexpr int EDIT_HELP = 11, FIELDS = 5;

// The editor's page: its help lines and the five fields of one cheat list
// entry, which changes in place. The field lines point into `text`.
struct Editor {
    CheatEntry* e;
    DisplayTextLine list[EDIT_HELP + FIELDS + 1];
    char text[FIELDS][100];
    int fy;       // the name line
    int type_y;   // the type line
    int selected; // the field
    int preset;   // the ready-made name last chosen, -1 for none
    int cpus;
};

void layout_editor(Editor& ed) {
    static constexpr const char* help[] = {
        "To edit a Cheat name, press", "<ENTER> while Cheat name", "is selected.", "To edit Cheat values,  or to",
        "select a pre-defined Cheat",  "Name, use:", "<+> and Right arrow key: +1", "<-> and Left  arrow key: -1",
        "<1>/<2>/<3>/<4>: +1 digit",   "", "<F10> To Show Help"};
    for (int i = 0; i < EDIT_HELP; i++) ed.list[i] = {help[i], 0, centred(help[i]), 20 + i * (fh() + 2)};
    const int fx = ui_w() < 35 * fw() ? 0 : ui_w() / 2 - 15 * fw();
    ed.fy = ed.list[EDIT_HELP - 1].y + 3 * fh();
    for (int i = 0; i < FIELDS; i++) ed.list[EDIT_HELP + i] = {ed.text[i], 0, fx, ed.fy + i * fh()};
    ed.list[EDIT_HELP + FIELDS] = {nullptr, 0, 0, 0};
    ed.type_y = ed.fy + 4 * fh();
}

void format_fields(Editor& ed) {
    const CheatEntry& e = *ed.e;
    if ((6 + len_of(e.name)) * fw() > ui_w()) std::snprintf(ed.text[0], sizeof ed.text[0], "%.79s", e.name);
    else std::snprintf(ed.text[0], sizeof ed.text[0], "Name: %.79s", e.name);
    std::snprintf(ed.text[1], sizeof ed.text[1], "CPU:        %1d", e.cpu);
    std::snprintf(ed.text[2], sizeof ed.text[2], pAddrTemplate(e.cpu), static_cast<unsigned>(e.address));
    std::snprintf(ed.text[3], sizeof ed.text[3], "Value:    %03d  (0x%02X)", e.data, e.data & 0xFF);
    std::snprintf(ed.text[4], sizeof ed.text[4], "Type:      %02d", e.type);
}

void set_preset(Editor& ed, int p) {
    ed.preset = p;
    std::snprintf(ed.e->name, sizeof ed.e->name, "%s", PRESET_NAMES[p]);
    clear_ui_rows(ed.fy, ed.fy + fh());
}

// The address keeps what fits the new CPU's width.
void set_cpu(Editor& ed, int cpu) {
    ed.e->cpu = cpu;
    ed.e->address = static_cast<int32_t>(static_cast<uint32_t>(ed.e->address) & cheat_address_mask(cpu));
}

// LEFT or MINUS PAD on the selected field, wrapping to its top.
void field_down(Editor& ed) {
    CheatEntry& e = *ed.e;
    const uint32_t mask = cheat_address_mask(e.cpu);
    const auto address = static_cast<uint32_t>(e.address);
    switch (ed.selected) {
    case 0: set_preset(ed, ed.preset <= 0 ? PRESETS - 1 : ed.preset - 1); break;
    case 1: set_cpu(ed, e.cpu <= 0 ? ed.cpus - 1 : e.cpu - 1); break;
    case 2: e.address = static_cast<int32_t>(address == 0 ? mask : address - 1); break;
    case 3: e.data = e.data <= 0 ? 255 : e.data - 1; break;
    default: e.type = e.type <= 0 ? 11 : e.type - 1; break;
    }
}

// RIGHT or PLUS PAD on the selected field, wrapping to its bottom.
void field_up(Editor& ed) {
    CheatEntry& e = *ed.e;
    const uint32_t mask = cheat_address_mask(e.cpu);
    const auto address = static_cast<uint32_t>(e.address);
    switch (ed.selected) {
    case 0: set_preset(ed, ed.preset < 0 || ed.preset >= PRESETS - 1 ? 0 : ed.preset + 1); break;
    case 1: set_cpu(ed, e.cpu + 1 >= ed.cpus ? 0 : e.cpu + 1); break;
    case 2: e.address = static_cast<int32_t>(address >= mask ? 0 : address + 1); break;
    case 3: e.data = e.data >= 255 ? 0 : e.data + 1; break;
    default: e.type = e.type + 1 > 11 ? 0 : e.type + 1; break;
    }
}

// The name typed into a buffer of its first 25 characters; ENTER keeps
// it, ESC and TAB leave the name as it was.
void edit_name(Editor& ed) {
    for (int i = 0; i < FIELDS; i++) ed.list[EDIT_HELP + i].color = UI_COLOR_PLAIN;
    draw(ed.list);
    xprintf(0, ed.type_y + 3 * fh(), "Edit the Cheat name:");
    const int ye = ed.type_y + 4 * fh() + 3;
    char buffer[NAME_CHARS + 1] = {};
    std::memcpy(buffer, ed.e->name, strnlen(ed.e->name, NAME_CHARS));
    for (;;) {
        clear_ui_rows(ye, ye + fh());
        xprintfForEdit(0, ye, "%s", buffer);
        int k = osd_read_keyrepeat();
        int length = len_of(buffer);
        if (k == OSD_KEY_BACKSPACE) {
            if (length > 0) buffer[length - 1] = 0;
        } else if (k == OSD_KEY_ENTER) {
            std::snprintf(ed.e->name, sizeof ed.e->name, "%s", buffer);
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
}

} // namespace

void EditCheat(int index) {
    if (index < 0 || index >= LoadedCheatTotal) return;
    Editor ed;
    ed.e = &LoadedCheatTable[index];
    layout_editor(ed);
    ed.selected = 0;
    ed.preset = -1;
    ed.cpus = std::max(cpu_gettotalcpu(), 1);
    int key = 0;
    clear_screen();
    for (;;) {
        format_fields(ed);
        for (int i = 0; i < FIELDS; i++)
            ed.list[EDIT_HELP + i].color = i == ed.selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        draw(ed.list);
        key = osd_read_keyrepeat();
        CheatEntry& e = *ed.e;
        if (key == OSD_KEY_DOWN) {
            ed.selected = ed.selected + 1 < FIELDS ? ed.selected + 1 : 0;
        } else if (key == OSD_KEY_UP) {
            ed.selected = ed.selected > 0 ? ed.selected - 1 : FIELDS - 1;
        } else if (key == OSD_KEY_LEFT || key == OSD_KEY_MINUS_PAD) {
            field_down(ed);
        } else if (key == OSD_KEY_RIGHT || key == OSD_KEY_PLUS_PAD) {
            field_up(ed);
        } else if (key >= OSD_KEY_1 && key <= OSD_KEY_6) {
            if (ed.selected == 2)
                e.address = static_cast<int32_t>(
                    raise_digit(static_cast<uint32_t>(e.address), key - OSD_KEY_1 + 1, cheat_address_bits(e.cpu)));
        } else if (key == OSD_KEY_ENTER && ed.selected == 0) {
            edit_name(ed);
        } else if (key == OSD_KEY_F10) {
            EditCheatHelp();
        } else if (key == OSD_KEY_ESC || key == OSD_KEY_TAB) {
            break;
        }
    }
    leave_page(key);
}

// ---- Memory watch editor -----------------------------------------------------------------

namespace {

constexpr int WATCH_HELP = 8;

// The watch page: its help and address lines (which point into `lines`),
// CPU 0's address width and mask, and the width of the value text drawn
// last.
struct WatchPage {
    DisplayTextLine list[WATCH_HELP + MAX_WATCHES + 1];
    char lines[MAX_WATCHES][16];
    const char* format;
    int bits;
    uint32_t mask;
    int selected;
    int width;
};

void layout_watches(WatchPage& w) {
    static constexpr const char* help[] = {"<+> and Right arrow key: +1", "<-> and Left  arrow key: -1",
                                           "<1/2/3/4/5/6>: +1 digit",     "<Delete> to disable a watch",
                                           "<Enter> to copy previous watch", "<I>, <J>, <K>, and <L> move",
                                           "the watch positions",         "(All \42F\42s means watch disabled)"};
    for (int i = 0; i < WATCH_HELP; i++) w.list[i] = {help[i], 0, centred(help[i]), 35 + i * (fh() + 2)};
    w.bits = cheat_address_bits(0);
    w.mask = cheat_address_mask(0);
    w.format = w.bits == 16 ? "  $%04X" : w.bits == 20 ? " $%05X" : "$%06X";
    const int ax = (ui_w() - 5 * fw()) / 2, ay = w.list[WATCH_HELP - 1].y + 3 * fh();
    for (int i = 0; i < MAX_WATCHES; i++) w.list[WATCH_HELP + i] = {w.lines[i], 0, ax, ay + i * fh()};
    w.list[WATCH_HELP + MAX_WATCHES] = {nullptr, 0, 0, 0};
}

// The live values at WatchX, WatchY, then the help and address lines.
void draw_watch_page(WatchPage& w) {
    char text[3 * MAX_WATCHES + 1];
    watch_text(text);
    w.width = len_of(text) * fw();
    clear_rows(0, WatchY == 0 ? 0 : WatchY - 1, WatchY + fh(), Machine->scrbitmap ? Machine->scrbitmap->width : 0);
    // Longer values pull the display back from the right edge, but
    // never further left than -1.
    if (WatchX > -1 && WatchX >= ui_w() - w.width) WatchX = std::max(ui_w() - w.width - 1, -1);
    draw_watch_text(text);
    for (int i = 0; i < MAX_WATCHES; i++) {
        std::snprintf(w.lines[i], sizeof w.lines[i], w.format, static_cast<unsigned>(Watches[i]) & w.mask);
        w.list[WATCH_HELP + i].color = i == w.selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
    }
    draw(w.list);
}

void watch_key(WatchPage& w, int key) {
    uint32_t a = static_cast<uint32_t>(Watches[w.selected]); // the watch before DOWN or UP moves
    switch (key) {
    case OSD_KEY_DOWN: w.selected = w.selected + 1 < MAX_WATCHES ? w.selected + 1 : 0; break;
    case OSD_KEY_UP: w.selected = w.selected > 0 ? w.selected - 1 : MAX_WATCHES - 1; break;
    case OSD_KEY_J: if (WatchX != 0) WatchX--; break;
    case OSD_KEY_L: if (WatchX <= ui_w() - w.width) WatchX++; break;
    case OSD_KEY_I: if (WatchY != 0) WatchY--; break;
    case OSD_KEY_K: if (WatchY <= ui_h() - fh() - 1) WatchY++; break;
    case OSD_KEY_LEFT: case OSD_KEY_MINUS_PAD: a = a == 0 ? w.mask : a - 1; break;
    case OSD_KEY_RIGHT: case OSD_KEY_PLUS_PAD: a = a >= w.mask ? 0 : a + 1; break;
    case OSD_KEY_PGDN: a = (a - 0x100) & w.mask; break;
    case OSD_KEY_PGUP: a = (a + 0x100) & w.mask; break;
    case OSD_KEY_DEL: a = w.mask; break;
    case OSD_KEY_ENTER: if (w.selected > 0) a = static_cast<uint32_t>(Watches[w.selected - 1]); break;
    default:
        if (key >= OSD_KEY_1 && key <= OSD_KEY_6) a = raise_digit(a, key - OSD_KEY_1 + 1, w.bits);
        break;
    }
    if (key != OSD_KEY_DOWN && key != OSD_KEY_UP) Watches[w.selected] = static_cast<int>(a);
}

} // namespace

void ChooseWatch() {
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    clear_screen();
    WatchPage w;
    layout_watches(w);
    w.selected = 0;
    w.width = 0;
    int key = 0;
    for (;;) {
        draw_watch_page(w);
        key = osd_read_keyrepeat();
        watch_key(w, key);
        if (key == OSD_KEY_ESC || key == OSD_KEY_TAB) break;
    }
    wait_release(key);
    WatchesFlag = 0;
    for (int i = 0; i < MAX_WATCHES; i++)
        if (watch_on(i)) WatchesFlag = 1;
    clear_screen();
    Machine->orientation = saved;
}
