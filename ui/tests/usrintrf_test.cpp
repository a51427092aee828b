// The on-screen text and the pages against doubles of the host's display and
// keys: each list handed to displaytext is recorded (text, colour, x, y), text
// is drawn into a screen bitmap where a font of self-describing glyphs shows
// what was drawn where, and keys come from a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/tests/glyphs/glyphfont.h"
#include "host/osdepend.h"
#include "ui/tests/uidoubles.h"
#include "ui/usrintrf.h"

// Runs the on-screen text functions and the menu pages against scripted input. The Pages fixture
// points the global Machine at a small made-up game, a blank bitmap and an editable copy of the
// input ports, and hooks displaytext so that its lists are recorded. A test queues keys, calls a
// page, which runs until a key makes it leave, and then checks the recorded lists and the changed
// port entries. The script must therefore end with a key that leaves the page, or run dry, which
// reads as ESC.
int cpu_scalebyfcount(int value) { return value; }
// The cheat menu is tested with the cheat engine (cheat_test.cpp); here it
// only counts its calls.
int cheat_menus = 0;
// The comma operator bumps the counter and then yields 0 as the result, after which the menu under
// test carries on.
int cheat_menu() { return ++cheat_menus, 0; }

namespace {

// ---- Fixture -----------------------------------------------------------------------

struct AyRecord { int32_t chips; int32_t clock; };
// Chip count first, then clock. The game information page prints this record as "2 x AY-3-8910
// 1.789000 MHz".
const AyRecord ay = {2, 1789000};
// A count of 1 and a clock of 0 are both left out of the page's text, so this one appears as plain
// "DAC".
const int32_t dac[2] = {1, 0};

// The visible area has inclusive bounds: 0 to 255 is 256 columns and 16 to 239 is 224 rows. The
// object is not const because the information test changes its video attributes for a moment.
MachineDriver machine = [] {
    MachineDriver d{};
    d.cpu[0] = {CPU_Z80, 3579545, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0};
    d.cpu[1] = {CPU_M6502 | CPU_FLAG_AUDIO, 1789000, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0};
    d.frames_per_second = 60;
    d.screen_width = 256;
    d.screen_height = 224;
    d.visible_area[0] = 0;
    d.visible_area[1] = 255;
    d.visible_area[2] = 16;
    d.visible_area[3] = 239;
    d.total_colors = 16;
    d.sound[0] = {4, &ay};
    d.sound[1] = {3, dac};
    return d;
}();

// The template that SetUp copies into work, so edits made by a page do not reach the next test.
// Button 2 is marked unused and Button 3 is a cheat, which keeps both off the key page while
// nocheat is 1. Lives starts at 0x01, the setting "3"; Bonus starts at 0x0C, which equals neither
// of its settings. The paddle's arg carries 100 in its low byte, the sensitivity, and 255 in its
// top byte.
const InputPortEntry game_ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x01, 0, IPT_JOYSTICK_UP, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x10, 0, IPT_BUTTON1, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x20, 0, IPT_BUTTON2 | IPF_UNUSED, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x40, 0, IPT_BUTTON3 | IPF_CHEAT, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x03, 0x01, IPT_DIPSWITCH_NAME, "Lives", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x00, IPT_DIPSWITCH_SETTING, "2", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x01, IPT_DIPSWITCH_SETTING, "3", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x02, IPT_DIPSWITCH_SETTING, "4", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x0C, 0x0C, IPT_DIPSWITCH_NAME, "Bonus", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x0C, 0x00, IPT_DIPSWITCH_SETTING, "None", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x0C, 0x04, IPT_DIPSWITCH_SETTING, "10000", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0xFF, 128, IPT_PADDLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 100 | 255 << 24},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};
// Indexes into game_ports and its copy, counted with the PORT_START rows. A row inserted above one
// of them shifts it, and also the bare 2 that the key and joystick tests use for Button 1.
constexpr int LIVES = 6, BONUS = 10, PADDLE = 14;

