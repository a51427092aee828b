// A fake host for the display, key and sound services: it owns the buffers a
// real host would, answers in the sender's thread and records every frame,
// with the glyphs of text drawn in it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "core/tests/glyphs/glyphfont.h"
#include "host/hostrecords.h"

extern int frameskip; // of the run unit

struct PPCMsgPort;
struct PPCMessage;

// One glyph of the text font found in a handed-over picture.
using Draw = Glyph;
// The glyphs of every hand-over since the last DisplayHost::forget().
extern std::vector<Draw> draws;
extern int marks; // layer_mark_full_screen_dirty calls

struct Frame {
    intptr_t value;
    int changed;
    std::array<int32_t, SOUND_CHANNELS> commands;
    int32_t flags, master;
};

struct DisplayHost {
    // Wide enough for the speed figure and the volume bar.
    static constexpr int W = 256, H = 32, PITCH = W + 32;
    PPCMsgPort* host_port;
    PPCMsgPort* task_port;
    PPCMessage* answer;
    PixelBuffer pixel[2]{};
    std::vector<uint8_t> memory[2];
    uint8_t keys[256]{};
    PortState port1{}, port2{};
    ChannelBuffer channels[2]{};
    SoundChannel records[2][SOUND_CHANNELS]{};
    int8_t areas[2][SOUND_CHANNELS][SOUND_CHANNEL_DATA]{};
    VideoOpenReply reply{};
    bool refuse = false;
    std::vector<Frame> frames;
    std::vector<uint32_t> ids;
    std::function<int32_t(int)> clock = [](int n) { return 16 * (n + 1); };
    std::function<void()> on_input_update;
    std::function<void(int)> on_frame; // after the frame is recorded, with its index
    // MSG_OPEN_FILE answers by file name; MSG_READ_SOUND answers by handle.
    std::vector<std::string> opened;
    std::function<HostFile*(const OpenFileRequest&)> open_file;
    std::function<HostSampleInfo*(int32_t)> read_sound;

    MachineDriver machine{};
    GfxSet* font = nullptr; // the glyph font, as the UI font
    unsigned short pens[256]{};

    explicit DisplayHost(bool with_channels = true);
    ~DisplayHost();
    // Opens a W x H display the way the run unit does and makes it the screen.
    OsdBitmap* open();
    uint8_t* row(int buffer, int r) {
        return pixel[buffer].base + (pixel[buffer].y_origin + r) * PITCH + pixel[buffer].x_origin;
    }
    // The glyphs now in buffer b's picture.
    std::vector<Draw> glyphs(int b);
    // Wipes the glyphs from both buffers and clears `draws`.
    void forget();
    static void arrive(PPCMessage* msg, void* ctx);
};
