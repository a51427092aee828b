// Stand-in for tile layers until they are built: there are no layers to mark.
#include "core/gfxlayer.h"

void layer_mark_full_screen_dirty() {}
