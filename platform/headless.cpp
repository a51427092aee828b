// The command line and the headless front end (see headless.h).
#include "platform/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/osdepend.h"
#include "host/printable.h"
#include "platform/hostcore.h"
#include "platform/media.h"
#include "platform/ppcrt.h"
#include "platform/window.h"

namespace {

const char usage_text[] =
    "usage: kivo [options] SYSTEM [IMAGE]             in a window\n"
    "       kivo --headless [options] SYSTEM [IMAGE]  without one\n"
    "       kivo --list        the systems, by short name\n"
    "       kivo --help\n"
    "options:\n"
    "  --rompath DIR       look for ROM and BIOS files in DIR (repeatable, searched in order)\n"
    "                      scripts/run adds build/roms last: the built stand-ins for the\n"
    "                      ColecoVision BIOS and the TRS-80 and Colour Genie ROMs and fonts;\n"
    "                      a real ROM in a DIR given before it is found first\n"
    "  --datadir DIR       settings, recordings and disc images (default $XDG_DATA_HOME/kivo)\n"
    "  --member NAME       the member of a ZIP image to run\n"
    "  --disc0 FILE .. --disc3 FILE\n"
    "                      the disc image in drive 0-3, written in place (read-only from a ZIP)\n"
    "  --record FILE       record the input into FILE\n"
    "  --playback FILE     play the input back from FILE\n"
    "  --nosound           run without sound\n"
    "  --frameskip N       frames skipped between drawn ones, 0-3\n"
    "  --rotate-left, --rotate-right, --flipx, --flipy\n"
    "  --trace FILE        one line per message between emulator and host\n"
    "  --watchdog S        give up after S seconds without a frame or a page drawn\n"
    "                      (headless: default 30; window: off unless given; 0 off)\n"
    "  --debug-con FILE    the emulator's debug console (default standard error)\n"
    "  --mouse             player 2's port is a mouse\n"
    "window only:\n"
    "  --scale N           picture scale 1-8 (default: the largest of 1 to 3 that fits)\n"
    "  --fullscreen        the whole screen, letterboxed\n"
    "headless only:\n"
    "  --frames N          ask the run to end once hand-over N - 1 is answered\n"
    "  --png N:FILE        write the picture of hand-over N (from 0) as PNG (repeatable)\n"
    "  --wav FILE          write the mix as a 48000 Hz 16-bit WAV file\n"
    "  --script FILE       input by hand-over: 'at N press|release|tap KEY',\n"
    "                      'at N joy P left|right|up|down|b1..b4 0|1', 'at N mouse DX DY', 'at N quit'\n"
    "                      (a tap at a page's hand-over answers that page)\n"
    "  --keys K1,K2,...    keys tapped at successive key waits\n"
    "                      (once they are used up, or without them, a key wait that finds\n"
    "                      no key down gets a tap of SPACE, which every page takes)\n";

int usage_error(const char* fmt, const char* arg) {
    std::fprintf(stderr, "kivo: ");
    std::fprintf(stderr, fmt, printable(arg).c_str());
    std::fprintf(stderr, "\n%s", usage_text);
    return HOST_EXIT_USAGE;
}

bool readable_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char byte;
    bool ok = read(fd, &byte, 0) == 0;
    close(fd);
    return ok;
}

bool parse_int(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

std::string default_datadir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/kivo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kivo";
    return ".kivo";
}

// `tail` is in lower case.
bool ends_with_ignoring_case(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size())
        return false;
    std::string end = s.substr(s.size() - tail.size());
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == tail;
}

bool ends_with_zip(const std::string& s) { return ends_with_ignoring_case(s, ".zip"); }

// A disc is offered under an alias of its own: never one of the other
// aliases, and never ending ".cas", which the host takes for a recording.
bool disc_alias_usable(const FinderConfig& finder, int drive, const std::string& alias) {
    if (ends_with_ignoring_case(alias, ".cas"))
        return false;
    if (alias == finder.image.alias || alias == finder.record.alias || alias == finder.playback.alias)
        return false;
    for (int d = 0; d < drive; ++d)
        if (alias == finder.discs[d].alias)
            return false;
    return true;
}

