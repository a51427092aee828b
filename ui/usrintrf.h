// The user interface: on-screen text, the setup menu and its input pages,
// the analog page, the information pages and the graphics viewer.
#pragma once

#include <cstdint>

struct GfxSet;

// One line of on-screen text; a NULL text ends a list.
struct DisplayTextLine {
    const char* text;
    int color; // UI colour code 0-2
    int x, y;  // inside the user-interface area
};
enum : int { UI_COLOR_PLAIN = 0, UI_COLOR_HIGHLIGHT = 1, UI_COLOR_WARNING = 2 };

extern const uint8_t* const fontdata; // 128 characters, plane 0 then plane 1

void set_ui_visarea(int xmin, int ymin, int xmax, int ymax);
GfxSet* builduifont();
int displaytext(const DisplayTextLine* lines, int erase);
int displayset(const DisplayTextLine* lines, int rows, int selected);
void xprintf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void xprintfForEdit(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));

int setup_menu(); // 1 when a page asked to end the run
int setdipswitches();
int setkeysettings();
int setjoysettings();
int settraksettings();
int kivo_stats();
int showcredits();
int showgameinfo();
int showcharset();

// Test seam: called with every list displaytext draws, before it draws it.
extern void (*displaytext_hook)(const DisplayTextLine* lines, int erase);
