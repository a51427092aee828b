// The host program's core (see hostcore.h).
#include "platform/hostcore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/driver.h"
#include "host/hostrecords.h"
#include "host/mainppc.h"
#include "host/printable.h"
#include "platform/mixer.h"
#include "platform/ppcrt.h"

namespace {

// The one input block of the process. video_open() gives the emulator pointers into it, so it
// reads keys and ports directly instead of by message, while the host writes them through the
// functions at the end. Both sides can be at work at once, so single fields are accessed
// atomically.
HostInput shared_input;

// Reads a PCM WAV file (8 or 16 bits, mono or stereo) into signed 8-bit mono.
bool read_wav(int fd, HostHeldSample& out) {
    // pread with its own offset leaves the descriptor's file position where the emulator had it.
    // End of file and a read error both end the loop; a file cut short is caught later, when a
    // chunk claims more bytes than there are.
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd, chunk, sizeof chunk, at);
        if (n <= 0)
            break;
        file.insert(file.end(), chunk, chunk + n);
        at += n;
        // The limit is tested after the append, so a file of exactly 64 MiB still passes and
        // anything larger is refused.
        if (file.size() > (64u << 20))
            return false;
    }
    // Little-endian readers without a range check of their own: each caller first makes sure the
    // bytes are there.
    auto u16 = [&](size_t o) { return static_cast<uint32_t>(file[o] | file[o + 1] << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4))
        return false;
    uint32_t channels = 0, rate = 0, bits = 0;
    bool have_format = false;
    // The loop needs a whole 8-byte chunk header to go on, which also keeps file.size() - body
    // below from wrapping under zero.
    for (size_t o = 12; o + 8 <= file.size();) {
        const uint32_t size = u32(o + 4);
        const size_t body = o + 8;
        // Compared with what remains rather than by adding to the offset, so that a huge size
        // can't overflow its way past the test.
        if (size > file.size() - body)
            return false;
        // The sample width sits at bytes 14 and 15 of the chunk, hence at least 16. Format code 1
        // is plain PCM; any other makes the whole file unusable.
        if (!std::memcmp(file.data() + o, "fmt ", 4) && size >= 16) {
            if (u16(body) != 1)
                return false;
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            have_format = true;
        } else if (!std::memcmp(file.data() + o, "data", 4)) {
            // A data chunk ahead of its format can't be interpreted and is refused. These tests
            // also keep frame from being zero in the division that follows.
            if (!have_format || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
                rate > 1000000)
                return false;
            // For 16-bit stereo a frame is 2 * 16 / 8 = 4 bytes, so 10 bytes of data give 2 frames
            // and the odd 2 bytes are ignored. An empty data chunk succeeds with an empty sample.
            const size_t frame = channels * bits / 8;
            const size_t frames = size / frame;
            out.data.resize(frames);
            out.frequency = static_cast<int32_t>(rate);
            for (size_t f = 0; f < frames; ++f) {
                int sum = 0;
                for (uint32_t c = 0; c < channels; ++c) {
                    const size_t p = body + f * frame + c * bits / 8;
                    // 8-bit WAV data is unsigned around 128, so byte 200 becomes 72. 16-bit data
                    // is signed and keeps its high byte, so 0x1234 becomes 18.
                    sum += bits == 8 ? file[p] - 128 : static_cast<int16_t>(u16(p)) >> 8;
                }
                // The average of values in -128..127 stays in that range: 100 and -50 give 25.
                // Without the cast to int a negative sum would be divided as a large unsigned
                // number.
                out.data[f] = static_cast<int8_t>(sum / static_cast<int>(channels));
            }
            return true;
        }
        // RIFF chunks start at even offsets, so one of 5 bytes is followed by a padding byte that
        // its size leaves out.
        o = body + size + (size & 1);
    }
    return false;
}

// Two views of one loaded sample: the emulator gets a pointer to info, the mixer plays sound. The
// map holds it through a unique_ptr, so its address stays put while other samples are added.
struct HeldSample {
    HostSampleInfo info{};
    HostHeldSample sound;
};

// START lasts until the driver list arrives and RUN until MSG_RUN_DONE. IDLE is passed through
// inside next(), which moves on to RUN or END before another message is handled. END waits for the
// task to finish.
enum class State { START, IDLE, RUN, END };

const char* state_name(State s) {
    switch (s) {
    case State::START: return "START";
    case State::IDLE: return "IDLE";
    case State::RUN: return "RUN";
    case State::END: return "END";
    }
    return "?";
}

// Names for traces and error lines. A name here doesn't mean that the message is accepted:
// handle() refuses MSG_VECTOR_FRAME as not allowed.
const char* id_name(uint32_t id) {
    switch (id) {
    case MSG_DRIVER_LIST: return "MSG_DRIVER_LIST";
    case MSG_VIDEO_OPEN: return "MSG_VIDEO_OPEN";
    case MSG_VIDEO_CLOSE: return "MSG_VIDEO_CLOSE";
    case MSG_INPUT_UPDATE: return "MSG_INPUT_UPDATE";
    case MSG_PIXEL_FRAME: return "MSG_PIXEL_FRAME";
    case MSG_VECTOR_FRAME: return "MSG_VECTOR_FRAME";
    case MSG_OPEN_FILE: return "MSG_OPEN_FILE";
    case MSG_CLOSE_FILE: return "MSG_CLOSE_FILE";
    case MSG_RUN_DONE: return "MSG_RUN_DONE";
    case MSG_READ_SOUND: return "MSG_READ_SOUND";
    default: return "unknown";
    }
}