int check_discs(FinderConfig& finder) {
    for (int d = 0; d < 4; ++d) {
        FinderAlias& disc = finder.discs[d];
        if (disc.path.empty())
            continue;
        if (!readable_file(disc.path)) {
            std::fprintf(stderr, "kivo: cannot read disc image %s\n", printable(disc.path).c_str());
            return HOST_EXIT_USAGE;
        }
        const std::string fallback = "DISC" + std::to_string(d);
        if (ends_with_zip(disc.path)) {
            std::string why = finder_prepare_zip_image(disc, "", fallback);
            if (!why.empty()) {
                std::fprintf(stderr, "kivo: %s: %s\n", printable(disc.path).c_str(), printable(why).c_str());
                return HOST_EXIT_USAGE;
            }
        } else {
            disc.alias = finder_alias(disc.path, fallback);
        }
        // The fallback may itself be taken by a file of that name: every try
        // differs and only six other aliases can block one, so this ends.
        for (std::string next = fallback + ".dsk"; !disc_alias_usable(finder, d, disc.alias); next = "_" + next)
            disc.alias = next;
    }
    return HOST_EXIT_OK;
}

// The image answers only the image request: an alias that is also the name
// of a file the system asks for itself (a cartridge called like the BIOS)
// gives way to the fallback, extension kept.
void image_alias_apart(FinderConfig& finder, const std::vector<HostRunSpec>& runs) {
    auto taken = [&](const std::string& alias) {
        for (const HostRunSpec& run : runs)
            if (finder_serves_rom(finder, run.system, alias))
                return true;
        return false;
    };
    if (finder.image.alias.empty() || !taken(finder.image.alias))
        return;
    std::string prefix = "IMAGE";
    std::string next = finder_fallback_alias(finder.image.alias, prefix);
    // Each try is new and only files in the ROM paths can block one.
    for (int tries = 0; tries < 16 && taken(next); ++tries)
        next = finder_fallback_alias(finder.image.alias, prefix = "_" + prefix);
    finder.image.alias = next;
}

int check_files(FinderConfig& finder, const std::string& image, const std::string& member,
                const std::vector<HostRunSpec>& runs) {
    if (!image.empty()) {
        if (!readable_file(image)) {
            std::fprintf(stderr, "kivo: cannot read image %s\n", printable(image).c_str());
            return HOST_EXIT_USAGE;
        }
        finder.image.path = image;
        if (ends_with_zip(image)) {
            std::string why = finder_prepare_zip_image(finder.image, member);
            if (!why.empty()) {
                std::fprintf(stderr, "kivo: %s: %s\n", printable(image).c_str(), printable(why).c_str());
                return HOST_EXIT_USAGE;
            }
        } else {
            finder.image.alias = finder_alias(image, "IMAGE");
        }
        image_alias_apart(finder, runs);
    }
    if (!finder.playback.path.empty() && !readable_file(finder.playback.path)) {
        std::fprintf(stderr, "kivo: cannot read playback log %s\n", printable(finder.playback.path).c_str());
        return HOST_EXIT_USAGE;
    }
    return check_discs(finder);
}

// A key by its key-name text or as #code.
int key_code(const std::string& name) {
    if (name.size() > 1 && name[0] == '#') {
        int code = 0;
        return parse_int(name.c_str() + 1, 1, OSD_MAX_KEY, code) ? code : 0;
    }
    for (int k = 1; k <= 85; ++k)
        if (name == keynames[k - 1])
            return k;
    return 0;
}

struct ScriptAction {
    enum Kind { PRESS, RELEASE, TAP, JOY, MOUSE, QUIT } kind;
    int a = 0, b = 0, c = 0; // key; or port, field, value; or dx, dy
};

// Joystick fields by name: directions 0-3, buttons 4-7.
int joy_field(const std::string& name) {
    static const char* const names[] = {"left", "right", "up", "down", "b1", "b2", "b3", "b4"};
    for (int i = 0; i < 8; ++i)
        if (name == names[i])
            return i;
    return -1;
}

