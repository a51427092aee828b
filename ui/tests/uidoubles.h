// Doubles of the host's display and keys for the user interface's tests:
// every list handed to displaytext can be recorded (text, colour, x, y), keys
// come from a script, and the screen is whatever bitmap the test gives.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "ui/usrintrf.h"

extern std::deque<int> key_script; // read by osd_read_key and osd_read_keyrepeat; ESC when empty
extern std::set<int> keys_down;    // osd_key_pressed sees each of these once
extern std::set<int> keys_held;    // and these until the test lets them go
extern std::set<int> joy_down;
extern int frames_handed;
extern int clears;
extern unsigned char pen_rgb[256][3];

struct Line {
    std::string text;
    int color, x, y;
    bool operator==(const Line&) const = default;
    bool operator<(const Line& o) const {
        if (text != o.text) return text < o.text;
        if (color != o.color) return color < o.color;
        if (x != o.x) return x < o.x;
        return y < o.y;
    }
};
extern std::vector<std::vector<Line>> lists; // every list displaytext drew
void record_list(const DisplayTextLine* lines, int erase); // a displaytext_hook
