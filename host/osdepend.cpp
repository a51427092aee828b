// The OS-dependent services (see osdepend.h).
#include "host/osdepend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "core/common.h"
#include "core/driver.h"
#include "core/gfxlayer.h"
#include "core/kivo.h"
#include "host/mainppc.h"
#include "host/unzip.h"
#include "platform/ppcrt.h"
#include "ui/usrintrf.h"

// Calls from the emulator core for files, display, input and sound end up as requests to the host
// or as plain reads and writes of buffers shared with it. CurrentArray picks which of two pixel,
// vector and channel buffers is being filled. A frame ends in osd_update_display, which draws the
// speed and volume overlays, sets the background pen, pads short sound streams and then hands the
// pixel buffer over. osd_screen_switched re-aims the screen bitmap at the buffer CurrentArray
// names. Keys and ports may change at any moment, so they are read through relaxed atomics.
const char ruvaversion[] = "0.1";

// ---------------------------------------------------------------- files

char ROMZipName[ZIP_PATH_FIELD];
// An empty name means no archive is remembered yet. osd_fopen tries a remembered archive before it
// asks the host, and replaces the name when the host reports an archive.
char SampleZipName[ZIP_PATH_FIELD];

namespace {

// Both kinds keep their bytes in file->data and are read by position. They differ in who owns the
// record: a HOSTFILE_MEMORY record is allocated in osd_fopen, a HOSTFILE_ZIP_MEMBER record comes
// from OpenFileType and must go back through CloseFile.
bool in_memory(const HostFile* f) { return f->kind == HOSTFILE_ZIP_MEMBER || f->kind == HOSTFILE_MEMORY; }

// A null result means archives are neither tried first nor remembered for that file type.
char* remembered_archive(int filetype) {
    switch (filetype) {
    case FILETYPE_ROM: return ROMZipName;
    case FILETYPE_SAMPLE: return SampleZipName;
    default: return nullptr;
    }
}

// Copies the host's archive path with a bound; false when it has no NUL.
bool copy_path(char* to, const char* from) {
    const void* end = std::memchr(from, '\0', ZIP_PATH_FIELD);
    if (!end)
        return false;
    // The extra 1 takes the NUL along: "a.zip" copies 6 bytes. Nothing is written when the check
    // above fails, so the target keeps its old text.
    std::memcpy(to, from, static_cast<const char*>(end) - from + 1);
    return true;
}

} // namespace

// Reads try the remembered archive first, which spares a host request. If that fails, the host is
// asked, and it may answer with an open file or with the path of an archive that holds the member.
// In the second case the member is loaded here into the host's own record. Writes skip the archive
// and go straight to the host.
HostFile* osd_fopen(const char* game, const char* filename, int filetype, int write) {
    char* archive = remembered_archive(filetype);
    if (!write && archive && archive[0] && filename) {
        // Zeroed memory matters, since position must start at 0 for osd_fread.
        auto* file = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
        if (file) {
            if (load_zipped_file(archive, filename, &file->data, &file->length) == 0) {
                file->kind = HOSTFILE_MEMORY;
                return file;
            }
            std::free(file);
        }
    }

    HostFile* file = OpenFileType(game, filename, write ? MODE_NEWFILE : MODE_OLDFILE, filetype);
    if (!file || file->kind != HOSTFILE_ZIP_MEMBER)
        return file;

    char path[ZIP_PATH_FIELD];
    bool ok = copy_path(path, file->zip_path);
    // The path is remembered before the member is loaded, so it stays even if this load fails, and
    // the next read of the same type starts with this archive.
    if (ok && archive)
        std::memcpy(archive, path, std::strlen(path) + 1);
    if (ok && filename && load_zipped_file(path, filename, &file->data, &file->length) == 0)
        return file;
    // The record goes back to the host without a data pointer, whatever the failed load left in
    // it.
    file->data = nullptr;
    CloseFile(file);
    return nullptr;
}

