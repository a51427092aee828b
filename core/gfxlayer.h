// Tile layers, as far as the OS layer reaches them.
#pragma once

// Marks the hindmost layer wholly dirty; called whenever the screen is cleared.
void layer_mark_full_screen_dirty();
