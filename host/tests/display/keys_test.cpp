// Key and joystick names and states, the quit request, and the hot keys:
// master volume with its bar, and the waits that end when the host acts.
#include <gtest/gtest.h>

#include <string>

#include "host/mainppc.h"
#include "host/osdepend.h"
#include "host/tests/display/fakehost.h"

namespace {

// The names end at different places: key code 85 still has one and 86 does not, joystick code 15
// has one and 31 does not. Codes outside the range, -1 included, must give the fallback text
// "None" or "Unknown". Code 43 is a special case whose name is the text "NULL", not a null
// pointer.
TEST(Keys, NamesOfKeyAndJoystickCodes) {
    const std::pair<int, const char*> keys[] = {{0, "None"},    {1, "ESC"},   {85, "F12"}, {86, "None"},
                                                {115, "None"},  {116, "None"}, {200, "None"}, {-1, "None"},
                                                {74, "MINUS PAD"}, {43, "NULL"}};
    for (auto [code, name] : keys) {
        EXPECT_STREQ(osd_key_name(code), name) << code;
    }
    const std::pair<int, const char*> joys[] = {{0, "Unknown"},        {1, "Left"},  {30, "J2 Any Button"},
                                                {31, "Unknown"},        {60, "Unknown"}, {61, "Unknown"},
                                                {15, "Any Button"},     {14, "Button J"}};
    for (auto [code, name] : joys) {
        EXPECT_STREQ(osd_joy_name(code), name) << code;
    }
}

TEST(Keys, CodesOutsideTheKeysAnswerNothing) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    // Every state byte is set, so a 0 for code 116 or 255 can only come from the range check and
    // not from the byte itself. Byte 0 is cleared again because it carries the quit request, which
    // would affect the answers for ESC.
    for (uint8_t& k : host.keys)
        k = 1;
    host.keys[0] = 0;
    EXPECT_EQ(osd_key_pressed(115), 1);
    for (int code : {0, 116, -1, 100000, 255}) {
        EXPECT_EQ(osd_key_pressed(code), 0) << code;
    }
}

// Byte 0 of the key state is the quit request. While it is set, ESC reads as pressed on every
// second query, so code that waits for a press and then for a release gets through both waits.
TEST(Keys, AQuitRequestAnswersEscapeInTurn) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    host.ids.clear();
    // With no request pending, this query does not use up a turn: the first answer after the
    // request is still 1.
    EXPECT_EQ(osd_key_pressed(OSD_KEY_ESC), 0);
    host.keys[0] = 1;
    int answers[4];
    for (int& a : answers)
        a = osd_key_pressed(OSD_KEY_ESC);
    EXPECT_EQ(std::vector<int>(answers, answers + 4), (std::vector<int>{1, 0, 1, 0}));
    // The queries leave the request standing, so osd_read_key and osd_handle_event below still see
    // it.
    EXPECT_EQ(host.keys[0], 1);
    EXPECT_EQ(osd_read_key(), OSD_KEY_ESC);
    EXPECT_EQ(osd_handle_event(), 1);
    EXPECT_TRUE(host.ids.empty()) << "queries send nothing";
}

TEST(Keys, ReadKeyWaitsForReleaseThenPressFetchingTheState) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    // Two updates with a key still held, two with nothing down, then two keys.
    int updates = 0;
    host.keys[OSD_KEY_Q] = 1;
    // The callback runs inside the wait, each time the wait asks for fresh input. Update 2
    // releases Q, update 3 finds nothing down, and update 4 presses two keys at once. A wait that
    // did not ask for updates would never see a change and would hang here.
    host.on_input_update = [&] {
        ++updates;
        if (updates == 2)
            host.keys[OSD_KEY_Q] = 0;
        if (updates == 4) {
            host.keys[90] = 1;
            host.keys[OSD_KEY_SPACE] = 1;
        }
    };
    EXPECT_EQ(osd_read_key(), OSD_KEY_SPACE) << "the lowest code that is down";
    EXPECT_EQ(updates, 4);
    // A quit request that comes during the wait ends it with ESC.
    host.on_input_update = [&] { host.keys[0] = 1; };
    // Both keys are released first, or the next wait would start with keys held down.
    host.keys[OSD_KEY_SPACE] = 0;
    host.keys[90] = 0;
    EXPECT_EQ(osd_read_keyrepeat(), OSD_KEY_ESC);
}

