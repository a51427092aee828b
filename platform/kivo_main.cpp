// The host program's entry, for kivo and kivo_stub alike.
#include <csignal>

#include "platform/headless.h"

int main(int argc, char** argv) {
    // Under a file-size limit a write past it then fails with EFBIG, which the
    // host reports while keeping the old file, instead of the run being killed
    // with its temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    return kivo_main(argc, argv);
}
