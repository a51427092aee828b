// The emulator's end of the host link (see mainppc.h).
#include "host/mainppc.h"

#include <cstdio>
#include <cstring>

#include "core/driver.h"
#include "core/kivo.h"
#include "host/osdepend.h"
#include "platform/ppcrt.h"

// These globals are the whole state of the link. kivo_task_main fills the ports, the message and
// the run's options and channels, VideoOpen fills the buffers and input pointers, and the frame
// functions move CurrentArray and UClock.
int32_t DebugCon = 0;
PPCMsgPort* PPCPort = nullptr;
PPCMsgPort* M68kPort = nullptr;
PPCMessage* Msg = nullptr;
// One 40-byte block shared by the requests that carry a structure, so it holds one request at a
// time and is overwritten by the next.
void* MsgData = nullptr;
intptr_t Options[OPTION_WORDS];
ChannelBuffer* ChannelArray[2];
intptr_t ChannelArraySize = 0;
PixelBuffer* PixelArray[2];
intptr_t PixelArraySize = 0;
VectorBuffer* VectorArray[2];
intptr_t VectorArraySize = 0;
uint8_t* Keys = nullptr;
PortState* Port1 = nullptr;
PortState* Port2 = nullptr;
// Index of the buffer pair the emulator is filling; sound channels, pixels and vectors share it.
int CurrentArray = 0;
int32_t UClock = 0;

namespace {

constexpr const char* console_name = "CON:////kivoppc.elf/WAIT/CLOSE/AUTO";

// The host first returns the request; a wait that fails (only a test's fake
// host can make one fail) counts as the request being back.
void wait_returned() {
    // The returned message is taken off the port and dropped, as it is Msg itself and will be sent
    // again. Skipping this would leave it queued ahead of the answer.
    if (PPCWaitPort(PPCPort))
        PPCGetMessage(PPCPort);
}

// Sends a request and takes the answer message, not yet replied to, or NULL.
PPCMessage* send_for_answer(uint32_t id, intptr_t data, uint32_t length) {
    PPCSendMessage(M68kPort, Msg, data, length, id);
    wait_returned();
    if (!PPCWaitPort(PPCPort))
        return nullptr;
    // The caller has to reply to this message, and only after reading what it needs from it.
    return PPCGetMessage(PPCPort);
}

// Sends a request whose answer is a single data word.
intptr_t ask(uint32_t id, intptr_t data, uint32_t length) {
    PPCMessage* answer = send_for_answer(id, data, length);
    // A missing answer gives 0, which callers see as a null pointer or a clock of 0.
    if (!answer)
        return 0;
    intptr_t word = PPCGetMessageAttr(answer, PPCMSGTAG_DATA);
    PPCReplyMessage(answer);
    return word;
}

// Sound is optional: without both channel buffers the frame functions leave it out.
bool both_channels() { return ChannelArray[0] && ChannelArray[1]; }

// After a hand-over the buffers now being filled start with nothing changed.
void clear_new_buffers(PaletteEntry* palette) {
    // Works on the side CurrentArray now selects, so callers switch it first. Stale change marks
    // or sound commands from two frames ago would otherwise be handed over again.
    for (int i = 0; i < 256; ++i)
        palette[i].changed = 0;
    if (both_channels()) {
        ChannelBuffer* ch = ChannelArray[CurrentArray];
        for (int c = 0; c < SOUND_CHANNELS; ++c)
            ch->channel[c].command = 0;
        ch->flags = 0;
    }
}

void copy_name(char* field, size_t size, const char* name) {
    // Clearing the whole field removes remains of the previous request in the shared block; a null
    // name becomes an empty one. The copy includes the terminator and does not check size, which
    // the caller has done.
    std::memset(field, 0, size);
    if (name)
        std::memcpy(field, name, std::strlen(name) + 1);
}

int driver_count() {
    // The table ends with a null entry, so valid system numbers run from 0 to the result minus 1.
    int n = 0;
    while (drivers[n])
        ++n;
    return n;
}

} // namespace

