// What the host link and the machine core use of the user interface and the
// cheat engine.
#pragma once

struct DisplayTextLine;
struct GfxSet;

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
