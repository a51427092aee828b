// The host link's cost per request: one request returned and one answer sent
// and replied to, between the task thread and the host thread, as every file
// open and frame hand-over does.
#include <chrono>
#include <cstdio>
#include <cstring>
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
    return 0;
}
