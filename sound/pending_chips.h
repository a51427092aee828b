// The sound types whose chips are not emulated yet, and the FM generator
// calls of the YM2203. Each start fails, so a machine naming one of them
// does not run with a silent chip; stops and updates do nothing.
#pragma once

struct SamplesInterface;
struct YM2151Interface;
struct POKEYInterface;
struct NamcoInterface;
struct TMS5220Interface;
struct VLM5030Interface;
struct ADPCMInterface;
struct OKIM6295Interface;
struct MSM5205Interface;

int samples_sh_start(const SamplesInterface* intf);
void samples_sh_stop();
void samples_sh_update();
int YM2151_sh_start(const YM2151Interface* intf, int core);
void YM2151_sh_stop();
void YM2151_sh_update();
int YM3812_sh_start(const void* intf);
void YM3812_sh_stop();
void YM3812_sh_update();
int pokey_sh_start(const POKEYInterface* intf);
void pokey_sh_stop();
void pokey_sh_update();
int namco_sh_start(const NamcoInterface* intf);
void namco_sh_stop();
void namco_sh_update();
int tms5220_sh_start(const TMS5220Interface* intf);
void tms5220_sh_stop();
void tms5220_sh_update();
int VLM5030_sh_start(const VLM5030Interface* intf);
void VLM5030_sh_stop();
void VLM5030_sh_update();
int ADPCM_sh_start(const ADPCMInterface* intf);
void ADPCM_sh_stop();
void ADPCM_sh_update();
int OKIM6295_sh_start(const OKIM6295Interface* intf);
void OKIM6295_sh_stop();
void OKIM6295_sh_update();
int MSM5205_sh_start(const MSM5205Interface* intf);
void MSM5205_sh_stop();
void MSM5205_sh_update();

// FM part of the YM2203.
int OPNInit(int num, int clock, int rate, int sample_bits, int frame_length, void** buffers);
void OPNSetIrqHandler(int chip, void (*handler)());
void OPNWriteReg(int chip, int r, int v);
int OPNReadStatus(int chip);
void OPNUpdateOne(int chip, int end);
void OPNUpdate();
void OPNShutdown();
