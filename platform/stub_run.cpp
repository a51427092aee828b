// The test double's run: reads the image named in the run options through the
// file services and prints its size and CRC-32. An image whose first line is
// the stub marker is also a script of file actions, one per line:
//   open SLOT TYPE FLAG NAME   osd_fopen(system, NAME, TYPE, FLAG); NAME runs to the line end
//   read SLOT [COUNT]          read COUNT bytes, or up to the end
//   write SLOT TEXT            write TEXT and a line feed
//   seek SLOT OFFSET WHENCE
//   close SLOT
//   crc SLOT                   print the count and CRC-32 of what SLOT has read
//   fail                       end the run as failed
//   hang                       never return and send nothing
//   send ID                    send a request the protocol lacks
// and the display, picture and sound of a frame loop, which runs after the
// script when it opened a display:
//   display W H                open a display of W x H pixels
//   colors                     allocate the known palette (hands over frame 0)
//   picture whole|cells|marked the pattern: repainted every frame, drawn one
//                              sixteenth per frame for the first 16 frames, or
//                              redrawn where marked (all when scrbitmap_dirty)
//   pen P R G B at F           change pen P at emulated frame F
//   clear at F                 clear the screen at emulated frame F
//   tone CH RATE PERIOD VOL    a square wave of PERIOD samples streamed on CH
//   readkey                    wait for a key with osd_read_key and print its code
//   deaf                       a page that reads keys for ever and takes none
//   samples NAME...            load the named samples with readsamples and print each
// Each frame runs the hot keys, the picture, the sound, and on every
// (frameskip + 1)-th frame the hand-over; the loop ends when the hot keys
// end the run.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "host/mainppc.h"
#include "host/osdepend.h"
#include "platform/stub_picture.h"
#include "ui/usrintrf.h"

int frameskip = 0;

// The stub run never enters the CPU loop, which is linked in only through
// the OS layer; should anything start it, its first frame ends the run.
int updatescreen() { return 1; }

