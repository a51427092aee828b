// The host program's core (see hostcore.h).
#include "platform/hostcore.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/driver.h"
#include "host/hostrecords.h"
#include "host/mainppc.h"
#include "platform/ppcrt.h"

namespace {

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

// A name from the emulator, printable on one trace line whatever it holds.
std::string shown(const char* field, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && field[i]; ++i) {
        auto c = static_cast<unsigned char>(field[i]);
        if (c < 0x21 || c > 0x7E || c == '\\') {
            if (c == ' ') {
                out += ' ';
                continue;
            }
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct OpenHostFile {
    FinderResult found;
    std::string name;
};

struct Host {
    HostSetup& setup;
    HostOutcome outcome;
    HostStartupInfo startup{};
    PPCMsgPort* port = nullptr;
    PPCMsgPort* task_port = nullptr;
    PPCMessage* answer = nullptr;
    PPCMessage* request = nullptr;
    State state = State::START;
    size_t next_run = 0;
    bool finished = false;
    bool task_ended = false;
    // The texts a run request points at, alive until its MSG_RUN_DONE.
    RunRequest run{};
    std::string image_alias, playback_alias, record_alias;
    std::map<HostFile*, OpenHostFile> files;
    VideoOpenReply refused{};

    explicit Host(HostSetup& s) : setup(s) {}

    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!setup.trace)
            return;
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(setup.trace, fmt, ap);
        va_end(ap);
        std::fputc('\n', setup.trace);
    }

    void stop(int code) {
        outcome.code = code;
        finished = true;
    }

    void protocol_error(const char* what, uint32_t id) {
        std::fprintf(stderr, "kivo: protocol error: %s (id %u): %s in state %s\n", id_name(id), id, what,
                     state_name(state));
        stop(HOST_EXIT_PROTOCOL);
    }

    void give_answer(intptr_t word, uint32_t id) { PPCSendMessage(task_port, answer, word, 0, id); }

    // After the driver list or a finished run: the next run, or the end.
    void next() {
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
        PPCSendMessage(task_port, request, 0, 0, 0);
    }

    void send_run(int index, const HostRunSpec& spec) {
        const FinderConfig& f = setup.finder;
        image_alias = f.image.alias;
        playback_alias = f.playback.alias;
        record_alias = f.record.alias;
        run = RunRequest{};
        run.options[OPT_SYSTEM] = index;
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
        trace("< RUN system=%d (%s) image=%s playback=%s record=%s nosound=%d frameskip=%d rotate-left=%d "
              "rotate-right=%d flipx=%d flipy=%d",
              index, spec.system.c_str(), image_alias.empty() ? "-" : image_alias.c_str(),
              playback_alias.empty() ? "-" : playback_alias.c_str(),
              record_alias.empty() ? "-" : record_alias.c_str(), spec.nosound, spec.frameskip,
              spec.rotate_left, spec.rotate_right, spec.flipx, spec.flipy);
        state = State::RUN;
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
        for (int i = 0; list && list[i] && i < 64; ++i) {
            const SystemDriver* d = list[i];
            outcome.systems.push_back(
                {d->name ? d->name : "", d->description ? d->description : "", d->drv ? d->drv->frames_per_second : 0});
        }
        setup.finder.systems.clear();
        for (const HostSystem& s : outcome.systems)
            setup.finder.systems.push_back(s.name);
        trace("> MSG_DRIVER_LIST systems=%zu", outcome.systems.size());
        PPCReplyMessage(msg);
        for (const HostRunSpec& spec : setup.runs)
            if (!known(spec.system)) {
                std::fprintf(stderr, "kivo: unknown system '%s' (kivo --list names them)\n", spec.system.c_str());
                outcome.code = HOST_EXIT_USAGE;
            }
        if (outcome.code == HOST_EXIT_OK && setup.before_runs)
            outcome.code = setup.before_runs();
        if (outcome.code != HOST_EXIT_OK)
            next_run = setup.runs.size();
        next();
    }

    void open_file(PPCMessage* msg) {
        const auto* req = reinterpret_cast<const OpenFileRequest*>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        if (!req || PPCGetMessageAttr(msg, PPCMSGTAG_LENGTH) != sizeof(OpenFileRequest)) {
            protocol_error("malformed request", MSG_OPEN_FILE);
            return;
        }
        FinderResult found = finder_open(setup.finder, req->game, req->file, req->mode, req->type);
        HostFile* file = nullptr;
        if (found.kind) {
            file = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
            int32_t handle = 0;
            if (file && found.kind == 1 && !(handle = ppc_register_fd(found.fd))) {
                std::free(file);
                file = nullptr;
            }
            if (!file) {
                if (found.fd >= 0)
                    close(found.fd);
                if (!found.temp.empty())
                    unlink(found.temp.c_str());
                found.kind = 0;
            } else {
                file->handle = handle;
                file->kind = found.kind == 2 ? HOSTFILE_ZIP_MEMBER : HOSTFILE_PLAIN;
                if (found.kind == 2)
                    std::memcpy(file->zip_path, found.zip_path.c_str(), found.zip_path.size() + 1);
                files[file] = {found, shown(req->file, sizeof req->file)};
            }
        }
        std::string answer_text = file ? "kind=" + std::to_string(file->kind) : "refused";
        trace("> MSG_OPEN_FILE game=%s file=%s mode=%d type=%d -> %s", shown(req->game, sizeof req->game).c_str(),
              shown(req->file, sizeof req->file).c_str(), req->mode, req->type, answer_text.c_str());
        PPCReplyMessage(msg);
        give_answer(reinterpret_cast<intptr_t>(file), MSG_OPEN_FILE);
    }

    void close_file(PPCMessage* msg) {
        auto* file = reinterpret_cast<HostFile*>(PPCGetMessageAttr(msg, PPCMSGTAG_DATA));
        auto it = files.find(file);
        if (it == files.end()) {
            protocol_error("not a file the host opened", MSG_CLOSE_FILE);
            return;
        }
        if (file->handle)
            PPCClose(file->handle);
        if (!finder_commit(it->second.found))
            std::fprintf(stderr, "kivo: could not replace %s\n", it->second.found.target.c_str());
        trace("> MSG_CLOSE_FILE file=%s", it->second.name.c_str());
        files.erase(it);
        std::free(file);
        PPCReplyMessage(msg);
    }

    // Files a run left open are closed when it ends; what was being written
    // anew is dropped rather than put in place half done.
    void drop_open_files() {
        for (auto& [file, open] : files) {
            if (file->handle)
                PPCClose(file->handle);
            if (!open.found.temp.empty())
                unlink(open.found.temp.c_str());
            std::free(file);
        }
        files.clear();
    }

    void handle(PPCMessage* msg) {
        const auto id = static_cast<uint32_t>(PPCGetMessageAttr(msg, PPCMSGTAG_ID));
        if (PPCGetMessageAttr(msg, PPCMSGTAG_REPLIED))
            return; // one of the host's own messages came back
        if (id == PPC_MSG_TASK_ENDED) {
            trace("! task ended");
            task_ended = true;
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
            trace("> MSG_VIDEO_OPEN -> refused");
            PPCReplyMessage(msg);
            give_answer(reinterpret_cast<intptr_t>(&refused), id);
            break;
        case MSG_INPUT_UPDATE:
            trace("> MSG_INPUT_UPDATE");
            PPCReplyMessage(msg);
            break;
        case MSG_READ_SOUND:
            trace("> MSG_READ_SOUND -> none");
            PPCReplyMessage(msg);
            give_answer(0, id);
            break;
        case MSG_RUN_DONE:
            trace("> MSG_RUN_DONE");
            drop_open_files();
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

HostOutcome hostcore_run(HostSetup& setup) {
    Host h(setup);
    h.port = ppc_make_port();
    h.task_port = ppc_make_port();
    h.answer = PPCCreateMessage(h.port, 0);
    h.request = PPCCreateMessage(h.port, 0);
    h.startup.host_port = h.port;
    h.startup.must_be_1 = setup.startup_words[0];
    h.startup.must_be_0 = setup.startup_words[1];
    ppc_start_task(setup.entry ? setup.entry : kivo_task_main, &h.startup, h.task_port, h.port);
    const auto patience = std::chrono::seconds(setup.watchdog_seconds);
    while (!h.finished) {
        bool arrived = setup.watchdog_seconds > 0
                           ? ppc_wait_port_until(h.port, std::chrono::steady_clock::now() + patience)
                           : ppc_wait_port_forever(h.port);
        if (!arrived) {
            std::fprintf(stderr, "kivo: watchdog: no message from the emulator for %d s in state %s\n",
                         setup.watchdog_seconds, state_name(h.state));
            h.stop(HOST_EXIT_WATCHDOG);
            break;
        }
        while (!h.finished)
            if (PPCMessage* msg = PPCGetMessage(h.port))
                h.handle(msg);
            else
                break;
    }
    h.outcome.task_running = !h.task_ended;
    if (h.outcome.task_running) {
        // The task may still use the ports and handles, so they stay; only
        // files being written anew are dropped, their targets left as they were.
        for (auto& [file, open] : h.files)
            if (!open.found.temp.empty())
                unlink(open.found.temp.c_str());
        return h.outcome;
    }
    ppc_join_task();
    h.drop_open_files();
    PPCDeleteMessage(h.answer);
    PPCDeleteMessage(h.request);
    ppc_free_port(h.task_port);
    ppc_free_port(h.port);
    return h.outcome;
}