SystemDriver game = [] {
    SystemDriver g{};
    g.description = "Test System";
    g.name = "uitest";
    g.credits = "Someone\n";
    g.drv = &machine;
    g.input_ports = game_ports;
    return g;
}();

// Shared setup for the tests below. It owns the font and the bitmap that Machine points at, and
// TearDown releases them and clears those pointers.
class Pages : public ::testing::Test {
protected:
    // Machine->input_ports points into this vector, so whatever reassigns it must set that pointer
    // again.
    std::vector<InputPortEntry> work;
    GfxSet* font = nullptr;
    OsdBitmap* screen = nullptr;

    void SetUp() override {
        Machine->gamedrv = &game;
        Machine->drv = &machine;
        Machine->pens = nullptr;
        screen = osd_new_bitmap(256, 240, 8);
        Machine->scrbitmap = screen;
        // A swapped orientation makes two things visible: the font must still be decoded upright,
        // and the drawing functions must put this value back when they finish.
        Machine->orientation = ORIENT_SWAP_XY;
        std::memset(Machine->gfx, 0, sizeof Machine->gfx);
        set_ui_visarea(0, 16, 255, 239); // 256 x 224
        font = builduifont();
        ASSERT_NE(font, nullptr);
        Machine->uifont = font;
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        // Hides cheat entries and the cheat menu item; a test that wants them sets it to 0 itself.
        nocheat = 1;
        std::memset(coins, 0, sizeof coins);
        dispensed_tickets = 0;
        key_script.clear();
        keys_down.clear();
        joy_down.clear();
        lists.clear();
        frames_handed = clears = 0;
        std::memset(pen_rgb, 0, sizeof pen_rgb);
        // Installed once lists is empty, so a test's first drawing is lists[0].
        displaytext_hook = record_list;
    }
    void TearDown() override {
        displaytext_hook = nullptr;
        freegfx(font);
        Machine->uifont = nullptr;
        osd_free_bitmap(screen);
        Machine->scrbitmap = nullptr;
        Machine->input_ports = nullptr;
        Machine->gamedrv = nullptr;
        Machine->drv = nullptr;
    }
    // Replaces whatever is left of the script instead of adding to it.
    void keys(std::initializer_list<int> k) { key_script.assign(k); }
    // Draws with the glyph font and returns the glyphs it left on the screen.
    std::vector<Glyph> drawn_with_glyphs(const std::function<void()>& draw) {
        // The glyph font is in place just for the draw, and the normal one is back before it is
        // freed, so Machine->uifont does not dangle. The bitmap is read afterwards. Since
        // osd_clearbitmap merely counts here, a second use in one test would also find glyphs left
        // by the first unless they were drawn over.
        GfxSet* glyphs = glyphfont_make();
        Machine->uifont = glyphs;
        draw();
        Machine->uifont = font;
        glyphfont_free(glyphs);
        return glyphs_in(screen->line, screen->width, screen->height);
    }
    // Drops colour and position, for checks that care about wording and order alone.
    static std::vector<std::string> texts(const std::vector<Line>& list) {
        std::vector<std::string> v;
        for (const Line& l : list) v.push_back(l.text);
        return v;
    }
};

// ---- Text --------------------------------------------------------------------------

