// The Colour Genie's virtual cassette: its deck on the shared engine.
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/cassette.h"

namespace cgenie {

namespace {
TapeDeck deck;
} // namespace

void tape_put_bit() { tape_put_edge(deck, tape_rules[TAPE_CGENIE]); }
int tape_get_bit() { return tape_get_poll(deck, tape_rules[TAPE_CGENIE]) ? 1 : 0; }
void tape_put_close() { ::tape_put_close(deck, tape_rules[TAPE_CGENIE]); }

} // namespace cgenie
