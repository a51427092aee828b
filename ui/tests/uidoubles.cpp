// Doubles of the host's display and keys for the user interface's tests.
#include "ui/tests/uidoubles.h"

#include <cstdlib>

#include "core/common.h"
#include "core/driver.h"
#include "host/osdepend.h"

// Stands in for the host at link time: key reads drain a script, pressed tests look in sets, and
// display calls count or record what they are given. The globals are the state shared with a test,
// which fills them before calling a page and inspects them afterwards. Nothing here resets them,
// so a fixture has to do it between tests.
std::deque<int> key_script;
std::set<int> keys_down;
std::set<int> keys_held;
std::set<int> joy_down;
int frames_handed = 0;
int clears = 0;
unsigned char pen_rgb[256][3];
std::vector<std::vector<Line>> lists;

void record_list(const DisplayTextLine* l, int) {
    std::vector<Line> v;
    // The list ends at the entry whose text is null. A null list still records an empty vector, so
    // lists grows by one per call. Line holds a std::string, so later edits to the caller's buffer
    // do not change the record.
    for (; l && l->text; l++) v.push_back({l->text, l->color, l->x, l->y});
    lists.push_back(v);
}

namespace {

int next_key() {
    if (key_script.empty()) return OSD_KEY_ESC; // a script that runs out leaves every page
    int k = key_script.front();
    key_script.pop_front();
    return k;
}

} // namespace

const char ruvaversion[] = "0.1";
int osd_read_key() { return next_key(); }
int osd_read_keyrepeat() { return next_key(); }
int osd_key_pressed(int code) {
    // A joystick wait sees the held keys once, then they are let go.
    bool down = keys_down.erase(code) > 0;
    // The erase has already run, so a code present in both sets is still used up in keys_down.
    return down || keys_held.count(code) ? 1 : 0;
}
int osd_joy_pressed(int code) { return joy_down.erase(code) > 0 ? 1 : 0; }
void osd_poll_joystick() {}
const char* osd_key_name(int code) {
    static const char* names[] = {"None", "ESC", "1"};
    if (code == 16) return "Q";
    if (code == 29) return "CONTROL";
    if (code == 75) return "LEFT";
    if (code == 77) return "RIGHT";
    if (code == 67) return "F9";
    return code >= 1 && code <= 2 ? names[code] : "None";
}
const char* osd_joy_name(int code) { return code == 5 ? "Button A" : code == 0 ? "None" : "Unknown"; }
void osd_clearbitmap(OsdBitmap*) { clears++; }
void osd_mark_dirty(int, int, int, int, int) {}
int osd_update_display() {
    frames_handed++;
    return 0;
}
void osd_get_pen(int pen, unsigned char* r, unsigned char* g, unsigned char* b) {
    *r = pen_rgb[pen & 255][0];
    *g = pen_rgb[pen & 255][1];
    *b = pen_rgb[pen & 255][2];
}
OsdBitmap* osd_new_bitmap(int width, int height, int depth) {
    // One zeroed block holds the header, the row pointers and the pixels, so a single free
    // releases it. Pixels take one byte whatever depth says: 256 x 240 needs 240 pointers and
    // 61440 pixel bytes.
    size_t size = sizeof(OsdBitmap) + sizeof(unsigned char*) * height + static_cast<size_t>(width) * height;
    auto* b = static_cast<OsdBitmap*>(std::calloc(1, size));
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->line = reinterpret_cast<unsigned char**>(b + 1);
    auto* pixels = reinterpret_cast<unsigned char*>(b->line + height);
    for (int y = 0; y < height; y++) b->line[y] = pixels + static_cast<size_t>(y) * width;
    return b;
}
void osd_free_bitmap(OsdBitmap* b) { std::free(b); }
void osd_trak_read(int* dx, int* dy) { *dx = *dy = 0; }
int osd_analogjoy_read(int) { return 1000000; }
HostFile* osd_fopen(const char*, const char*, int, int) { return nullptr; }
int osd_fread(HostFile*, void*, int) { return 0; }
int osd_fwrite(HostFile*, const void*, int length) { return length; }
int osd_fseek(HostFile*, int, int) { return -1; }
void osd_fclose(HostFile*) {}

