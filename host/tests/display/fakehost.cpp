// The fake host of the display, key and sound tests (see fakehost.h).
#include "host/tests/display/fakehost.h"

#include <gtest/gtest.h>

#include "host/mainppc.h"
#include "host/osdepend.h"
#include "platform/ppcrt.h"

// What the OS layer needs of the run unit and the driver list.
namespace {
// Only the address of this record goes into the driver list, and its fields stay zero.
SystemDriver stub_system{};
} // namespace
// The null entry ends the list, as in the real table.
const SystemDriver* const drivers[] = {&stub_system, nullptr};
int frameskip = 0;
int run_game(int, RunOptions*) { return 0; }
int updatescreen() { return 1; } // no CPU loop runs here

std::vector<Draw> draws;
int marks = 0;

// Replaces the layer code's function, so a test can tell from the count that a full redraw was
// asked for.
void layer_mark_full_screen_dirty() { ++marks; }

// Builds the link state by hand, with no task start-up. The direct handler makes a send to
// host_port run arrive() before the send returns, so a request has been handled by the time the
// caller goes on.
DisplayHost::DisplayHost(bool with_channels) {
    host_port = ppc_make_port();
    task_port = ppc_make_port();
    answer = PPCCreateMessage(host_port, 0);
    ppc_set_direct_handler(host_port, &DisplayHost::arrive, this);
    ppc_set_idle_hook(task_port, nullptr, nullptr);
    PPCPort = task_port;
    M68kPort = host_port;
    Msg = PPCCreateMessage(task_port, 40);
    MsgData = PPCAllocVec(40, 0);
    for (int b = 0; b < 2; ++b) {
        // A picture is 256 x 32 inside a 288 x 48 block: 16 spare columns on each side and 8 spare
        // rows above and below. The fill of 0xEE makes the margins differ from zeroed memory, and
        // x_origin and y_origin skip them.
        memory[b].assign(static_cast<size_t>(PITCH) * (H + 16), 0xEE);
        pixel[b].x_origin = 16;
        pixel[b].y_origin = 8;
        pixel[b].row_bytes = PITCH;
        pixel[b].pixel_bytes = 1;
        pixel[b].base = memory[b].data();
        channels[b].channel = records[b];
        for (int c = 0; c < SOUND_CHANNELS; ++c)
            records[b][c].own_data = areas[b][c];
    }
    // Without channel buffers both pointers are null, and arrive() tests the first one before it
    // reads any sound state.
    ChannelArray[0] = with_channels ? &channels[0] : nullptr;
    ChannelArray[1] = with_channels ? &channels[1] : nullptr;
    ChannelArraySize = sizeof(ChannelBuffer);
    port1.device = 1;
    port2.device = 1;
    machine.frames_per_second = 60;
    machine.total_colors = 256;
    Machine->drv = &machine;
    Machine->orientation = 0;
    font = glyphfont_make();
    EXPECT_NE(font, nullptr);
    Machine->uifont = font;
    Machine->pens = pens;
    draws.clear();
    marks = 0;
    frameskip = 0;
}

// The display is closed first, while the font, message and ports set up by the constructor still
// exist. The globals are then nulled so that the next test does not see pointers into this object.
DisplayHost::~DisplayHost() {
    if (BitMap)
        osd_close_display();
    Machine->scrbitmap = nullptr;
    Machine->uifont = nullptr;
    glyphfont_free(font);
    Machine->drv = nullptr;
    Machine->pens = nullptr;
    ChannelArray[0] = ChannelArray[1] = nullptr;
    PixelArray[0] = PixelArray[1] = nullptr;
    Keys = nullptr;
    Port1 = Port2 = nullptr;
    PPCDeleteMessage(Msg);
    PPCFreeVec(MsgData);
    Msg = nullptr;
    MsgData = nullptr;
    PPCDeleteMessage(answer);
    // The handler holds a pointer to this object, so it is taken off before the port is freed.
    ppc_set_direct_handler(host_port, nullptr, nullptr);
    ppc_free_port(host_port);
    ppc_free_port(task_port);
}

