// Stand-in for the user interface and the cheat engine until they are built:
// the user-interface area, a small font with the glyphs the OS layer draws
// (digits, the speed text, "PAUSED" and the volume bar), plain text drawing,
// and no pages and no cheats.
#include "placeholders/ui.h"

#include <cstdlib>

#include "core/common.h"
#include "core/driver.h"
#include "host/osdepend.h"

// Builds an 8x8 font from string patterns and draws lines of text with it through drawgfx. Font
// pixels hold 0 for background, 1 for shadow and 2 for stroke, and a shared colour table turns
// them into pens for each of three colour codes. That table is filled when the font is built and
// again on each text draw, so text follows the current palette. Text positions are offset by the
// origin that set_ui_visarea stores in Machine.
int he_did_cheat = 0;

namespace {

// 7 rows of 6 columns each ('#' a stroke); the font's other characters are blank.
struct Glyph {
    int code;
    const char* rows[7];
};
// The code is also the glyph's cell number in the font bitmap, so it must stay below 128, and each
// row string needs at least six characters.
constexpr Glyph glyphs[] = {
    {16, {"  ####", " #    ", "#     ", "#     ", "#     ", " #    ", "  ####"}},
    {17, {"####  ", "    # ", "     #", "     #", "     #", "    # ", "####  "}},
    {21, {"######", "######", "######", "######", "######", "######", "######"}},
    {'%', {"##   #", "##  # ", "   #  ", "  #   ", " #  ##", "#   ##", "      "}},
    {'(', {"   #  ", "  #   ", " #    ", " #    ", " #    ", "  #   ", "   #  "}},
    {')', {" #    ", "  #   ", "   #  ", "   #  ", "   #  ", "  #   ", " #    "}},
    {'/', {"     #", "    # ", "   #  ", "  #   ", " #    ", "#     ", "      "}},
    {'0', {" #### ", "#   ##", "#  # #", "# #  #", "##   #", "#    #", " #### "}},
    {'1', {"  #   ", " ##   ", "  #   ", "  #   ", "  #   ", "  #   ", " ###  "}},
    {'2', {" #### ", "#    #", "     #", "   ## ", "  #   ", " #    ", "######"}},
    {'3', {" #### ", "#    #", "     #", "  ### ", "     #", "#    #", " #### "}},
    {'4', {"   ## ", "  # # ", " #  # ", "#   # ", "######", "    # ", "    # "}},
    {'5', {"######", "#     ", "##### ", "     #", "     #", "#    #", " #### "}},
    {'6', {"  ### ", " #    ", "#     ", "##### ", "#    #", "#    #", " #### "}},
    {'7', {"######", "     #", "    # ", "   #  ", "  #   ", "  #   ", "  #   "}},
    {'8', {" #### ", "#    #", "#    #", " #### ", "#    #", "#    #", " #### "}},
    {'9', {" #### ", "#    #", "#    #", " #####", "     #", "    # ", " ###  "}},
    {'A', {"  ##  ", " #  # ", "#    #", "#    #", "######", "#    #", "#    #"}},
    {'D', {"##### ", "#    #", "#    #", "#    #", "#    #", "#    #", "##### "}},
    {'E', {"######", "#     ", "#     ", "##### ", "#     ", "#     ", "######"}},
    {'P', {"##### ", "#    #", "#    #", "##### ", "#     ", "#     ", "#     "}},
    {'S', {" #####", "#     ", "#     ", " #### ", "     #", "     #", "##### "}},
    {'U', {"#    #", "#    #", "#    #", "#    #", "#    #", "#    #", " #### "}},
    {'f', {"   ## ", "  #   ", " #####", "  #   ", "  #   ", "  #   ", "  #   "}},
    {'p', {"      ", "##### ", "#    #", "#    #", "##### ", "#     ", "#     "}},
    {'s', {"      ", " #####", "#     ", " #### ", "     #", "##### ", "      "}},
};

// Pens of the three colour codes for pixel values 0-3; entries 3, 7 and 11 stay 0.
unsigned short colortable[12];
// Indexed by colour code, then pixel value (background, shadow, stroke), then red, green and blue.
constexpr int ui_colours[3][3][3] = {
    {{0, 0, 0}, {0, 0, 255}, {255, 255, 255}},
    {{0, 0, 0}, {255, 0, 0}, {255, 255, 0}},
    {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}},
};