// For requests without an answer: returns once the host has given Msg back.
void SendRequest(uint32_t id, intptr_t data, uint32_t length) {
    PPCSendMessage(M68kPort, Msg, data, length, id);
    wait_returned();
}

int VideoOpen(int width, int height, int zero) {
    auto* req = static_cast<VideoOpenRequest*>(MsgData);
    req->width = width;
    req->height = height;
    req->zero = zero;
    PPCMessage* answer = send_for_answer(MSG_VIDEO_OPEN, reinterpret_cast<intptr_t>(MsgData),
                                         sizeof(VideoOpenRequest));
    if (!answer)
        return 0;
    auto* reply = reinterpret_cast<const VideoOpenReply*>(PPCGetMessageAttr(answer, PPCMSGTAG_DATA));
    // A refusal is a message too and must be replied to. The globals keep their earlier values in
    // that case.
    if (!reply || !reply->ok) {
        PPCReplyMessage(answer);
        return 0;
    }
    CurrentArray = 0;
    // The reply's fields are copied out before PPCReplyMessage, after which the message belongs to
    // the host again.
    Keys = reply->keys;
    Port1 = reply->port1;
    Port2 = reply->port2;
    PixelArray[0] = reply->pixel[0];
    PixelArray[1] = reply->pixel[1];
    PixelArraySize = reply->pixel_size;
    VectorArray[0] = reply->vector[0];
    VectorArray[1] = reply->vector[1];
    VectorArraySize = reply->vector_size;
    PPCReplyMessage(answer);
    // Drops cached contents so that reads see what the host put in memory. The vector pair may be
    // absent and is tested first; the pixel pair is not.
    PPCCacheInvalid(PixelArray[0], static_cast<uint32_t>(PixelArraySize));
    PPCCacheInvalid(PixelArray[1], static_cast<uint32_t>(PixelArraySize));
    if (VectorArray[0] && VectorArray[1]) {
        PPCCacheInvalid(VectorArray[0], static_cast<uint32_t>(VectorArraySize));
        PPCCacheInvalid(VectorArray[1], static_cast<uint32_t>(VectorArraySize));
    }
    return 1;
}

void VideoClose() { SendRequest(MSG_VIDEO_CLOSE, 0, 0); }

void InputUpdate(int flag) {
    if (flag)
        SendRequest(MSG_INPUT_UPDATE, 0, 0);
}

// Returns null for a name that is too long or when no answer comes. A field of 16 takes 15
// characters plus the terminator.
HostFile* OpenFileType(const char* game, const char* file, int32_t mode, int32_t type) {
    auto* req = static_cast<OpenFileRequest*>(MsgData);
    // A name that does not fit its field would reach the host cut short and
    // could open a different file, so it is refused here.
    if ((game && std::strlen(game) >= sizeof req->game) ||
        (file && std::strlen(file) >= sizeof req->file))
        return nullptr;
    copy_name(req->game, sizeof req->game, game);
    copy_name(req->file, sizeof req->file, file);
    req->mode = mode;
    req->type = type;
    return reinterpret_cast<HostFile*>(
        ask(MSG_OPEN_FILE, reinterpret_cast<intptr_t>(MsgData), sizeof(OpenFileRequest)));
}

void CloseFile(HostFile* file) { SendRequest(MSG_CLOSE_FILE, reinterpret_cast<intptr_t>(file), 0); }

void VSetPixelFrame() {
    // The order matters: flush what was drawn so the host can read it, hand over the index, then
    // switch sides and clear the marks of the new side. Flushing after the request could let the
    // host read old memory.
    PPCCacheFlush(PixelArray[CurrentArray], static_cast<uint32_t>(PixelArraySize));
    if (both_channels())
        PPCCacheFlush(ChannelArray[CurrentArray], static_cast<uint32_t>(ChannelArraySize));
    UClock = static_cast<int32_t>(ask(MSG_PIXEL_FRAME, frame_value(CurrentArray, frameskip), 0));
    CurrentArray = 1 - CurrentArray;
    clear_new_buffers(PixelArray[CurrentArray]->palette);
    osd_screen_switched();
}

