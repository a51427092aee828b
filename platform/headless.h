// The command line of the host program and its headless front end.
#pragma once

// kivo --headless [options] SYSTEM [IMAGE], kivo --list, kivo --help.
// Returns the exit code; on a watchdog or a protocol error it ends the
// process itself, without waiting for the emulator.
int kivo_main(int argc, char** argv);
