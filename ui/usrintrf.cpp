// On-screen text and the user-interface pages. Every page is a modal loop
// inside its caller's frame: each drawn list is one frame handed to the host,
// and keys are read with the host's waiting key functions.
#include "ui/usrintrf.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "host/osdepend.h"
#include "ui/cheat.h"

// Draws UI text and runs the menu pages through one path: a page builds a null-terminated array of
// text lines, displaytext picks pens, draws the glyphs and updates the display, and the page then
// reads a key. Lists that may outgrow the screen go through displayset, which scrolls a copy
// before calling displaytext. Pages edit the live input port entries and rebuild their lines from
// them on the next pass, so the entries are the only state carried between frames. Row helpers
// count the closing row as a row, and drawing runs with the orientation forced to 0 and restored
// afterwards.
void (*displaytext_hook)(const DisplayTextLine* lines, int erase) = nullptr;

namespace {

// ---- Font and pens ---------------------------------------------------------------

// Pens of the three colour codes, four per code (pixel values 0-3). Pixel
// value 3 never occurs in the font, so entries 3, 7 and 11 stay 0.
unsigned short colortable[12];

// Per pen-table entry 0-10; -1 leaves the entry alone.
constexpr int ui_red[11] = {0, 0, 255, -1, 0, 255, 255, -1, 0, 0, 255};
// The three arrays are read as columns: entry 5 is 255, 0, 0 (red) and entry 6 is 255, 255, 0
// (yellow). The -1 has to sit in the red array, since that is the one choose_pens tests.
constexpr int ui_green[11] = {0, 0, 255, -1, 0, 0, 255, -1, 0, 0, 0};
constexpr int ui_blue[11] = {0, 255, 255, -1, 0, 0, 0, -1, 0, 0, 0};

// Without a pen table the index itself serves as the pen.
unsigned short machine_pen(int index) {
    return Machine->pens ? Machine->pens[index] : static_cast<unsigned short>(index);
}

// Maps an RGB colour to a pen. 16-bit drivers compute the index from the colour bits; the others
// search the palette for the nearest entry.
unsigned short findbestcolor(uint8_t r, uint8_t g, uint8_t b) {
    const MachineDriver* drv = Machine->drv;
    if (drv && (drv->video_attributes & VIDEO_ATTR_16BIT)) {
        // Five bits per channel: yellow (255, 255, 0) gives 31 << 10 | 31 << 5 | 0 = 32736.
        if (Machine->scrbitmap && Machine->scrbitmap->depth == 16)
            return machine_pen((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        // At other depths the index packs three bits of red, three of green and two of blue, so
        // yellow becomes 0xE0 | 0x1C | 0 = 252.
        return machine_pen((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
    }
    // With no driver the search loop does not run and the result is the pen of index 0.
    int total = drv ? drv->total_colors : 0;
    int best = 0;
    // Starts above the largest possible squared distance, 3 * 255 * 255 = 195075, so the first
    // palette entry is accepted however far off it is.
    long best_distance = 200000;
    for (int i = 0; i < total; i++) {
        unsigned char pr = 0, pg = 0, pb = 0;
        osd_get_pen(machine_pen(i), &pr, &pg, &pb);
        long dr = pr - r, dg = pg - g, db = pb - b;
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win a tie.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return machine_pen(best);
}

// Refills the pen table that builduifont attaches to the font. displaytext calls it before
// drawing, so the choice follows the palette as it stands at that moment.
void choose_pens() {
    for (int i = 0; i < 11; i++) {
        if (ui_red[i] < 0) continue;
        uint8_t r = static_cast<uint8_t>(ui_red[i]), g = static_cast<uint8_t>(ui_green[i]),
                b = static_cast<uint8_t>(ui_blue[i]);
        unsigned short pen = findbestcolor(r, g, b);
        // Pen 0 is also what the font's background entries normally get, so a visible colour
        // landing on it could vanish. The retry uses a grey of the same weighted brightness: red
        // gives 30 * 255 / 100 = 76, yellow gives 226.
        if (pen == 0 && (r || g || b)) {
            uint8_t grey = static_cast<uint8_t>((30 * r + 59 * g + 11 * b) / 100);
            pen = findbestcolor(grey, grey, grey);
        }
        colortable[i] = pen;
    }
}

// The fallback of 8 keeps layout arithmetic working while no font is loaded; displaytext then
// advances positions without drawing.
int font_width() { return Machine->uifont ? Machine->uifont->width : 8; }
int font_height() { return Machine->uifont ? Machine->uifont->height : 8; }
// Counts every byte as one fixed-width cell, so it holds only for single-line text without
// newlines.
int text_width(const char* s) { return static_cast<int>(std::strlen(s)) * font_width(); }

// ---- Keys ------------------------------------------------------------------------

void wait_release(int key) {
    // Polls the host until the key is up; the call in the condition does all the work, hence the
    // empty body.
    while (osd_key_pressed(key)) {
    }
}

// A text page: wait for a key and its release.
void wait_key() { wait_release(osd_read_key()); }

// Waits for the key to come up before clearing, so the caller does not find the key that closed
// this page still held down.
void leave_page(int key) {
    wait_release(key);
    osd_clearbitmap(Machine->scrbitmap);
}

// Cheat entries vanish from the pages when nocheat is set; the other entries are unaffected by it.
bool hidden(const InputPortEntry* in) { return nocheat && (in->type & IPF_CHEAT); }
// Strips the flag bits, so kinds can be compared directly even when an entry carries IPF_ flags.
uint32_t kind_of(const InputPortEntry* in) { return in->type & IPT_KIND_MASK; }

// ---- Row layout of the input pages -------------------------------------------------

constexpr const char* RETURN_TEXT = "Return to Main Menu";

// Lays out n label/value rows and the closing row into `list` (2n + 2 entries).
void layout_rows(DisplayTextLine* list, const char* const* labels, const char* const* values, int n, int selected) {
    // Entry 2j holds label j and entry 2j + 1 its value. The text pointers are stored as they are,
    // so the strings must outlive each draw of the list.
    int fw = font_width(), fh = font_height(), w = Machine->uiwidth, h = Machine->uiheight;
    for (int j = 0; j < n; j++) {
        // Rows are one and a half font heights apart, with the block centred as if it had n + 2
        // rows. With fh 8, h 224 and n 4 the top is (224 - 72) / 2 = 76, and rows fall at 76, 88,
        // 100 and 112. A long list gives a negative top, which displayset corrects.
        int y = (3 * j * fh) / 2 + (h - ((3 * n + 6) * fh) / 2) / 2;
        int color = j == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        list[2 * j] = {labels[j], color, 0, y};
        // Right-aligns the value: the longer the string, the further left it starts.
        list[2 * j + 1] = {values[j], color, w - static_cast<int>(std::strlen(values[j])) * fw, y};
    }
    // The closing row is centred in the space below offset a. In the same example a is 60 and the
    // row lands at 60 + (224 - 60) / 2 = 142, leaving a wider gap after the last value row at 112.
    int a = (3 * (n + 1) * fh) / 2;
    list[2 * n] = {RETURN_TEXT, n == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN,
                   (w - text_width(RETURN_TEXT)) / 2, a + (h - a) / 2};
    // The null text ends the list; displaytext looks for it and takes no count.
    list[2 * n + 1] = {nullptr, 0, 0, 0};
}

constexpr const char* BLANK_VALUE = "            "; // 12 spaces

// Empties the value of a row already laid out, to show that input is awaited. displaytext skips
// spaces at the start of a line, so the cell is blank because the redraw erases the old value.
void blank_value(DisplayTextLine* list, int row) {
    list[2 * row + 1].text = BLANK_VALUE;
    list[2 * row + 1].x = Machine->uiwidth - 14 * font_width();
}

// Moves the selection with wrap-around. With 5 rows, DOWN on row 4 gives 0 and UP on row 0 gives
// 4; other keys leave it unchanged.
int wrap_row(int key, int selected, int rows) {
    if (key == OSD_KEY_DOWN) return selected + 1 < rows ? selected + 1 : 0;
    if (key == OSD_KEY_UP) return selected > 0 ? selected - 1 : rows - 1;
    return selected;
}

// ENTER leaves only from the last row, so pages with a closing row pass n + 1 as the row count.
bool leaves(int key, int selected, int rows) {
    return key == OSD_KEY_ESC || key == OSD_KEY_TAB || (key == OSD_KEY_ENTER && selected == rows - 1);
}

// Keys that cannot be assigned: they stand for "no choice" after ENTER.
bool reserved_key(int key) {
    switch (key) {
    case OSD_KEY_ESC: case OSD_KEY_TAB: case OSD_KEY_F5: case OSD_KEY_F8: case OSD_KEY_F9:
    case OSD_KEY_F10: case OSD_KEY_SCRLOCK: case 87: case 88:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Text --------------------------------------------------------------------------

void set_ui_visarea(int xmin, int ymin, int xmax, int ymax) {
    // The bounds are inclusive, hence the + 1: 0 to 255 is a width of 256. Text positions are
    // relative to this area, and displaytext adds uixmin and uiymin when it draws.
    Machine->uiwidth = xmax - xmin + 1;
    Machine->uiheight = ymax - ymin + 1;
    Machine->uixmin = xmin;
    Machine->uiymin = ymin;
}

// Plane 0 of fontdata (the high bit of each pixel) comes first, plane 1
// 1024 bytes after it.
constexpr GfxLayout uifont_layout = {8, 8, 128, 2, {0, 1024 * 8}, {0, 1, 2, 3, 4, 5, 6, 7},
                                     {0, 8, 16, 24, 32, 40, 48, 56}, 64};

// Decoded at orientation 0, so the font is never turned with the screen.
GfxSet* builduifont() {
    const int saved = Machine->orientation;
    // The orientation is restored before the null check, so a failed decode does not leave the
    // global changed.
    Machine->orientation = 0;
    GfxSet* set = decodegfx(fontdata, &uifont_layout);
    Machine->orientation = saved;
    if (set == nullptr) return nullptr;
    // The set points at the shared pen table rather than a copy, so later choose_pens calls reach
    // the font without decoding it again.
    set->colortable = colortable;
    set->total_colors = 3;
    return set;
}

// Draws a null-terminated list, wrapping at spaces, and returns the host's update result. Each
// line wraps back to its own starting x. A null list draws no text but still updates the display.
int displaytext(const DisplayTextLine* lines, int erase) {
    // The hook gets the lines first, before any global changes or anything is drawn.
    if (displaytext_hook) displaytext_hook(lines, erase);
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    choose_pens();
    if (erase) osd_clearbitmap(Machine->scrbitmap);
    osd_mark_dirty(0, 0, Machine->uiwidth - 1, Machine->uiheight - 1, 1);
    const GfxSet* font = Machine->uifont;
    int fw = font_width(), fh = font_height();
    for (const DisplayTextLine* l = lines; l && l->text; l++) {
        int x = l->x, y = l->y;
        for (const char* c = l->text; *c; c++) {
            if (*c == '\n') {
                y += fh + 1;
                x = l->x;
            } else if (*c == ' ') {
                // Spaces at the start of a line take no room, so wrapped text stays flush left and
                // a line of spaces draws nothing.
                if (x == l->x) continue;
                x += fw;
                // Measures the word after the space and breaks before it if it would cross the
                // right edge. With fw 8 and uiwidth 224, a word starting at 192 fits with 4
                // letters (224) and wraps with 5 (232). A word not preceded by a space is not
                // checked.
                int word = 0;
                for (const char* n = c + 1; *n && *n != ' ' && *n != '\n'; n++) word += fw;
                if (x + word > Machine->uiwidth) {
                    y += fh + 1;
                    x = l->x;
                }
            } else {
                // The unsigned char cast keeps codes above 127 from turning negative where char is
                // signed.
                if (font)
                    drawgfx(Machine->scrbitmap, font, static_cast<unsigned char>(*c), static_cast<unsigned>(l->color),
                            0, 0, x + Machine->uixmin, y + Machine->uiymin, nullptr, DRAWMODE_OPAQUE, 0);
                x += fw;
            }
        }
    }
    int result = osd_update_display();
    Machine->orientation = saved;
    return result;
}

// Draws a label/value list whose last row has a single entry, scrolling it when it is too tall.
// The caller's list is left untouched, since the shift is applied to a copy.
int displayset(const DisplayTextLine* lines, int rows, int selected) {
    constexpr int MAX_ROWS = 128;
    // Keeps the list within the copy array: 128 rows use 255 entries, leaving the last one for the
    // terminator. assign_page reaches exactly this limit with 127 keys and the closing row.
    rows = std::clamp(rows, 1, MAX_ROWS);
    selected = std::clamp(selected, 0, rows - 1);
    int fh = font_height(), h = Machine->uiheight;
    int needed = (3 * (rows + 1) * fh) / 2;
    if (needed <= h - fh) return displaytext(lines, 1);
    // Aims to put the selected row at mid-screen; the next two lines then limit the shift so that
    // no gap opens above the first row or below the last.
    int shift = h / 2 - lines[2 * selected].y;
    // With fh 8, h 224 and 21 rows, the first row is at -20 and the last at 238. Selecting the
    // first asks for a shift of 132, cut to 20, which puts it at 0.
    shift = std::min(shift, -lines[0].y);
    // In the same list, selecting the last row asks for -126, raised to 216 - 238 = -22, which
    // puts it at 216, the lowest position where a whole row fits.
    shift = std::max(shift, (h - fh) - lines[2 * (rows - 1)].y);
    DisplayTextLine copy[2 * MAX_ROWS];
    int count = 2 * rows - 1;
    for (int i = 0; i < count; i++) {
        copy[i] = lines[i];
        copy[i].y += shift;
        // Rows not fully on screen become spaces, which draw nothing. A null text would end the
        // list early and lose the rows after it.
        if (copy[i].y < 0 || copy[i].y > h - fh) copy[i] = {"  ", lines[i].color, 0, 0};
    }
    copy[count] = {nullptr, 0, 0, 0};
    return displaytext(copy, 1);
}

namespace {

// Formats into 80 bytes, cutting longer text, draws it without erasing and returns the x just past
// its end, where xprintfForEdit puts its cursor.
int vxprintf(int x, int y, const char* format, va_list args) {
    char buf[80];
    std::vsnprintf(buf, sizeof buf, format, args); // names come from the cheat file
    int len = static_cast<int>(std::strlen(buf));
    // An x of 0 asks for centring, so text cannot be pinned to column 0 this way unless it is too
    // wide to centre.
    if (x == 0) {
        x = (Machine->uiwidth - len * font_width()) / 2;
        if (x < 0 || x > Machine->uiwidth) x = 0;
    }
    DisplayTextLine list[2] = {{buf, UI_COLOR_PLAIN, x, y}, {nullptr, 0, 0, 0}};
    displaytext(list, 0);
    return x + len * font_width();
}

} // namespace

void xprintf(int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vxprintf(x, y, format, args);
    va_end(args);
}

void xprintfForEdit(int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The cursor needs the returned end position, because centring may have moved the text away
    // from the x passed in.
    int end = vxprintf(x, y, format, args);
    va_end(args);
    DisplayTextLine cursor[2] = {{"_", UI_COLOR_HIGHLIGHT, end, y}, {nullptr, 0, 0, 0}};
    displaytext(cursor, 0);
}

// ---- Setup menu --------------------------------------------------------------------

int setup_menu() {
    enum { OPTIONS, KEYS, JOYS, ANALOG, STATS, CREDITS, GAMEINFO, CHEAT, RETURN };
    struct Item { const char* text; int action; };
    // Sized for the case where both optional items are present: nine items, plus one terminator in
    // the line list.
    Item items[9];
    int count = 0;
    items[count++] = {"OPTIONS", OPTIONS};
    items[count++] = {"KEYBOARD SETUP", KEYS};
    items[count++] = {"JOYSTICK SETUP", JOYS};
    bool analog = false;
    // Applies the same test as settraksettings, so the analog item appears only if that page has
    // something to show.
    for (const InputPortEntry* in = Machine->input_ports; in && kind_of(in) != IPT_END; in++)
        if (ip_is_analog(in->type) && !hidden(in)) analog = true;
    if (analog) items[count++] = {"ANALOG SETUP", ANALOG};
    items[count++] = {"STATS", STATS};
    items[count++] = {"CREDITS", CREDITS};
    items[count++] = {"GAME INFORMATION", GAMEINFO};
    if (!nocheat) items[count++] = {"CHEAT", CHEAT};
    items[count++] = {"RETURN TO GAME", RETURN};

    int fw = font_width(), fh = font_height(), w = Machine->uiwidth, h = Machine->uiheight;
    DisplayTextLine list[10];
    for (int j = 0; j < count; j++) {
        int y = 2 * fh * j + (h - 2 * fh * (count - 1)) / 2;
        // Sets RETURN TO GAME apart from the other items by two more font heights.
        if (j == count - 1) y += 2 * fh;
        list[j] = {items[j].text, UI_COLOR_PLAIN, (w - static_cast<int>(std::strlen(items[j].text)) * fw) / 2, y};
    }
    list[count] = {nullptr, 0, 0, 0};

    int selected = 0, key = 0, result = 0;
    for (;;) {
        // Only the colours change between passes; texts and positions are fixed once, before the
        // loop.
        for (int j = 0; j < count; j++) list[j].color = j == selected ? UI_COLOR_HIGHLIGHT : UI_COLOR_PLAIN;
        displaytext(list, 1);
        key = osd_read_keyrepeat();
        // ENTER on the last item leaves here, which is why the switch below has no case for
        // RETURN.
        if (leaves(key, selected, count)) break;
        selected = wrap_row(key, selected, count);
        if (key != OSD_KEY_ENTER) continue;
        int r = 0;
        switch (items[selected].action) {
        case OPTIONS: r = setdipswitches(); break;
        case KEYS: r = setkeysettings(); break;
        case JOYS: r = setjoysettings(); break;
        case ANALOG: r = settraksettings(); break;
        case STATS: kivo_stats(); break;
        case CREDITS: showcredits(); break;
        case GAMEINFO: r = showgameinfo(); break;
        case CHEAT: cheat_menu(); break;
        }
        // A nonzero result from a page closes the menu as well and is passed on to the caller as
        // 1.
        if (r) {
            result = 1;
            break;
        }
    }
    leave_page(key);
    return result;
}

// ---- Configuration switches -----------------------------------------------------

namespace {

// The setting entry whose value the group holds, or NULL.
InputPortEntry* current_setting(InputPortEntry* group) {
    // The settings of a group are the entries directly after it, and the first entry of another
    // kind ends the scan. The group's default_value holds the live choice; if two settings share a
    // value, the first one is found.
    for (InputPortEntry* s = group + 1; kind_of(s) == IPT_DIPSWITCH_SETTING; s++)
        if (s->default_value == group->default_value) return s;
    return nullptr;
}

} // namespace

// Each row is a switch group with its current setting as the value. LEFT and RIGHT step through
// the settings and stop at either end instead of wrapping.
int setdipswitches() {
    constexpr int MAX_ROWS = 39;
    InputPortEntry* groups[MAX_ROWS];
    int n = 0;
    for (InputPortEntry* in = Machine->input_ports; in && kind_of(in) != IPT_END && n < MAX_ROWS; in++)
        if (kind_of(in) == IPT_DIPSWITCH_NAME && default_name(in) && !(in->type & IPF_UNUSED) && !hidden(in))
            groups[n++] = in;
    // With no groups the page returns before drawing anything.
    if (n == 0) return 0;

    const char* labels[MAX_ROWS];
    const char* values[MAX_ROWS];
    DisplayTextLine list[2 * MAX_ROWS + 2];
    int selected = 0, key = 0;
    for (;;) {
        for (int j = 0; j < n; j++) {
            labels[j] = default_name(groups[j]);
            // Looked up again on each pass, so a change made below shows in the next frame.
            InputPortEntry* s = current_setting(groups[j]);
            values[j] = s && default_name(s) ? default_name(s) : "INVALID";
        }
        layout_rows(list, labels, values, n, selected);
        displaytext(list, 1);
        key = osd_read_keyrepeat();
        if (leaves(key, selected, n + 1)) break;
        selected = wrap_row(key, selected, n + 1);
        // The closing row has no group behind it, so selected must be below n before it indexes
        // groups.
        if (selected < n && (key == OSD_KEY_RIGHT || key == OSD_KEY_LEFT)) {
            InputPortEntry* g = groups[selected];
            InputPortEntry* s = current_setting(g);
            InputPortEntry* to = nullptr;
            if (s == nullptr)
                to = g + 1; // an unknown value, or no settings: take the entry after the group
            else if (key == OSD_KEY_RIGHT && kind_of(s + 1) == IPT_DIPSWITCH_SETTING && !hidden(s + 1))
                to = s + 1;
            else if (key == OSD_KEY_LEFT && s - 1 > g && !hidden(s - 1))
                to = s - 1;
            // The mask limits the stored value to the bits this group owns. With mask 0x0C and
            // settings 0x00, 0x04, 0x08 and 0x0C, RIGHT on 0x04 stores 0x08, and the next pass
            // finds that setting by its value.
            if (to != nullptr && kind_of(to) != IPT_END) g->default_value = to->default_value & g->mask;
        }
    }
    leave_page(key);
    return 0;
}

// ---- Key and joystick assignment --------------------------------------------------

namespace {

// Digital entries that have a name and a code of the asked kind.
int digital_rows(InputPortEntry** rows, int max, bool keys) {
    // Gathers pointers into the live port list, up to max, so an assignment made through a row
    // changes the input itself.
    int n = 0;
    for (InputPortEntry* in = Machine->input_ports; in && kind_of(in) != IPT_END && n < max; in++) {
        uint32_t kind = kind_of(in);
        if (!default_name(in) || (in->type & IPF_UNUSED) || hidden(in)) continue;
        // Analog kinds are left to settraksettings, where one code word packs several keys.
        if (kind >= IPT_ANALOG_START && kind <= IPT_ANALOG_END) continue;
        if ((keys ? default_key(in) : default_joy(in)) == IP_KEY_NONE) continue;
        rows[n++] = in;
    }
    return n;
}

// One pass of the joystick wait: what it found, or -1. ESC alone finds
// nothing to assign but ends the wait (`ended`).
int joystick_pass(bool* ended) {
    int code = -1;
    *ended = osd_key_pressed(OSD_KEY_ESC) != 0;
    // Runs before the button tests so that they see fresh joystick state on each pass of the
    // caller's loop.
    osd_poll_joystick();
    // A and B on the keyboard stand for the two fire codes, and N gives code 0, which still counts
    // as a choice because only -1 means nothing found.
    if (osd_key_pressed(OSD_KEY_A)) code = OSD_JOY_FIRE;
    if (osd_key_pressed(OSD_KEY_B)) code = OSD_JOY2_FIRE;
    if (osd_key_pressed(OSD_KEY_N)) code = 0;
    // Runs after the letter keys, so a pressed joystick input overrides them; among several, the
    // lowest code wins.
    for (int j = 1; j <= 59; j++)
        if (osd_joy_pressed(j)) {
            code = j;
            break;
        }
    if (code >= 0) *ended = true;
    return code;
}

// Shared body of the keyboard and joystick pages. The keys flag picks which codes are listed,
// shown and stored.
int assign_page(bool keys) {
    constexpr int KEY_ROWS = 127, JOY_ROWS = 39;
    InputPortEntry* rows[KEY_ROWS];
    int n = digital_rows(rows, keys ? KEY_ROWS : JOY_ROWS, keys);
    if (n == 0) return 0;
    const char* labels[KEY_ROWS];
    const char* values[KEY_ROWS];
    DisplayTextLine list[2 * KEY_ROWS + 2];
    int selected = 0, key = 0;
    // Rebuilds names and layout from the entries, which also restores a value cell that
    // blank_value emptied.
    auto build = [&] {
        for (int j = 0; j < n; j++) {
            labels[j] = default_name(rows[j]);
            values[j] = keys ? osd_key_name(default_key(rows[j])) : osd_joy_name(default_joy(rows[j]));
        }
        layout_rows(list, labels, values, n, selected);
    };
    for (;;) {
        build();
        displayset(list, n + 1, selected);
        key = osd_read_keyrepeat();
        if (!keys) osd_poll_joystick();
        if (leaves(key, selected, n + 1)) break;
        selected = wrap_row(key, selected, n + 1);
        // Only ENTER on an input row starts an assignment. The closing row was already handled by
        // leaves.
        if (key != OSD_KEY_ENTER || selected >= n) continue;
        blank_value(list, selected);
        // Drawn before the blocking read, since otherwise the old value would stay visible while
        // the page waits for input.
        displayset(list, n + 1, selected);
        if (keys) {
            int k = osd_read_key();
            // A reserved key is not stored itself; the entry gets IP_KEY_DEFAULT instead.
            rows[selected]->keyboard = reserved_key(k) ? IP_KEY_DEFAULT : k;
        } else {
            bool ended = false;
            int code = -1;
            while (!ended) code = joystick_pass(&ended);
            // ESC alone gives -1 and keeps the old joystick code.
            if (code >= 0) rows[selected]->joystick = code;
        }
    }
    leave_page(key);
    return 0;
}

} // namespace

int setkeysettings() { return assign_page(true); }
int setjoysettings() { return assign_page(false); }

// ---- Analog inputs -----------------------------------------------------------------

int settraksettings() {
    // Each input takes seven rows, so row / 7 picks the input and row % 7 the property: row 9 is
    // input 1, property 2 (Joy Dec). The suffix order must match the switch and the tests on m
    // below.
    constexpr int MAX_INPUTS = 4, PER_INPUT = 7, MAX_ROWS = MAX_INPUTS * PER_INPUT;
    InputPortEntry* inputs[MAX_INPUTS];
    int count = 0;
    for (InputPortEntry* in = Machine->input_ports; in && kind_of(in) != IPT_END && count < MAX_INPUTS; in++)
        if (ip_is_analog(in->type) && !hidden(in)) inputs[count++] = in;
    if (count == 0) return 0;
    const int n = count * PER_INPUT;
    static constexpr const char* suffix[PER_INPUT] = {" Key Dec", " Key Inc", " Joy Dec", " Joy Inc",
                                                       " Key/Joy Delta", " Reverse ", " Sensitivity (%)"};
    char label_buf[MAX_ROWS][40];
    char value_buf[MAX_ROWS][40];
    const char* labels[MAX_ROWS];
    const char* values[MAX_ROWS];
    DisplayTextLine list[2 * MAX_ROWS + 2];
    int selected = 0, key = 0;
    // The key word packs decrement in byte 0, increment in byte 1 and delta in byte 2. The
    // joystick word packs its two directions in bytes 0 and 1, and sensitivity is the low byte of
    // arg.
    auto build = [&] {
        for (int j = 0; j < n; j++) {
            const InputPortEntry* in = inputs[j / PER_INPUT];
            int m = j % PER_INPUT, keys = default_key(in), joys = default_joy(in);
            const char* name = default_name(in);
            std::snprintf(label_buf[j], sizeof label_buf[j], "%s%s", name ? name : "", suffix[m]);
            switch (m) {
            case 0: std::snprintf(value_buf[j], 40, "%s", osd_key_name(keys & 0xFF)); break;
            case 1: std::snprintf(value_buf[j], 40, "%s", osd_key_name((keys >> 8) & 0xFF)); break;
            case 2: std::snprintf(value_buf[j], 40, "%s", osd_joy_name(joys & 0xFF)); break;
            case 3: std::snprintf(value_buf[j], 40, "%s", osd_joy_name((joys >> 8) & 0xFF)); break;
            case 4: std::snprintf(value_buf[j], 40, "%d", (keys >> 16) & 0xFF); break;
            case 5: std::snprintf(value_buf[j], 40, "%s", (in->type & IPF_REVERSE) ? "On" : "Off"); break;
            default: std::snprintf(value_buf[j], 40, "%3d", in->arg & 0xFF); break;
            }
            labels[j] = label_buf[j];
            values[j] = value_buf[j];
        }
        layout_rows(list, labels, values, n, selected);
    };
    // Replaces one byte of a packed word and keeps the rest: 0x00044D4B with shift 8 and value
    // 0x1E becomes 0x00041E4B. Unsigned arithmetic avoids shifting into the sign bit.
    auto set_byte = [](int32_t word, int shift, int value) {
        return static_cast<int32_t>((static_cast<uint32_t>(word) & ~(0xFFu << shift)) |
                                    (static_cast<uint32_t>(value & 0xFF) << shift));
    };
    for (;;) {
        build();
        displayset(list, n + 1, selected);
        key = osd_read_keyrepeat();
        if (leaves(key, selected, n + 1)) break;
        selected = wrap_row(key, selected, n + 1);
        // On the closing row the division below would index past the inputs collected.
        if (selected >= n) continue;
        InputPortEntry* in = inputs[selected / PER_INPUT];
        int m = selected % PER_INPUT;
        // These are the words default_key and default_joy give. Changing one byte writes the whole
        // word back, so the other bytes are stored into the entry as well.
        int keys = default_key(in), joys = default_joy(in);
        if (key == OSD_KEY_LEFT || key == OSD_KEY_RIGHT) {
            bool right = key == OSD_KEY_RIGHT;
            if (m == 4) {
                // Delta runs from 1 to mask - 1 and wraps. With mask 0x0F, RIGHT on 14 gives 1 and
                // LEFT on 1 gives 14.
                int top = in->mask - 1;
                int delta = ((keys >> 16) & 0xFF) + (right ? 1 : -1);
                if (!right && delta <= 0) delta = top;
                if (right && delta > top) delta = 1;
                in->keyboard = set_byte(keys, 16, delta);
            } else if (m == 5) {
                in->type ^= IPF_REVERSE;
            } else if (m == 6) {
                // Sensitivity stops at 1 and 255 instead of wrapping.
                int sens = std::clamp((in->arg & 0xFF) + (right ? 1 : -1), 1, 255);
                in->arg = set_byte(in->arg, 0, sens);
            }
        } else if (key == OSD_KEY_ENTER && m <= 3) {
            blank_value(list, selected);
            displayset(list, n + 1, selected);
            // Odd properties are the increment direction, held in the second byte, for both keys
            // and joystick.
            int shift = (m & 1) ? 8 : 0;
            if (m <= 1) {
                int k = osd_read_key();
                int value = k;
                if (k == OSD_KEY_ESC) {
                    // Back to this direction's default from the kind's default row.
                    int def = IP_KEY_NONE;
                    for (const InputPortDefault& row : inputport_defaults)
                        if (row.type == (in->type & IPT_DEFAULT_MASK)) {
                            def = row.keyboard;
                            break;
                        }
                    // Takes only the byte for this direction from the default word; a negative
                    // default stands for no code and becomes 0.
                    value = def < 0 ? 0 : (def >> shift) & 0xFF;
                } else if (reserved_key(k)) {
                    // ESC restored the default above; the remaining reserved keys clear this
                    // direction.
                    value = 0;
                }
                in->keyboard = set_byte(keys, shift, value);
            } else {
                bool ended = false;
                int code = -1;
                while (!ended) code = joystick_pass(&ended);
                // Unlike on the digital page, ending the wait with ESC clears the direction to 0
                // rather than keeping it.
                in->joystick = set_byte(joys, shift, code < 0 ? 0 : code);
            }
        }
    }
    leave_page(key);
    return 0;
}

// ---- Information pages -------------------------------------------------------------

namespace {

// Bounded appends into a page buffer.
struct Text {
    char buf[1024];
    size_t len = 0;
    Text() { buf[0] = 0; }
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // Once only the terminator's byte is left, further appends are dropped, so long pages are
        // cut short.
        if (len + 1 >= sizeof buf) return;
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buf + len, sizeof buf - len, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what it wrote. At len 1000, a 50-character
        // append would give 1050, so len is held at 1023, the position of the terminator.
        if (n > 0) len = std::min(len + static_cast<size_t>(n), sizeof buf - 1);
    }
};

// Draws the text as one entry from the top left, relying on displaytext for newlines and wrapping,
// then blocks until a key is pressed and released.
void show_page(const char* text) {
    DisplayTextLine list[2] = {{text, UI_COLOR_PLAIN, 0, 0}, {nullptr, 0, 0, 0}};
    displaytext(list, 1);
    wait_key();
}

// Indexed by CPU type and sound type. The range checks in build_gameinfo_text must match the table
// sizes; 18 is the number of sound names.
constexpr const char* cpunames[] = {"", "Z80", "6502", "8086", "8035", "6803", "6805", "6809", "68000"};
constexpr const char* soundnames[] = {"", "<custom>", "<samples>", "DAC", "AY-3-8910", "YM2203",
                                      "YM2151", "YM2151", "YM3812", "SN76496", "Pokey", "Namco",
                                      "NES", "TMS5220", "VLM5030", "ADPCM samples", "OKIM6295 ADPCM",
                                      "MSM5205 ADPCM"};

// Counters at zero print as NA rather than 0.
void build_stats_text(Text& t) {
    t.add("RUVA ver: %s\n\n", ruvaversion);
    if (dispensed_tickets) t.add("Tickets dispensed: %d\n\n", dispensed_tickets);
    else t.add("Tickets dispensed: NA\n\n");
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; i++) {
        const char* end = i == 2 ? "\n\n" : "\n";
        if (coins[i]) t.add("Coin %s: %d%s", names[i], coins[i], end);
        else t.add("Coin %s: NA%s", names[i], end);
    }
}

} // namespace

int kivo_stats() {
    Text t;
    build_stats_text(t);
    show_page(t.buf);
    return 0;
}

int showcredits() {
    Text t;
    t.add("The following people contributed to this driver:\n\n");
    const SystemDriver* game = Machine->gamedrv;
    // Credits go through "%s" so that a percent sign in them is not taken as a format.
    if (game && game->credits) t.add("%s", game->credits);
    show_page(t.buf);
    return 0;
}

namespace {

void build_gameinfo_text(Text& t) {
    const SystemDriver* game = Machine->gamedrv;
    const MachineDriver* drv = Machine->drv;
    t.add("%s\n\nCPU:\n", game && game->description ? game->description : "");
    if (drv == nullptr) return;
    // A type of 0 ends the list before MAX_CPU if fewer processors are used.
    for (int i = 0; i < MAX_CPU && drv->cpu[i].cpu_type != 0; i++) {
        int type = drv->cpu[i].cpu_type & CPU_TYPE_ROW_MASK;
        int clock = drv->cpu[i].cpu_clock;
        // Whole megahertz, then the remainder padded to six digits: 3072000 prints as 3.072000.
        // Without the padding it would read 3.72000.
        t.add("%s %d.%06d MHz\n", type >= 0 && type <= CPU_MC68000 ? cpunames[type] : "", clock / 1000000,
              clock % 1000000);
    }
    t.add("\nSound:\n");
    for (int i = 0; i < MAX_SOUND && drv->sound[i].sound_type != 0; i++) {
        int type = drv->sound[i].sound_type;
        const auto* words = static_cast<const int32_t*>(drv->sound[i].sound_interface);
        // Only for types 4 to 10 is the interface read as integers, the first being the chip count
        // and the second the clock. For other types the pointer is not followed.
        bool chip = type >= 4 && type <= 10 && words != nullptr;
        if (chip) t.add("%d x ", words[0]);
        t.add("%s", type >= 0 && type < 18 ? soundnames[type] : "");
        if (chip) t.add(" %d.%06d MHz", words[1] / 1000000, words[1] % 1000000);
        t.add("\n");
    }
    if (drv->video_attributes & VIDEO_ATTR_VECTOR) {
        t.add("\nVector Game\n");
        return;
    }
    t.add("\nScreen resolution:\n");
    // The visible area holds inclusive minimum and maximum pairs, x first. A range of 0 to 255 by
    // 16 to 239 gives 256 x 224, printed as 224 x 256 (vert) when the axes are swapped.
    int w = drv->visible_area[1] - drv->visible_area[0] + 1, h = drv->visible_area[3] - drv->visible_area[2] + 1;
    if (game && (game->orientation & ORIENT_SWAP_XY))
        t.add("%d x %d (vert) %d Hz\n", h, w, drv->frames_per_second);
    else
        t.add("%d x %d (horz) %d Hz\n", w, h, drv->frames_per_second);
    if (drv->video_attributes & VIDEO_ATTR_16BIT) t.add(">256 colors (16-bit required)\n");
    else t.add("%d colors\n", drv->total_colors);
}

} // namespace

int showgameinfo() {
    Text t;
    build_gameinfo_text(t);
    show_page(t.buf);
    return 0;
}

// ---- Graphics viewer ---------------------------------------------------------------

int showcharset() {
    // The loop uses the first set without checking it again, so an empty first slot has to return
    // here.
    if (Machine->gfx[0] == nullptr) return 0;
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    int s = 0, c = 0, l = 0, key = 0;
    char status[80];
    for (;;) {
        osd_clearbitmap(Machine->scrbitmap);
        const GfxSet* set = Machine->gfx[s];
        // At least 1, so the divisions below cannot divide by zero when a set is wider than the
        // screen or has no width.
        int per_line = std::max(1, set->width > 0 ? Machine->uiwidth / set->width : 1);
        int total = set->total_elements;
        // Rounds up so that a partly filled last line counts: 256 elements at 28 per line give 283
        // / 28 = 10 lines.
        int lines = (total + per_line - 1) / per_line;
        // Starts at the top line l, while i counts from 0 so that the grid begins just under the
        // status text.
        for (int e = l * per_line, i = 0; e < total; e++, i++)
            drawgfx(Machine->scrbitmap, set, static_cast<unsigned>(e), static_cast<unsigned>(c), 0, 0,
                    Machine->uixmin + (i % per_line) * set->width,
                    Machine->uiymin + font_height() + 1 + (i / per_line) * set->height, nullptr, DRAWMODE_OPAQUE, 0);
        std::snprintf(status, sizeof status, "GFXSET %d  COLOR %d  LINE %d ", s, c, l);
        DisplayTextLine list[2] = {{status, UI_COLOR_WARNING, 0, 0}, {nullptr, 0, 0, 0}};
        // Erase is 0 because the elements are already in the bitmap and would be wiped.
        displaytext(list, 0);
        key = osd_read_keyrepeat();
        switch (key) {
        case OSD_KEY_RIGHT:
            if (s + 1 < MAX_GFX_ELEMENTS && Machine->gfx[s + 1]) {
                s++;
                // The line restarts at 0 because the new set may have fewer lines than the current
                // one.
                l = 0;
            }
            break;
        case OSD_KEY_LEFT:
            if (s > 0) {
                s--;
                l = 0;
            }
            break;
        case OSD_KEY_UP: if (c < set->total_colors - 1) c++; break;
        case OSD_KEY_DOWN: if (c > 0) c--; break;
        case OSD_KEY_PGDN: if (l < lines - 1) l++; break;
        case OSD_KEY_PGUP: if (l > 0) l--; break;
        default: break;
        }
        if (key == OSD_KEY_F5 || key == OSD_KEY_ESC) break;
    }
    wait_release(key);
    osd_clearbitmap(Machine->scrbitmap);
    // The orientation is restored only here, so any new way out of the loop must still reach this
    // line.
    Machine->orientation = saved;
    return 0;
}
