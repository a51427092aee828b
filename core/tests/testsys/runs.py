"""Whole runs of the test system through kivo_testsys, as a user drives them.

  runs.py whole_run EXE DIR   frames, interrupts, messages, pages and the settings file
  runs.py failures EXE DIR    each start failure prints exactly its lines
  runs.py record_playback EXE DIR   a recorded run played back with no keys
  runs.py hot_keys EXE DIR    F9 resets, the pause, frame skipping and ESC
"""
import os
import re
import shutil
import subprocess
import sys

FRAME = re.compile(r"frame (\d+) int (\d+) timed (\d+) ports (\w\w) (\w\w) (\w\w) (\w\w) audio (\d+) resets (\d+) (\d+)$")
NOTICE_KEYS = ["SPACE"] * 3  # the notice, the credits and the information page


def prepare(d):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def run(exe, d, image_text, keys, frames, script=None, datadir="D", extra=()):
    with open(os.path.join(d, "image.tst"), "w") as f:
        f.write(image_text)
    args = [exe, "--headless", "--nosound", "--datadir", os.path.join(d, datadir), "--rompath", d,
            "--trace", os.path.join(d, "trace.txt"), "--frames", str(frames)]
    if keys:
        args += ["--keys", ",".join(keys)]
    if script:
        with open(os.path.join(d, "script.txt"), "w") as f:
            f.write(script)
        args += ["--script", os.path.join(d, "script.txt")]
    args += list(extra) + ["testsys", "image.tst"]
    done = subprocess.run(args, cwd=d, capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    with open(os.path.join(d, "trace.txt")) as f:
        trace = f.read().splitlines()
    return done, trace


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


def frame_lines(stdout):
    return [FRAME.match(l).groups() for l in stdout.decode().splitlines() if FRAME.match(l)]


def check(cond, what):
    if not cond:
        raise SystemExit("FAIL: " + what)


def whole_run(exe, d):
    prepare(d)
    # TAB opens the menu at hand-over 10; OPTIONS, RIGHT and ESC change the
    # dip switch, and UP (wrapping to the last row) then ENTER returns. ENTER
    # in the run (start 1) flips the toggle.
    menu = ["ENTER", "RIGHT", "ESC", "UP", "ENTER"]
    done, trace = run(exe, d, "ok\n", NOTICE_KEYS + menu, 80, script="at 10 tap TAB\nat 30 tap ENTER\n")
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


def hot_keys(exe, d):
    prepare(d)
    # F9 held over three drawn frames, then a pause of ten hand-overs.
    script = "at 10 press F9\nat 13 release F9\nat 20 tap SCRLOCK\nat 30 tap SCRLOCK\n"
    done, trace = run(exe, d, "ok\n", NOTICE_KEYS, 50, script=script)
    check(done.returncode == 0, "exit: %s" % done.stderr.decode())
    out = done.stdout.decode()
    check(out.count("machine_init\n") == 1 + 3, "machine_init at the start and once per F9 frame")
    frames = frame_lines(done.stdout)
    check(frames[-1][8:] == ("4", "4"), "both CPUs reset with every machine_init: %s" % (frames[-1][8:],))
    # Each reset starts the high-score load again; a successful load is
    # followed by its save when the machine stops or resets.
    check(out.count("hiscore load\n") == out.count("hiscore save\n") == 4, "load and save pair up")
    handovers = sum(1 for l in trace if l.startswith("> MSG_PIXEL_FRAME"))
    # Five hand-overs come before the CPU loop; in the pause the hand-overs
    # go on and no frame is emulated.
    check(handovers == 50 and len(frames) <= handovers - 5 - 9,
          "%d frame lines for %d hand-overs" % (len(frames), handovers))
    check([int(f[0]) for f in frames] == list(range(len(frames))), "no frame is lost or doubled")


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
