// Stand-in for the user interface and the cheat engine until they are built:
// no font, no pages, no cheats.
#include "placeholders/ui.h"

int he_did_cheat = 0;

void set_ui_visarea(int, int, int, int) {}
GfxSet* builduifont() { return nullptr; }
int displaytext(const DisplayTextLine*, int) { return 0; }
int showcredits() { return 0; }
int showgameinfo() { return 0; }
int setup_menu() { return 0; }
int showcharset() { return 0; }
void InitCheat() {}
void StopCheat() {}
void DoCheat(int) {}
