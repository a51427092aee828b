// The host link's cost per request: one request returned and one answer sent
// and replied to, between the task thread and the host thread, as every file
// open and frame hand-over does. Then the host's whole share of a frame: the
// stub core at 768 x 576 with two streamed channels, run headless for 20,000
// hand-overs (the stub draws nothing, so the time is the host's and the link's).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ppcrt.h"

int bench_host(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int requests = smoke ? 2000 : 200000;
    PPCMsgPort* host = ppc_make_port();
    PPCMsgPort* task = ppc_make_port();
    PPCMessage* request = PPCCreateMessage(task, 40);
    PPCMessage* answer = PPCCreateMessage(host, 0);

    std::thread host_side([&] {
        for (int served = 0; served < requests;) {
            ppc_wait_port_forever(host);
            while (PPCMessage* m = PPCGetMessage(host)) {
                if (PPCGetMessageAttr(m, PPCMSGTAG_REPLIED))
                    continue;
                PPCReplyMessage(m);
                PPCSendMessage(task, answer, PPCGetMessageAttr(m, PPCMSGTAG_DATA) + 1, 0, 4);
                ++served;
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    intptr_t sum = 0;
    for (int i = 0; i < requests; ++i) {
        PPCSendMessage(host, request, i, 0, 4);
        PPCWaitPort(task);
        PPCGetMessage(task);
        PPCWaitPort(task);
        PPCMessage* a = PPCGetMessage(task);
        sum += PPCGetMessageAttr(a, PPCMSGTAG_DATA);
        PPCReplyMessage(a);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host_side.join();
    while (PPCGetMessage(host)) {
    }
    PPCDeleteMessage(request);
    PPCDeleteMessage(answer);
    ppc_free_port(task);
    ppc_free_port(host);
    if (sum != static_cast<intptr_t>(requests) * (requests + 1) / 2) {
        std::fprintf(stderr, "host: answers lost\n");
        return 1;
    }
    std::printf("host_request_us %.2f us\n", seconds * 1e6 / requests);
    std::printf("host_requests %.0f per_s\n", requests / seconds);

    // kivo_stub lies beside this program.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';
    std::string dir(self);
    dir.erase(dir.rfind('/'));
    char tmpl[] = "/tmp/kivo-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string script = std::string(tmpl) + "/bench.stub";
    std::ofstream(script) << "#!kivo-stub\ndisplay 768 576\ncolors\ntone 0 21960 20 255\ntone 1 21960 34 200\n";
    const int handovers = smoke ? 300 : 20000;
    const std::string command = "'" + dir + "/kivo_stub' --headless --watchdog 60 --frames " +
                                std::to_string(handovers) + " nes '" + script + "' >/dev/null";
    const auto run_start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start).count();
    std::remove(script.c_str());
    rmdir(tmpl);
    if (status != 0) {
        std::fprintf(stderr, "host: the stub run failed (%d)\n", status);
        return 1;
    }
    std::printf("host_handovers %.0f per_s\n", handovers / run_seconds);
    return 0;
}