bool read_script(const std::string& path, std::multimap<int, ScriptAction>& out, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read script " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string at, op;
        int n = -1;
        if (!(words >> at) || at[0] == '#')
            continue;
        words >> n >> op;
        ScriptAction act{};
        bool ok = at == "at" && n >= 0;
        if (ok && (op == "press" || op == "release" || op == "tap")) {
            std::string key;
            std::getline(words >> std::ws, key);
            act.kind = op == "press" ? ScriptAction::PRESS : op == "release" ? ScriptAction::RELEASE : ScriptAction::TAP;
            act.a = key_code(key);
            ok = act.a != 0;
        } else if (ok && op == "joy") {
            std::string field;
            act.kind = ScriptAction::JOY;
            ok = static_cast<bool>(words >> act.a >> field >> act.c) && (act.a == 1 || act.a == 2);
            act.b = joy_field(field);
            ok = ok && act.b >= 0;
        } else if (ok && op == "mouse") {
            act.kind = ScriptAction::MOUSE;
            ok = static_cast<bool>(words >> act.a >> act.b);
        } else if (ok && op == "quit") {
            act.kind = ScriptAction::QUIT;
        } else {
            ok = false;
        }
        if (!ok) {
            why = path + ":" + std::to_string(number) + ": cannot read '" + line + "'";
            return false;
        }
        out.emplace(n, act);
    }
    return true;
}

// The key a headless run taps by itself at a key wait that nothing else
// answers: the notice, credits and information pages all take it, and a key
// wait is never a game's frame, so no game sees it.
constexpr int AUTO_KEY = OSD_KEY_SPACE;

// A key the script taps is held for the next frames; a loop that waits for
// its release (the pause, the menu's hot key) reads it without end, while a
// frame reads a key a handful of times, so after this many reads of it down
// without a message it goes up.
constexpr uint32_t SCRIPT_TAP_READS = 1000;

// The headless front end: a virtual clock, scripted input, chosen pictures
// and the mix written to files.
struct Headless {
    int frames = 0;             // --frames, 0: no limit
    std::map<int, std::string> pngs;
    std::string wav_path;
    WavWriter wav;
    std::multimap<int, ScriptAction> script;
    std::vector<int> keys;      // --keys
    size_t next_key = 0;
    struct Tap {
        int code;
        uint32_t seen;          // the emulator's reads of it down when it was tapped
        uint32_t reads;         // it goes up after this many more, if no message comes first
        bool scripted;
    };
    std::vector<Tap> tapped;    // released at the next message (a script's at the one after)
    bool tap_fresh = false;
    std::vector<int> for_page;  // scripted taps a key wait let go before it could take them
    size_t next_for_page = 0;
    int* poll_ms = nullptr;     // the host core's poll period: polled only while a key is tapped
    int64_t emulated = 0;       // frames handed over, for the clock
    bool failed_file = false;

    void tap(int code, bool scripted) {
        host_set_key(code, true);
        tapped.push_back({code, osd_key_seen(code), scripted ? SCRIPT_TAP_READS : 1, scripted});
        if (poll_ms)
            *poll_ms = 1;
    }
    // The emulator reads Keys without a message: a page that waits for its
    // key to go up, or a loop like it, hears of the release only from here.
    // A tap goes up once the emulator has read it down (a page's tap at the
    // first such read), counted in the emulator's own reads, so the page sees
    // it however slowly the emulator runs and the next page never does.
    void release_seen_taps() {
        std::erase_if(tapped, [](const Tap& t) {
            if (osd_key_seen(t.code) - t.seen < t.reads)
                return false;
            host_set_key(t.code, false);
            return true;
        });
        if (tapped.empty() && poll_ms)
            *poll_ms = 0;
    }
    void release_taps() {
        for (const Tap& t : tapped)
            host_set_key(t.code, false);
        tapped.clear();
        if (poll_ms)
            *poll_ms = 0;
    }

    void act(const ScriptAction& a) {
        HostInput& in = host_input();
        switch (a.kind) {
        case ScriptAction::PRESS: host_set_key(a.a, true); break;
        case ScriptAction::RELEASE: host_set_key(a.a, false); break;
        case ScriptAction::TAP:
            tap(a.a, true);
            tap_fresh = true;
            break;
        case ScriptAction::JOY: {
            PortState& p = a.a == 1 ? in.port1 : in.port2;
            host_set_port_byte(a.b < 4 ? p.directions[a.b] : p.buttons[a.b - 4], a.c);
            break;
        }
        case ScriptAction::MOUSE: host_add_motion(a.a, a.b); break;
        case ScriptAction::QUIT: host_set_key(0, true); break;
        }
    }