OsdBitmap* DisplayHost::open() {
    OsdBitmap* b = osd_create_display(W, H, 0);
    Machine->scrbitmap = b;
    return b;
}

// The row pointers start at the picture origin, so the search covers W x H pixels and leaves out
// the margins.
std::vector<Draw> DisplayHost::glyphs(int b) {
    unsigned char* rows[H];
    for (int r = 0; r < H; ++r)
        rows[r] = row(b, r);
    return glyphs_in(rows, W, H);
}

void DisplayHost::forget() {
    for (int b = 0; b < 2; ++b) {
        unsigned char* rows[H];
        for (int r = 0; r < H; ++r)
            rows[r] = row(b, r);
        glyphs_wipe(rows, W, H);
    }
    draws.clear();
}

void DisplayHost::arrive(PPCMessage* msg, void* ctx) {
    auto* h = static_cast<DisplayHost*>(ctx);
    // The answer message has host_port as its reply port, so it comes back here once the emulator
    // has replied to it. That is no new request.
    if (PPCGetMessageAttr(msg, PPCMSGTAG_REPLIED))
        return;
    // The attributes are read before the reply, which hands the message back to its sender.
    const auto id = static_cast<uint32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_ID));
    const intptr_t data = PPCGetMessageAttr(msg, PPCMSGTAG_DATA);
    h->ids.push_back(id);
    PPCReplyMessage(msg);
    intptr_t word = 0;
    switch (id) {
    case MSG_VIDEO_OPEN: {
        const auto* req = reinterpret_cast<const VideoOpenRequest*>(data);
        EXPECT_EQ(req->width, W);
        EXPECT_EQ(req->height, H);
        h->reply = VideoOpenReply{};
        if (!h->refuse) {
            h->reply.ok = 1;
            h->reply.keys = h->keys;
            h->reply.port1 = &h->port1;
            h->reply.port2 = &h->port2;
            h->reply.pixel[0] = &h->pixel[0];
            h->reply.pixel[1] = &h->pixel[1];
            h->reply.pixel_size = sizeof(PixelBuffer);
        }
        word = reinterpret_cast<intptr_t>(&h->reply);
        break;
    }
    case MSG_PIXEL_FRAME: {
        // The frame is copied at once, because the sender clears the changed marks, commands and
        // flags after the hand-over. The lowest bit of the data word picks the buffer, so 0x121
        // means buffer 1.
        Frame f{data, 0, {}, 0, 0};
        const PixelBuffer& p = h->pixel[data & 1];
        for (const PaletteEntry& e : p.palette)
            f.changed += e.changed != 0;
        if (ChannelArray[0]) {
            const ChannelBuffer& c = h->channels[data & 1];
            for (int i = 0; i < SOUND_CHANNELS; ++i)
                f.commands[static_cast<size_t>(i)] = c.channel[i].command;
            f.flags = c.flags;
            f.master = c.master_volume;
        }
        h->frames.push_back(f);
        for (const Draw& d : h->glyphs(static_cast<int>(data & 1)))
            draws.push_back(d);
        // The callback runs after the frame is stored and before the clock is asked, so it can
        // still alter what the clock returns. The default clock gives 16 for frame 0 and 48 for
        // frame 2.
        const int n = static_cast<int>(h->frames.size()) - 1;
        if (h->on_frame)
            h->on_frame(n);
        word = h->clock(n);
        break;
    }
    case MSG_INPUT_UPDATE:
        if (h->on_input_update)
            h->on_input_update();
        // This request gets a reply but no answer message; its effect is whatever the callback
        // writes into the shared keys and ports.
        return;
    case MSG_OPEN_FILE: {
        const auto* req = reinterpret_cast<const OpenFileRequest*>(data);
        h->opened.push_back(std::string(req->game) + "/" + req->file);
        word = reinterpret_cast<intptr_t>(h->open_file ? h->open_file(*req) : nullptr);
        break;
    }
    case MSG_READ_SOUND:
        word = reinterpret_cast<intptr_t>(h->read_sound ? h->read_sound(static_cast<int32_t>(data)) : nullptr);
        break;
    default:
        return;
    }
    PPCSendMessage(h->task_port, h->answer, word, 0, id);
}