// What closing a file needs: the finder's result, to commit or discard a file written anew, and
// the printable name for messages.
struct OpenHostFile {
    FinderResult found;
    std::string name;
};

// The host's side of the conversation with the emulator task. A handler does its work, replies to
// the request and, where the emulator expects a value, sends it in a separate answer message. Much
// of the data is held here as members because the emulator is given their addresses.
struct Host {
    HostSetup& setup;
    HostOutcome outcome;
    HostStartupInfo startup{};
    PPCMsgPort* port = nullptr;
    PPCMsgPort* task_port = nullptr;
    // Two messages reused for the whole session: answer carries the values of give_answer(),
    // request carries each run and the final end. They come back to port marked as replied, and
    // handle() ignores them then.
    PPCMessage* answer = nullptr;
    PPCMessage* request = nullptr;
    State state = State::START;
    // Index of the run that next() starts; set to the number of runs, it makes next() end the
    // session.
    size_t next_run = 0;
    bool finished = false;
    bool task_ended = false;
    // The texts a run request points at, alive until its MSG_RUN_DONE.
    RunRequest run{};
    std::string image_alias, playback_alias, record_alias;
    std::string disc_alias[4]; // alive for the run: the emulator reads them through the options
    // Keyed by the very pointer given to the emulator, so that a pointer coming back can be looked
    // up before it is followed.
    std::map<HostFile*, OpenHostFile> files;
    VideoOpenReply reply{};
    int frames_per_second = 60;

    // The display: two pixel buffers with margins, open between
    // MSG_VIDEO_OPEN and MSG_VIDEO_CLOSE. Their pens and background are
    // their own, but they share one picture: systems that redraw only what
    // changed find the last frame whole in whichever buffer they fill, with
    // no copy at each hand-over.
    bool display_open = false;
    bool display_seen = false; // opened during this run
    int width = 0, height = 0;
    PixelBuffer pixel[2]{};
    std::vector<uint8_t> pixel_memory;
    int expected_buffer = 0;
    int handovers = 0;
    // The current colours as 0xRRGGBB. They last from frame to frame, since a hand-over updates
    // just the pens marked as changed.
    uint32_t rgb[256]{};
    std::vector<uint8_t> kept; // a picture an output hook asked for

    // The channel buffers of every run, each channel with its own area.
    ChannelBuffer channels[2]{};
    SoundChannel channel_records[2][SOUND_CHANNELS]{};
    int8_t channel_data[2][SOUND_CHANNELS][SOUND_CHANNEL_DATA]{};
    Mixer mixer;
    std::vector<int16_t> audio;
    // The part of a sample still owed to the next hand-over, counted in units of 1 /
    // frames_per_second.
    int64_t audio_fraction = 0;

    // Samples loaded for this run, by reference.
    std::map<intptr_t, std::unique_ptr<HeldSample>> samples;
    // Starts at 1, so 0 is not given out, and keeps counting across runs, so a reference left from
    // an earlier run finds no sample instead of a wrong one.
    intptr_t next_reference = 1;

