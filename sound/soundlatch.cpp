/*
 * Holds four values, each with a flag telling whether it was read. The write handlers do not store
 * at once but set an immediate timer whose callback calls set_latch; the read handlers go straight
 * to read_latch. A newer value overwrites an unread one, with a warning in the log if the two
 * differ.
 */
#include "sound/soundlatch.h"

#include <cstdio>

#include "core/driver.h"
#include "core/timer.h"

namespace {

// Value and read flag live for the whole program: runs do not reset them.
struct Latch {
    int value;
    // Starts at 0, so a nonzero first write also logs the warning.
    int read;
};
Latch latches[4];

constexpr const char* warnings[4] = {
    "Warning: sound latch written before being read. Previous: %02x, new: %02x\n",
    "Warning: sound latch 2 written before being read. Previous: %02x, new: %02x\n",
    "Warning: sound latch 3 written before being read. Previous: %02x, new: %02x\n",
    "Warning: sound latch 4 written before being read. Previous: %02x, new: %02x\n",
};

void set_latch(int n, int data) {
    Latch& l = latches[n];
    // Rewriting the same value is not reported, as no data is lost.
    if (errorlog && l.read == 0 && data != l.value)
        std::fprintf(errorlog, warnings[n], l.value, data);
    l.value = data;
    l.read = 0;
}

int read_latch(int n) {
    // The value stays, so repeated reads return it until the next write lands.
    latches[n].read = 1;
    return latches[n].value;
}

} // namespace

void soundlatch_callback(int param) { set_latch(0, param); }
void soundlatch2_callback(int param) { set_latch(1, param); }
void soundlatch3_callback(int param) { set_latch(2, param); }
void soundlatch4_callback(int param) { set_latch(3, param); }

void soundlatch_w(int, int data) { timer_set(TIMER_IMMEDIATE, data, soundlatch_callback); }
void soundlatch2_w(int, int data) { timer_set(TIMER_IMMEDIATE, data, soundlatch2_callback); }
void soundlatch3_w(int, int data) { timer_set(TIMER_IMMEDIATE, data, soundlatch3_callback); }
void soundlatch4_w(int, int data) { timer_set(TIMER_IMMEDIATE, data, soundlatch4_callback); }

int soundlatch_r(int) { return read_latch(0); }
int soundlatch2_r(int) { return read_latch(1); }
int soundlatch3_r(int) { return read_latch(2); }
int soundlatch4_r(int) { return read_latch(3); }
