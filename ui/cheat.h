// The cheat engine: the cheat list and the active cheats applied on every
// drawn frame, the memory watches, the cheat file "CHEAT.DAT", the memory
// search and the pages that drive them.
#pragma once

#include <cstdint>

// Entry points for the run unit and the setup menu.
void InitCheat();
void StopCheat();
void DoCheat(int volume);
int cheat_menu();
extern int he_did_cheat;

// ---- The engine's state, shared by the pages (and read by the tests) --------

struct CheatEntry {
    int32_t cpu;
    int32_t address;
    int32_t data;    // the low 8 bits are written
    int32_t type;    // 0-11; 100-106 while waiting to restore
    int32_t count;   // frames still to wait
    int32_t backup;  // the byte seen at a change (types 8-11)
    char name[80];
};

constexpr int MAX_LOADED_CHEATS = 100; // the list; the file fills at most 99
constexpr int MAX_ACTIVE_CHEATS = 10;
constexpr int MAX_WATCHES = 10;

extern CheatEntry LoadedCheatTable[MAX_LOADED_CHEATS + 1];
extern int LoadedCheatTotal;
extern CheatEntry CheatTable[MAX_ACTIVE_CHEATS + 1];
extern int CheatTotal;
extern int CheatEnabled;
extern int Watches[MAX_WATCHES]; // CPU 0 addresses; the address mask means off
extern int WatchesFlag;
extern int WatchX, WatchY;       // screen-bitmap pixels

// One range of CPU 0's memory in the search tables; a NULL buffer ends a
// table. `bank` is the bank element the range is read through, 0 for RAM.
struct CheatRegion {
    int32_t start;
    int32_t end; // inclusive
    int32_t bank;
    unsigned char* buffer;
};
constexpr int MAX_CHEAT_REGIONS = 63;
extern CheatRegion StartRam[MAX_CHEAT_REGIONS + 1];
extern CheatRegion BackupRam[MAX_CHEAT_REGIONS + 1];
extern CheatRegion FlagTable[MAX_CHEAT_REGIONS + 1];
extern int CurrentMethod; // 0: no search yet, 1-5
extern int StartValue;
extern int iCheatInitialized;

// The address width of CPU n (its row's address bits) and the mask of ones
// it gives.
int cheat_address_bits(int cpu);
uint32_t cheat_address_mask(int cpu);
// The host byte an engine write to CPU n's `address` lands in, NULL when
// there is none (not one of the machine's CPUs, past its mask, or nothing
// behind the address).
unsigned char* cheat_byte(int cpu, int address);

// What the pages share with the engine: a watch that is on, the watch values
// as DoCheat draws them (3 * MAX_WATCHES + 1 characters at most) and their
// drawing at WatchX, WatchY, and the changes of the active list.
bool watch_on(int i);
void watch_text(char* out);
void draw_watch_text(const char* text);
void activate_cheat(const CheatEntry& entry);
void remove_active_cheat(int i, bool spent = false);

// The cheat file: loading (the last step of InitCheat) and the append of one
// entry (1 when the whole line reached the file).
void LoadCheatFile();
int SaveCheat(const CheatEntry& entry);

// The search tables: 0, or 1 when an allocation failed (they are empty then).
int build_tables();
void free_tables();

// The pages.
void SelectCheat();
void CheatListHelp();
void DisplayCheats(int x, int y);
void StartCheat();
void ContinueCheat();
void StartSearchHelp();
void EditCheat(int index);
void EditCheatHelp();
const char* pAddrTemplate(int cpu);
void ChooseWatch();
