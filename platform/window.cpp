// The window front end (see window.h). Every SDL call is made on the main
// thread: the host core runs there and calls the hooks below.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/osdepend.h"
#include "platform/mixer.h"

namespace {

// Host keys to the emulator's key codes, in the order of the key-name table.
int key_code(SDL_Scancode s) {
    // Scancodes name key positions, so the host's keyboard layout does not matter. Keys listed
    // together share one code and with it one pressed state. 0 stands for a key without a code.
    switch (s) {
    case SDL_SCANCODE_ESCAPE: return OSD_KEY_ESC;
    case SDL_SCANCODE_1: return OSD_KEY_1;
    case SDL_SCANCODE_2: return OSD_KEY_2;
    case SDL_SCANCODE_3: return OSD_KEY_3;
    case SDL_SCANCODE_4: return OSD_KEY_4;
    case SDL_SCANCODE_5: return OSD_KEY_5;
    case SDL_SCANCODE_6: return OSD_KEY_6;
    case SDL_SCANCODE_7: return OSD_KEY_7;
    case SDL_SCANCODE_8: return OSD_KEY_8;
    case SDL_SCANCODE_9: return OSD_KEY_9;
    case SDL_SCANCODE_0: return OSD_KEY_0;
    case SDL_SCANCODE_MINUS: return OSD_KEY_MINUS;
    case SDL_SCANCODE_EQUALS: return OSD_KEY_EQUAL;
    case SDL_SCANCODE_BACKSPACE: return OSD_KEY_BACKSPACE;
    case SDL_SCANCODE_TAB: return OSD_KEY_TAB;
    case SDL_SCANCODE_Q: return OSD_KEY_Q;
    case SDL_SCANCODE_W: return OSD_KEY_W;
    case SDL_SCANCODE_E: return OSD_KEY_E;
    case SDL_SCANCODE_R: return OSD_KEY_R;
    case SDL_SCANCODE_T: return OSD_KEY_T;
    case SDL_SCANCODE_Y: return OSD_KEY_Y;
    case SDL_SCANCODE_U: return OSD_KEY_U;
    case SDL_SCANCODE_I: return OSD_KEY_I;
    case SDL_SCANCODE_O: return OSD_KEY_O;
    case SDL_SCANCODE_P: return OSD_KEY_P;
    case SDL_SCANCODE_LEFTBRACKET: return OSD_KEY_OPENBRACE;
    case SDL_SCANCODE_RIGHTBRACKET: return OSD_KEY_CLOSEBRACE;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return OSD_KEY_ENTER;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return OSD_KEY_CONTROL;
    case SDL_SCANCODE_A: return OSD_KEY_A;
    case SDL_SCANCODE_S: return OSD_KEY_S;
    case SDL_SCANCODE_D: return OSD_KEY_D;
    case SDL_SCANCODE_F: return OSD_KEY_F;
    case SDL_SCANCODE_G: return OSD_KEY_G;
    case SDL_SCANCODE_H: return OSD_KEY_H;
    case SDL_SCANCODE_J: return OSD_KEY_J;
    case SDL_SCANCODE_K: return OSD_KEY_K;
    case SDL_SCANCODE_L: return OSD_KEY_L;
    case SDL_SCANCODE_SEMICOLON: return OSD_KEY_COLON;
    case SDL_SCANCODE_APOSTROPHE: return OSD_KEY_QUOTE;
    case SDL_SCANCODE_GRAVE: return OSD_KEY_TILDE;
    case SDL_SCANCODE_LSHIFT: return OSD_KEY_LEFTSHIFT;
    case SDL_SCANCODE_BACKSLASH: return OSD_KEY_NULL;
    case SDL_SCANCODE_Z: return OSD_KEY_Z;
    case SDL_SCANCODE_X: return OSD_KEY_X;
    case SDL_SCANCODE_C: return OSD_KEY_C;
    case SDL_SCANCODE_V: return OSD_KEY_V;
    case SDL_SCANCODE_B: return OSD_KEY_B;
    case SDL_SCANCODE_N: return OSD_KEY_N;
    case SDL_SCANCODE_M: return OSD_KEY_M;
    case SDL_SCANCODE_COMMA: return OSD_KEY_COMMA;
    case SDL_SCANCODE_PERIOD: return OSD_KEY_STOP;
    case SDL_SCANCODE_SLASH: return OSD_KEY_SLASH;
    case SDL_SCANCODE_RSHIFT: return OSD_KEY_RIGHTSHIFT;
    case SDL_SCANCODE_KP_MULTIPLY: return OSD_KEY_ASTERISK;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return OSD_KEY_ALT;
    case SDL_SCANCODE_SPACE: return OSD_KEY_SPACE;
    case SDL_SCANCODE_CAPSLOCK: return OSD_KEY_CAPSLOCK;
    case SDL_SCANCODE_F1: return OSD_KEY_F1;
    case SDL_SCANCODE_F2: return OSD_KEY_F2;
    case SDL_SCANCODE_F3: return OSD_KEY_F3;
    case SDL_SCANCODE_F4: return OSD_KEY_F4;
    case SDL_SCANCODE_F5: return OSD_KEY_F5;
    case SDL_SCANCODE_F6: return OSD_KEY_F6;
    case SDL_SCANCODE_F7: return OSD_KEY_F7;
    case SDL_SCANCODE_F8: return OSD_KEY_F8;
    case SDL_SCANCODE_F9: return OSD_KEY_F9;
    case SDL_SCANCODE_F10: return OSD_KEY_F10;
    case SDL_SCANCODE_NUMLOCKCLEAR: return OSD_KEY_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_PAUSE: return OSD_KEY_SCRLOCK;
    case SDL_SCANCODE_KP_7:
    case SDL_SCANCODE_HOME: return OSD_KEY_HOME;
    case SDL_SCANCODE_KP_8:
    case SDL_SCANCODE_UP: return OSD_KEY_UP;
    case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_PAGEUP: return OSD_KEY_PGUP;
    case SDL_SCANCODE_KP_MINUS: return OSD_KEY_MINUS_PAD;
    case SDL_SCANCODE_KP_4:
    case SDL_SCANCODE_LEFT: return OSD_KEY_LEFT;
    case SDL_SCANCODE_KP_5: return OSD_KEY_5_PAD;
    case SDL_SCANCODE_KP_6:
    case SDL_SCANCODE_RIGHT: return OSD_KEY_RIGHT;
    case SDL_SCANCODE_KP_PLUS: return OSD_KEY_PLUS_PAD;
    case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_END: return OSD_KEY_END;
    case SDL_SCANCODE_KP_2:
    case SDL_SCANCODE_DOWN: return OSD_KEY_DOWN;
    case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_PAGEDOWN: return OSD_KEY_PGDN;
    case SDL_SCANCODE_KP_0:
    case SDL_SCANCODE_INSERT: return OSD_KEY_INS;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_DELETE: return OSD_KEY_DEL;
    case SDL_SCANCODE_F11: return OSD_KEY_F11;
    case SDL_SCANCODE_F12: return OSD_KEY_F12;
    default: return 0;
    }
}

// Holds the window, sound device, pads and key timing of one session. frame() is the path of a
// hand-over: it counts the hand-over for held keys, reads events, draws, waits for the right
// moment and reads events again. Between hand-overs events() is also run by the poll and message
// hooks. There is no destructor, so window_run has to release everything before SDL_Quit.
struct Window {
    WindowOptions options;
    // When set, the mouse drives port 2 and a second pad is ignored.
    bool mouse = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    // 0 means no sound device, and pace() then goes by the clock.
    SDL_AudioDeviceID audio = 0;
    SDL_GameController* pads[2] = {};
    // Breaks the waits in pace(), so that quitting does not have to sit out a frame.
    bool quit = false;
    using Clock = std::chrono::steady_clock;
    // start is the origin of the times frame() returns; deadline is when the next picture is due
    // if there is no sound to pace by.
    Clock::time_point start = Clock::now(), deadline = Clock::now();
    // Keys let go before the emulator can have seen them are held down for
    // two more hand-overs; quick taps (and scripted ones) are not lost.
    int pressed[256] = {}; // hand-overs since the key went down, -1 up
    // Hand-overs left until a delayed release is passed on; 0 means none is pending.
    int held_release[256] = {};
    // A page's key waits hand nothing over: a key let go is up by this time
    // even with no hand-over since.
    static constexpr auto HELD_AT_MOST = std::chrono::milliseconds(100);
    // Meaningful only while held_release for the same key is not 0.
    Clock::time_point release_by[256] = {};

