// Stand-in for the run unit's per-frame hook until the run unit lands: the
// first frame ends the run.
#include "core/cpuintrf.h"

int updatescreen() { return 1; }
