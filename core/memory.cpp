// Memory and port dispatch.
#include "core/memory.h"