// One row sets both ports and lists the expected answer for each code. Codes 1-4 are the
// directions of port 1 and 5-8 its buttons; 16-19 and 20-23 are the same for port 2. Codes 15 and
// 30 are "any button" of each port.
struct JoyCase {
    const char* name;
    int device1, device2;
    int8_t b1[4], b2[4], d1[4], d2[4];
    int want[31]; // codes 0-30
};

TEST(Joystick, TableOfCodesWithDigitalAndMousePorts) {
    // In the "digital ports" row, button index 1 of port 2 gives code 20 + 1 = 21 and sets code
    // 30. In the mouse row, port 2 buttons 0, 2 and 3 give codes 20, 22 and 23, but only 0 and 2
    // also appear as codes 5 and 7: the fourth mouse button does not join port 1.
    const JoyCase cases[] = {
        {"digital, nothing", 1, 1, {}, {}, {}, {}, {}},
        {"digital ports",
         1, 1, {1, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 1}, {0, 1, 1, 0},
         {0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"port 2 a mouse: its buttons join buttons 1-3, no directions",
         1, 2, {0, 0, 0, 0}, {1, 0, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1},
         {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"port 1 a mouse: no directions", 2, 1, {0, 0, 0, 0}, {}, {1, 1, 1, 1}, {}, {}},
    };
    for (const JoyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayHost host;
        ASSERT_NE(host.open(), nullptr);
        host.port1.device = c.device1;
        host.port2.device = c.device2;
        for (int i = 0; i < 4; ++i) {
            host.port1.buttons[i] = c.b1[i];
            host.port2.buttons[i] = c.b2[i];
            host.port1.directions[i] = c.d1[i];
            host.port2.directions[i] = c.d2[i];
        }
        // The port values count only from this poll on, so it has to follow the assignments above.
        osd_poll_joystick();
        for (int code = 0; code <= 30; ++code) {
            // Both sides are compared as truth values, since a pressed button may answer with any
            // non-zero number.
            EXPECT_EQ(osd_joy_pressed(code) != 0, c.want[code] != 0) << "code " << code;
        }
        EXPECT_EQ(osd_joy_pressed(31), 0);
        EXPECT_EQ(osd_joy_pressed(-1), 0);
    }
}

TEST(Joystick, LatchedButtonsStayUntilPolledAndClearAtDisplayOpen) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    host.port1.buttons[1] = 1;
    EXPECT_EQ(osd_joy_pressed(OSD_JOY_FIRE2), 0) << "not polled yet";
    osd_poll_joystick();
    // The host has released the button, but without a new poll the latched state still answers.
    host.port1.buttons[1] = 0;
    EXPECT_NE(osd_joy_pressed(OSD_JOY_FIRE2), 0);
    osd_close_display();
    // No poll follows the reopening, so the 0 below shows that the latch itself was cleared.
    ASSERT_NE(host.open(), nullptr);
    EXPECT_EQ(osd_joy_pressed(OSD_JOY_FIRE2), 0);
}

TEST(Mouse, MotionIsTakenOnlyFromAMouse) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    host.port2.motion_x = 5;
    host.port2.motion_y = -3;
    // Both start at 1 so that the zeros below prove the call wrote them. With device 1 the motion
    // stays in the port; with device 2 it is handed out and the port is reset to 0, so the same
    // motion is not counted twice.
    int dx = 1, dy = 1;
    osd_trak_read(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(host.port2.motion_x, 5);
    host.port2.device = 2;
    osd_trak_read(&dx, &dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -3);
    EXPECT_EQ(host.port2.motion_x, 0);
    EXPECT_EQ(host.port2.motion_y, 0);
    EXPECT_EQ(osd_analogjoy_read(0), 1000000);
}

TEST(HotKeys, HoldingMinusPadRunsTheVolumeDownAndShiftStopsIt) {
    for (bool channels : {true, false}) {
        SCOPED_TRACE(channels ? "with channel buffers" : "without");
        DisplayHost host(channels);
        ASSERT_NE(host.open(), nullptr);
        CurrentVolume = 100;
        host.keys[OSD_KEY_MINUS_PAD] = 1;
        // Each event with the key held takes one step off: 99 after the first pass and 0 after the
        // hundredth. The flag and volume are read before osd_update_display, which hands the
        // current buffer over and moves on to the other.
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(osd_handle_event(), 0);
            if (channels) {
                EXPECT_EQ(host.channels[CurrentArray].flags, CHANNEL_FLAG_VOLUME);
                EXPECT_EQ(host.channels[CurrentArray].master_volume, 99 - i);
            }
            osd_update_display();
        }
        EXPECT_EQ(CurrentVolume, 0);
        // One more step at 0 must leave the volume at 0 instead of going negative.
        osd_handle_event();
        EXPECT_EQ(CurrentVolume, 0);
        if (channels)
            for (const Frame& f : host.frames) {
                EXPECT_EQ(f.flags, CHANNEL_FLAG_VOLUME);
            }
        else {
            // With no channel buffers the volume still counts down, but the host's records stay
            // untouched.
            EXPECT_EQ(host.channels[0].flags, 0);
            EXPECT_EQ(host.channels[0].master_volume, 0);
        }
        host.keys[OSD_KEY_MINUS_PAD] = 0;
        host.keys[OSD_KEY_PLUS_PAD] = 1;
        host.keys[OSD_KEY_LEFTSHIFT] = 1;
        // Plus with shift held does nothing; after shift is released, two events raise the volume
        // from 0 to 2.
        osd_handle_event();
        EXPECT_EQ(CurrentVolume, 0);
        host.keys[OSD_KEY_LEFTSHIFT] = 0;
        osd_handle_event();
        osd_handle_event();
        EXPECT_EQ(CurrentVolume, 2);
    }
}

