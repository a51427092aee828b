/*
 * Fills in the calls for a set of sound chips with bodies that do no work: each start returns 1,
 * the failure result, and each stop and update is empty. No argument is read and no state is kept,
 * so the calls may come in any order, also after a failed start.
 */
#include "sound/pending_chips.h"

int samples_sh_start(const SamplesInterface*) { return 1; }
void samples_sh_stop() {}
void samples_sh_update() {}
int YM2151_sh_start(const YM2151Interface*, int) { return 1; }
void YM2151_sh_stop() {}
void YM2151_sh_update() {}
int YM3812_sh_start(const void*) { return 1; }
void YM3812_sh_stop() {}
void YM3812_sh_update() {}
int pokey_sh_start(const POKEYInterface*) { return 1; }
void pokey_sh_stop() {}
void pokey_sh_update() {}
int namco_sh_start(const NamcoInterface*) { return 1; }
void namco_sh_stop() {}
void namco_sh_update() {}
int tms5220_sh_start(const TMS5220Interface*) { return 1; }
void tms5220_sh_stop() {}
void tms5220_sh_update() {}
int VLM5030_sh_start(const VLM5030Interface*) { return 1; }
void VLM5030_sh_stop() {}
void VLM5030_sh_update() {}
int ADPCM_sh_start(const ADPCMInterface*) { return 1; }
void ADPCM_sh_stop() {}
void ADPCM_sh_update() {}
int OKIM6295_sh_start(const OKIM6295Interface*) { return 1; }
void OKIM6295_sh_stop() {}
void OKIM6295_sh_update() {}
int MSM5205_sh_start(const MSM5205Interface*) { return 1; }
void MSM5205_sh_stop() {}
void MSM5205_sh_update() {}

int OPNInit(int, int, int, int, int, void**) { return 1; }
void OPNSetIrqHandler(int, void (*)()) {}
void OPNWriteReg(int, int, int) {}
// No status bit is ever set, so code that polls for a flag sees it clear.
int OPNReadStatus(int) { return 0; }
void OPNUpdateOne(int, int) {}
void OPNUpdate() {}
void OPNShutdown() {}