void VSetVectorFrame(VectorBuffer* buffer) {
    // The flush covers the buffer passed in, but the host is told only CurrentArray, so the two
    // have to mean the same buffer.
    PPCCacheFlush(buffer, static_cast<uint32_t>(VectorArraySize));
    if (both_channels())
        PPCCacheFlush(ChannelArray[CurrentArray], static_cast<uint32_t>(ChannelArraySize));
    UClock = static_cast<int32_t>(ask(MSG_VECTOR_FRAME, frame_value(CurrentArray, frameskip), 0));
    CurrentArray = 1 - CurrentArray;
    clear_new_buffers(VectorArray[CurrentArray]->palette);
    osd_screen_switched();
}

// Nothing to send here: the channel buffers travel with the pixel or vector frame.
void ASetChannelFrame(ChannelBuffer*) {}

// The host's word from the latest frame, so it stands still between frames.
int uclock() { return UClock; }

HostSampleInfo* AReadSound(int32_t, int32_t handle) {
    auto* info = reinterpret_cast<HostSampleInfo*>(ask(MSG_READ_SOUND, handle, 0));
    // The host wrote this record, so cached contents of its address are dropped before the caller
    // reads it.
    if (info)
        PPCCacheInvalid(info, sizeof(HostSampleInfo));
    return info;
}

void PRINTLONG(int32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    char text[9];
    auto v = static_cast<uint32_t>(value);
    // Fills from the right, lowest digit first: 0x1F gives "0000001F". The unsigned copy makes the
    // shift bring in zeros for negative values. The nine bytes have no terminator, as the write
    // passes their length.
    for (int i = 7; i >= 0; --i, v >>= 4)
        text[i] = digits[v & 0xF];
    text[8] = '\n';
    if (DebugCon)
        PPCWrite(DebugCon, text, sizeof text);
}

void StartGame() {
    const intptr_t game = Options[OPT_SYSTEM];
    // All checks come before the log files are opened, so the early returns have nothing to close.
    if (game < 0 || game >= driver_count()) {
        std::printf("Unknown system %d\n", static_cast<int>(game));
        return;
    }
    const auto* image = reinterpret_cast<const char*>(Options[OPT_IMAGE]);
    if (image && std::strlen(image) >= NAME_FIELD) {
        std::printf("Image name too long\n");
        return;
    }
    const char* discs[4];
    for (int d = 0; d < 4; ++d) {
        discs[d] = reinterpret_cast<const char*>(Options[OPT_DISC0 + d]);
        if (discs[d] && std::strlen(discs[d]) >= NAME_FIELD) {
            std::printf("Disc image name too long\n");
            return;
        }
    }
    const char* name = drivers[game]->name;
    const auto* record_name = reinterpret_cast<const char*>(Options[OPT_RECORD]);
    const auto* playback_name = reinterpret_cast<const char*>(Options[OPT_PLAYBACK]);
    HostFile* record = record_name ? osd_fopen(name, record_name, FILETYPE_INPUT_LOG, 1) : nullptr;
    HostFile* playback = playback_name ? osd_fopen(name, playback_name, FILETYPE_INPUT_LOG, 0) : nullptr;

    // Zeroed first, so image names that are not given stay empty strings.
    RunOptions options{};
    options.errorlog = nullptr;
    options.record = record;
    options.playback = playback;
    options.debug = 0;
    options.frameskip = static_cast<int32_t>(Options[OPT_FRAMESKIP]);
    options.cheat = 1;
    // A rate of 0 stands for a run without sound.
    options.sample_rate = Options[OPT_NOSOUND] ? 0 : 22000;
    options.sample_bits = 8;
    options.no_rotate = 0;
    options.rotate_right = static_cast<int32_t>(Options[OPT_ROTATE_RIGHT]);
    options.rotate_left = static_cast<int32_t>(Options[OPT_ROTATE_LEFT]);
    options.flip_x = static_cast<int32_t>(Options[OPT_FLIPX]);
    options.flip_y = static_cast<int32_t>(Options[OPT_FLIPY]);
    if (image)
        std::memcpy(options.rom_name[0], image, std::strlen(image) + 1);
    for (int d = 0; d < 4; ++d)
        if (discs[d])
            std::memcpy(options.floppy_name[d], discs[d], std::strlen(discs[d]) + 1);

    // These are globals that would carry an archive name over from the previous run.
    ROMZipName[0] = '\0';
    SampleZipName[0] = '\0';
    run_game(static_cast<int>(game), &options);

    if (playback)
        osd_fclose(playback);
    if (record)
        osd_fclose(record);
}