    // Passes on delayed releases whose time has run out. It hangs on events() rather than on
    // frames, so it also works while the emulator waits without handing anything over.
    void release_overdue() {
        const auto now = Clock::now();
        for (int code = 1; code <= OSD_MAX_KEY; ++code)
            if (held_release[code] && now >= release_by[code]) {
                held_release[code] = 0;
                pressed[code] = -1;
                host_set_key(code, false);
            }
    }

    // All keys start as up; the zeros of the initialiser would read as just pressed.
    Window() {
        for (int& p : pressed)
            p = -1;
    }

    // Passes a press on at once but may delay the release. A key tapped between two hand-overs has
    // pressed 0 and stays down for 2 more; one that has seen a single hand-over stays for 1 more;
    // from 2 on, the release goes straight through. Pressing again cancels a pending release.
    void key(int code, bool down) {
        if (down) {
            pressed[code] = 0;
            held_release[code] = 0;
            host_set_key(code, true);
        } else if (pressed[code] >= 0 && pressed[code] < 2) {
            held_release[code] = 2 - pressed[code];
            release_by[code] = Clock::now() + HELD_AT_MOST;
        } else {
            pressed[code] = -1;
            host_set_key(code, false);
        }
    }

    // Runs once per hand-over. pressed stops at 2, since key() only asks whether it is below that.
    // A tapped key goes from held_release 2 to 1 to 0, and on reaching 0 it is reported up.
    void count_hand_over() {
        for (int code = 1; code <= OSD_MAX_KEY; ++code) {
            if (pressed[code] >= 0 && pressed[code] < 2)
                ++pressed[code];
            if (held_release[code] && --held_release[code] == 0) {
                pressed[code] = -1;
                host_set_key(code, false);
            }
        }
    }

