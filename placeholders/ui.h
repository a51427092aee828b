// What the host link and the machine core use of the user interface and the
// cheat engine.
#pragma once

struct GfxSet;

// One line of on-screen text; a NULL text ends a list.
struct DisplayTextLine {
    const char* text;
    int color; // UI colour code 0-2
    int x, y;  // inside the user-interface area
};
enum : int { UI_COLOR_PLAIN = 0, UI_COLOR_HIGHLIGHT = 1, UI_COLOR_WARNING = 2 };

void set_ui_visarea(int xmin, int ymin, int xmax, int ymax);
GfxSet* builduifont();
int displaytext(const DisplayTextLine* lines, int erase);
int showcredits();
int showgameinfo();
int setup_menu();   // 1 when a page asked to end the run
int showcharset();
void InitCheat();
void StopCheat();
void DoCheat(int volume);
extern int he_did_cheat;