    explicit Host(HostSetup& s) : setup(s) {
        for (int b = 0; b < 2; ++b)
            channels[b].channel = channel_records[b];
        // The lookup captures this, so a Host must stay where it was constructed. A reference that
        // isn't loaded gives a null pointer.
        mixer.sample = [this](intptr_t ref) -> const HostHeldSample* {
            auto it = samples.find(ref);
            return it == samples.end() ? nullptr : &it->second->sound;
        };
    }

    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!setup.trace)
            return;
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(setup.trace, fmt, ap);
        va_end(ap);
        std::fputc('\n', setup.trace);
    }

    // Just leaves a mark: the loop in hostcore_run() ends once the current handler has returned.
    void stop(int code) {
        outcome.code = code;
        finished = true;
    }

    // Callers return right after this without replying to the message, so the emulator gets no
    // further answer and the session ends with the task still running.
    void protocol_error(const char* what, uint32_t id) {
        std::fprintf(stderr, "kivo: protocol error: %s (id %u): %s in state %s\n", id_name(id), id, what,
                     state_name(state));
        stop(HOST_EXIT_PROTOCOL);
    }

    // What a run the watchdog gives up on was doing, for its one line.
    std::string stuck(bool asks_keys, uint32_t last_id) const {
        // Tested first because an emulator that polls for keys is still sending messages, so the
        // text about silence further down would be wrong for it.
        if (asks_keys)
            return "the emulator waits for a key at a page";
        if (state == State::START)
            return "the emulator has not announced its systems";
        std::string what = "the emulator sends nothing in state ";
        what += state_name(state);
        // handovers has already been counted up for that frame, so after the first hand-over it is
        // 1 and the line says 0, the same index the front end saw.
        if (last_id == MSG_PIXEL_FRAME)
            what += " after hand-over " + std::to_string(handovers - 1);
        else if (last_id)
            what += std::string(" after ") + id_name(last_id);
        for (int k = 1; k < 256; ++k)
            if (std::atomic_ref<uint8_t>(shared_input.keys[k]).load(std::memory_order_relaxed) != 0)
                return what + ", a key held down";
        return what;
    }

    // The answer carries the id of the request it belongs to. The word is a plain value or a
    // pointer; 0 stands for a refused file or a sample that couldn't be read.
    void give_answer(intptr_t word, uint32_t id) { PPCSendMessage(task_port, answer, word, 0, id); }

    // After the driver list or a finished run: the next run, or the end.
    void next() {
        // Each call either starts one run or ends the session. A run whose system isn't in the
        // list also leads to the end, but driver_list() has checked the names before the first
        // run. Should two systems share a name, the first is taken.
        state = State::IDLE;
        if (next_run < setup.runs.size()) {
            const HostRunSpec& spec = setup.runs[next_run++];
            for (size_t i = 0; i < outcome.systems.size(); ++i)
                if (outcome.systems[i].name == spec.system) {
                    send_run(static_cast<int>(i), spec);
                    return;
                }
        }
        trace("< END");
        state = State::END;
        // A request with no data and no length tells the emulator to end. After it the task's end
        // is the one new message that handle() accepts, and that gives back outcome.code.
        PPCSendMessage(task_port, request, 0, 0, 0);
    }

    void send_run(int index, const HostRunSpec& spec) {
        // The aliases are copied into members because the options hold bare pointers to their
        // characters, which must last after this function returns.
        const FinderConfig& f = setup.finder;
        image_alias = f.image.alias;
        playback_alias = f.playback.alias;
        record_alias = f.record.alias;
        for (int d = 0; d < 4; ++d)
            disc_alias[d] = f.discs[d].alias;
        run = RunRequest{};
        for (int b = 0; b < 2; ++b) {
            // Clearing a buffer also clears its pointer to the channel records, and clearing a
            // record its pointer to the data area, so both are linked again for each run.
            channels[b] = ChannelBuffer{};
            channels[b].channel = channel_records[b];
            channels[b].master_volume = 100;
            for (int c = 0; c < SOUND_CHANNELS; ++c) {
                channel_records[b][c] = SoundChannel{};
                channel_records[b][c].own_data = channel_data[b][c];
            }
            run.channel[b] = &channels[b];
        }
        run.channel_size = sizeof(ChannelBuffer);
        mixer.reset();
        audio_fraction = 0;
        display_seen = false;
        frames_per_second = outcome.systems[static_cast<size_t>(index)].frames_per_second;
        // A rate of zero or less, also the result of a driver without its details, becomes 60, as
        // pixel_frame() divides by it.
        if (frames_per_second <= 0)
            frames_per_second = 60;
        run.options[OPT_SYSTEM] = index;
        // An empty string still has a non-null c_str(), so an absent image has to be turned into 0
        // explicitly. The other aliases below follow the same rule.
        run.options[OPT_IMAGE] = image_alias.empty() ? 0 : reinterpret_cast<intptr_t>(image_alias.c_str());
        run.options[OPT_NOSOUND] = spec.nosound;
        run.options[OPT_FRAMESKIP] = spec.frameskip;
        run.options[OPT_ROTATE_LEFT] = spec.rotate_left;
        run.options[OPT_ROTATE_RIGHT] = spec.rotate_right;
        run.options[OPT_FLIPX] = spec.flipx;
        run.options[OPT_FLIPY] = spec.flipy;
        run.options[OPT_PLAYBACK] =
            playback_alias.empty() ? 0 : reinterpret_cast<intptr_t>(playback_alias.c_str());
        run.options[OPT_RECORD] = record_alias.empty() ? 0 : reinterpret_cast<intptr_t>(record_alias.c_str());
        for (int d = 0; d < 4; ++d)
            run.options[OPT_DISC0 + d] =
                disc_alias[d].empty() ? 0 : reinterpret_cast<intptr_t>(disc_alias[d].c_str());
        auto disc = [&](int d) { return disc_alias[d].empty() ? "-" : disc_alias[d].c_str(); };
        trace("< RUN system=%d (%s) image=%s playback=%s record=%s nosound=%d frameskip=%d rotate-left=%d "
              "rotate-right=%d flipx=%d flipy=%d disc0=%s disc1=%s disc2=%s disc3=%s",
              index, spec.system.c_str(), image_alias.empty() ? "-" : image_alias.c_str(),
              playback_alias.empty() ? "-" : playback_alias.c_str(),
              record_alias.empty() ? "-" : record_alias.c_str(), spec.nosound, spec.frameskip,
              spec.rotate_left, spec.rotate_right, spec.flipx, spec.flipy, disc(0), disc(1), disc(2), disc(3));
        state = State::RUN;
        // The emulator receives the address of run, not a copy, so run may not be touched again
        // until MSG_RUN_DONE.
        PPCSendMessage(task_port, request, reinterpret_cast<intptr_t>(&run), sizeof run, 0);
    }

    bool known(const std::string& name) const {
        for (const HostSystem& s : outcome.systems)
            if (s.name == name)
                return true;
        return false;
    }

    void driver_list(PPCMessage* msg) {
        auto* list = reinterpret_cast<const SystemDriver* const*>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        // The list ends at a null pointer, and at most 64 entries are read even if none comes.
        // Missing texts become empty strings.
        for (int i = 0; list && list[i] && i < 64; ++i) {
            const SystemDriver* d = list[i];
            outcome.systems.push_back(
                {d->name ? d->name : "", d->description ? d->description : "", d->drv ? d->drv->frames_per_second : 0});
        }
        setup.finder.systems.clear();
        for (const HostSystem& s : outcome.systems)
            setup.finder.systems.push_back(s.name);
        trace("> MSG_DRIVER_LIST systems=%zu", outcome.systems.size());
        // Names and descriptions have been copied into strings by now, so the emulator's list
        // isn't needed after the reply.
        PPCReplyMessage(msg);
        // Goes through all runs so that every unknown name is reported at once. A single one is
        // enough to keep all of them from starting.
        for (const HostRunSpec& spec : setup.runs)
            if (!known(spec.system)) {
                std::fprintf(stderr, "kivo: unknown system '%s' (kivo --list names them)\n", printable(spec.system).c_str());
                outcome.code = HOST_EXIT_USAGE;
            }
        // The hook runs after the names are checked and before the first run; a code other than
        // HOST_EXIT_OK from it cancels the runs.
        if (outcome.code == HOST_EXIT_OK && setup.before_runs)
            outcome.code = setup.before_runs();
        // Skipping the runs instead of stopping here lets next() send the normal end, so the
        // emulator finishes by itself and the code survives as the result.
        if (outcome.code != HOST_EXIT_OK)
            next_run = setup.runs.size();
        next();
    }

    void open_file(PPCMessage* msg) {
        const auto* req = reinterpret_cast<const OpenFileRequest*>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        // The length is checked here because handle() lets this message through with any length,
        // and the fields may be read only if the structure is whole.
        if (!req || PPCGetMessageAttr(msg, PPCMSGTAG_LENGTH) != sizeof(OpenFileRequest)) {
            protocol_error("malformed request", MSG_OPEN_FILE);
            return;
        }
        FinderResult found = finder_open(setup.finder, req->game, req->file, req->mode, req->type);
        // The emulator's name for the file, printable on one line whatever it holds.
        const std::string name = printable(req->file, sizeof req->file);
        HostFile* file = nullptr;
        if (found.kind) {
            // Allocated zeroed with calloc, so it must be released with std::free, as close_file()
            // and drop_open_files() do.
            file = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
            int32_t handle = 0;
            // Kind 1 comes with a descriptor that needs a handle the emulator can use; 0 means
            // that none could be had. Kind 2 names a zip member and keeps handle 0.
            if (file && found.kind == 1 && !(handle = ppc_register_fd(found.fd))) {
                std::free(file);
                file = nullptr;
            }
            // Covers both a failed allocation and a failed registration: the descriptor and any
            // new file are given up, and the emulator sees an ordinary refusal.
            if (!file) {
                if (found.fd >= 0)
                    close(found.fd);
                finder_discard(found);
                found.kind = 0;
            } else {
                file->handle = handle;
                file->kind = found.kind == 2 ? HOSTFILE_ZIP_MEMBER : HOSTFILE_PLAIN;
                if (found.kind == 2)
                    std::memcpy(file->zip_path, found.zip_path.c_str(), found.zip_path.size() + 1);
                files[file] = {found, name};
            }
        }
        std::string answer_text = file ? "kind=" + std::to_string(file->kind) : "refused";
        // Traced before the reply because it still reads the request, which belongs to the
        // emulator again afterwards.
        trace("> MSG_OPEN_FILE game=%s file=%s mode=%d type=%d -> %s", printable(req->game, sizeof req->game).c_str(),
              name.c_str(), req->mode, req->type, answer_text.c_str());
        PPCReplyMessage(msg);
        give_answer(reinterpret_cast<intptr_t>(file), MSG_OPEN_FILE);
    }

    void close_file(PPCMessage* msg) {
        auto* file = reinterpret_cast<HostFile*>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        // The pointer comes from the emulator, so it is looked up before it is followed; one that
        // is unknown or already closed is a protocol error.
        auto it = files.find(file);
        if (it == files.end()) {
            protocol_error("not a file the host opened", MSG_CLOSE_FILE);
            return;
        }
        // The result is an error number, 0 for success, that finish() can print. A zip member has
        // no handle and so nothing that could fail.
        const int failed = file->handle ? ppc_close_checked(file->handle) : 0;
        // Done before the reply, so that a file written anew is already in place when the emulator
        // continues and perhaps opens it again.
        finish(it->second, failed);
        trace("> MSG_CLOSE_FILE file=%s", it->second.name.c_str());
        files.erase(it);
        std::free(file);
        PPCReplyMessage(msg);
    }

    // A file written anew goes in place only when every write and its close
    // succeeded, and the record log only from a run that started; otherwise
    // the old file stays, and a failure is said.
    void finish(const OpenHostFile& open, int failed) {
        const FinderResult& found = open.found;
        // No temporary file means that nothing was written anew, so there is nothing to put in
        // place.
        if (found.temp.empty())
            return;
        // display_seen is what counts as a run that started. The log is then dropped without a
        // message, since nothing went wrong in writing it.
        if (found.needs_run && !display_seen) {
            finder_discard(found);
            return;
        }
        if (!failed) {
            if (finder_commit(found))
                return;
            // errno is read at once, before another library call can change it.
            failed = errno;
        } else {
            finder_discard(found);
        }
        const bool old = access(found.target.c_str(), F_OK) == 0;
        const std::string name = found.needs_run || open.name.empty() ? printable(found.target) : open.name;
        std::fprintf(stderr, "kivo: could not write %s: %s; %s\n", name.c_str(), std::strerror(failed),
                     old ? "the old file is kept" : "no file is made");
    }

    // Files a run left open are closed when it ends; what was being written
    // anew is dropped rather than put in place half done.
    void drop_open_files() {
        for (auto& [file, open] : files) {
            // The result of the close is ignored because the new file is discarded either way.
            if (file->handle)
                PPCClose(file->handle);
            finder_discard(open.found);
            std::free(file);
        }
        files.clear();
    }

    void video_open(PPCMessage* msg) {
        const auto* req = reinterpret_cast<const VideoOpenRequest*>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        if (!req || display_open) {
            protocol_error(req ? "the display is already open" : "malformed request", MSG_VIDEO_OPEN);
            return;
        }
        // Cleared first, so a refused display is answered with ok still 0 and no buffers. A
        // refusal is a normal answer, not a protocol error.
        reply = VideoOpenReply{};
        // The front end is asked only about sizes within 1 to 4096, so its hook needn't handle
        // zero, negative or huge ones.
        const bool fits = req->width >= 1 && req->height >= 1 && req->width <= 4096 && req->height <= 4096 &&
                          (!setup.front.accept_display || setup.front.accept_display(req->width, req->height));
        if (fits) {
            width = req->width;
            height = req->height;
            // 16 pixels of margin on the left and on the right, rounded up to a multiple of 4: a
            // width of 320 gives 352, and 321 gives 356.
            const int pitch = (width + 32 + 3) & ~3;
            // 8 rows of margin above and 8 below, so 320 x 240 takes 352 * 256 = 90112 bytes, all
            // cleared to pen 0.
            pixel_memory.assign(static_cast<size_t>(pitch) * (height + 16), 0);
            for (int b = 0; b < 2; ++b) {
                pixel[b] = PixelBuffer{};
                pixel[b].x_origin = 16;
                pixel[b].y_origin = 8;
                pixel[b].row_bytes = pitch;
                pixel[b].pixel_bytes = 1;
                pixel[b].base = pixel_memory.data();
                reply.pixel[b] = &pixel[b];
            }
            std::memset(rgb, 0, sizeof rgb);
            HostInput& in = shared_input;
            reply.ok = 1;
            reply.width = width;
            reply.height = height;
            reply.keys = in.keys;
            reply.port1 = &in.port1;
            reply.port2 = &in.port2;
            reply.pixel_size = sizeof(PixelBuffer);
            display_open = true;
            display_seen = true;
            expected_buffer = 0;
            handovers = 0;
        }
        trace("> MSG_VIDEO_OPEN %dx%d -> %s", req->width, req->height, fits ? "open" : "refused");
        PPCReplyMessage(msg);
        give_answer(reinterpret_cast<intptr_t>(&reply), MSG_VIDEO_OPEN);
        // Called after the answer, so the emulator doesn't wait for the front end to set up its
        // window.
        if (fits && setup.front.video_open)
            setup.front.video_open(width, height);
    }

    void pixel_frame(PPCMessage* msg) {
        const intptr_t value = PPCGetMessageAttr(msg, PPCMSGTAG_DATA);
        if (!display_open) {
            protocol_error("no display is open", MSG_PIXEL_FRAME);
            return;
        }
        // Bit 0 is the buffer, bits 4 to 7 the frameskip, and bit 8 must be set: 0x121 is buffer 1
        // with a frameskip of 2. Other bits must be 0.
        const int b = static_cast<int>(value & 1);
        const int fs = static_cast<int>((value >> 4) & 0xF);
        // The buffers have to alternate, starting with 0 after each opening of the display, and
        // the frameskip may be at most 3, so 0x140 is refused.
        if ((value & ~static_cast<intptr_t>(0xF1)) != 0x100 || b != expected_buffer || fs > 3) {
            char what[64];
            std::snprintf(what, sizeof what, "bad frame value 0x%lx", static_cast<long>(value));
            protocol_error(what, MSG_PIXEL_FRAME);
            return;
        }
        PixelBuffer& p = pixel[b];
        const ChannelBuffer& cb = channels[b];
        if (!Mixer::allowed(cb)) {
            protocol_error("new data that was not copied", MSG_PIXEL_FRAME);
            return;
        }
        HostFrame f{};
        f.index = handovers;
        f.value = value;
        f.frameskip = fs;
        f.width = width;
        f.height = height;
        // Points at the first visible pixel, past the margins: for a width of 320 that is 8 * 352
        // + 16 = 2832 bytes in. Rows are still a full pitch apart.
        f.pixels = p.base + p.y_origin * p.row_bytes + p.x_origin;
        f.pitch = p.row_bytes;
        f.rgb = rgb;
        f.background_pen = p.background_pen;
        f.frames_per_second = frames_per_second;
        for (int c = 0; c < SOUND_CHANNELS; ++c)
            f.commands[c] = cb.channel[c].command;
        // A hand-over with frameskip fs covers fs + 1 frames of time. A mix rate of 22050 at 60
        // frames per second, for example, would need 367.5 samples each: 367 go out and 30 / 60 is
        // carried over, so the next one gets 368. Sound and picture so don't drift apart.
        audio_fraction += static_cast<int64_t>(fs + 1) * MIX_RATE;
        f.audio_samples = static_cast<size_t>(audio_fraction / frames_per_second);
        audio_fraction -= static_cast<int64_t>(f.audio_samples) * frames_per_second;

        // With an output hook only the input and the clock come before the
        // answer; the pens, the mix and the trace line wait until the
        // emulator is on its next frame, as the buffers of this one stay as
        // they are until then. The picture alone does not, so one that is
        // kept is copied first.
        const bool late = static_cast<bool>(setup.front.output);
        if (!late)
            take_frame(f, cb);
        // The returned clock is the emulator's answer to this frame. When the output hook is set,
        // the frame hook sees neither the mix nor the count of changed pens, as take_frame()
        // hasn't run.
        const int32_t clock = setup.front.frame ? setup.front.frame(f) : 0;
        if (late && setup.front.keep_picture && setup.front.keep_picture(f.index)) {
            kept.resize(static_cast<size_t>(height * f.pitch));
            // Copies from the first visible pixel to the last one, 239 * 352 + 320 bytes for 320 x
            // 240. The rows keep their distance, so f.pitch holds for the copy too.
            std::memcpy(kept.data(), f.pixels, static_cast<size_t>((height - 1) * f.pitch + width));
            f.pixels = kept.data();
        } else if (late) {
            // A null pointer tells the output hook that this frame has no picture, rather than
            // leaving it one the emulator is already drawing over.
            f.pixels = nullptr;
        }
        if (!late)
            trace_frame(f, clock);
        expected_buffer = 1 - b;
        ++handovers;
        PPCReplyMessage(msg);
        give_answer(clock, MSG_PIXEL_FRAME);
        if (late) {
            take_frame(f, cb);
            trace_frame(f, clock);
            setup.front.output(f);
        }
    }

    // The pens changed with a frame, its sound commands and its mix.
    void take_frame(HostFrame& f, const ChannelBuffer& cb) {
        const PixelBuffer& p = pixel[f.value & 1];
        int changed = 0;
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = p.palette[i];
            // The mark is read but not cleared here. Pens without it keep the colour they had in
            // rgb, whichever buffer set it.
            if (!e.changed)
                continue;
            ++changed;
            rgb[i] = static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue;
        }
        f.changed = changed;
        // The commands are taken before mixing, so a sound started with this frame is heard in
        // this frame's samples.
        mixer.take(cb);
        audio.resize(f.audio_samples);
        mixer.mix(audio.data(), f.audio_samples);
        // The same vector serves every frame, so the pointer is good until the next hand-over.
        f.audio = audio.data();
    }

    void trace_frame(const HostFrame& f, int32_t clock) {
        if (!setup.trace)
            return;
        // 12 bytes hold a comma and the longest 32-bit number, -2147483648, which leaves room for
        // 16 channels and the final zero.
        char words[16 * 12] = "";
        size_t at = 0;
        for (int c = 0; c < SOUND_CHANNELS; ++c)
            at += static_cast<size_t>(std::snprintf(words + at, sizeof words - at, c ? ",%d" : "%d", f.commands[c]));
        trace("> MSG_PIXEL_FRAME %dx%d frame=0x%03lx clock=%d changed=%d commands=%s", width, height,
              static_cast<long>(f.value), clock, f.changed, words);
    }

    void read_sound(PPCMessage* msg) {
        const auto handle = static_cast<int32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        HostSampleInfo* info = nullptr;
        // A zero handle gives no descriptor and ends in the answer 0, like a file that isn't a
        // readable WAV. The handle itself stays open; closing it is left to MSG_CLOSE_FILE.
        const int fd = handle ? ppc_fd_of(handle) : -1;
        auto held = std::make_unique<HeldSample>();
        if (fd >= 0 && read_wav(fd, held->sound)) {
            const intptr_t ref = next_reference++;
            held->info.reference = static_cast<int32_t>(ref);
            held->info.frequency = held->sound.frequency;
            held->info.volume = 255;
            // Taken before the move, yet still good after it: moving the unique_ptr doesn't move
            // the sample. The emulator may use the pointer until MSG_RUN_DONE clears the samples.
            info = &held->info;
            samples[ref] = std::move(held);
        }
        if (info)
            trace("> MSG_READ_SOUND handle=%d -> reference=%d frequency=%d length=%zu", handle, info->reference,
                  info->frequency, samples[info->reference]->sound.data.size());
        else
            trace("> MSG_READ_SOUND handle=%d -> none", handle);
        PPCReplyMessage(msg);
        give_answer(reinterpret_cast<intptr_t>(info), MSG_READ_SOUND);
    }

    // The order of the tests matters: returned messages and the task's end can come in any state
    // and aren't requests, so they are sorted out before length and state are judged.
    void handle(PPCMessage* msg) {
        const auto id = static_cast<uint32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_ID));
        if (PPCGetMessageAttr(msg, PPCMSGTAG_REPLIED))
            return; // one of the host's own messages came back
        if (id == PPC_MSG_TASK_ENDED) {
            trace("! task ended");
            task_ended = true;
            // The same message means a failed start, a normal end or a broken run, depending on
            // the state. Only in END does the code gathered so far stand.
            if (state == State::START) {
                std::fprintf(stderr, "kivo: the emulator ended before announcing its systems\n");
                stop(HOST_EXIT_STARTUP);
            } else if (state == State::END) {
                stop(outcome.code);
            } else {
                std::fprintf(stderr, "kivo: the emulator ended in state %s\n", state_name(state));
                stop(HOST_EXIT_PROTOCOL);
            }
            return;
        }
        const auto length = PPCGetMessageAttr(msg, PPCMSGTAG_LENGTH);
        // The other requests carry at most one word in their data and must have length 0. The two
        // exceptions point at a structure whose size is checked later.
        const bool lengthless = id != MSG_VIDEO_OPEN && id != MSG_OPEN_FILE;
        if (lengthless && length != 0) {
            protocol_error("wrong length", id);
            return;
        }
        if (state == State::START) {
            if (id == MSG_DRIVER_LIST)
                driver_list(msg);
            else
                protocol_error("not allowed", id);
            return;
        }
        if (state != State::RUN) {
            protocol_error("not allowed", id);
            return;
        }
        switch (id) {
        case MSG_OPEN_FILE:
            open_file(msg);
            break;
        case MSG_CLOSE_FILE:
            close_file(msg);
            break;
        case MSG_VIDEO_OPEN:
            if (length != sizeof(VideoOpenRequest)) {
                protocol_error("wrong length", id);
                return;
            }
            video_open(msg);
            break;
        case MSG_VIDEO_CLOSE:
            trace("> MSG_VIDEO_CLOSE");
            // Closing a display that isn't open is accepted and just doesn't reach the front end.
            if (display_open && setup.front.video_close)
                setup.front.video_close();
            display_open = false;
            PPCReplyMessage(msg);
            break;
        case MSG_PIXEL_FRAME:
            pixel_frame(msg);
            break;
        case MSG_INPUT_UPDATE:
            trace("> MSG_INPUT_UPDATE");
            PPCReplyMessage(msg);
            break;
        case MSG_READ_SOUND:
            read_sound(msg);
            break;
        case MSG_RUN_DONE:
            trace("> MSG_RUN_DONE");
            // The cleanup comes before the reply, while the emulator still waits, and before
            // next() lets a new run fill the same members.
            drop_open_files();
            samples.clear();
            // Key 0 is released so that it isn't still down when the next run begins; other keys
            // keep their state.
            std::atomic_ref<uint8_t>(shared_input.keys[0]).store(0, std::memory_order_relaxed);
            if (display_open && setup.front.video_close)
                setup.front.video_close();
            display_open = false;
            // An earlier failure keeps its code. The runs that follow still start, as next()
            // doesn't look at the code.
            if (setup.require_display && !display_seen && outcome.code == HOST_EXIT_OK) {
                std::fprintf(stderr, "kivo: the run ended without opening the display\n");
                outcome.code = HOST_EXIT_STARTUP;
            }
            PPCReplyMessage(msg);
            next();
            break;
        default:
            protocol_error("not allowed", id);
            break;
        }
    }
};

} // namespace