TEST_F(Pages, TextWrapsAtWordsAndSkipsSpacesAtLineStarts) {
    // Columns 0 to 79 give 80 pixels, and a character is 8 wide.
    set_ui_visarea(0, 16, 79, 239); // ten characters wide
    DisplayTextLine list[] = {{"  AB CDEFGH IJ\nK", 1, 8, 4}, {nullptr, 0, 0, 0}};
    const std::vector<Glyph> drawn = drawn_with_glyphs([&] { displaytext(list, 0); });
    struct Want { char c; int x, y; };
    // "IJ" does not fit after "CDEFGH" (x 64 + 16 > 80); "\n" returns to x 8.
    const Want want[] = {{'A', 8, 4}, {'B', 16, 4}, {'C', 32, 4}, {'D', 40, 4}, {'E', 48, 4}, {'F', 56, 4},
                         {'G', 64, 4}, {'H', 72, 4}, {'I', 8, 13}, {'J', 16, 13}, {'K', 8, 22}};
    ASSERT_EQ(drawn.size(), std::size(want));
    for (size_t i = 0; i < drawn.size(); i++) {
        EXPECT_EQ(drawn[i].code, static_cast<unsigned>(want[i].c)) << i;
        EXPECT_EQ(drawn[i].x, want[i].x) << want[i].c;
        // List coordinates count from the top of the visible area, which starts at bitmap row 16.
        // Lines are 9 pixels apart, so list rows 4, 13 and 22 land on 20, 29 and 38.
        EXPECT_EQ(drawn[i].y, want[i].y + 16) << want[i].c;
        EXPECT_EQ(drawn[i].color, 1u);
    }
    EXPECT_EQ(frames_handed, 1);
    EXPECT_EQ(Machine->orientation, ORIENT_SWAP_XY); // restored
}

TEST_F(Pages, AnEmptyListStillClearsAndHandsAFrameOver) {
    DisplayTextLine list[] = {{nullptr, 0, 0, 0}};
    EXPECT_TRUE(drawn_with_glyphs([&] { displaytext(list, 1); }).empty());
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(frames_handed, 1);
}

TEST_F(Pages, PensFallBackToGreyWhenTheNearestIsPenZero) {
    pen_rgb[0][2] = 200;                                          // pen 0: dark blue
    pen_rgb[1][0] = pen_rgb[1][1] = pen_rgb[1][2] = 28;           // pen 1: the grey of blue
    pen_rgb[2][0] = pen_rgb[2][1] = pen_rgb[2][2] = 255;          // pen 2: white
    pen_rgb[3][0] = 255;                                          // pen 3: red
    pen_rgb[4][0] = 255;                                          // pen 4: red again, later
    DisplayTextLine list[] = {{nullptr, 0, 0, 0}};
    // The pens were given their colours after SetUp built the font, so the table entries checked
    // below must be filled in by this call. The empty list is enough to cause it.
    displaytext(list, 0);
    // Four entries per colour, indexed by colour * 4 + pixel value. Entry 10 is therefore colour
    // 2, pixel value 2.
    const unsigned short* t = font->colortable;
    EXPECT_EQ(t[1], 1);  // blue -> pen 0 -> grey 28 -> pen 1
    EXPECT_EQ(t[2], 2);  // white
    EXPECT_EQ(t[10], 3); // red: the first of equally near pens
    EXPECT_EQ(t[3], 0);
    EXPECT_EQ(font->total_colors, 3);
}

TEST_F(Pages, FontIsDecodedUprightWithItsPenUsage) {
    // The fixture runs at a swapped orientation; the font stays 8 x 8 and
    // upright, plane 0 the high bit of each pixel.
    ASSERT_EQ(font->width, 8);
    ASSERT_EQ(font->height, 8);
    ASSERT_EQ(font->total_elements, 128);
    EXPECT_EQ(font->color_granularity, 4);
    ASSERT_NE(font->pen_usage, nullptr);
    for (int c = 0; c < 128; c++) {
        uint32_t used = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                // Each plane is 1024 bytes, 128 glyphs of 8 rows, and the leftmost pixel is bit 7.
                // A bit set in the first plane alone gives value 2, in the second alone value 1.
                const int p0 = fontdata[c * 8 + y] >> (7 - x) & 1, p1 = fontdata[1024 + c * 8 + y] >> (7 - x) & 1;
                const int value = p0 << 1 | p1;
                // The decoded glyphs are stacked in one tall bitmap, so glyph c starts at row c *
                // 8.
                ASSERT_EQ(font->gfxdata->line[c * 8 + y][x], value) << "glyph " << c << " at " << x << "," << y;
                // One bit per pixel value that occurs: a glyph using values 0 and 2 has a usage of
                // binary 101, which is 5.
                used |= 1u << value;
            }
        EXPECT_EQ(font->pen_usage[c], used) << "glyph " << c;
    }
}

