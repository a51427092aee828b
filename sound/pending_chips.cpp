#include "sound/pending_chips.h"

int YM2151_sh_start(const YM2151Interface*, int) { return 1; }
void YM2151_sh_stop() {}
void YM2151_sh_update() {}
int YM3812_sh_start(const void*) { return 1; }
void YM3812_sh_stop() {}
void YM3812_sh_update() {}

int OPNInit(int, int, int, int, int, void**) { return 1; }
void OPNSetIrqHandler(int, void (*)()) {}
void OPNWriteReg(int, int, int) {}
int OPNReadStatus(int) { return 0; }
void OPNUpdateOne(int, int) {}
void OPNUpdate() {}
void OPNShutdown() {}