    // Both steps are needed: the flag ends this side's waits, and host key 0 carries the request
    // to the emulator.
    void request_quit() {
        quit = true;
        host_set_key(0, true);
    }

    // Drops pending releases along with the keys, without the usual hold. Key 0 is left out, so a
    // quit request survives a loss of focus.
    void release_all_keys() {
        for (int k = 1; k <= OSD_MAX_KEY; ++k) {
            pressed[k] = -1;
            held_release[k] = 0;
            host_set_key(k, false);
        }
    }

    // Finds the port for an event's joystick instance id, which is not the same as the slot index.
    // Slot 0 feeds port 1 and slot 1 feeds port 2 unless the mouse has it; an id that is not open
    // gives null, and the callers ignore the event.
    PortState* pad_port(SDL_JoystickID id) {
        HostInput& in = host_input();
        for (int i = 0; i < 2; ++i)
            if (pads[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) == id)
                return i == 0 ? &in.port1 : (mouse ? nullptr : &in.port2);
        return nullptr;
    }

    // The directions array is ordered left, right, up, down, here and in pad_axis.
    void pad_button(SDL_JoystickID id, int button, bool down) {
        PortState* p = pad_port(id);
        if (!p)
            return;
        switch (button) {
        case SDL_CONTROLLER_BUTTON_A: host_set_port_byte(p->buttons[0], down); break;
        case SDL_CONTROLLER_BUTTON_B: host_set_port_byte(p->buttons[1], down); break;
        case SDL_CONTROLLER_BUTTON_X: host_set_port_byte(p->buttons[2], down); break;
        case SDL_CONTROLLER_BUTTON_Y: host_set_port_byte(p->buttons[3], down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: host_set_port_byte(p->directions[0], down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: host_set_port_byte(p->directions[1], down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: host_set_port_byte(p->directions[2], down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: host_set_port_byte(p->directions[3], down); break;
        default: break;
        }
    }

    // Turns the left stick into the same four direction bytes as the d-pad, so the latest event of
    // either decides. Stick values run from -32768 to 32767, and the threshold leaves nearly half
    // the travel as a dead zone.
    void pad_axis(SDL_JoystickID id, int axis, int value) {
        PortState* p = pad_port(id);
        if (!p)
            return;
        constexpr int threshold = 16000;
        if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
            // Both sides are written every time: 20000 clears left and sets right, and a centred
            // stick clears both, so a fast swing across leaves no direction stuck.
            host_set_port_byte(p->directions[0], value < -threshold);
            host_set_port_byte(p->directions[1], value > threshold);
        } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
            host_set_port_byte(p->directions[2], value < -threshold);
            host_set_port_byte(p->directions[3], value > threshold);
        }
    }

    // Lets the message hook in window_run tell how long ago the events were read.
    Clock::time_point last_events = Clock::now();

    // Drains SDL's queue into the emulator's input state. It is called from frame(), from inside
    // the waits of pace() and from the hooks, so it must neither block nor hand over a frame.
    void events() {
        last_events = Clock::now();
        release_overdue();
        SDL_Event e;
        HostInput& in = host_input();
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                request_quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat would set pressed back to 0 again and again, and the release of a
                // long-held key would then be delayed as if it were a tap.
                if (e.key.repeat)
                    break;
                // A key without a code must not get through: its 0 would be taken as the quit key.
                if (int code = key_code(e.key.keysym.scancode))
                    key(code, e.type == SDL_KEYDOWN);
                break;
            case SDL_WINDOWEVENT:
                // A key held while the focus goes would never be seen released.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    release_all_keys();
                break;
            // SDL also sends this for pads already plugged in at the start. Here the event carries
            // a device index, while the removal event below carries an instance id.
            case SDL_CONTROLLERDEVICEADDED:
                for (auto& pad : pads)
                    if (!pad) {
                        // Takes the first free slot, so a pad plugged in again gets back the place
                        // it left; with both slots full, a further pad stays unopened.
                        pad = SDL_GameControllerOpen(e.cdevice.which);
                        break;
                    }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto& pad : pads)
                    if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which) {
                        SDL_GameControllerClose(pad);
                        pad = nullptr;
                    }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                pad_button(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                pad_axis(e.caxis.which, e.caxis.axis, e.caxis.value);
                break;
            case SDL_MOUSEMOTION:
                if (mouse)
                    host_add_motion(e.motion.xrel, e.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (mouse && e.button.button >= 1 && e.button.button <= 3) {
                    static const int slot[] = {0, 0, 2, 1}; // left, middle, right: buttons 1, 3, 2
                    host_set_port_byte(in.port2.buttons[slot[e.button.button]], e.type == SDL_MOUSEBUTTONDOWN);
                }
                break;
            default:
                break;
            }
        }
    }

