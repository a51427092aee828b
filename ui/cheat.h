// The cheat engine's entry points for the run unit and the setup menu.
#pragma once

void InitCheat();
void StopCheat();
void DoCheat(int volume);
int cheat_menu();
extern int he_did_cheat;