TEST(HotKeys, TheVolumeBarIsDrawnAtTheNextHandOverAndClearedAfter49) {
    struct BarCase {
        int volume, filled;
    };
    // The filled cells are the volume divided by 5, rounded down: 100 gives 20, 5 gives 1 and 4
    // gives none.
    for (BarCase c : {BarCase{100, 20}, BarCase{5, 1}, BarCase{4, 0}}) {
        SCOPED_TRACE(c.volume);
        DisplayHost host;
        ASSERT_NE(host.open(), nullptr);
        // The single minus step below takes one off, which leaves exactly the volume of the case.
        CurrentVolume = c.volume + 1;
        host.keys[OSD_KEY_MINUS_PAD] = 1;
        osd_handle_event();
        host.keys[OSD_KEY_MINUS_PAD] = 0;
        EXPECT_TRUE(host.glyphs(0).empty() && host.glyphs(1).empty()) << "the bar waits for the hand-over";
        osd_update_display();
        // Read back left to right: the two ends and the 22 cells between.
        ASSERT_EQ(draws.size(), 24u);
        // The bar is 24 glyphs of 8 pixels, 192 in all, so it starts at (256 - 192) / 2 = 32 and
        // its right end glyph sits at x = 32 + 184 = 216.
        const int x0 = (DisplayHost::W - 24 * 8) / 2, y = DisplayHost::H / 2;
        EXPECT_EQ(draws[0], (Draw{16, 2, x0, y}));
        EXPECT_EQ(draws[23], (Draw{17, 2, x0 + 23 * 8, y}));
        int filled = 0;
        for (int i = 0; i < 22; ++i) {
            const Draw& d = draws[1 + static_cast<size_t>(i)];
            EXPECT_EQ(d.x, x0 + (i + 1) * 8);
            EXPECT_EQ(d.y, y);
            EXPECT_EQ(d.color, 0u);
            EXPECT_TRUE(d.code == 21 || d.code == ' ');
            filled += d.code == 21;
            // The first cell between the ends is blank at any volume, even at 100.
            if (i == 0) {
                EXPECT_EQ(d.code, static_cast<unsigned>(' '));
            }
        }
        EXPECT_EQ(filled, c.filled);
        // 49 frames with the bar, then a clear.
        int bars = 1, clear_at = -1;
        for (int frame = 2; frame <= 60; ++frame) {
            // The old glyphs are wiped from both buffers before each frame, so a bar is counted
            // only if it was drawn again.
            host.forget();
            const int before = ClearBitMap;
            osd_handle_event();
            // Only the first change of ClearBitMap is noted. It comes from the event handler,
            // before the hand-over of frame 50.
            if (clear_at < 0 && ClearBitMap != before)
                clear_at = frame;
            osd_update_display();
            bars += !draws.empty();
        }
        EXPECT_EQ(bars, 49);
        EXPECT_EQ(clear_at, 50);
    }
}

} // namespace