    // Before the answer: the input for the next frames and the clock.
    int32_t frame(const HostFrame& f) {
        auto range = script.equal_range(f.index);
        for (auto it = range.first; it != range.second; ++it)
            act(it->second);
        if (frames > 0 && f.index == frames - 1)
            host_set_key(0, true);
        emulated += f.frameskip + 1;
        return static_cast<int32_t>(emulated * 1000 / f.frames_per_second);
    }

    // After the answer, while the emulator goes on: the files.
    void output(const HostFrame& f) {
        if (wav.file)
            wav.add(f.audio, f.audio_samples);
        if (auto it = pngs.find(f.index); it != pngs.end() && !write_frame_png(it->second, f)) {
            std::fprintf(stderr, "kivo: cannot write %s\n", printable(it->second).c_str());
            failed_file = true;
        }
    }

    void message(uint32_t id) {
        // A key wait that finds no key down is what asks for the next key.
        bool any = false;
        for (int k = 1; k <= OSD_MAX_KEY && !any; ++k)
            any = host_key(k) != 0;
        if (id == MSG_INPUT_UPDATE) {
            // A key wait that finds a scripted tap still down is a page that
            // waits for every key to go up before it reads one: the tap was
            // meant for it, so it goes up now and comes back as the answer.
            std::erase_if(tapped, [this](const Tap& t) {
                if (!t.scripted)
                    return false;
                for_page.push_back(t.code);
                host_set_key(t.code, false);
                return true;
            });
        }
        if (tap_fresh)
            tap_fresh = false;
        else if (!tapped.empty())
            release_taps();
        if (id == MSG_INPUT_UPDATE && !any) {
            const int code = next_for_page < for_page.size() ? for_page[next_for_page++]
                             : next_key < keys.size()        ? keys[next_key++]
                                                             : AUTO_KEY;
            tap(code, false);
            tap_fresh = false; // this message is over: the next one releases it
        }
    }
};

} // namespace