TEST_F(Pages, FontHasTheBarGlyphsAndNoPixelValueThree) {
    for (int c : {16, 17, 21, int{'A'}, int{'0'}}) {
        int strokes = 0;
        // Counts strokes in the first plane, the one that gives pixel value 2.
        for (int y = 0; y < 8; y++) strokes += __builtin_popcount(fontdata[c * 8 + y]);
        EXPECT_GT(strokes, 0) << c;
    }
    // With no bit set in both planes, value 3 cannot occur, which is why the colour table may
    // leave entry 3 at pen 0.
    for (int i = 0; i < 1024; i++) ASSERT_EQ(fontdata[i] & fontdata[1024 + i], 0) << i;
}

TEST_F(Pages, DisplaySetScrollsTallListsWithinBounds) {
    // 40 rows on a 224-pixel area: the selected row is brought to the middle,
    // but the list never starts below 0 nor ends above the last line.
    std::vector<DisplayTextLine> list;
    // Every row but the last has a label and a value, so 40 rows make 79 entries before the
    // terminator.
    for (int r = 0; r < 40; r++) {
        list.push_back({"L", 0, 0, r * 12});
        if (r < 39) list.push_back({"V", 0, 100, r * 12});
    }
    list.push_back({nullptr, 0, 0, 0});
    struct Case { int selected; int first_y; };
    // Row 20 lies at 240 and moves to the middle at 112, a shift of -128. Row 39 lies at 468 and
    // may rise no further than 216, the last 8-pixel line of 224, a shift of -252. Row 0 would
    // need a shift downwards, which is refused.
    const Case cases[] = {{0, 0}, {20, 112 - 240}, {39, 216 - 468}};
    for (const Case& c : cases) {
        lists.clear();
        displayset(list.data(), 40, c.selected);
        ASSERT_EQ(lists.size(), 1u);
        const std::vector<Line>& shown = lists[0];
        ASSERT_EQ(shown.size(), 79u);
        int shift = c.first_y;
        for (size_t i = 0; i < shown.size(); i++) {
            int y = list[i].y + shift;
            // Rows outside the area are blanked and not removed, so shown and list keep the same
            // indexes. Because y is worked out from the caller's list after the call, this also
            // checks that displayset leaves that list as it was.
            if (y < 0 || y > 216) EXPECT_EQ(shown[i].text, "  ") << i;
            else EXPECT_EQ(shown[i].y, y) << i;
        }
    }
    // A list that fits is drawn as it is.
    lists.clear();
    // Starts at entry 70, the label of row 35, so the last five rows remain. Its y of 420 must
    // come back unshifted.
    displayset(list.data() + 79 - 9, 5, 0);
    EXPECT_EQ(lists[0][0].y, list[70].y);
}

TEST_F(Pages, XprintfCentresAndBoundsItsLine) {
    // Four characters take 32 pixels, so centring in 256 puts the text at x 112.
    xprintf(0, 10, "%s", "ABCD");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][0].x, (256 - 32) / 2);
    std::string long_name(300, 'x');
    xprintfForEdit(4, 20, "%s", long_name.c_str());
    // The edit variant draws twice, first the text and then a cursor as a list of its own, which
    // takes the count from 1 to 3.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1][0].text.size(), 79u);
    EXPECT_EQ(lists[2][0].text, "_");
    // The cursor follows the shortened text: 79 characters of 8 pixels from x 4 put it at 636,
    // past the edge of the area.
    EXPECT_EQ(lists[2][0].x, 4 + 79 * 8);
    EXPECT_EQ(lists[2][0].color, UI_COLOR_HIGHLIGHT);
}

// ---- Information pages -------------------------------------------------------------

