/*
 * Passes the status, read, control and write calls straight to the host's FM hooks, ignoring the
 * port offset; start reports 0.
 */
#include "sound/ym3812.h"

#include "host/osdepend.h"

int YM3812_status_port_0_r(int) { return osd_ym3812_status(); }
int YM3812_read_port_0_r(int) { return osd_ym3812_read(); }
void YM3812_control_port_0_w(int, int data) { osd_ym3812_control(data); }
void YM3812_write_port_0_w(int, int data) { osd_ym3812_write(data); }
int YM3812_sh_start(const void*) { return 0; }
void YM3812_sh_stop() {}
void YM3812_sh_update() {}