// In-memory files give a short count at the end: with length 100 and position 90, a request for 20
// copies 10 and the next one returns 0. The position is checked here because osd_fseek may leave
// it outside the data.
int osd_fread(HostFile* file, void* buffer, int length) {
    if (length < 1)
        return 0;
    if (!in_memory(file))
        return PPCRead(file->handle, buffer, length);
    if (!file->data || file->position < 0 || file->position >= file->length)
        return 0;
    int n = file->length - file->position;
    if (length < n)
        n = length;
    std::memcpy(buffer, file->data + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

// In-memory files are read-only and answer -1, while a failed host write is reported as 0 bytes
// written.
int osd_fwrite(HostFile* file, const void* buffer, int length) {
    if (in_memory(file))
        return -1;
    int32_t n = PPCWrite(file->handle, buffer, length);
    return n < 0 ? 0 : n;
}

int osd_fseek(HostFile* file, int offset, int whence) {
    if (whence < 0 || whence > 2)
        return -1;
    // The host counts its seek origins from -1, so 0, 1 and 2 (start, current, end) become -1, 0
    // and 1.
    if (!in_memory(file))
        return PPCSeek(file->handle, offset, whence - 1);
    // Positions outside the copy are allowed here; reads check them. The sum
    // is taken wide so that no offset can overflow.
    const int64_t base = whence == 0 ? 0 : whence == 1 ? file->position : file->length;
    // In a 100-byte file, whence 2 with offset -10 gives 90. An offset of -120 gives -20, which is
    // stored, and reads then return 0 until a later seek brings the position back in range.
    int64_t to = base + offset;
    if (to < INT32_MIN)
        to = INT32_MIN;
    if (to > INT32_MAX)
        to = INT32_MAX;
    file->position = static_cast<int32_t>(to);
    return 0;
}

// The data copy is freed for both in-memory kinds, but the record itself is freed here only if
// osd_fopen allocated it. Any other record belongs to the host link and is given back through
// CloseFile.
void osd_fclose(HostFile* file) {
    if (!file)
        return;
    if (in_memory(file)) {
        std::free(file->data);
        file->data = nullptr;
    }
    if (file->kind == HOSTFILE_MEMORY)
        std::free(file);
    else
        CloseFile(file);
}

int osd_faccess(const char*, int) { return 1; }

void osd_led_w(int, int) {}

int osd_fdc_init() { return 1; }
void osd_fdc_exit() {}
void osd_fdc_motors(unsigned char) {}
void osd_fdc_density(unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
                     unsigned char) {}
void osd_fdc_interrupt(int) {}
unsigned char osd_fdc_recal(unsigned char*) { return 0; }
unsigned char osd_fdc_seek(unsigned char, unsigned char*) { return 0; }
unsigned char osd_fdc_step(int, unsigned char*) { return 0; }
unsigned char osd_fdc_format(unsigned char, unsigned char, unsigned char, unsigned char*) { return 0; }
unsigned char osd_fdc_put_sector(unsigned char, unsigned char, unsigned char, unsigned char,
                                 unsigned char*, unsigned char) {
    return 0;
}
unsigned char osd_fdc_get_sector(unsigned char, unsigned char, unsigned char, unsigned char,
                                 unsigned char*) {
    return 0;
}

// ---------------------------------------------------------------- display

OsdBitmap* BitMap = nullptr;
// Set to 1 while the second screen buffer still has to be cleared. osd_clearbitmap on the screen
// flips it to 1, then osd_screen_switched sees it after the switch and clears again, which flips
// it back to 0.
int ClearBitMap = 0;
// The program's own copy of the colours. osd_get_pen answers from here, so it does not depend on
// which buffer is current.
uint8_t Palette[256][3];
int scrbitmap_dirty = 0;

namespace {

void lead_short_streams(); // before a hand-over (sound, below)

// Speed display, kept for the whole program.
int speed_on = 0;       // toggled by F7
int speed_count = 0;    // hand-overs left to show it after F8
bool f7_was_down = false;
bool f8_was_down = false;
// uclock readings of the last ten calls of osd_update_display. After the index moves on, the slot
// it names holds the oldest reading, so the difference to now spans ten hand-overs.
int clock_ring[10];
int clock_index = 0;
int speed_percent = 0;
bool volume_bar_due = false;

bool both_channels() { return ChannelArray[0] && ChannelArray[1]; }

// The row table lies directly behind the header in the same allocation, so one free releases both.
unsigned char** screen_table(OsdBitmap* b) { return reinterpret_cast<unsigned char**>(b + 1); }

int machine_fps() { return Machine->drv ? Machine->drv->frames_per_second : 60; }

// Turns orientation off for the lifetime of the object, so overlay text is placed in plain screen
// coordinates. The destructor restores it on every way out of the drawing function.
struct OrientationOff {
    int saved = Machine->orientation;
    OrientationOff() { Machine->orientation = 0; }
    ~OrientationOff() { Machine->orientation = saved; }
};

void draw_char(int code, int color, int x, int y) {
    drawgfx(Machine->scrbitmap ? Machine->scrbitmap : BitMap, Machine->uifont, static_cast<unsigned>(code),
            static_cast<unsigned>(color), 0, 0, x, y, nullptr, DRAWMODE_OPAQUE, 0);
}

void draw_speed() {
    if (!Machine->uifont || !BitMap)
        return;
    OrientationOff off;
    const int fps = machine_fps();
    char text[40];
    // The second number is the rate of frames really shown, rounded: at 60 fps, frameskip 1 and
    // 100 percent it is (60 / 2 * 100 + 50) / 100 = 30. The count n then right-aligns the text,
    // with character i placed n - i widths from the right edge.
    const int n = std::snprintf(text, sizeof text, " %3d%%(%3d/%d fps)", speed_percent,
                                (fps / (frameskip + 1) * speed_percent + 50) / 100, fps);
    const int w = Machine->uifont->width;
    OsdBitmap* screen = Machine->scrbitmap ? Machine->scrbitmap : BitMap;
    for (int i = 0; i < n; ++i)
        draw_char(static_cast<unsigned char>(text[i]), 0, screen->width - w * (n - i), 0);
}

// The bar is 24 characters wide and centred: an end piece on each side and 22 cells between them.
// Each filled cell stands for 5 volume steps, so volume 50 fills cells 1 to 10 and volume 100
// fills cells 1 to 20. Cells 0 and 21 stay blank.
void draw_volume_bar() {
    if (!Machine->uifont || !BitMap)
        return;
    OrientationOff off;
    const int w = Machine->uifont->width;
    const int x0 = (Machine->uiwidth - 24 * w) / 2;
    const int y = Machine->uiymin + Machine->uiheight / 2;
    draw_char(16, 2, Machine->uixmin + x0, y);
    draw_char(17, 2, Machine->uixmin + x0 + 23 * w, y);
    for (int i = 0; i < 22; ++i)
        draw_char(i >= 1 && i <= CurrentVolume / 5 ? 21 : ' ', 0, Machine->uixmin + x0 + (i + 1) * w, y);
}

} // namespace

// Must run after CurrentArray has changed. The table made by osd_create_display holds the rows of
// buffer 0 and then those of buffer 1, so a switch only moves the line pointer by height entries
// and copies no pixels.
void osd_screen_switched() {
    if (!BitMap)
        return;
    BitMap->line = screen_table(BitMap) + (CurrentArray ? BitMap->height : 0);
    if (ClearBitMap)
        osd_clearbitmap(BitMap);
}

int osd_init() { return 0; }
void osd_exit() {}

// A replacement must return zeroed memory that std::free accepts, because osd_free_bitmap releases
// it that way.
void* (*osd_bitmap_alloc)(size_t count, size_t size) = std::calloc;

// Header, row table and pixels share one allocation, so a bitmap is released with a single free.
// Width and height are given in the game's orientation and swapped here when the screen is turned.
OsdBitmap* osd_new_bitmap(int width, int height, int depth) {
    if (Machine->orientation & ORIENT_SWAP_XY)
        std::swap(width, height);
    if (width < 1 || height < 1)
        return nullptr;
    // Any depth other than 16 is treated as 8.
    depth = depth == 16 ? 16 : 8;
    // Tall bitmaps are ordinary (a cartridge's whole tile set is one), so
    // only a size no allocation can have is refused here; the rest is up to
    // the allocator. Both sides are below 2^31 and the factors small, so
    // these sums and products fit in 64 bits.
    const uint64_t bpp = static_cast<uint64_t>(depth / 8);
    const uint64_t spare = width > 32 ? 8 : 0;
    uint64_t row = (static_cast<uint64_t>(width) + 2 * spare) * bpp;
    // Rows are rounded up to a multiple of 4 bytes: a width of 33 at 8 bits gives 33 + 16 = 49,
    // which becomes 52.
    row = (row + 3) & ~uint64_t{3};
    const uint64_t rows = static_cast<uint64_t>(height) + 2 * spare;
    const uint64_t table = sizeof(OsdBitmap) + sizeof(unsigned char*) * static_cast<uint64_t>(height);
    const uint64_t bytes = table + row * rows;
    if (bytes > static_cast<uint64_t>(PTRDIFF_MAX))
        return nullptr;
    auto* b = static_cast<OsdBitmap*>(osd_bitmap_alloc(1, static_cast<size_t>(bytes)));
    if (!b)
        return nullptr;
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->line = reinterpret_cast<unsigned char**>(b + 1);
    unsigned char* pixels = reinterpret_cast<unsigned char*>(b) + table;
    for (size_t r = 0; r < static_cast<size_t>(height); ++r)
        b->line[r] = pixels + (r + spare) * row;
    return b;
}

void osd_free_bitmap(OsdBitmap* bitmap) { std::free(bitmap); }

// Rows are cleared one at a time through the line table, because they need not be adjacent and the
// bytes between them are not part of the picture. For the screen this reaches only the buffer that
// line points at now.
void osd_clearbitmap(OsdBitmap* bitmap) {
    if (!bitmap)
        return;
    const size_t bytes = static_cast<size_t>(bitmap->width) * (bitmap->depth == 16 ? 2 : 1);
    for (int r = 0; r < bitmap->height; ++r)
        std::memset(bitmap->line[r], 0, bytes);
    if (bitmap == BitMap) {
        ClearBitMap ^= 1;
        layer_mark_full_screen_dirty();
        // Character screens redraw only marked cells; a cleared screen must
        // come back whole, so they are told to redraw everything.
        scrbitmap_dirty = 1;
    }
}

void osd_mark_dirty(int, int, int, int, int) {}

// With 32768 colours no pens or palette entries are written and only the screen update is done.
// Otherwise pens map one to one, and entries from 256 on get a pen number but no colour. Call it
// after osd_create_display, which resets the pixel palettes to black.
int osd_allocate_colors(unsigned int totalcolors, const unsigned char* palette, unsigned short* pens) {
    if (totalcolors != 32768) {
        for (unsigned i = 0; i < totalcolors; ++i) {
            if (pens)
                pens[i] = static_cast<unsigned short>(i);
            if (i >= 256 || !palette)
                continue;
            const unsigned char* c = palette + 3 * i;
            for (int k = 0; k < 3; ++k)
                Palette[i][k] = c[k];
            if (PixelArray[0]) {
                PaletteEntry& e = PixelArray[0]->palette[i];
                e.red = c[0];
                e.green = c[1];
                e.blue = c[2];
            }
            for (int v = 0; v < 2 && VectorArray[0]; ++v)
                if (VectorArray[v]) {
                    PaletteEntry& e = VectorArray[v]->palette[i];
                    e.red = c[0];
                    e.green = c[1];
                    e.blue = c[2];
                }
        }
    }
    osd_update_display();
    return 0;
}

OsdBitmap* osd_create_display(int width, int height, int attributes) {
    osd_clear_latched_buttons();
    if (Machine->orientation & ORIENT_SWAP_XY)
        std::swap(width, height);
    if (attributes & VIDEO_ATTR_VECTOR) {
        // Vector games are enlarged to at least the size in Options. This comes after the swap, so
        // the options are in screen orientation: a 400 wide game with an option of 640 opens 640
        // wide.
        width = std::max<int>(width, static_cast<int>(Options[OPT_VECTOR_WIDTH]));
        height = std::max<int>(height, static_cast<int>(Options[OPT_VECTOR_HEIGHT]));
    }
    // Both entries of PixelArray are used below without a check, so they must be in place once
    // VideoOpen has succeeded.
    if (width < 1 || height < 1 || !VideoOpen(width, height, 0))
        return nullptr;
    // Room for two row tables, one per pixel buffer, since no pixels are stored here. If this
    // fails, the video just opened has to be closed again.
    auto* b = static_cast<OsdBitmap*>(
        std::calloc(1, sizeof(OsdBitmap) + sizeof(unsigned char*) * 2 * static_cast<size_t>(height)));
    if (!b) {
        VideoClose();
        return nullptr;
    }
    BitMap = b;
    b->width = width;
    b->height = height;
    b->depth = 8;
    b->line = screen_table(b);
    ClearBitMap = 0;
    for (int buf = 0; buf < 2; ++buf) {
        PixelBuffer* p = PixelArray[buf];
        // The buffer may be larger than the picture, so the first row starts at the origin
        // offsets. With height 224, row 3 of buffer 1 is table entry 227.
        unsigned char* start = p->base + static_cast<ptrdiff_t>(p->x_origin) * p->pixel_bytes +
                               static_cast<ptrdiff_t>(p->y_origin) * p->row_bytes;
        for (int r = 0; r < height; ++r)
            b->line[buf * height + r] = start + static_cast<ptrdiff_t>(r) * p->row_bytes;
    }
    for (int i = 0; i < 256; ++i) {
        PixelArray[1]->palette[i] = {0, 0, 0, 0};
        // The first member starts as 1 in buffer 0 and as 0 in buffer 1. osd_allocate_colors later
        // fills in only red, green and blue and leaves that member as set here.
        PixelArray[0]->palette[i] = {1, 0, 0, 0};
    }
    set_ui_visarea(0, 0, width - 1, height - 1);
    return b;
}

void osd_close_display() {
    std::free(BitMap);
    // A null BitMap makes osd_screen_switched, osd_clearbitmap and the overlay drawing return at
    // once, so they do not touch the closed buffers.
    BitMap = nullptr;
    VideoClose();
}

int osd_update_display() {
    const bool f8 = osd_key_pressed(OSD_KEY_F8);
    // The keys act on the change from up to down, so holding one counts once. F8 steps frameskip
    // through 0, 1, 2, 3 and back to 0, and shows the speed for a while.
    if (f8 && !f8_was_down) {
        speed_count = 50;
        frameskip = (frameskip + 1) % 4;
    }
    f8_was_down = f8;
    bool clear_due = false;
    const bool f7 = osd_key_pressed(OSD_KEY_F7);
    if (f7 && !f7_was_down) {
        speed_on ^= 1;
        if (!speed_on)
            clear_due = true;
    }
    f7_was_down = f7;
    // When the F8 display runs out, its text has to be wiped, unless F7 keeps the display on.
    if (speed_count && --speed_count == 0 && !speed_on)
        clear_due = true;

    const int now = uclock();
    clock_index = (clock_index + 1) % 10;
    if (now != clock_ring[clock_index]) {
        // t is the number of game frames due in the measured time, taking uclock as milliseconds.
        // At 60 fps and frameskip 0, ten hand-overs in 167 give t = 10 and (1000 + 5) / 10 = 100
        // percent. A t of 0 keeps the last percentage and avoids a division by zero.
        const uint32_t t = static_cast<uint32_t>(machine_fps()) *
                           static_cast<uint32_t>(now - clock_ring[clock_index]) / 1000u;
        if (t != 0)
            speed_percent = static_cast<int>((1000u * static_cast<uint32_t>(frameskip + 1) + t / 2) / t);
        clock_ring[clock_index] = now;
    }
    if (speed_on || speed_count)
        draw_speed();
    // The bar is drawn here rather than in the hot keys, so that a screen
    // refresh that repaints everything does not hide it.
    if (volume_bar_due) {
        draw_volume_bar();
        volume_bar_due = false;
    }
    if (!PixelArray[CurrentArray])
        return 0;
    PixelArray[CurrentArray]->background_pen = Machine->pens ? Machine->pens[0] : 0;
    // Padding has to come before the hand-over, while the channel buffer still holds the waiting
    // blocks.
    lead_short_streams();
    VSetPixelFrame();
    // Clearing waits until the finished frame has been handed over, so that frame is not wiped.
    if (clear_due)
        osd_clearbitmap(BitMap);
    return 0;
}

void osd_modify_pen(int pen, unsigned char red, unsigned char green, unsigned char blue) {
    if (pen < 0 || pen > 255)
        return;
    Palette[pen][0] = red;
    Palette[pen][1] = green;
    Palette[pen][2] = blue;
    // Only the current buffer gets the new colour, with the first member set to 1.
    if (PixelArray[CurrentArray])
        PixelArray[CurrentArray]->palette[pen] = {1, red, green, blue};
    if (VectorArray[CurrentArray])
        VectorArray[CurrentArray]->palette[pen] = {1, red, green, blue};
}

void osd_get_pen(int pen, unsigned char* red, unsigned char* green, unsigned char* blue) {
    pen &= 0xFF;
    *red = Palette[pen][0];
    *green = Palette[pen][1];
    *blue = Palette[pen][2];
}

// Without a vector buffer (the host here has none) both do nothing.
int osd_update_vectors(int* width, int* height) {
    VectorBuffer* v = VectorArray[CurrentArray];
    if (!v)
        return 0;
    // Starts an empty point list for the next frame. The size is returned in the game's
    // orientation, so osd_draw_to can swap the coordinates back.
    v->points = 0;
    *width = v->width;
    *height = v->height;
    if (Machine->orientation & ORIENT_SWAP_XY)
        std::swap(*width, *height);
    return 0;
}

// Coordinates are swapped first and flipped afterwards, so the flips work on screen axes: with a
// width of 320, x = 0 becomes 319. A negative colour skips the colour table and is stored as it
// is. Points beyond the buffer's capacity are dropped.
void osd_draw_to(int x, int y, int colour) {
    VectorBuffer* v = VectorArray[CurrentArray];
    if (!v)
        return;
    if (Machine->orientation & ORIENT_SWAP_XY)
        std::swap(x, y);
    if (Machine->orientation & ORIENT_FLIP_X)
        x = v->width - 1 - x;
    if (Machine->orientation & ORIENT_FLIP_Y)
        y = v->height - 1 - y;
    if (colour >= 0 && Machine->gfx[0] && Machine->gfx[0]->colortable)
        colour = Machine->gfx[0]->colortable[colour];
    if (v->points < v->capacity)
        v->point[v->points++] = {static_cast<int16_t>(x), static_cast<int16_t>(y), colour};
}

// ---------------------------------------------------------------- keys

const char* const keynames[85] = {
    "ESC", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "MINUS", "EQUAL", "BACKSPACE", "TAB", "Q", "W",
    "E", "R", "T", "Y", "U", "I", "O", "P", "OPENBRACE", "CLOSEBRACE", "ENTER", "CONTROL", "A", "S", "D", "F",
    "G", "H", "J", "K", "L", "COLON", "QUOTE", "TILDE", "LEFTSHIFT", "NULL", "Z", "X", "C", "V", "B", "N", "M",
    "COMMA", "STOP", "SLASH", "RIGHTSHIFT", "ASTERISK", "ALT", "SPACE", "CAPSLOCK", "F1", "F2", "F3", "F4",
    "F5", "F6", "F7", "F8", "F9", "F10", "NUMLOCK", "SCRLOCK", "HOME", "UP", "PGUP", "MINUS PAD", "LEFT",
    "5 PAD", "RIGHT", "PLUS PAD", "END", "DOWN", "PGDN", "INS", "DEL", "F11", "F12",
};

const char* const joynames[30] = {
    "Left", "Right", "Up", "Down", "Button A", "Button B", "Button C", "Button D", "Button E", "Button F",
    "Button G", "Button H", "Button I", "Button J", "Any Button", "J2 Left", "J2 Right", "J2 Up", "J2 Down",
    "J2 Button A", "J2 Button B", "J2 Button C", "J2 Button D", "J2 Button E", "J2 Button F", "J2 Button G",
    "J2 Button H", "J2 Button I", "J2 Button J", "J2 Any Button",
};

int CurrentVolume = 100;

namespace {

// Fire buttons of the first player as of the last osd_poll_joystick. osd_joy_pressed reads these,
// so they stay the same between two polls.
int joy_b[4];
int volume_count = 0;

// Counts the reads that found each key down, not the presses, so a held key keeps counting. The
// counts are never reset; a caller of osd_key_seen compares two values to learn that a press was
// noticed.
std::atomic<uint32_t> key_seen[OSD_MAX_KEY + 1];

// Test seam: KIVO_KEY_READ_DELAY_US makes every read of Keys sleep that many
// microseconds first, for runs on a machine made slow on purpose.
int key_read_delay() {
    // The variable is read once, on the first key read, so later changes to it have no effect.
    static const int us = [] {
        const char* v = std::getenv("KIVO_KEY_READ_DELAY_US");
        return v ? std::atoi(v) : 0;
    }();
    return us;
}

// The host writes keys and ports at any time; relaxed atomic loads keep the
// busy waits from being folded into one read.
uint8_t key_state(int code) {
    if (const int delay = key_read_delay(); delay > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    const uint8_t state = std::atomic_ref<uint8_t>(Keys[code]).load(std::memory_order_relaxed);
    if (state && code > 0)
        key_seen[code].fetch_add(1, std::memory_order_release);
    return state;
}
bool key_down(int code) { return Keys && key_state(code) != 0; }
// Entry 0 of Keys is no key but the host's quit request.
bool quit_pending() { return Keys && key_state(0) != 0; }

int32_t port_word(int32_t& w) { return std::atomic_ref<int32_t>(w).load(std::memory_order_relaxed); }
int8_t port_byte(int8_t& b) { return std::atomic_ref<int8_t>(b).load(std::memory_order_relaxed); }

// One step of a busy wait. It keeps handing over the channel buffer, so a volume change made just
// before the wait still reaches the host.
void spin() {
    if (both_channels())
        ASetChannelFrame(ChannelArray[CurrentArray]);
    std::this_thread::yield();
}

void wait_while_down(int code) {
    while (key_down(code))
        spin();
}

// CurrentVolume is left alone, so callers mute with 0 and later restore the level with
// set_master(CurrentVolume).
void set_master(int volume) {
    if (!both_channels())
        return;
    ChannelBuffer* c = ChannelArray[CurrentArray];
    c->master_volume = volume;
    c->flags = CHANNEL_FLAG_VOLUME;
}

void pause_run() {
    const int fps = machine_fps();
    const int fw = Machine->uifont ? Machine->uifont->width : 8;
    const int fh = Machine->uifont ? Machine->uifont->height : 8;
    const DisplayTextLine lines[] = {{"PAUSED", UI_COLOR_WARNING, (Machine->uiwidth - fw * 6) / 2,
                                      (Machine->uiheight - fh) / 2},
                                     {nullptr, 0, 0, 0}};
    set_master(0);
    // Waits for the key that started the pause to be released, otherwise the loop below would see
    // it and end at once.
    wait_while_down(OSD_KEY_SCRLOCK);
    for (int i = 0;;) {
        if (key_down(OSD_KEY_SCRLOCK) || osd_key_pressed(OSD_KEY_ESC))
            break;
        if (key_down(OSD_KEY_TAB))
            setup_menu();
        osd_clearbitmap(BitMap);
        if (Machine->drv && Machine->drv->vh_update)
            Machine->drv->vh_update(Machine->scrbitmap);
        if (i < fps / 2)
            displaytext(lines, 0);
        else
            osd_update_display();
        // i counts one second of passes and makes the text blink: at 60 fps it shows on passes 0
        // to 29 and is gone on 30 to 59. The guard avoids a remainder by zero when a driver gives
        // no frame rate.
        i = (i + 1) % (fps > 0 ? fps : 1);
    }
    // For a quit request this loop ends on its first check, because osd_key_pressed reports it
    // pressed and released in turn. That check also sets the request back to 1, so the next test
    // for ESC sees it and the run can end.
    while (osd_key_pressed(OSD_KEY_ESC))
        spin();
    wait_while_down(OSD_KEY_SCRLOCK);
    set_master(CurrentVolume);
    osd_clearbitmap(BitMap);
}

} // namespace

void osd_clear_latched_buttons() {
    for (int& b : joy_b)
        b = 0;
}

uint32_t osd_key_seen(int code) {
    return code > 0 && code <= OSD_MAX_KEY ? key_seen[code].load(std::memory_order_acquire) : 0;
}

const char* osd_key_name(int code) { return code >= 1 && code <= 85 ? keynames[code - 1] : "None"; }

int osd_key_pressed(int code) {
    // Codes come from the settings file too; only real key codes are read.
    if (!Keys || code < 1 || code > OSD_MAX_KEY)
        return 0;
    if (code == OSD_KEY_ESC && quit_pending()) {
        // A quit request plays the part of an ESC key that is pressed and let go. A value of 1
        // becomes 2 and reads as pressed; the next call turns 2 back into 1 and reads as released.
        // Loops that wait for ESC to come up therefore finish, and the request stays pending.
        std::atomic_ref<uint8_t> quit(Keys[0]);
        if (quit.load(std::memory_order_relaxed) == 1) {
            quit.store(2, std::memory_order_relaxed);
            return 1;
        }
        quit.store(1, std::memory_order_relaxed);
        return 0;
    }
    return key_state(code) != 0;
}

// First waits until no key is down, so a key still held from before is not taken as the answer,
// then returns the lowest code found down. A quit request ends either wait as ESC and is left
// pending for the caller's own checks.
int osd_read_key() {
    if (quit_pending())
        return OSD_KEY_ESC;
    for (;;) {
        bool any = false;
        for (int k = 1; k <= OSD_MAX_KEY && !any; ++k)
            any = key_down(k);
        if (!any)
            break;
        InputUpdate(1);
        if (quit_pending())
            return OSD_KEY_ESC;
    }
    for (;;) {
        for (int k = 1; k <= OSD_MAX_KEY; ++k)
            if (key_down(k))
                return k;
        InputUpdate(1);
        if (quit_pending())
            return OSD_KEY_ESC;
    }
}

int osd_read_keyrepeat() { return osd_read_key(); }

const char* osd_joy_name(int code) { return code >= 1 && code <= 30 ? joynames[code - 1] : "Unknown"; }

void osd_poll_joystick() {
    if (!Port1 || !Port2)
        return;
    // Device 2 is the kind osd_trak_read takes motion from. Its three buttons then count for the
    // first player, joined with those of port 1, while the fourth button comes from port 1 alone.
    if (port_word(Port2->device) == 2) {
        for (int i = 0; i < 3; ++i)
            joy_b[i] = port_byte(Port1->buttons[i]) | port_byte(Port2->buttons[i]);
        joy_b[3] = port_byte(Port1->buttons[3]);
    } else {
        for (int i = 0; i < 4; ++i)
            joy_b[i] = port_byte(Port1->buttons[i]);
    }
}

// The first player's buttons come from the last poll, while directions and the second player's
// buttons are read live. Directions count only when the port's device is 1.
int osd_joy_pressed(int code) {
    if (!Port1 || !Port2)
        return 0;
    if (code >= OSD_JOY_LEFT && code <= OSD_JOY_DOWN)
        return port_word(Port1->device) == 1 ? port_byte(Port1->directions[code - OSD_JOY_LEFT]) : 0;
    if (code >= OSD_JOY_FIRE1 && code <= OSD_JOY_FIRE4)
        return joy_b[code - OSD_JOY_FIRE1];
    if (code == OSD_JOY_FIRE)
        return joy_b[0] | joy_b[1] | joy_b[2] | joy_b[3];
    if (code >= OSD_JOY2_LEFT && code <= OSD_JOY2_DOWN)
        return port_word(Port2->device) == 1 ? port_byte(Port2->directions[code - OSD_JOY2_LEFT]) : 0;
    if (code >= OSD_JOY2_FIRE1 && code <= OSD_JOY2_FIRE4)
        return port_byte(Port2->buttons[code - OSD_JOY2_FIRE1]);
    if (code == OSD_JOY2_FIRE)
        return port_byte(Port2->buttons[0]) | port_byte(Port2->buttons[1]) | port_byte(Port2->buttons[2]) |
               port_byte(Port2->buttons[3]);
    return 0;
}

void osd_trak_read(int* dx, int* dy) {
    *dx = *dy = 0;
    if (!Port2 || port_word(Port2->device) != 2)
        return;
    // Motion the host adds between the read and the zeroing is kept.
    *dx = std::atomic_ref<int32_t>(Port2->motion_x).exchange(0, std::memory_order_relaxed);
    *dy = std::atomic_ref<int32_t>(Port2->motion_y).exchange(0, std::memory_order_relaxed);
}

int osd_analogjoy_read(int) { return 1000000; }

// A result of 1 asks the caller to end the run. The volume keys move one step per call while held,
// unless left shift is down.
int osd_handle_event() {
    if (osd_key_pressed(OSD_KEY_ESC))
        return 1;
    if (key_down(OSD_KEY_MINUS_PAD) && !key_down(OSD_KEY_LEFTSHIFT)) {
        CurrentVolume = std::max(CurrentVolume - 1, 0);
        set_master(CurrentVolume);
        volume_count = 50;
    }
    if (key_down(OSD_KEY_PLUS_PAD) && !key_down(OSD_KEY_LEFTSHIFT)) {
        CurrentVolume = std::min(CurrentVolume + 1, 100);
        set_master(CurrentVolume);
        volume_count = 50;
    }
    if (key_down(OSD_KEY_SCRLOCK))
        pause_run();
    if (key_down(OSD_KEY_TAB)) {
        // The sound is muted while the menu is open, and the key must come up first so that the
        // menu does not see the same press. If the menu asks to end the run, the volume stays at
        // 0.
        set_master(0);
        wait_while_down(OSD_KEY_TAB);
        if (setup_menu())
            return 1;
        set_master(CurrentVolume);
    }
    if (key_down(OSD_KEY_F5)) {
        set_master(0);
        wait_while_down(OSD_KEY_F5);
        if (showcharset())
            return 1;
        set_master(CurrentVolume);
    }
    if (volume_count == 0)
        return 0;
    // Each volume step restarts the count at 50. While it runs, the bar is requested anew on every
    // call; when it reaches 0, the screen is cleared to remove the bar.
    if (--volume_count == 0) {
        osd_clearbitmap(BitMap);
        return 0;
    }
    volume_bar_due = true;
    return 0;
}

// ---------------------------------------------------------------- sound

unsigned char No_FM = 1;

namespace {

// Gives the channel in the current buffer, or null without sound buffers or for a channel number
// out of range. The result should not be kept, as CurrentArray may change.
SoundChannel* channel_of(int channel) {
    if (!both_channels() || channel < 0 || channel >= SOUND_CHANNELS)
        return nullptr;
    return &ChannelArray[CurrentArray]->channel[channel];
}

// Blocks joined into each channel's waiting stream since the last hand-over.
int streamed_blocks[SOUND_CHANNELS];

// The exact command play writes for a streamed block. Finding it unchanged means the block is
// still waiting and may be extended. osd_adjust_sample only adds bits it already has, while a stop
// or restart replaces it. A looped osd_play_sample writes the same value, which is why
// lead_short_streams checks streamed_blocks as well.
constexpr int32_t STREAMED = SOUND_CMD_LOOP | SOUND_CMD_FREQUENCY | SOUND_CMD_VOLUME | SOUND_CMD_NEW_DATA |
                             SOUND_CMD_DATA_COPIED;

void play(int channel, const signed char* data, int len, int freq, int volume, int loop, bool streamed) {
    SoundChannel* c = channel_of(channel);
    if (!c || len == 0)
        return;
    c->frequency = freq;
    // Scales 0 to 255 down to 0 to 100: 128 becomes 50.
    c->volume = volume * 100 / 255;
    // A negative length names a sample the host already holds, as set up by readsamples: -7
    // selects reference 7. No data is copied then.
    if (len < 0) {
        c->data = -static_cast<intptr_t>(len);
        c->command = SOUND_CMD_HOST_SAMPLE | SOUND_CMD_VOLUME | SOUND_CMD_FREQUENCY | (loop ? SOUND_CMD_LOOP : 0);
        return;
    }
    // Frames that are not handed over still stream a block each; it joins
    // the block already waiting, so skipped frames are heard too.
    int at = streamed && c->command == STREAMED ? c->length : 0;
    if (at < 0 || at > SOUND_CHANNEL_DATA)
        at = 0;
    // There is no reset at the hand-over. The count restarts at 1 when the block finds nothing
    // waiting, and a plain sample sets it to 0.
    streamed_blocks[channel] = !streamed ? 0 : at == 0 ? 1 : streamed_blocks[channel] + 1;
    int n = len;
    if (at + n > SOUND_CHANNEL_DATA) {
        std::printf("audio clipping\n");
        // Only what still fits is kept: with 100 bytes left, a block of 300 is cut to 100, and a
        // full buffer takes nothing more.
        n = SOUND_CHANNEL_DATA - at;
    }
    if (n > 0 && data)
        std::memcpy(c->own_data + at, data, static_cast<size_t>(n));
    c->length = at + n;
    c->data = reinterpret_cast<intptr_t>(c->own_data);
    c->command = SOUND_CMD_FREQUENCY | SOUND_CMD_VOLUME | SOUND_CMD_NEW_DATA | SOUND_CMD_DATA_COPIED |
                 (loop ? SOUND_CMD_LOOP : 0);
}

// A hand-over stands for frameskip + 1 frames. A stream that began within
// them, as every stream does in the first hand-over of a run, has fewer
// blocks than that; left so, the host would play it out too early and fill
// the rest of the hand-over by repeating it. Silence in front keeps it in
// step with the frames.
void lead_short_streams() {
    if (!both_channels())
        return;
    const int frames = frameskip + 1;
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        SoundChannel& c = ChannelArray[CurrentArray]->channel[i];
        const int blocks = streamed_blocks[i];
        if (c.command != STREAMED || blocks <= 0 || blocks >= frames || c.length <= 0)
            continue;
        // One block's length times the number of missing blocks. With frameskip 3 and two blocks
        // of 200 bytes waiting, that is 400 / 2 * (4 - 2) = 400 bytes of silence, 800 in all.
        const int lead = c.length / blocks * (frames - blocks);
        if (c.length + lead > SOUND_CHANNEL_DATA)
            continue;
        // The ranges can overlap when the stream is longer than the lead, so memmove is needed
        // here. The silence may only be written after the move.
        std::memmove(c.own_data + lead, c.own_data, static_cast<size_t>(c.length));
        std::memset(c.own_data, 0, static_cast<size_t>(lead));
        c.length += lead;
    }
}

} // namespace

void osd_play_sample(int channel, const signed char* data, int len, int freq, int volume, int loop) {
    play(channel, data, len, freq, volume, loop, false);
}
void osd_play_streamed_sample(int channel, const signed char* data, int len, int freq, int volume) {
    play(channel, data, len, freq, volume, 1, true);
}
void osd_play_sample_16(int, const signed short*, int, int, int, int) {}
void osd_play_streamed_sample_16(int, const signed short*, int, int, int) {}

void osd_adjust_sample(int channel, int freq, int volume) {
    if (SoundChannel* c = channel_of(channel)) {
        c->frequency = freq;
        c->volume = volume * 100 / 255;
        // The bits are added, so new data still waiting under this command is not lost.
        c->command |= SOUND_CMD_FREQUENCY | SOUND_CMD_VOLUME;
    }
}

void osd_stop_sample(int channel) {
    // Replaces the whole command, so a waiting block is dropped and the next streamed block starts
    // the buffer afresh.
    if (SoundChannel* c = channel_of(channel))
        c->command = SOUND_CMD_STOP;
}

void osd_restart_sample(int channel) {
    if (SoundChannel* c = channel_of(channel))
        c->command = SOUND_CMD_RESTART;
}

int osd_get_sample_status(int) { return -1; }

void osd_set_mastervolume(int volume) { set_master(volume); }

void osd_update_audio() {
    if (both_channels())
        ASetChannelFrame(ChannelArray[CurrentArray]);
}

void osd_ym2203_write(int, int, int) {}
void osd_ym2203_update() {}
int osd_ym3812_status() { return 0; }
int osd_ym3812_read() { return 0; }
void osd_ym3812_control(int) {}
void osd_ym3812_write(int) {}

// The list ends with a null pointer. A first name such as "*common" is no sample but names a
// second set to search when the game has no file of its own. Entry i always belongs to name i, and
// an empty name or a failed load leaves it null.
SampleSet* readsamples(const char** names, const char* game) {
    if (!both_channels() || !names || !names[0])
        return nullptr;
    const char* shared = nullptr;
    const char** first = names;
    if (names[0][0] == '*') {
        shared = names[0] + 1;
        first = names + 1;
    }
    int total = 0;
    while (first[total])
        ++total;
    if (total == 0)
        return nullptr;
    // SampleSet ends in an array of pointers, so the size is the offset of that array plus one
    // pointer per name. Zeroed memory makes each entry null until it is loaded.
    auto* set = static_cast<SampleSet*>(
        std::calloc(1, offsetof(SampleSet, sample) + sizeof(SampleEntry*) * static_cast<size_t>(total)));
    if (!set)
        return nullptr;
    set->total = total;
    for (int i = 0; i < total; ++i) {
        if (!first[i][0])
            continue;
        HostFile* f = osd_fopen(game, first[i], FILETYPE_SAMPLE, 0);
        if (!f && shared)
            f = osd_fopen(shared, first[i], FILETYPE_SAMPLE, 0);
        if (!f)
            continue;
        if (const HostSampleInfo* info = AReadSound(0, f->handle)) {
            if (auto* e = static_cast<SampleEntry*>(std::calloc(1, sizeof(SampleEntry)))) {
                // The negated reference is what play expects: passed on as the length, it selects
                // the sample held by the host.
                e->length = -info->reference;
                e->frequency = info->frequency;
                e->resolution = 8;
                e->volume = info->volume;
                set->sample[i] = e;
            }
        }
        // The file can be closed at once, because the entry keeps only the host's reference and
        // copied values.
        osd_fclose(f);
    }
    return set;
}