TEST_F(Pages, InformationPagesShowTheMachine) {
    // One key per page is enough to leave it. Lists are not cleared in this test, so the pages
    // land at indexes 0 to 4 in the order they are called.
    keys({OSD_KEY_SPACE});
    kivo_stats();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][0].text,
              "RUVA ver: 0.1\n\nTickets dispensed: NA\n\nCoin A: NA\nCoin B: NA\nCoin C: NA\n\n");
    // A zero count prints as NA, so setting the second counter alone changes just the Coin B line.
    coins[1] = 12;
    dispensed_tickets = 3;
    keys({OSD_KEY_SPACE});
    kivo_stats();
    EXPECT_EQ(lists[1][0].text, "RUVA ver: 0.1\n\nTickets dispensed: 3\n\nCoin A: NA\nCoin B: 12\nCoin C: NA\n\n");

    keys({OSD_KEY_SPACE});
    showgameinfo();
    EXPECT_EQ(lists[2][0].text,
              "Test System\n\nCPU:\nZ80 3.579545 MHz\n6502 1.789000 MHz\n\nSound:\n2 x AY-3-8910 1.789000 MHz\nDAC\n"
              "\nScreen resolution:\n256 x 224 (horz) 60 Hz\n16 colors\n");
    // Swapping the axes turns 256 x 224 (horz) into 224 x 256 (vert), and the 16-bit attribute
    // replaces the colour count.
    game.orientation = ORIENT_SWAP_XY;
    machine.video_attributes = VIDEO_ATTR_16BIT;
    keys({OSD_KEY_SPACE});
    showgameinfo();
    // game and machine are shared by all the tests, so both are put back before the result is
    // checked.
    game.orientation = 0;
    machine.video_attributes = 0;
    EXPECT_NE(lists[3][0].text.find("224 x 256 (vert) 60 Hz\n>256 colors (16-bit required)\n"), std::string::npos);

    keys({OSD_KEY_SPACE});
    showcredits();
    EXPECT_EQ(lists[4][0].text, "The following people contributed to this driver:\n\nSomeone\n");
    // A key still queued here would mean the credits page returned without waiting.
    EXPECT_TRUE(key_script.empty());
}

// ---- Menu --------------------------------------------------------------------------

TEST_F(Pages, MenuListsItsPagesAndLeavesOnReturn) {
    // UP moves from the first item to the last, RETURN TO GAME, and ENTER picks it. The menu
    // leaves without drawing again, hence two lists.
    keys({OSD_KEY_UP, OSD_KEY_ENTER});
    EXPECT_EQ(setup_menu(), 0);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(texts(lists[0]), (std::vector<std::string>{"OPTIONS", "KEYBOARD SETUP", "JOYSTICK SETUP", "ANALOG SETUP",
                                                          "STATS", "CREDITS", "GAME INFORMATION", "RETURN TO GAME"}));
    EXPECT_EQ(lists[0][0].color, UI_COLOR_HIGHLIGHT);
    EXPECT_EQ(lists[1][7].color, UI_COLOR_HIGHLIGHT); // UP wrapped to the last item
    // Items 2 font heights apart, the last 2 more below.
    EXPECT_EQ(lists[0][1].y - lists[0][0].y, 16);
    EXPECT_EQ(lists[0][7].y - lists[0][6].y, 32);
    // "OPTIONS" is 7 characters, 56 pixels, so it starts at x 100.
    EXPECT_EQ(lists[0][0].x, (256 - 7 * 8) / 2);

    // Without an analog input shown there is no analog item.
    work[PADDLE].type |= IPF_CHEAT;
    lists.clear();
    keys({OSD_KEY_ESC});
    setup_menu();
    EXPECT_EQ(lists[0].size(), 7u);
    EXPECT_EQ(lists[0][3].text, "STATS");
}

