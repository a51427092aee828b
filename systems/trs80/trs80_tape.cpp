// The TRS-80's virtual cassette: its deck on the shared engine.
#include "systems/trs80/trs80_storage.h"
#include "systems/storage/cassette.h"

namespace trs80 {

namespace {
TapeDeck deck;
} // namespace

void tape_port_ff_w(int data) {
    if ((data & 3) == 1)
        tape_put_edge(deck, tape_rules[TAPE_TRS80]);
    else
        tape_put_touch(deck);
}
int tape_port_ff_r() { return tape_get_poll(deck, tape_rules[TAPE_TRS80]) ? 1 : 0; }
void tape_put_close() { ::tape_put_close(deck, tape_rules[TAPE_TRS80]); }

} // namespace trs80