HostInput& host_input() { return shared_input; }

// Codes outside 0 to 255 are ignored. Relaxed order is enough, since each key stands alone and no
// other data depends on seeing it.
void host_set_key(int code, bool down) {
    if (code >= 0 && code < 256)
        std::atomic_ref<uint8_t>(shared_input.keys[code]).store(down ? 1 : 0, std::memory_order_relaxed);
}

uint8_t host_key(int code) {
    return code >= 0 && code < 256 ? std::atomic_ref<uint8_t>(shared_input.keys[code]).load(std::memory_order_relaxed)
                                   : 0;
}

// Meant for a byte field of one of the shared ports. The value is cut to 8 bits, so a caller must
// keep it within -128..127; 200 would arrive as -56.
void host_set_port_byte(int8_t& field, int value) {
    std::atomic_ref<int8_t>(field).store(static_cast<int8_t>(value), std::memory_order_relaxed);
}

// Adds to running totals in one atomic step each, so motion isn't lost if the field is changed
// elsewhere at the same time. The two axes are separate, and a reader may see one updated before
// the other.
void host_add_motion(int dx, int dy) {
    std::atomic_ref<int32_t>(shared_input.port2.motion_x).fetch_add(dx, std::memory_order_relaxed);
    std::atomic_ref<int32_t>(shared_input.port2.motion_y).fetch_add(dy, std::memory_order_relaxed);
}