// Returns the pen with the smallest squared RGB distance among the first 256 at most; on a tie the
// lowest index wins. The starting distance exceeds the largest possible one, 3 * 255 * 255 =
// 195075, so index 0 is the fallback only when there are no colours to search.
unsigned short findbestcolor(int r, int g, int b) {
    const int total = Machine->drv ? Machine->drv->total_colors : 0;
    int best = -1;
    long best_distance = 200000;
    for (int i = 0; i < total && i < 256; ++i) {
        unsigned char pr, pg, pb;
        osd_get_pen(Machine->pens ? Machine->pens[i] : i, &pr, &pg, &pb);
        const long d = (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    if (best < 0)
        best = 0;
    return Machine->pens ? Machine->pens[best] : static_cast<unsigned short>(best);
}

void choose_pens() {
    for (int code = 0; code < 3; ++code)
        for (int v = 0; v < 3; ++v) {
            const int* c = ui_colours[code][v];
            unsigned short pen = findbestcolor(c[0], c[1], c[2]);
            // A colour other than black that lands on pen 0 is matched again by its brightness:
            // pure red becomes grey 30 * 255 / 100 = 76.
            if (pen == 0 && (c[0] || c[1] || c[2])) {
                const int grey = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
                pen = findbestcolor(grey, grey, grey);
            }
            // The stride of 4 must equal the font's color_granularity, which drawgfx uses to find
            // a colour code's pens.
            colortable[code * 4 + v] = pen;
        }
}

} // namespace

// Both bounds are inclusive, hence the + 1: xmin 0 and xmax 255 give a width of 256.
void set_ui_visarea(int xmin, int ymin, int xmax, int ymax) {
    Machine->uiwidth = xmax - xmin + 1;
    Machine->uiheight = ymax - ymin + 1;
    Machine->uixmin = xmin;
    Machine->uiymin = ymin;
}

// Returns null if either allocation fails. The set comes from calloc and keeps the bitmap in
// gfxdata, but its colortable points at this file's static array and must not be freed.
GfxSet* builduifont() {
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    auto* set = static_cast<GfxSet*>(std::calloc(1, sizeof(GfxSet)));
    // One column of 128 cells, each 8 rows high: 'A' (65) starts at row 520.
    OsdBitmap* bits = set ? osd_new_bitmap(8, 8 * 128, 8) : nullptr;
    // Restored before the failure check so that both ways out leave the orientation as it was.
    Machine->orientation = saved;
    if (!bits) {
        std::free(set);
        return nullptr;
    }
    for (const Glyph& g : glyphs)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 6; ++x) {
                if (g.rows[y][x] != '#')
                    continue;
                unsigned char* row = bits->line[g.code * 8 + y];
                // Strokes overwrite shadows, while shadows fill only zero pixels, so the drawing
                // order doesn't matter. Shifting by one column puts strokes in columns 1-6 and
                // shadows no further than column 7; the lowest shadow falls in row 7, still inside
                // the cell.
                row[x + 1] = 2;
                // A shadow right and below each stroke, where there is no stroke.
                if (x + 2 < 8 && row[x + 2] == 0)
                    row[x + 2] = 1;
                unsigned char* below = bits->line[g.code * 8 + y + 1];
                if (below[x + 1] == 0)
                    below[x + 1] = 1;
            }
    set->width = 8;
    set->height = 8;
    set->gfxdata = bits;
    set->total_elements = 128;
    set->color_granularity = 4;
    set->colortable = colortable;
    set->total_colors = 3;
    choose_pens();
    return set;
}

// Draws with the orientation cleared and puts it back before returning the display update's
// result. With no font or a null list, no text is drawn but the display is still updated.
int displaytext(const DisplayTextLine* lines, int erase) {
    const int saved = Machine->orientation;
    Machine->orientation = 0;
    choose_pens();
    if (erase)
        osd_clearbitmap(Machine->scrbitmap);
    const GfxSet* font = Machine->uifont;
    for (const DisplayTextLine* l = lines; font && l && l->text; ++l) {
        int x = l->x, y = l->y;
        for (const char* c = l->text; *c; ++c) {
            if (*c == '\n') {
                // A newline moves down one glyph height plus a one-pixel gap, 9 pixels with this
                // font, and returns to the line's own x.
                y += font->height + 1;
                x = l->x;
                continue;
            }
            // The cast keeps characters above 127 from turning into huge codes by sign extension;
            // drawgfx then wraps the code by the element count, so 200 draws cell 72.
            drawgfx(Machine->scrbitmap, font, static_cast<unsigned char>(*c), static_cast<unsigned>(l->color), 0, 0,
                    x + Machine->uixmin, y + Machine->uiymin, nullptr, DRAWMODE_OPAQUE, 0);
            x += font->width;
        }
    }
    const int result = osd_update_display();
    Machine->orientation = saved;
    return result;
}

int showcredits() { return 0; }
int showgameinfo() { return 0; }
int setup_menu() { return 0; }
int showcharset() { return 0; }
void InitCheat() {}
void StopCheat() {}
void DoCheat(int) {}
