// The cheat engine's entry points, doing nothing until the engine is built:
// no cheats are loaded, applied or used.
#include "ui/cheat.h"

int he_did_cheat = 0;

void InitCheat() { he_did_cheat = 0; }
void StopCheat() {}
void DoCheat(int) {}
int cheat_menu() { return 0; }