TEST_F(Pages, MenuOffersTheCheatMenuOnlyWithCheatsAllowed) {
    nocheat = 0;
    // The counter is a global that SetUp does not reset.
    cheat_menus = 0;
    // Two UPs go from item 0 to 8 and then to 7, CHEAT. ENTER opens it, the double returns at
    // once, the menu is drawn again on item 7, and the ESC leaves.
    keys({OSD_KEY_UP, OSD_KEY_UP, OSD_KEY_ENTER, OSD_KEY_ESC});
    setup_menu();
    EXPECT_EQ(texts(lists[0]), (std::vector<std::string>{"OPTIONS", "KEYBOARD SETUP", "JOYSTICK SETUP", "ANALOG SETUP",
                                                          "STATS", "CREDITS", "GAME INFORMATION", "CHEAT",
                                                          "RETURN TO GAME"}));
    EXPECT_EQ(lists[0][0].y, (224 - 2 * 8 * 8) / 2);
    EXPECT_EQ(cheat_menus, 1);
    EXPECT_EQ(lists.back()[7].color, UI_COLOR_HIGHLIGHT); // the menu comes back on its item
    nocheat = 1;
}

// ---- Switch page -------------------------------------------------------------------

TEST_F(Pages, SwitchPageStepsThroughSettingsWithoutWrapping) {
    work[BONUS].default_value = 0x08; // matches no setting
    // On Lives, the first RIGHT goes from 3 to 4 and the second stays there; the LEFTs go to 3, to
    // 2, and stay at 2. DOWN moves to Bonus, where LEFT from an unmatched value takes the first
    // setting, "None". ENTER on a switch row changes nothing, and ESC leaves.
    keys({OSD_KEY_RIGHT, OSD_KEY_RIGHT, OSD_KEY_LEFT, OSD_KEY_LEFT, OSD_KEY_LEFT, OSD_KEY_DOWN, OSD_KEY_LEFT,
          OSD_KEY_ENTER, OSD_KEY_ESC});
    setdipswitches();
    std::vector<std::string> values;
    // A drawing lists label, value, label, value and then the return line, so entries 1 and 3 are
    // the two values.
    for (const auto& l : lists) values.push_back(l[1].text + "/" + l[3].text);
    EXPECT_EQ(values, (std::vector<std::string>{"3/INVALID", "4/INVALID", "4/INVALID", "3/INVALID", "2/INVALID",
                                                "2/INVALID", "2/INVALID", "2/None", "2/None"}));
    EXPECT_EQ(work[LIVES].default_value, 0x00);
    EXPECT_EQ(work[BONUS].default_value, 0x00);
    EXPECT_EQ(lists[0][4].text, "Return to Main Menu");
    EXPECT_EQ(lists[0][1].x, 256 - 8);     // right-aligned value
    EXPECT_EQ(clears, 9 + 1);              // each drawing, then the leave
}

TEST_F(Pages, SwitchPageWithoutSwitchesReturnsWithoutDrawing) {
    InputPortEntry t[] = {{0, 0, PORT_START, nullptr, 0, 0, 0}, {0, 0, IPT_END, nullptr, 0, 0, 0}};
    Machine->input_ports = t;
    keys({OSD_KEY_ESC});
    setdipswitches();
    EXPECT_TRUE(lists.empty());
    // The ESC is still queued, so the page returned without reading a key.
    EXPECT_EQ(key_script.size(), 1u);
}

// ---- Key and joystick pages --------------------------------------------------------

TEST_F(Pages, KeyPageAssignsAndRestoresKeys) {
    // DOWN selects Button 1. The first ENTER waits and takes Q; the second waits and gets F9, a
    // reserved key, which brings the default back. ESC then leaves the page.
    keys({OSD_KEY_DOWN, OSD_KEY_ENTER, OSD_KEY_Q, OSD_KEY_ENTER, OSD_KEY_F9, OSD_KEY_ESC});
    setkeysettings();
    // Rows: Up and Button 1 (unused, cheat, switch and analog entries are not listed).
    ASSERT_GE(lists.size(), 4u);
    // "None" is also what the key name double returns for codes it does not know, so it need not
    // mean that Up has no key.
    EXPECT_EQ(texts(lists[0]), (std::vector<std::string>{"Up", "None", "Button 1", "CONTROL", "Return to Main Menu"}));
    // The third drawing is the one made while waiting, with the old key name blanked by spaces.
    EXPECT_EQ(lists[2][3].text, "            ");
    EXPECT_EQ(lists[2][3].x, 256 - 14 * 8);
    EXPECT_EQ(lists[3][3].text, "Q");
    EXPECT_EQ(work[2].keyboard, IP_KEY_DEFAULT);
    EXPECT_EQ(lists.back()[3].text, "CONTROL");
}

