// The ColecoVision's video hooks: the TMS9928A with 16 KB of video RAM.
#include "chips/TMS9928A.h"
#include "systems/coleco/coleco.h"

int coleco_vh_start() { return TMS9928A_start(0x4000); }
void coleco_vh_stop() { TMS9928A_stop(); }
void coleco_vh_screenrefresh(OsdBitmap* bitmap) { TMS9928A_refresh(bitmap); }
