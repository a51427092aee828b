// The Megadrive's unmapped sound-board handlers. Nothing resets their state.
#include "systems/genesis/genesis_sound.h"

#include <cstdio>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "cpu/z80/Z80.h"
#include "host/osdepend.h"
#include "sound/2151intf.h"
#include "sound/dac.h"

namespace {

unsigned char YMstatus;
int ActualRegYM;
unsigned char RegsYM[256];
int OutValue;

// Nibbles left in the current transfer: genesis_r_wr_a000 arms the plain set, genesis_sound_port_w
// the m_ set.
int transmit, m_transmit;
int tr_mode, m_tr_mode; // 1 one nibble, 2 two
int m_lasthalf, lasthalf;
int int_enabled;
int soundcommand; // nothing writes it
int last_nibble;
unsigned char comm_toggle;

constexpr int SAMPLE_CHANNEL = 7;

} // namespace

void genesis_dac_w(int, int data) { DAC_data_w(0, data); }

void genesis_ym2612_w(int offset, int data) {
    if (offset & 1) YM2151_data_port_0_w(offset, data);
    else YM2151_register_port_0_w(offset, data);
}

// An even offset has no defined answer; it reads 0.
int genesis_ym2612_r(int offset) { return (offset & 1) ? YM2151_status_port_0_r(0) : 0; }

// Six values start a sample, 2 playing entry 1 for example; any other value, or a sample that is
// not loaded, leaves the channel as it is.
void genesis_r_wr_b000(int, int data) {
    const SampleSet* set = Machine->samples;
    if (!set) return;
    int entry;
    switch (data) {
    case 0: entry = 0; break;
    case 2: entry = 1; break;
    case 7: entry = 3; break;
    case 40: entry = 4; break;
    case 99: entry = 5; break;
    case 177: entry = 6; break;
    default: return;
    }
    if (entry >= set->total || !set->sample[entry]) return;
    const SampleEntry* s = set->sample[entry];
    osd_play_sample(SAMPLE_CHANNEL, s->data, s->length, s->frequency, s->volume, 0);
}

void genesis_r_wr_d000(int, int data) {
    if (Machine->samples && data == 0) osd_stop_sample(SAMPLE_CHANNEL);
}

void genesis_r_wr_c000(int, int) {}

// Each read flips all eight bits of a status shared with genesis_rYMdata, so a loop polling one
// bit for either state ends by its second read.
int genesis_rYMport(int) { return YMstatus ^= 0xFF; }
int genesis_rYMdata(int) { return YMstatus ^= 0xFF; }
void genesis_wYMport(int, int data) { ActualRegYM = data; }
void genesis_wYMdata(int, int data) {
    OutValue = data;
    RegsYM[ActualRegYM & 0xFF] = static_cast<unsigned char>(data);
}

int genesis_r_rd_a000(int) { return 0; }

// Bit 2 picks one nibble or two; low bits of 1 clear int_enabled, 2 set it, 0 and 3 leave it.
// Writing 6 gives one nibble and int_enabled 1.
void genesis_r_wr_a000(int, int data) {
    transmit = tr_mode = (data & 4) ? 1 : 2;
    lasthalf = 0;
    if ((data & 3) == 1) int_enabled = 0;
    else if ((data & 3) == 2) int_enabled = 1;
}

void genesis_r_wr_a001(int, int) {
    if (transmit) transmit--;
}

int genesis_r_rd_a001(int) {
    if (transmit == 0) return last_nibble;
    if (tr_mode == 1) {
        last_nibble = 0;
    } else {
        Z80_RegisterSet regs;
        Z80_GetRegs(&regs);
        // The Z80's NMI lands at 0x66. With the PC outside this range the previous nibble is
        // repeated, yet the count still drops. The low nibble goes first, while transmit is 2.
        if (regs.PC >= 0x66 && regs.PC <= 0x86)
            last_nibble = transmit == 2 ? soundcommand & 0x0F : (soundcommand >> 4) & 0x0F;
    }
    transmit--;
    return last_nibble;
}

void genesis_sound_port_w(int, int data) {
    m_transmit = m_tr_mode = (data & 4) ? 1 : 2;
    m_lasthalf = 0;
}

void genesis_sound_comm_w(int, int data) {
    const int n = data & 0xF;
    if (!m_transmit) return;
    if (m_transmit == 2) m_lasthalf = n;
    // The low nibble comes first: 5 then 3 in two-nibble mode make 5 + 16 * 3 = 0x35. Once the
    // count is 0, writes are ignored until genesis_sound_port_w sets it again.
    const int was = m_transmit--;
    if (was == 1 && errorlog) {
        const int byte = m_tr_mode == 2 ? m_lasthalf + 16 * n : n;
        std::fprintf(errorlog, "genesis_sound_comm_w: command %02x\n", byte);
    }
}

int genesis_sound_port_r(int) { return 0; }
// Reads alternate between 0xFF and 0x00, beginning with 0xFF.
int genesis_sound_comm_r(int) { return comm_toggle ^= 0xFF; }
