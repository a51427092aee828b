// The command line and the headless front end (see headless.h).
#include "platform/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/hostcore.h"
#include "platform/ppcrt.h"

namespace {

const char usage_text[] =
    "usage: kivo --headless [options] SYSTEM [IMAGE]\n"
    "       kivo --list        the systems, by short name\n"
    "       kivo --help\n"
    "options:\n"
    "  --rompath DIR       look for ROM and BIOS files in DIR (repeatable)\n"
    "  --datadir DIR       settings, recordings and disc images (default $XDG_DATA_HOME/kivo)\n"
    "  --member NAME       the member of a ZIP image to run\n"
    "  --record FILE       record the input into FILE\n"
    "  --playback FILE     play the input back from FILE\n"
    "  --nosound           run without sound\n"
    "  --frameskip N       frames skipped between drawn ones, 0-3\n"
    "  --rotate-left, --rotate-right, --flipx, --flipy\n"
    "  --trace FILE        one line per message between emulator and host\n"
    "  --watchdog S        give up after S seconds without a message (default 30, 0 off)\n"
    "  --debug-con FILE    the emulator's debug console (default standard error)\n";

int usage_error(const char* fmt, const char* arg) {
    std::fprintf(stderr, "kivo: ");
    std::fprintf(stderr, fmt, arg);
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

bool ends_with_zip(const std::string& s) {
    if (s.size() < 4)
        return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".zip";
}

int check_files(FinderConfig& finder, const std::string& image, const std::string& member) {
    if (!image.empty()) {
        if (!readable_file(image)) {
            std::fprintf(stderr, "kivo: cannot read image %s\n", image.c_str());
            return HOST_EXIT_USAGE;
        }
        finder.image.path = image;
        if (ends_with_zip(image)) {
            std::string why = finder_prepare_zip_image(finder.image, member);
            if (!why.empty()) {
                std::fprintf(stderr, "kivo: %s: %s\n", image.c_str(), why.c_str());
                return HOST_EXIT_USAGE;
            }
        } else {
            finder.image.alias = finder_alias(image, "IMAGE");
        }
    }
    if (!finder.playback.path.empty() && !readable_file(finder.playback.path)) {
        std::fprintf(stderr, "kivo: cannot read playback log %s\n", finder.playback.path.c_str());
        return HOST_EXIT_USAGE;
    }
    return HOST_EXIT_OK;
}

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
        } else if (a == "--rompath" || a == "--datadir" || a == "--record" || a == "--playback" ||
                   a == "--member" || a == "--trace" || a == "--debug-con" || a == "--frameskip" ||
                   a == "--watchdog") {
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
            else if (a == "--trace")
                trace_path = v;
            else if (a == "--debug-con")
                debug_con = v;
            else if (a == "--frameskip" && !parse_int(v, 0, 3, spec.frameskip))
                return usage_error("--frameskip takes 0 to 3, not '%s'", v);
            else if (a == "--watchdog" && !parse_int(v, 0, 86400, setup.watchdog_seconds))
                return usage_error("--watchdog takes seconds, not '%s'", v);
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error("unknown option %s", a.c_str());
        } else if (npositional < 2) {
            positional[npositional++] = a;
        } else {
            return usage_error("unexpected argument %s", a.c_str());
        }
    }

    if (!headless && !list) {
        std::fprintf(stderr, "kivo: the window front end is not built yet; run with --headless\n");
        return HOST_EXIT_USAGE;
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
    setup.before_runs = [&setup, &image_path, &member]() { return check_files(setup.finder, image_path, member); };

    FILE* trace = nullptr;
    if (!trace_path.empty() && !(trace = std::fopen(trace_path.c_str(), "w"))) {
        std::fprintf(stderr, "kivo: cannot write trace %s\n", trace_path.c_str());
        return HOST_EXIT_USAGE;
    }
    setup.trace = trace;
    ppc_set_console_path(debug_con.empty() ? nullptr : debug_con.c_str());

    HostOutcome outcome = hostcore_run(setup);
    if (outcome.task_running) {
        // The emulator is stuck or misbehaving: keep what was written, leave it.
        std::fflush(nullptr);
        _exit(outcome.code);
    }
    if (trace)
        std::fclose(trace);
    if (list && outcome.code == HOST_EXIT_OK)
        for (const HostSystem& s : outcome.systems)
            std::printf("%-10s %s\n", s.name.c_str(), s.description.c_str());
    return outcome.code;
}