int kivo_task_main() {
    DebugCon = PPCOpen(console_name, MODE_NEWFILE);
    UClock = 0;
    const auto* startup = reinterpret_cast<const HostStartupInfo*>(PPCGetTaskAttr(PPCTASKTAG_STARTUP));
    // Unless the startup record holds exactly 1 and 0 in its two check fields, no port is touched
    // and the task goes straight to the clean-up.
    if (startup && startup->must_be_1 == 1 && startup->must_be_0 == 0) {
        PPCPort = reinterpret_cast<PPCMsgPort*>(PPCGetTaskAttr(PPCTASKTAG_PORT));
        M68kPort = startup->host_port;
        Msg = PPCPort ? PPCCreateMessage(PPCPort, 40) : nullptr;
        if (Msg) {
            // 40 bytes is the size of OpenFileRequest, the larger of the two structures built
            // here; VideoOpenRequest needs 12.
            MsgData = PPCAllocVec(40, 0);
            if (MsgData) {
                PPCCacheFlushAll();
                // The driver list goes out before the loop waits for the first run request.
                SendRequest(MSG_DRIVER_LIST, reinterpret_cast<intptr_t>(drivers), 0);
                for (;;) {
                    if (!PPCWaitPort(PPCPort))
                        break;
                    PPCMessage* request = PPCGetMessage(PPCPort);
                    const auto* run = reinterpret_cast<const RunRequest*>(
                        PPCGetMessageAttr(request, PPCMSGTAG_DATA));
                    // A request without data ends the task; it is still replied to.
                    if (!run) {
                        PPCReplyMessage(request);
                        break;
                    }
                    PPCCacheFlushAll();
                    // Everything needed from the request is copied before the reply, because
                    // StartGame runs after the host has it back.
                    std::memcpy(Options, run->options, sizeof Options);
                    ChannelArray[0] = run->channel[0];
                    ChannelArray[1] = run->channel[1];
                    ChannelArraySize = run->channel_size;
                    PPCReplyMessage(request);
                    if (both_channels()) {
                        PPCCacheInvalid(ChannelArray[0], static_cast<uint32_t>(ChannelArraySize));
                        PPCCacheInvalid(ChannelArray[1], static_cast<uint32_t>(ChannelArraySize));
                    }
                    StartGame();
                    // Sent even when StartGame refused the options, so the host is not left
                    // waiting for the run to end.
                    SendRequest(MSG_RUN_DONE, 0, 0);
                }
                PPCFreeVec(MsgData);
                MsgData = nullptr;
            }
            PPCDeleteMessage(Msg);
            Msg = nullptr;
        }
    }
    std::fflush(stdout);
    if (DebugCon)
        PPCClose(DebugCon);
    // With the handle back at 0, PRINTLONG writes nothing.
    DebugCon = 0;
    PPCPort = nullptr;
    M68kPort = nullptr;
    return 0;
}
