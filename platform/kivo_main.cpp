// The host program's entry, for kivo and kivo_stub alike.
#include "platform/headless.h"

int main(int argc, char** argv) { return kivo_main(argc, argv); }