namespace {

struct PenChange {
    int frame, pen, r, g, b;
};
struct Tone {
    int channel, rate, period, volume, phase;
};

// The frame loop's state for one run.
struct Loop {
    MachineDriver machine{};
    OsdBitmap* screen = nullptr;
    unsigned short pens[256]{};
    StubPicture picture = StubPicture::NONE;
    std::vector<PenChange> pen_changes;
    std::vector<int> clears;
    std::vector<Tone> tones;
    std::vector<uint8_t> marked; // cells still to draw
    int frame = 0;
    int cells_x = 0, cells_y = 0;
};
Loop* loop = nullptr;

void draw_cell(OsdBitmap* b, int cx, int cy) {
    for (int y = cy * 8; y < cy * 8 + 8 && y < b->height; ++y) {
        uint8_t* row = bitmap_row(b, y);
        for (int x = cx * 8; x < cx * 8 + 8 && x < b->width; ++x)
            row[x] = stub_pattern_pen(x, y);
    }
}

void stub_vh_update(OsdBitmap* b) {
    Loop& l = *loop;
    switch (l.picture) {
    case StubPicture::NONE:
        break;
    case StubPicture::WHOLE:
        for (int cy = 0; cy < l.cells_y; ++cy)
            for (int cx = 0; cx < l.cells_x; ++cx)
                draw_cell(b, cx, cy);
        break;
    case StubPicture::CELLS:
        for (int cy = 0; cy < l.cells_y; ++cy)
            for (int cx = 0; cx < l.cells_x; ++cx)
                if ((cy * l.cells_x + cx) % 16 == l.frame)
                    draw_cell(b, cx, cy);
        break;
    case StubPicture::MARKED:
        if (scrbitmap_dirty) {
            std::fill(l.marked.begin(), l.marked.end(), 1);
            scrbitmap_dirty = 0;
        }
        for (int cy = 0; cy < l.cells_y; ++cy)
            for (int cx = 0; cx < l.cells_x; ++cx) {
                uint8_t& m = l.marked[static_cast<size_t>(cy * l.cells_x + cx)];
                if (m)
                    draw_cell(b, cx, cy);
                m = 0;
            }
        break;
    }
}

void stream_tones(Loop& l) {
    const int fps = l.machine.frames_per_second;
    for (Tone& t : l.tones) {
        const int n = t.rate / fps;
        std::vector<signed char> block(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            block[static_cast<size_t>(i)] = static_cast<signed char>(t.phase < t.period / 2 ? 100 : -100);
            t.phase = (t.phase + 1) % t.period;
        }
        osd_play_streamed_sample(t.channel, block.data(), n, t.rate, t.volume);
    }
    osd_update_audio();
}

void frame_loop(Loop& l) {
    int framecount = 0;
    for (l.frame = 0;; ++l.frame) {
        if (osd_handle_event())
            break;
        for (const PenChange& p : l.pen_changes)
            if (p.frame == l.frame)
                osd_modify_pen(p.pen, static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                               static_cast<unsigned char>(p.b));
        for (int f : l.clears)
            if (f == l.frame)
                osd_clearbitmap(l.screen);
        l.machine.vh_update(l.screen);
        stream_tones(l);
        if (++framecount > frameskip) {
            framecount = 0;
            osd_poll_joystick();
            osd_update_display();
        }
    }
}

void free_font() {
    freegfx(Machine->uifont);
    Machine->uifont = nullptr;
}

constexpr const char marker[] = "#!kivo-stub";

struct Slot {
    HostFile* file = nullptr;
    uLong crc = crc32(0, nullptr, 0);
    long count = 0;
};

void account(Slot& s, const unsigned char* data, int n) {
    s.crc = crc32(s.crc, data, static_cast<uInt>(n));
    s.count += n;
}

int run_script(const std::string& text, const char* game) {
    std::map<std::string, Slot> slots;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int result = 0;
    while (result == 0 && std::getline(lines, line)) {
        ++number;
        if (number == 1 || line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string op, slot;
        in >> op;
        if (op == "fail") {
            std::printf("stub: run failed\n");
            result = 1;
            break;
        }
        if (op == "hang") {
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (op == "display") {
            int w = 0, h = 0;
            in >> w >> h;
            Loop& l = *loop;
            l.machine = *drivers[0]->drv;
            l.machine.screen_width = w;
            l.machine.screen_height = h;
            l.machine.total_colors = 256;
            l.machine.vh_update = stub_vh_update;
            Machine->drv = &l.machine;
            Machine->orientation = 0;
            Machine->pens = l.pens;
            l.screen = osd_create_display(w, h, 0);
            Machine->scrbitmap = l.screen;
            if (!l.screen) {
                std::printf("Unable to initialize display\n");
                result = 1;
                break;
            }
            l.cells_x = (w + 7) / 8;
            l.cells_y = (h + 7) / 8;
            l.marked.assign(static_cast<size_t>(l.cells_x * l.cells_y), 1);
            continue;
        }
        if (op == "colors") {
            std::vector<unsigned char> palette(256 * 3);
            for (int i = 0; i < 256; ++i)
                stub_palette_colour(i, &palette[static_cast<size_t>(3 * i)]);
            osd_allocate_colors(256, palette.data(), loop->pens);
            if (!Machine->uifont)
                Machine->uifont = builduifont();
            continue;
        }
        if (op == "picture") {
            std::string kind;
            in >> kind;
            loop->picture = kind == "whole" ? StubPicture::WHOLE
                            : kind == "cells" ? StubPicture::CELLS
                            : kind == "marked" ? StubPicture::MARKED
                                               : StubPicture::NONE;
            continue;
        }
        if (op == "pen") {
            PenChange p{};
            std::string at;
            in >> p.pen >> p.r >> p.g >> p.b >> at >> p.frame;
            loop->pen_changes.push_back(p);
            continue;
        }
        if (op == "clear") {
            std::string at;
            int f = 0;
            in >> at >> f;
            loop->clears.push_back(f);
            continue;
        }
        if (op == "tone") {
            Tone t{};
            in >> t.channel >> t.rate >> t.period >> t.volume;
            if (t.period >= 2 && t.rate > 0)
                loop->tones.push_back(t);
            continue;
        }
        if (op == "samples") {
            std::vector<std::string> words;
            for (std::string w; in >> w;)
                words.push_back(w);
            std::vector<const char*> names;
            for (const std::string& w : words)
                names.push_back(w.c_str());
            names.push_back(nullptr);
            SampleSet* set = readsamples(names.data(), game);
            if (!set) {
                std::printf("samples: none\n");
                continue;
            }
            for (int i = 0; i < set->total; ++i) {
                if (const SampleEntry* e = set->sample[i])
                    std::printf("sample %d: length %d frequency %d volume %d\n", i, e->length, e->frequency, e->volume);
                else
                    std::printf("sample %d: missing\n", i);
                std::free(set->sample[i]);
            }
            std::free(set);
            continue;
        }
        if (op == "deaf") {
            std::fflush(stdout);
            for (;;)
                osd_read_key();
        }
        if (op == "readkey") {
            std::printf("key %d\n", osd_read_key());
            continue;
        }
        if (op == "send") {
            unsigned id = 0;
            in >> id;
            SendRequest(id, 0, 0);
            continue;
        }
        in >> slot;
        Slot& s = slots[slot];
        if (op == "open") {
            int type = 0, flag = 0;
            in >> type >> flag;
            in.get();
            std::string name;
            std::getline(in, name);
            s = Slot{};
            s.file = osd_fopen(game, name.c_str(), type, flag);
            std::printf("%s: %s\n", slot.c_str(), s.file ? "opened" : "not opened");
        } else if (!s.file) {
            std::printf("stub: line %d: %s is not open\n", number, slot.c_str());
        } else if (op == "read") {
            long want = -1;
            in >> want;
            unsigned char buffer[4096];
            for (;;) {
                int ask = want < 0 || want > 4096 ? 4096 : static_cast<int>(want);
                if (ask == 0)
                    break;
                int n = osd_fread(s.file, buffer, ask);
                if (n <= 0)
                    break;
                account(s, buffer, n);
                if (want > 0)
                    want -= n;
            }
        } else if (op == "write") {
            in.get();
            std::string rest;
            std::getline(in, rest);
            rest += '\n';
            int n = osd_fwrite(s.file, rest.data(), static_cast<int>(rest.size()));
            std::printf("%s: wrote %d bytes\n", slot.c_str(), n);
        } else if (op == "seek") {
            int offset = 0, whence = 0;
            in >> offset >> whence;
            std::printf("%s: seek %d\n", slot.c_str(), osd_fseek(s.file, offset, whence));
        } else if (op == "close") {
            osd_fclose(s.file);
            s.file = nullptr;
        } else if (op == "crc") {
            std::printf("%s: %ld bytes, CRC-32 %08lX\n", slot.c_str(), s.count, s.crc);
        } else {
            std::printf("stub: line %d: unknown action %s\n", number, op.c_str());
        }
    }
    // A script that leaves files open still hands every one of them back.
    for (auto& [name, s] : slots)
        if (s.file)
            osd_fclose(s.file);
    if (result == 0 && loop->screen)
        frame_loop(*loop);
    if (loop->screen)
        osd_close_display();
    free_font();
    Machine->scrbitmap = nullptr;
    Machine->drv = nullptr;
    Machine->pens = nullptr;
    return result;
}

} // namespace

int run_game(int game, RunOptions* options) {
    frameskip = options->frameskip;
    const char* name = drivers[game]->name;
    HostFile* image = osd_fopen(name, options->rom_name[0], FILETYPE_IMAGE, 0);
    if (!image) {
        std::printf("stub: image %s not found\n", options->rom_name[0]);
        return 1;
    }
    std::string text;
    unsigned char buffer[4096];
    int n;
    while ((n = osd_fread(image, buffer, sizeof buffer)) > 0)
        text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    osd_fclose(image);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    std::printf("image %s: %zu bytes, CRC-32 %08lX\n", options->rom_name[0], text.size(), crc);
    for (int d = 0; d < 4; ++d)
        if (options->floppy_name[d][0])
            std::printf("floppy %d: %s\n", d, options->floppy_name[d]);
    int result = 0;
    if (text.compare(0, sizeof marker - 1, marker) == 0) {
        Loop l;
        loop = &l;
        result = run_script(text, name);
        loop = nullptr;
    }
    std::fflush(stdout);
    return result;
}
