// The OS-dependent services that the rest of the emulator calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/hostrecords.h"

extern const char ruvaversion[]; // "0.1"

// ---- files
// The archive in which the host last found a ROM or a sample file; emptied
// at the start of every run.
extern char ROMZipName[ZIP_PATH_FIELD];
extern char SampleZipName[ZIP_PATH_FIELD];

HostFile* osd_fopen(const char* game, const char* filename, int filetype, int write);
int osd_fread(HostFile* file, void* buffer, int length);
int osd_fwrite(HostFile* file, const void* buffer, int length);
int osd_fseek(HostFile* file, int offset, int whence);
void osd_fclose(HostFile* file);
int osd_faccess(const char* filename, int filetype);
void osd_led_w(int led, int on);

// Hooks of a host floppy controller; the emulated controller works on the
// image files itself and calls none of them.
int osd_fdc_init();
void osd_fdc_exit();
void osd_fdc_motors(unsigned char unit);
void osd_fdc_density(unsigned char unit, unsigned char density, unsigned char tracks,
                     unsigned char spt, unsigned char eot, unsigned char secl);
void osd_fdc_interrupt(int param);
unsigned char osd_fdc_recal(unsigned char* track);
unsigned char osd_fdc_seek(unsigned char t, unsigned char* track);
unsigned char osd_fdc_step(int dir, unsigned char* track);
unsigned char osd_fdc_format(unsigned char t, unsigned char h, unsigned char spt, unsigned char* fmt);
unsigned char osd_fdc_put_sector(unsigned char track, unsigned char side, unsigned char head,
                                 unsigned char sector, unsigned char* buff, unsigned char ddam);
unsigned char osd_fdc_get_sector(unsigned char track, unsigned char side, unsigned char head,
                                 unsigned char sector, unsigned char* buff);

// ---- display, bitmaps and palette

struct OsdBitmap {
    int32_t width;
    int32_t height;
    int32_t depth; // 8 or 16
    unsigned char** line; // row r starts at line[r]; take it afresh at every use
};
inline uint8_t* bitmap_row(OsdBitmap* b, int r) { return b->line[r]; }

extern OsdBitmap* BitMap; // the screen bitmap while a display is open
extern int ClearBitMap;   // the screen is cleared again after the next hand-over
extern uint8_t Palette[256][3];
// Set when a character screen must be redrawn whole; the systems that redraw
// only marked cells read and clear it, and every clear of the screen sets it.
extern int scrbitmap_dirty;

int osd_init();
void osd_exit();
OsdBitmap* osd_new_bitmap(int width, int height, int depth);
// Test seam: the allocation of each new bitmap (calloc's arguments).
extern void* (*osd_bitmap_alloc)(size_t count, size_t size);
void osd_free_bitmap(OsdBitmap* bitmap);
void osd_clearbitmap(OsdBitmap* bitmap);
void osd_mark_dirty(int x1, int y1, int x2, int y2, int ui);
int osd_allocate_colors(unsigned int totalcolors, const unsigned char* palette, unsigned short* pens);
OsdBitmap* osd_create_display(int width, int height, int attributes);
void osd_close_display();
int osd_update_display();
void osd_modify_pen(int pen, unsigned char red, unsigned char green, unsigned char blue);
void osd_get_pen(int pen, unsigned char* red, unsigned char* green, unsigned char* blue);
int osd_update_vectors(int* width, int* height);
// After a hand-over: the screen's rows move to the buffer now being filled,
// which is cleared when a clear is pending.
void osd_screen_switched();
void osd_draw_to(int x, int y, int colour);

// ---- keys, joysticks, mouse and hot keys