// Runs the whole session on the calling thread and returns when the emulator has ended, or earlier
// after a watchdog or protocol error. In that case task_running is set in the result.
HostOutcome hostcore_run(HostSetup& setup) {
    Host h(setup);
    h.port = ppc_make_port();
    h.task_port = ppc_make_port();
    h.answer = PPCCreateMessage(h.port, 0);
    h.request = PPCCreateMessage(h.port, 0);
    h.startup.host_port = h.port;
    h.startup.must_be_1 = setup.startup_words[0];
    h.startup.must_be_0 = setup.startup_words[1];
    // The ports are reset before the task exists, so motion from an earlier session doesn't leak
    // in. Keys are left alone, and one set beforehand is seen as down.
    std::memset(&shared_input.port1, 0, sizeof shared_input.port1);
    std::memset(&shared_input.port2, 0, sizeof shared_input.port2);
    shared_input.port1.device = 1;
    shared_input.port2.device = setup.mouse ? 2 : 1;
    ppc_start_task(setup.entry ? setup.entry : kivo_task_main, &h.startup, h.task_port, h.port);
    // The watchdog counts progress, not messages: an emulator waiting for a
    // key at a page keeps sending input updates and gets nowhere, so only the
    // other messages (hand-overs, page draws, files, the run's start and end)
    // wind it up again.
    using Clock = std::chrono::steady_clock;
    const auto patience = std::chrono::seconds(setup.watchdog_seconds);
    const bool watchdog = setup.watchdog_seconds > 0;
    auto last_progress = Clock::now();
    uint32_t last_id = 0;
    bool asks_keys = false; // input updates, and nothing else, since the last progress
    while (!h.finished) {
        const auto now = Clock::now();
        if (watchdog && now - last_progress >= patience) {
            std::fprintf(stderr, "kivo: watchdog: no frame for %d s: %s\n", setup.watchdog_seconds,
                         h.stuck(asks_keys, last_id).c_str());
            h.stop(HOST_EXIT_WATCHDOG);
            break;
        }
        // The front end may change its poll period between two waits.
        const bool polls = setup.front.poll_ms > 0 && setup.front.poll;
        // The largest time point stands for no deadline: with neither poll nor watchdog, the wait
        // ends just when a message comes.
        auto deadline = Clock::time_point::max();
        if (polls)
            deadline = now + std::chrono::milliseconds(setup.front.poll_ms);
        if (watchdog)
            deadline = std::min(deadline, last_progress + patience);
        const bool arrived = deadline == Clock::time_point::max() ? ppc_wait_port_forever(h.port)
                                                                   : ppc_wait_port_until(h.port, deadline);
        // Running out of time isn't an error by itself; the top of the loop decides whether the
        // watchdog's patience is over.
        if (!arrived) {
            if (polls)
                setup.front.poll();
            continue;
        }
        // Takes all waiting messages before waiting again, as one wake-up may stand for several.
        while (!h.finished)
            if (PPCMessage* msg = PPCGetMessage(h.port)) {
                // Read before handle() replies, because after that the message belongs to the
                // emulator again.
                const auto id = static_cast<uint32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_ID));
                const bool returned = PPCGetMessageAttr(msg, PPCMSGTAG_REPLIED) != 0;
                // The front end sees a request before it is returned, so keys it
                // taps are down by the time the emulator scans again.
                if (!returned && setup.front.message)
                    setup.front.message(id);
                h.handle(msg);
                // The host's own messages coming back say nothing about the emulator's progress,
                // so they leave the watchdog as it is.
                if (!returned) {
                    asks_keys = id == MSG_INPUT_UPDATE;
                    if (!asks_keys) {
                        last_progress = Clock::now();
                        last_id = id;
                    } else if (watchdog && Clock::now() - last_progress >= patience) {
                        break; // a page that asks for keys without end may never leave the queue empty
                    }
                }
            } else {
                break;
            }
    }
    h.outcome.task_running = !h.task_ended;
    if (h.outcome.task_running) {
        // The task may still use the ports and handles, so they stay; only
        // files being written anew are dropped, their targets left as they were.
        for (auto& [file, open] : h.files)
            finder_discard(open.found);
        return h.outcome;
    }
    // The task has reported its end but is joined before anything it used is freed. The messages
    // go before the ports they were made for.
    ppc_join_task();
    h.drop_open_files();
    PPCDeleteMessage(h.answer);
    PPCDeleteMessage(h.request);
    ppc_free_port(h.task_port);
    ppc_free_port(h.port);
    return h.outcome;
}