TEST_F(Pages, JoystickWaitTakesTheLastFindOfAPass) {
    struct Case { std::set<int> keys; std::set<int> joys; int want; };
    const Case cases[] = {
        {{OSD_KEY_ESC}, {}, IP_JOY_DEFAULT},        // ESC alone changes nothing
        {{OSD_KEY_A}, {}, 15},
        {{OSD_KEY_A, OSD_KEY_B}, {}, 30},
        {{OSD_KEY_B, OSD_KEY_N}, {}, 0},
        {{OSD_KEY_N}, {7, 3}, 3},                   // the first joystick code wins, and is last
    };
    for (const Case& c : cases) {
        // Undoes the previous case's assignment. The pointer is set again because it must follow
        // the vector's storage.
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        // Assigning whole sets drops codes that the previous case left unread.
        keys_down = c.keys;
        joy_down = c.joys;
        // The script moves to Button 1, starts the wait and finally leaves the page. The wait
        // itself looks at keys_down and joy_down, so the ESC of the first case is a separate one.
        keys({OSD_KEY_DOWN, OSD_KEY_ENTER, OSD_KEY_ESC});
        setjoysettings();
        EXPECT_EQ(work[2].joystick, c.want);
    }
}

// ---- Analog page -------------------------------------------------------------------

TEST_F(Pages, AnalogPageEditsDeltaReverseSensitivityAndKeys) {
    // Row numbers on the page. Rows 0 and 1 are the two direction keys, and 2 and 3 the two
    // joystick directions.
    const int DELTA = 4, REVERSE = 5, SENS = 6;
    // Opens the page afresh, steps down to the row, plays the given keys and leaves with ESC.
    // Clearing lists first makes lists[0] the first drawing of this visit.
    auto go = [&](int row, std::initializer_list<int> k) {
        std::vector<int> script(static_cast<size_t>(row), OSD_KEY_DOWN);
        script.insert(script.end(), k);
        script.push_back(OSD_KEY_ESC);
        key_script.assign(script.begin(), script.end());
        lists.clear();
        settraksettings();
    };
    // The delta sits in bits 16 to 23 of keyboard, with the two key codes in the 16 bits below.
    // Three LEFTs go 3, 2, 1 and the fourth wraps to 0xFE, since the mask is 0xFF.
    go(DELTA, {OSD_KEY_LEFT, OSD_KEY_LEFT, OSD_KEY_LEFT, OSD_KEY_LEFT});
    EXPECT_EQ((work[PADDLE].keyboard >> 16) & 0xFF, 0xFE); // 4 down to 1, then mask - 1
    EXPECT_EQ(work[PADDLE].keyboard & 0xFFFF, 0x4D4B);       // the default keys made explicit
    // From 0xFE one step up wraps round to 1, so zero is skipped in both directions.
    go(DELTA, {OSD_KEY_RIGHT});
    EXPECT_EQ((work[PADDLE].keyboard >> 16) & 0xFF, 1);
    go(REVERSE, {OSD_KEY_RIGHT});
    EXPECT_TRUE(work[PADDLE].type & IPF_REVERSE);
    // Changes the low byte alone, so the 255 in the top byte can be checked after the edit.
    work[PADDLE].arg = (work[PADDLE].arg & ~0xFF) | 2;
    // Unlike the delta, sensitivity stops at its ends: 2 goes to 1 and stays there, and below 254
    // goes to 255 and stays.
    go(SENS, {OSD_KEY_LEFT, OSD_KEY_LEFT, OSD_KEY_LEFT});
    EXPECT_EQ(work[PADDLE].arg & 0xFF, 1);
    // The top byte makes arg negative, so it is shifted as unsigned to get 255 and not -1.
    EXPECT_EQ(static_cast<uint32_t>(work[PADDLE].arg) >> 24, 255u);
    work[PADDLE].arg = (work[PADDLE].arg & ~0xFF) | 254;
    go(SENS, {OSD_KEY_RIGHT, OSD_KEY_RIGHT});
    EXPECT_EQ(work[PADDLE].arg & 0xFF, 255);
    // Rows are label and value pairs, so row 6 has its label at entry 12 and its value at 13.
    EXPECT_EQ(lists.back()[2 * SENS + 1].text, "255");
    EXPECT_EQ(lists[0][2 * SENS].text, "Paddle Sensitivity (%)");

    // Key rows: a key is stored in its byte; ESC restores the default row's
    // byte; a reserved key clears the direction.
    go(0, {OSD_KEY_ENTER, OSD_KEY_Q});
    EXPECT_EQ(work[PADDLE].keyboard & 0xFFFF, 0x4D10);
    go(1, {OSD_KEY_ENTER, OSD_KEY_F9});
    EXPECT_EQ(work[PADDLE].keyboard & 0xFFFF, 0x0010);
    // The first ESC answers the wait for a key; the one that go adds leaves the page.
    go(0, {OSD_KEY_ENTER, OSD_KEY_ESC});
    EXPECT_EQ(work[PADDLE].keyboard & 0xFFFF, 0x004B);
    EXPECT_EQ((work[PADDLE].keyboard >> 16) & 0xFF, 1); // the delta kept

    // Joystick rows: ENTER then ESC clears the direction.
    keys_down = {OSD_KEY_ESC};
    // The wait uses up the ESC in keys_down. The high byte is cleared, and the other direction's
    // default is written out as 1.
    go(3, {OSD_KEY_ENTER});
    EXPECT_EQ(work[PADDLE].joystick & 0xFFFF, 0x0001);
    joy_down = {9};
    go(2, {OSD_KEY_ENTER});
    EXPECT_EQ(work[PADDLE].joystick & 0xFFFF, 0x0009);
}

