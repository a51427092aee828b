"""Whole runs of the test system through kivo_testsys, as a user drives them.

  runs.py whole_run EXE DIR   frames, interrupts, messages, pages, the picture and the settings file
  runs.py failures EXE DIR    each start failure prints exactly its lines
  runs.py record_playback EXE DIR   a recorded run played back with no keys
  runs.py hot_keys EXE DIR    F9 resets, the pause, the volume, the viewer, frame skipping and ESC

Every run writes its on-screen text to DIR/text.txt (KIVO_TESTSYS_TEXT) and
the pictures asked for with --png, so that what the run draws is checked as
well as what it prints.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "tests"))
from pngread import read_png  # noqa: E402

FRAME = re.compile(r"frame (\d+) int (\d+) timed (\d+) ports (\w\w) (\w\w) (\w\w) (\w\w) audio (\d+) resets (\d+) (\d+)"
                   r" volume (\d+)$")
NOTICE_KEYS = ["SPACE"] * 3  # the notice, the credits and the information page


def prepare(d):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def run(exe, d, image_text, keys, frames, script=None, datadir="D", extra=(), pngs=()):
    with open(os.path.join(d, "image.tst"), "w") as f:
        f.write(image_text)
    args = [exe, "--headless", "--nosound", "--datadir", os.path.join(d, datadir), "--rompath", d,
            "--trace", os.path.join(d, "trace.txt"), "--frames", str(frames)]
    for n in pngs:
        args += ["--png", "%d:%s" % (n, png_path(d, n))]
    if keys:
        args += ["--keys", ",".join(keys)]
    if script:
        with open(os.path.join(d, "script.txt"), "w") as f:
            f.write(script)
        args += ["--script", os.path.join(d, "script.txt")]
    args += list(extra) + ["testsys", "image.tst"]
    env = dict(os.environ, KIVO_TESTSYS_TEXT=os.path.join(d, "text.txt"))
    done = subprocess.run(args, cwd=d, capture_output=True, timeout=60, stdin=subprocess.DEVNULL, env=env)
    with open(os.path.join(d, "trace.txt")) as f:
        trace = f.read().splitlines()
    return done, trace


def png_path(d, n):
    return os.path.join(d, "handover%d.png" % n)


# ---- The on-screen text and the pictures --------------------------------------

def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\":
            if text[i + 1] == "n":
                out.append("\n")
                i += 2
            elif text[i + 1] == "x":
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
            else:
                out.append(text[i + 1])
                i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def text_lists(d, trace):
    """Every list the run drew, in order: (hand-over, frame lines printed
    before it, erase, [(text, colour, x, y)]). A list's hand-over is the one
    after the hand-over whose clock the list carries."""
    clocks = [int(re.search(r" clock=(\d+)", l).group(1)) for l in trace if l.startswith("> MSG_PIXEL_FRAME")]
    lists = []
    with open(os.path.join(d, "text.txt")) as f:
        for line in f.read().splitlines():
            if line.startswith("list "):
                _, _, clock, _, frame, _, erase = line.split(" ")
                handover = sum(1 for c in clocks if c <= int(clock))
                lists.append((handover, int(frame), int(erase), []))
            else:
                _, color, x, y, text = line.split(" ", 4)
                lists[-1][3].append((unescape(text), int(color), int(x), int(y)))
    return lists


def texts(lst):
    return [t[0] for t in lst[3]]


BLACK = (0, 0, 0)


def band_blank(rows, x0, y0, w, h):
    return all(rows[y][x] == BLACK for y in range(y0, y0 + h) for x in range(x0, x0 + w))


# The test system's colours, its colour table and its characters (see
# testsys.cpp): cell i shows character videoram[i] in colour code i % 4.
PALETTE = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 255, 0), (0, 255, 255),
           (255, 0, 255), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0), (0, 128, 128), (128, 0, 128),
           (192, 192, 192), (128, 128, 128)]
COLORTABLE = [0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12]
SCREEN_W, SCREEN_H, COLS = 256, 224, 32


def gfx_byte(i):
    return 0 if i < 16 else (i * 37 + (i >> 4) * 101) & 0xFF


def char_pixels(code, color):
    """Character `code` in colour code `color`: 8 rows of 8 colours. Plane 0
    (bit offset 0) gives a pen's top bit, plane 1 (bit offset 64) its low bit."""
    def bit(offset):
        return (gfx_byte(code * 16 + offset // 8) >> (7 - offset % 8)) & 1
    return [[PALETTE[COLORTABLE[4 * color + (bit(y * 8 + x) << 1 | bit(64 + y * 8 + x))]] for x in range(8)]
            for y in range(8)]


def expected_screen(cells):
    """The emulated picture with `cells` (a list of codes) in the first cells
    and every other cell blank."""
    rows = [[BLACK] * SCREEN_W for _ in range(SCREEN_H)]
    for i, code in enumerate(cells):
        pixels = char_pixels(code, i % 4)
        for y in range(8):
            rows[8 * (i // COLS) + y][8 * (i % COLS):8 * (i % COLS) + 8] = pixels[y]
    return rows


# The test system's port table: type word, mask, default, key, joystick, arg.
KEY_DEFAULT, KEY_NONE = -1, -2
FOURWAY, IMPULSE, TOGGLE, CHEAT, UNUSED = 0x80000, 0x100000, 0x200000, 0x40000000, 0x80000000
PORTS = [
    (2, 0, 0, 0, 0, 0),
    (3 | FOURWAY, 0x01, 0, KEY_DEFAULT, KEY_DEFAULT, 0),
    (4 | FOURWAY, 0x02, 0, KEY_DEFAULT, KEY_DEFAULT, 0),
    (5 | FOURWAY, 0x04, 0, KEY_DEFAULT, KEY_DEFAULT, 0),
    (6 | FOURWAY, 0x08, 0, KEY_DEFAULT, KEY_DEFAULT, 0),
    (15 | IMPULSE, 0x10, 0, KEY_DEFAULT, KEY_DEFAULT, 3),
    (36 | TOGGLE, 0x20, 0, KEY_DEFAULT, KEY_DEFAULT, 0),
    (44, 0x80, 0, KEY_NONE, KEY_NONE, 0),
    (2, 0, 0, 0, 0, 0),
    (45 | UNUSED, 0x01, 0x01, KEY_NONE, KEY_NONE, 0),
    (16 | CHEAT, 0x02, 0, KEY_DEFAULT, KEY_DEFAULT, 0),
    (2, 0, 0, 0, 0, 0),
    (42, 0x03, 0x01, KEY_NONE, KEY_NONE, 0),
    (43, 0x03, 0x00, KEY_NONE, KEY_NONE, 0),
    (43, 0x03, 0x01, KEY_NONE, KEY_NONE, 0),
    (43, 0x03, 0x02, KEY_NONE, KEY_NONE, 0),
    (2, 0, 0, 0, 0, 0),
    (24, 0xFF, 128, KEY_DEFAULT, KEY_DEFAULT, 100 | 255 << 24),
]


def expected_settings(working_defaults):
    """The file a run leaves: signature, count, default and working records
    (big-endian, 18 bytes each), four coin counters and the ticket count."""
    def record(entry, default):
        t, mask, _, key, joy, arg = entry
        return (t.to_bytes(4, "big") + bytes([mask, default]) + (key & 0xFFFFFFFF).to_bytes(4, "big")
                + (joy & 0xFFFFFFFF).to_bytes(4, "big") + (arg & 0xFFFFFFFF).to_bytes(4, "big"))
    out = b"RUVACFG\x02" + len(PORTS).to_bytes(4, "big")
    out += b"".join(record(e, e[2]) for e in PORTS)
    out += b"".join(record(e, working_defaults.get(i, e[2])) for i, e in enumerate(PORTS))
    return out + bytes(4 * 4 + 4)


# The test system's records, as the information page shows them.
SYSTEM = {"description": "Test system", "cpus": [("Z80", 3579545), ("6502", 1000000)], "sound": [],
          "width": 256, "height": 224, "fps": 60, "colors": 16}
MENU = ["OPTIONS", "KEYBOARD SETUP", "JOYSTICK SETUP", "ANALOG SETUP", "STATS", "CREDITS", "GAME INFORMATION",
        "CHEAT", "RETURN TO GAME"]
CREDITS_HEAD = "The following people contributed to this driver:\n\n"
FRESH_STATS = "RUVA ver: 0.1\n\nTickets dispensed: NA\n\nCoin A: NA\nCoin B: NA\nCoin C: NA\n\n"


def information_text(system):
    text = system["description"] + "\n\nCPU:\n"
    text += "".join("%s %d.%06d MHz\n" % (name, clock // 1000000, clock % 1000000) for name, clock in system["cpus"])
    text += "\nSound:\n" + "".join(name + "\n" for name in system["sound"])
    text += "\nScreen resolution:\n%d x %d (horz) %d Hz\n" % (system["width"], system["height"], system["fps"])
    return text + "%d colors\n" % system["colors"]


def frame_lines(stdout):
    return [FRAME.match(l).groups() for l in stdout.decode().splitlines() if FRAME.match(l)]


def check(cond, what):
    if not cond:
        raise SystemExit("FAIL: " + what)


def whole_run(exe, d):
    prepare(d)
    # TAB opens the menu at hand-over 10; OPTIONS, RIGHT and ESC change the
    # dip switch, four rows down STATS shows its page until SPACE, and UP UP
    # UP UP UP (wrapping to the last row) then ENTER returns. ENTER in the run
    # (start 1) flips the toggle.
    menu = ["ENTER", "RIGHT", "ESC"] + ["DOWN"] * 4 + ["ENTER", "SPACE"] + ["UP"] * 5 + ["ENTER"]
    last = 79
    done, trace = run(exe, d, "ok\n", NOTICE_KEYS + menu, last + 1, script="at 10 tap TAB\nat 30 tap ENTER\n",
                      pngs=[last])
    check(done.returncode == 0, "exit %d: %s" % (done.returncode, done.stderr.decode()))
    frames = frame_lines(done.stdout)
    check(len(frames) > 60, "only %d frame lines" % len(frames))
    check([int(f[0]) for f in frames] == list(range(len(frames))), "frame numbers run on")
    check(all(f[1] == "1" for f in frames[1:]), "one frame interrupt per emulated frame")
    check(sum(int(f[2]) for f in frames[1:61]) == 40, "40 timed interrupts in 60 frames")
    check(all(f[7] == "0" for f in frames), "the audio CPU never runs without sound")
    switches = [f[5] for f in frames[1:]]
    check(switches[0] == "01" and switches[-1] == "02", "dip switch %s -> %s" % (switches[0], switches[-1]))
    check(switches == sorted(switches), "the switch changes once")
    out = done.stdout.decode()
    check(out.count("machine_init\n") == 1 and out.count("hiscore load\n") == 1, "one start, one load")
    check(out.endswith("hiscore save\n"), "the high-score save ends a run whose load succeeded")

    # The message order, file requests aside.
    names = [re.match(r"[<>!] (\S+)", l).group(1) for l in trace]
    names = [n for n in names if "FILE" not in n]
    head = ["MSG_DRIVER_LIST", "RUN", "MSG_VIDEO_OPEN"]
    check(names[:3] == head, "start of the trace: %s" % names[:3])
    check(names[-4:] == ["MSG_VIDEO_CLOSE", "MSG_RUN_DONE", "END", "task"], "end of the trace: %s" % names[-4:])
    body = names[3:-4]
    check(set(body) <= {"MSG_PIXEL_FRAME", "MSG_INPUT_UPDATE"}, "only hand-overs and key waits")
    check(body.count("MSG_PIXEL_FRAME") == 80, "one hand-over per requested frame")
    # Palette frame, notice, credits, information: input updates come only in
    # the key waits between them and in the menu's pages.
    check(body[:8] == ["MSG_PIXEL_FRAME", "MSG_PIXEL_FRAME", "MSG_INPUT_UPDATE", "MSG_PIXEL_FRAME",
                       "MSG_INPUT_UPDATE", "MSG_PIXEL_FRAME", "MSG_INPUT_UPDATE", "MSG_PIXEL_FRAME"],
          "palette, notice, credits, information, cleared frame: %s" % body[:8])
    waits = sum(1 for n in body if n == "MSG_INPUT_UPDATE")
    check(waits >= 3 + len(menu), "a key wait for every key given")

    cfg_path = os.path.join(d, "D", "cfg", "testsys.cfg")
    with open(cfg_path, "rb") as f:
        cfg = f.read()
    check(len(cfg) == 32 + 36 * len(PORTS), "settings file of %d bytes" % len(cfg))
    check(cfg == expected_settings({12: 0x02, 6: 0x20}), "settings file differs from the table's")
    check(frames[-1][3] == "A0", "the start toggle reads flipped")

    # The pages: notice, credits and information at the start, then the menu.
    lists = text_lists(d, trace)
    check([l[0] for l in lists[:3]] == [1, 2, 3], "notice, credits, information on hand-overs 1-3")
    check(texts(lists[1])[0].startswith(CREDITS_HEAD), "credits page: %r" % texts(lists[1]))
    check(texts(lists[2]) == [information_text(SYSTEM)], "information page: %r" % texts(lists[2]))
    menus = [l for l in lists if texts(l)[0] == MENU[0]]
    check(menus and all(texts(l) == MENU for l in menus), "menu rows: %r" % (texts(menus[0]) if menus else None))
    stats = [l for l in lists if texts(l)[0].startswith("RUVA ver")]
    check(len(stats) == 1 and texts(stats[0]) == [FRESH_STATS], "statistics page: %r" % [texts(l) for l in stats])
    # RETURN TO GAME is the last list of the menu; frames go on after it.
    check(menus[-1][1] < len(frames) - 20 and menus[-1][0] < last, "the run resumes after the menu")

    # The picture the run ends with: the four cells the CPU writes show the
    # port values of the last frame (the switch and the toggle changed them),
    # every other cell is blank, and the banner still shows across its band.
    rows = read_png(png_path(d, last))
    want = expected_screen([int(v, 16) for v in frames[-1][3:7]])
    banner = range(SCREEN_H // 2, SCREEN_H // 2 + 8)
    bad = [y for y in range(SCREEN_H) if y not in banner and rows[y] != want[y]]
    check(not bad, "picture rows %s differ from the video RAM's cells" % bad[:8])
    check(not band_blank(rows, 0, SCREEN_H // 2, SCREEN_W, 8), "the banner is drawn")

    # A second run starts with the saved switch and toggle.
    done, _ = run(exe, d, "ok\n", NOTICE_KEYS, 20)
    check(done.returncode == 0, "second run: %s" % done.stderr.decode())
    frames = frame_lines(done.stdout)
    check(all(f[5] == "02" and f[3] == "A0" for f in frames[1:]), "the saved switch and toggle are loaded")


def record_playback(exe, d):
    prepare(d)
    log = os.path.join(d, "input.log")
    # Recorded with the joystick, the impulse button and the paddle moving;
    # played back with nothing pressed.
    script = ("at 8 press UP\nat 9 press CONTROL\nat 12 release UP\nat 12 release CONTROL\n"
              "at 14 press RIGHT\nat 20 release RIGHT\nat 22 press LEFT\nat 24 release LEFT\n")
    done, _ = run(exe, d, "ok\n", NOTICE_KEYS, 40, script=script, extra=["--record", log])
    check(done.returncode == 0, "record run: %s" % done.stderr.decode())
    recorded = frame_lines(done.stdout)
    check(len({f[3] for f in recorded}) > 1 and len({f[6] for f in recorded}) > 1,
          "the recorded run moved the joystick and the paddle")
    with open(log, "rb") as f:
        data = f.read()
    # 16 port bytes per computation (the machine start's and one per frame)
    # and one byte for the paddle's refresh with each.
    check(len(data) == 17 * (len(recorded) + 1), "log of %d bytes for %d frames" % (len(data), len(recorded)))

    done, _ = run(exe, d, "ok\n", NOTICE_KEYS, 40, extra=["--playback", log])
    check(done.returncode == 0, "playback run: %s" % done.stderr.decode())
    check(frame_lines(done.stdout) == recorded, "playback repeats the recorded frames")

    # Cut inside a computation: playback ends there and the run goes on live.
    cut = 17 * 15 + 5
    with open(log, "wb") as f:
        f.write(data[:cut])
    done, _ = run(exe, d, "ok\n", NOTICE_KEYS, 40, extra=["--playback", log])
    check(done.returncode == 0 and "Sanitizer" not in done.stderr.decode(), "short log: %s" % done.stderr.decode())
    played = frame_lines(done.stdout)
    check(len(played) == len(recorded), "the short log's run lasts as long")
    check(played[:14] == recorded[:14], "the frames before the cut are played back")
    check(all(f[3] == "80" for f in played[16:]), "after the cut nothing is pressed")


PAUSED_AT = (104, 108, 48, 8)   # "PAUSED" centred: x, y, width, height
BAR_X, BAR_Y = 32, 112           # the volume bar: 24 cells from here


def hot_keys(exe, d):
    prepare(d)
    # F9 held over three drawn frames; a pause of 100 hand-overs; MINUS PAD
    # held for ten frames; the graphics viewer with RIGHT, then ESC.
    pause, resume, held, released, viewer, last = 20, 120, 130, 140, 150, 179
    script = ("at 10 press F9\nat 13 release F9\nat %d tap SCRLOCK\nat %d tap SCRLOCK\n"
              "at %d press MINUS PAD\nat %d release MINUS PAD\nat %d tap F5\n"
              % (pause, resume, held, released, viewer))
    shots = [pause + 1, pause + 31, pause + 61, released]
    done, trace = run(exe, d, "ok\n", NOTICE_KEYS + ["RIGHT", "ESC"], last + 1, script=script, pngs=shots)
    check(done.returncode == 0, "exit: %s" % done.stderr.decode())
    out = done.stdout.decode()
    check(out.count("machine_init\n") == 1 + 3, "machine_init at the start and once per F9 frame")
    frames = frame_lines(done.stdout)
    check(frames[-1][8:10] == ("4", "4"), "both CPUs reset with every machine_init: %s" % (frames[-1][8:10],))
    # Each reset starts the high-score load again; a successful load is
    # followed by its save when the machine stops or resets.
    check(out.count("hiscore load\n") == out.count("hiscore save\n") == 4, "load and save pair up")
    handovers = sum(1 for l in trace if l.startswith("> MSG_PIXEL_FRAME"))
    # Five hand-overs come before the CPU loop; in the pause and in the
    # viewer's two pages the hand-overs go on and no frame is emulated. The
    # frame that sees the end request prints its line but is not drawn.
    check(handovers == last + 1 and len(frames) == handovers - 5 - (resume - pause) - 2 + 1,
          "%d frame lines for %d hand-overs" % (len(frames), handovers))
    check([int(f[0]) for f in frames] == list(range(len(frames))), "no frame is lost or doubled")

    # "PAUSED" on the first half of every second of the pause, in the warning
    # colour, and no frame line in between.
    lists = text_lists(d, trace)
    paused = [l for l in lists if texts(l) == ["PAUSED"]]
    want = [pause + 1 + j for j in range(resume - pause) if j % 60 < 30]
    check([l[0] for l in paused] == want, "PAUSED on hand-overs %s" % [l[0] for l in paused])
    check(len({l[1] for l in paused}) == 1 and all(l[3][0][1:] == (2, 104, 108) for l in paused),
          "PAUSED in the warning colour over one frame")
    # The pause keeps the emulated picture under the message (there is no
    # banner in the pause) and draws it only where it says.
    cells = [int(v, 16) for v in frames[paused[0][1] - 1][3:7]]
    screen = expected_screen(cells)
    x, y, w, h = PAUSED_AT
    for n, shown in ((pause + 1, True), (pause + 31, False), (pause + 61, True)):
        rows = read_png(png_path(d, n))
        outside = [r for r in range(SCREEN_H) if rows[r] != screen[r] and not (shown and y <= r < y + h)]
        check(not outside, "hand-over %d: rows %s differ from the emulated picture" % (n, outside[:8]))
        check(band_blank(rows, x, y, w, h) != shown, "hand-over %d: PAUSED %s" % (n, "drawn" if shown else "gone"))

    # Ten frames with MINUS PAD down lower the volume by one each, and the
    # bar shows it: both ends, then one full cell per 5 from the second.
    volumes = [int(f[10]) for f in frames]
    steps = [a - b for a, b in zip(volumes, volumes[1:])]
    check(volumes[0] == 100 and volumes[-1] == 90 and set(steps) <= {0, 1}, "volumes %s" % sorted(set(volumes)))
    first = steps.index(1)
    check(steps[first:first + 10] == [1] * 10, "the volume falls on ten frames in a row")
    rows = read_png(png_path(d, released))
    filled = [not band_blank(rows, BAR_X + 8 * k, BAR_Y, 8, 8) for k in range(24)]
    want = [True] + [1 <= i <= 90 // 5 for i in range(22)] + [True]
    check(filled == want, "volume bar cells %s" % "".join("#" if f else "." for f in filled))

    # The viewer shows set 0, RIGHT moves to set 1, and ESC returns to the
    # run, which goes on.
    views = [l for l in lists if texts(l)[0].startswith("GFXSET")]
    check([texts(l) for l in views] == [["GFXSET 0  COLOR 0  LINE 0 "], ["GFXSET 1  COLOR 0  LINE 0 "]],
          "viewer status lines %s" % [texts(l) for l in views])
    check(views[0][0] > viewer and views[1][1] < len(frames) - 10, "the run goes on after the viewer")

    # With three frames skipped only every fourth emulated frame is handed
    # over, and ESC in the run ends it long before the frames asked for.
    prepare(d)
    done, trace = run(exe, d, "ok\n", NOTICE_KEYS, 200, script="at 20 tap ESC\n", extra=["--frameskip", "3"])
    check(done.returncode == 0, "exit: %s" % done.stderr.decode())
    handovers = sum(1 for l in trace if l.startswith("> MSG_PIXEL_FRAME"))
    drawn = handovers - 5
    frames = frame_lines(done.stdout)
    check(handovers < 30 and trace[-3:] == ["> MSG_RUN_DONE", "< END", "! task ended"], "ESC ends the run")
    check(4 * drawn <= len(frames) <= 4 * drawn + 4, "%d frames for %d drawn" % (len(frames), drawn))


FAILURES = [
    ("fail load\n", NOTICE_KEYS, "Image load failed.\nUnable to initialize machine emulation\n"),
    ("fail sh_init\n", NOTICE_KEYS, "Unable to initialize machine emulation\n"),
    ("fail vh_start\n", NOTICE_KEYS, "Unable to start video emulation\nUnable to start machine emulation\n"),
    ("fail sh_start\n", NOTICE_KEYS, "Unable to start audio emulation\nUnable to start machine emulation\n"),
    ("short gfx\n", NOTICE_KEYS, "vh_open failed!\nUnable to initialize display\nUnable to start machine emulation\n"),
    ("no gfx\n", NOTICE_KEYS, "vh_open failed!\nUnable to initialize display\nUnable to start machine emulation\n"),
    ("ok\n", ["ESC"], ""),
]


def failures(exe, d):
    for image, keys, expected in FAILURES:
        prepare(d)
        done, trace = run(exe, d, image, keys, 10)
        out = done.stdout.decode()
        check("Sanitizer" not in done.stderr.decode(), "%r: %s" % (image, done.stderr.decode()))
        check(out == expected, "%r printed %r" % (image, out))
        # Nothing of the settings is read or written by a run that never
        # reached the CPU loop.
        check(not os.path.exists(os.path.join(d, "D", "cfg")), "%r touched the settings" % image)
        check(not any("MSG_OPEN_FILE" in l and "type=4" in l for l in trace), "%r opened the settings" % image)
        check(trace[-2:] == ["> MSG_RUN_DONE", "< END"] or "> MSG_RUN_DONE" in trace,
              "%r ends its run request" % image)
        opened = sum(1 for l in trace if l.startswith("> MSG_VIDEO_OPEN"))
        closed = sum(1 for l in trace if l.startswith("> MSG_VIDEO_CLOSE"))
        # A failed video open sends the close too, with nothing open.
        check(closed >= opened, "%r closes what it opened" % image)


def main(argv):
    {"whole_run": whole_run, "failures": failures, "record_playback": record_playback, "hot_keys": hot_keys}[argv[1]](argv[2], argv[3])


if __name__ == "__main__":
    main(sys.argv)