int kivo_main(int argc, char** argv) {
    bool headless = false, list = false;
    HostSetup setup;
    HostRunSpec spec;
    std::string member, trace_path, debug_con;
    std::string datadir = default_datadir();
    std::string positional[2];
    std::string image_path;
    int npositional = 0;
    setup.watchdog_seconds = 30;
    Headless hl;
    WindowOptions window;
    bool watchdog_given = false;
    std::string script_path;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                usage_error("%s needs a value", what);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(usage_text, stdout);
            return HOST_EXIT_OK;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--nosound") {
            spec.nosound = 1;
        } else if (a == "--rotate-left") {
            spec.rotate_left = 1;
        } else if (a == "--rotate-right") {
            spec.rotate_right = 1;
        } else if (a == "--flipx") {
            spec.flipx = 1;
        } else if (a == "--flipy") {
            spec.flipy = 1;
        } else if (a == "--mouse") {
            setup.mouse = true;
        } else if (a == "--fullscreen") {
            window.fullscreen = true;
        } else if (a == "--scale") {
            if (!(v = value(a.c_str())))
                return HOST_EXIT_USAGE;
            if (!parse_int(v, 1, 8, window.scale))
                return usage_error("--scale takes 1 to 8, not '%s'", v);
        } else if (a == "--frames" || a == "--png" || a == "--wav" || a == "--script" || a == "--keys") {
            if (!(v = value(a.c_str())))
                return HOST_EXIT_USAGE;
            if (a == "--frames" && !parse_int(v, 1, 1 << 30, hl.frames))
                return usage_error("--frames takes a count of hand-overs, not '%s'", v);
            if (a == "--wav")
                hl.wav_path = v;
            if (a == "--script")
                script_path = v;
            if (a == "--png") {
                const char* colon = std::strchr(v, ':');
                int n = 0;
                if (!colon || !colon[1] || !parse_int(std::string(v, colon).c_str(), 0, 1 << 30, n))
                    return usage_error("--png takes N:FILE, not '%s'", v);
                hl.pngs[n] = colon + 1;
            }
            if (a == "--keys") {
                std::istringstream list(v);
                std::string key;
                while (std::getline(list, key, ',')) {
                    const int code = key_code(key);
                    if (!code)
                        return usage_error("--keys: no key '%s'", key.c_str());
                    hl.keys.push_back(code);
                }
            }
        } else if (a == "--rompath" || a == "--datadir" || a == "--record" || a == "--playback" ||
                   a == "--member" || a == "--trace" || a == "--debug-con" || a == "--frameskip" ||
                   a == "--watchdog" || a == "--disc0" || a == "--disc1" || a == "--disc2" || a == "--disc3") {
            if (!(v = value(a.c_str())))
                return HOST_EXIT_USAGE;
            if (a == "--rompath")
                setup.finder.rompaths.emplace_back(v);
            else if (a == "--datadir")
                datadir = v;
            else if (a == "--record")
                setup.finder.record = {finder_alias(v, "RECORD"), v, "", false};
            else if (a == "--playback")
                setup.finder.playback = {finder_alias(v, "PLAYBACK"), v, "", false};
            else if (a == "--member")
                member = v;
            else if (a.compare(0, 6, "--disc") == 0)
                setup.finder.discs[a[6] - '0'] = {"", v, "", false};
            else if (a == "--trace")
                trace_path = v;
            else if (a == "--debug-con")
                debug_con = v;
            else if (a == "--frameskip" && !parse_int(v, 0, 3, spec.frameskip))
                return usage_error("--frameskip takes 0 to 3, not '%s'", v);
            else if (a == "--watchdog" && !parse_int(v, 0, 86400, setup.watchdog_seconds))
                return usage_error("--watchdog takes seconds, not '%s'", v);
            watchdog_given = watchdog_given || a == "--watchdog";
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error("unknown option %s", a.c_str());
        } else if (npositional < 2) {
            positional[npositional++] = a;
        } else {
            return usage_error("unexpected argument %s", a.c_str());
        }
    }

    if (!list && npositional == 0)
        return usage_error("%s", "no system named");
    setup.finder.datadir = datadir;

    if (!list) {
        spec.system = positional[0];
        setup.runs.push_back(spec);
        image_path = npositional == 2 ? positional[1] : std::string{};
    }
    // The image is looked at once the system is known to exist.
    setup.before_runs = [&setup, &image_path, &member]() { return check_files(setup.finder, image_path, member, setup.runs); };

    FILE* trace = nullptr;
    if (!trace_path.empty() && !(trace = std::fopen(trace_path.c_str(), "w"))) {
        std::fprintf(stderr, "kivo: cannot write trace %s\n", printable(trace_path).c_str());
        return HOST_EXIT_USAGE;
    }
    setup.trace = trace;
    ppc_set_console_path(debug_con.empty() ? nullptr : debug_con.c_str());

    if (!headless && !list) {
        // A user may pause the game for as long as they like: the emulator
        // then sends nothing, so the window keeps no watchdog unless asked.
        if (!watchdog_given)
            setup.watchdog_seconds = 0;
        const int code = window_run(setup, window);
        if (trace)
            std::fclose(trace);
        return code;
    }

    if (!script_path.empty()) {
        std::string why;
        if (!read_script(script_path, hl.script, why))
            return usage_error("%s", why.c_str());
    }
    if (!hl.wav_path.empty() && !hl.wav.open(hl.wav_path, 48000)) {
        std::fprintf(stderr, "kivo: cannot write %s\n", printable(hl.wav_path).c_str());
        return HOST_EXIT_USAGE;
    }
    setup.require_display = hl.frames > 0 || !hl.pngs.empty() || !hl.wav_path.empty();
    setup.front.frame = [&hl](const HostFrame& f) { return hl.frame(f); };
    setup.front.output = [&hl](const HostFrame& f) { hl.output(f); };
    setup.front.keep_picture = [&hl](int index) { return hl.pngs.count(index) != 0; };
    setup.front.message = [&hl](uint32_t id) { hl.message(id); };
    hl.poll_ms = &setup.front.poll_ms;
    setup.front.poll = [&hl]() { hl.release_seen_taps(); };

    HostOutcome outcome = hostcore_run(setup);
    hl.wav.close();
    if (outcome.task_running) {
        // The emulator is stuck or misbehaving: keep what was written, leave it.
        std::fflush(nullptr);
        _exit(outcome.code);
    }
    if (trace)
        std::fclose(trace);
    if (outcome.code == HOST_EXIT_OK && hl.failed_file)
        outcome.code = HOST_EXIT_USAGE;
    if (list && outcome.code == HOST_EXIT_OK)
        for (const HostSystem& s : outcome.systems)
            std::printf("%-10s %s\n", s.name.c_str(), s.description.c_str());
    return outcome.code;
}