constexpr int OSD_MAX_KEY = 115;
enum : int {
    OSD_KEY_ESC = 1, OSD_KEY_1, OSD_KEY_2, OSD_KEY_3, OSD_KEY_4, OSD_KEY_5, OSD_KEY_6, OSD_KEY_7, OSD_KEY_8,
    OSD_KEY_9, OSD_KEY_0, OSD_KEY_MINUS, OSD_KEY_EQUAL, OSD_KEY_BACKSPACE, OSD_KEY_TAB, OSD_KEY_Q, OSD_KEY_W,
    OSD_KEY_E, OSD_KEY_R, OSD_KEY_T, OSD_KEY_Y, OSD_KEY_U, OSD_KEY_I, OSD_KEY_O, OSD_KEY_P, OSD_KEY_OPENBRACE,
    OSD_KEY_CLOSEBRACE, OSD_KEY_ENTER, OSD_KEY_CONTROL, OSD_KEY_A, OSD_KEY_S, OSD_KEY_D, OSD_KEY_F, OSD_KEY_G,
    OSD_KEY_H, OSD_KEY_J, OSD_KEY_K, OSD_KEY_L, OSD_KEY_COLON, OSD_KEY_QUOTE, OSD_KEY_TILDE, OSD_KEY_LEFTSHIFT,
    OSD_KEY_NULL, OSD_KEY_Z, OSD_KEY_X, OSD_KEY_C, OSD_KEY_V, OSD_KEY_B, OSD_KEY_N, OSD_KEY_M, OSD_KEY_COMMA,
    OSD_KEY_STOP, OSD_KEY_SLASH, OSD_KEY_RIGHTSHIFT, OSD_KEY_ASTERISK, OSD_KEY_ALT, OSD_KEY_SPACE,
    OSD_KEY_CAPSLOCK, OSD_KEY_F1, OSD_KEY_F2, OSD_KEY_F3, OSD_KEY_F4, OSD_KEY_F5, OSD_KEY_F6, OSD_KEY_F7,
    OSD_KEY_F8, OSD_KEY_F9, OSD_KEY_F10, OSD_KEY_NUMLOCK, OSD_KEY_SCRLOCK, OSD_KEY_HOME, OSD_KEY_UP,
    OSD_KEY_PGUP, OSD_KEY_MINUS_PAD, OSD_KEY_LEFT, OSD_KEY_5_PAD, OSD_KEY_RIGHT, OSD_KEY_PLUS_PAD, OSD_KEY_END,
    OSD_KEY_DOWN, OSD_KEY_PGDN, OSD_KEY_INS, OSD_KEY_DEL, OSD_KEY_F11, OSD_KEY_F12,
};
static_assert(OSD_KEY_F12 == 85 && OSD_KEY_SCRLOCK == 70 && OSD_KEY_PLUS_PAD == 78);
extern const char* const keynames[85]; // entry k - 1 names code k

enum : int {
    OSD_JOY_LEFT = 1, OSD_JOY_RIGHT, OSD_JOY_UP, OSD_JOY_DOWN, OSD_JOY_FIRE1, OSD_JOY_FIRE2, OSD_JOY_FIRE3,
    OSD_JOY_FIRE4, OSD_JOY_FIRE = 15, OSD_JOY2_LEFT = 16, OSD_JOY2_RIGHT, OSD_JOY2_UP, OSD_JOY2_DOWN,
    OSD_JOY2_FIRE1, OSD_JOY2_FIRE2, OSD_JOY2_FIRE3, OSD_JOY2_FIRE4, OSD_JOY2_FIRE = 30,
};
extern const char* const joynames[30];

extern int CurrentVolume; // master volume 0-100, kept across runs

const char* osd_key_name(int code);
int osd_key_pressed(int code);
// How many of the emulator's reads of Keys have found key `code` down, so far.
// A front end that taps a key lets it go once this has moved: the emulator has
// then seen it, however long that took on a busy machine.
// (KIVO_KEY_READ_DELAY_US=N in the environment slows every read by N us.)
uint32_t osd_key_seen(int code);
int osd_read_key();
int osd_read_keyrepeat();
const char* osd_joy_name(int code);
void osd_poll_joystick();
int osd_joy_pressed(int code);
void osd_trak_read(int* dx, int* dy);
int osd_analogjoy_read(int player);
int osd_handle_event();
void osd_clear_latched_buttons(); // at every display open

// ---- sound channels and samples

struct SampleEntry {
    int32_t length;    // > 0: bytes in data; < 0: minus the host's reference
    int32_t frequency;
    uint8_t resolution;
    uint8_t volume;
    signed char data[1];
};
struct SampleSet {
    int32_t total;
    SampleEntry* sample[1];
};

extern unsigned char No_FM;

void osd_play_sample(int channel, const signed char* data, int len, int freq, int volume, int loop);
void osd_play_streamed_sample(int channel, const signed char* data, int len, int freq, int volume);
void osd_play_sample_16(int channel, const signed short* data, int len, int freq, int volume, int loop);
void osd_play_streamed_sample_16(int channel, const signed short* data, int len, int freq, int volume);
void osd_adjust_sample(int channel, int freq, int volume);
void osd_stop_sample(int channel);
void osd_restart_sample(int channel);
int osd_get_sample_status(int channel);
void osd_set_mastervolume(int volume);
void osd_update_audio();
void osd_ym2203_write(int chip, int reg, int value);
void osd_ym2203_update();
int osd_ym3812_status();
int osd_ym3812_read();
void osd_ym3812_control(int reg);
void osd_ym3812_write(int data);
SampleSet* readsamples(const char** names, const char* game);