    // Picks the largest whole scale from 3 down to 1 that fits the usable desktop, unless the
    // options fix one. A 256x240 picture on 1000x700 fails at 3 (768x720) and gets 2 (512x480). 1
    // is returned even if it does not fit.
    int fitting_scale() const {
        if (options.scale > 0)
            return options.scale;
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            return 1;
        for (int s = 3; s > 1; --s)
            if (width * s <= usable.w && height * s <= usable.h)
                return s;
        return 1;
    }

    // Each object needs the one before it, so a failure anywhere leaves texture null; the message
    // is printed and show() then skips drawing while the run goes on.
    void open(int w, int h) {
        // The hook can be called again for another size, and the former window must go first.
        close();
        width = w;
        height = h;
        const int scale = fitting_scale();
        window = SDL_CreateWindow("kivo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale, h * scale,
                                  options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (window)
            renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer) {
            // Letterboxed at whole multiples when the window is larger than the picture.
            SDL_RenderSetLogicalSize(renderer, w, h);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        }
        if (!texture)
            std::fprintf(stderr, "kivo: cannot open a window: %s\n", SDL_GetError());
        if (window)
            SDL_RaiseWindow(window);
        // The time spent opening the window must not count as delay for the first picture.
        deadline = Clock::now();
    }

    // Goes from the texture to the window, the reverse of their creation, because the texture
    // belongs to the renderer and the renderer to the window. The pointers are cleared so that a
    // second call does nothing.
    void close() {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
    }