// ---- Graphics viewer ---------------------------------------------------------------

TEST_F(Pages, ViewerStepsSetsColoursAndLines) {
    GfxSet a{}, b{};
    a.width = a.height = 8;
    a.total_elements = 100;
    a.total_colors = 2;
    b.width = 512; // wider than the area: still one per line
    b.height = 16;
    b.total_elements = 3;
    b.total_colors = 1;
    Machine->gfx[0] = &a;
    Machine->gfx[1] = &b;
    keys({OSD_KEY_UP, OSD_KEY_UP, OSD_KEY_PGDN, OSD_KEY_RIGHT, OSD_KEY_RIGHT, OSD_KEY_PGDN, OSD_KEY_PGDN,
          OSD_KEY_PGDN, OSD_KEY_F5});
    EXPECT_EQ(showcharset(), 0);
    std::vector<std::string> status;
    for (const auto& l : lists) status.push_back(l[0].text);
    EXPECT_EQ(status, (std::vector<std::string>{"GFXSET 0  COLOR 0  LINE 0 ", "GFXSET 0  COLOR 1  LINE 0 ",
                                                "GFXSET 0  COLOR 1  LINE 0 ", "GFXSET 0  COLOR 1  LINE 1 ",
                                                "GFXSET 1  COLOR 1  LINE 0 ", "GFXSET 1  COLOR 1  LINE 0 ",
                                                "GFXSET 1  COLOR 1  LINE 1 ", "GFXSET 1  COLOR 1  LINE 2 ",
                                                "GFXSET 1  COLOR 1  LINE 2 "}));
    EXPECT_EQ(lists[0][0].color, UI_COLOR_WARNING);
    EXPECT_EQ(Machine->orientation, ORIENT_SWAP_XY);
    // The sets are locals, so Machine must not keep pointing at them. With none installed the
    // viewer has to return without drawing.
    Machine->gfx[0] = Machine->gfx[1] = nullptr;
    lists.clear();
    EXPECT_EQ(showcharset(), 0);
    EXPECT_TRUE(lists.empty());
}

} // namespace