    // Converts pens to colours and presents the picture. The frame must not be larger than the
    // size given to open(), since the texture was made for exactly that. If the lock fails, the
    // previous picture is shown again.
    void show(const HostFrame& f) {
        if (!texture)
            return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < f.height; ++y) {
                // The texture's pitch is in bytes and may exceed width * 4, so each row is located
                // from it and not from the end of the row before.
                auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                const uint8_t* src = f.pixels + static_cast<ptrdiff_t>(y) * f.pitch;
                for (int x = 0; x < f.width; ++x)
                    dst[x] = 0xFF000000u | f.rgb[src[x]];
            }
            SDL_UnlockTexture(texture);
        }
        // The clear colour also fills the borders around a letterboxed picture.
        const uint32_t bg = f.rgb[f.background_pen & 0xFF];
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(bg >> 16), static_cast<Uint8>(bg >> 8),
                               static_cast<Uint8>(bg), 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    // Holds the emulator to its real speed, by the sound queue if there is a device and otherwise
    // by the clock.
    void pace(const HostFrame& f) {
        if (audio) {
            SDL_QueueAudio(audio, f.audio, static_cast<Uint32>(f.audio_samples * sizeof(int16_t)));
            // In bytes, as SDL reports the queue. At 48000 samples a second and 60 frames this is
            // 2400 samples or 4800 bytes, about 50 ms of sound: enough to bridge a late frame
            // without a long lag.
            const Uint32 three_frames = static_cast<Uint32>(3 * MIX_RATE / f.frames_per_second * sizeof(int16_t));
            while (!quit && SDL_GetQueuedAudioSize(audio) > three_frames) {
                SDL_Delay(1);
                // Reading events inside the wait is what lets quit become true and end it.
                events();
            }
            return;
        }
        // By the wall clock, starting afresh after a stall rather than racing to catch up.
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(f.frameskip + 1) / f.frames_per_second));
        // Counts on from the last deadline, not from now, so a sleep that ran over is made up in
        // the next frame. With frameskip 1 at 60 frames per second a period is 33.3 ms.
        deadline += period;
        const auto now = Clock::now();
        if (deadline < now - 4 * period)
            deadline = now;
        while (!quit && Clock::now() < deadline) {
            // Short naps keep input fresh; if the deadline passes in between, the negative
            // duration returns at once.
            std::this_thread::sleep_for(std::min<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(2)));
            events();
        }
    }

    // Counting comes before reading events, so a key pressed in this call sees its first full
    // hand-over next time. The second read gives the emulator input that is fresh after the wait.
    int32_t frame(const HostFrame& f) {
        count_hand_over();
        events();
        show(f);
        pace(f);
        events();
        // Milliseconds since the Window was made, with the pacing wait included.
        return static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

} // namespace

// Starts SDL, hangs the window on the host core's hooks, runs the session and takes everything
// down again. The hooks refer to the local Window and stay in setup after the return, so they must
// be replaced before setup is run again.
int window_run(HostSetup& setup, const WindowOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "kivo: cannot start SDL: %s\n", SDL_GetError());
        return HOST_EXIT_USAGE;
    }
    // The result is not checked because pads are optional; without them keyboard and mouse still
    // work.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    Window w;
    w.options = options;
    w.mouse = setup.mouse;
    // The first run decides about sound for the whole session; an empty list counts as sound
    // wanted.
    const bool sound = setup.runs.empty() || !setup.runs.front().nosound;
    if (sound && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = MIX_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        // With no changes allowed, SDL converts to the requested format itself, so have needs no
        // check.
        w.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        // SDL opens devices paused. Left that way the queue would never drain, and pace() would
        // wait until the user quits.
        if (w.audio)
            SDL_PauseAudioDevice(w.audio, 0);
        else
            std::fprintf(stderr, "kivo: no sound: %s\n", SDL_GetError());
    }
    setup.require_display = true;
    setup.front.video_open = [&w](int width, int height) { w.open(width, height); };
    setup.front.frame = [&w](const HostFrame& f) { return w.frame(f); };
    setup.front.poll_ms = 5;
    setup.front.poll = [&w]() { w.events(); };
    // A page's key wait asks for the input without pause, so the host is
    // never idle long enough to poll: read the window's events between the
    // asks as well, or the key it waits for never arrives.
    setup.front.message = [&w](uint32_t) {
        const auto now = Window::Clock::now();
        // events() resets last_events, so a flood of messages costs at most one read every 5 ms
        // here.
        if (now - w.last_events >= std::chrono::milliseconds(5))
            w.events();
    };
    HostOutcome outcome = hostcore_run(setup);
    // The task may still be using this state, so nothing is torn down under it. _Exit skips
    // destructors and does not flush stdio, hence the flush before it.
    if (outcome.task_running) {
        std::fflush(nullptr);
        _Exit(outcome.code);
    }
    // Window, pads and sound device have to go before SDL_Quit shuts down the subsystems they
    // belong to.
    w.close();
    for (auto* pad : w.pads)
        if (pad)
            SDL_GameControllerClose(pad);
    if (w.audio)
        SDL_CloseAudioDevice(w.audio);
    SDL_Quit();
    return outcome.code;
}
