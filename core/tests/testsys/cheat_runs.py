"""Whole runs of the cheat engine on the test system, as a user drives them.

  cheat_runs.py search_save_next EXE DIR   a search for the lives byte, the cheat saved, the next run's load and F7
  cheat_runs.py pages EXE DIR              the lines of every cheat page, against their layout

The image text "lives" gives the program a lives byte at 0x0040 (5 at the
start, one less per press of CONTROL) shown in cell 4. Page keys go to
--keys, play keys to --script; each scripted TAB comes well after the
previous page visit has ended, which the runs check.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runs import (NOTICE_KEYS, SCREEN_H, SCREEN_W, check, expected_screen, frame_lines, png_path,  # noqa: E402
                  prepare, read_png, run, text_lists, texts)

MENU_TO_CHEAT = ["DOWN"] * 7 + ["ENTER"]   # the setup menu's CHEAT item
LEAVE = ["ESC", "ESC"]                       # the cheat menu, then the setup menu
BANNER = range(SCREEN_H // 2, SCREEN_H // 2 + 8)


def lives_lines(stdout):
    return [int(l.split()[1]) for l in stdout.decode().splitlines() if l.startswith("lives ")]


def cheat_file(d):
    with open(os.path.join(d, "CHEAT.DAT"), "rb") as f:
        return f.read()


def picture_check(d, trace, n, lives, stdout, skip_speed=False):
    """Hand-over n shows the cells of the frame before it: the port values
    and the lives byte. With the speed display on, its band at the top
    right is left out; the banner's band always is."""
    rows = read_png(png_path(d, n))
    frames = frame_lines(stdout)
    # The frame lines name the port values; with nothing pressed at the
    # picture they are those of the last frame.
    want = expected_screen([int(v, 16) for v in frames[-1][3:7]] + [lives])
    bad = []
    for y in range(SCREEN_H):
        if y in BANNER:
            continue
        got, exp = rows[y], want[y]
        if skip_speed and y < 8:
            got, exp = got[:SCREEN_W // 2], exp[:SCREEN_W // 2]
        if got != exp:
            bad.append(y)
    check(not bad, "hand-over %d: rows %s differ from cells showing lives %d" % (n, bad[:8], lives))


def visits_end_before(lists, actions):
    """Every page visit's last list comes before the next scripted action."""
    for start, next_action in zip(actions, actions[1:]):
        inside = [l[0] for l in lists if start < l[0] < next_action and l[3]]
        check(not inside or max(inside) < next_action - 5,
              "the visit after hand-over %d runs into the action at %d" % (start, next_action))


def search_save_next(exe, d):
    prepare(d)
    # Run 1: a search started with 5, checked with 4 and 3 after presses;
    # the match added, saved and activated; three presses later 5 stays.
    start = MENU_TO_CHEAT + ["DOWN", "ENTER", "ENTER"] + ["RIGHT"] * 5 + ["ENTER", "SPACE"] + LEAVE
    again = MENU_TO_CHEAT + ["DOWN", "DOWN", "ENTER", "LEFT", "ENTER", "ESC"] + LEAVE
    last = MENU_TO_CHEAT + ["DOWN", "DOWN", "ENTER", "LEFT", "ENTER", "ENTER", "ESC", "UP", "UP", "ENTER",
                            "F1", "ENTER", "ESC"] + LEAVE
    tabs = [10, 200, 400]
    presses = [120, 320, 600, 680, 760]
    script = "".join("at %d tap TAB\n" % t for t in tabs)
    script += "".join("at %d press CONTROL\nat %d release CONTROL\n" % (p, p + 6) for p in presses)
    end = 900
    done, trace = run(exe, d, "lives\n", NOTICE_KEYS + start + again + last, end + 1, script=script, pngs=[end])
    check(done.returncode == 0, "run 1 exit %d: %s" % (done.returncode, done.stderr.decode()))
    lists = text_lists(d, trace)
    visits_end_before(lists, sorted(tabs + presses + [end]))
    lives = lives_lines(done.stdout)
    check(lives[0] == 5 and min(lives) == 3 and lives[-1] == 5, "lives %s ... %s" % (lives[:3], lives[-3:]))
    shown = [t for l in lists for t in texts(l)]
    # The last check: one match, the byte it held at the search's start.
    third = [l for l in lists if tabs[2] < l[0]]
    third_texts = [t for l in third for t in texts(l)]
    check("Matches Found: 1" in third_texts and "Here Is The List:" in third_texts, "the last check's result")
    matches = sorted({t for t in third_texts if re.fullmatch(r"[0-9A-F]{4} = [0-9A-F]{2}", t)})
    check(matches == ["0040 = 05"], "match list %s" % matches)
    check("0040 = 05 Added" in shown and "(Saved)" in shown, "added and saved")
    check(cheat_file(d) == b"testsys:0:0040:5:0:0040 = 05\n", "CHEAT.DAT %r" % cheat_file(d))
    picture_check(d, trace, end, 5, done.stdout)

    # Run 2: the file gains a line for a CPU the machine lacks and one past
    # the address mask; the good line loads, is activated and saved again.
    with open(os.path.join(d, "CHEAT.DAT"), "ab") as f:
        f.write(b"testsys:2:0040:5:0:x\ntestsys:0:10000:5:0:x\n")
    select = MENU_TO_CHEAT + ["ENTER", "ENTER", "F1", "ESC"] + LEAVE
    off, on = 400, 520
    presses = [150, 250, 450]
    script = "at 10 tap TAB\nat %d tap F7\nat %d tap F7\n" % (off, on)
    script += "".join("at %d press CONTROL\nat %d release CONTROL\n" % (p, p + 6) for p in presses)
    shots = [340, 500] + list(range(on, on + 8))
    done, trace = run(exe, d, "lives\n", NOTICE_KEYS + select, on + 40, script=script, pngs=shots)
    check(done.returncode == 0, "run 2 exit %d: %s" % (done.returncode, done.stderr.decode()))
    out = [l for l in done.stdout.decode().splitlines() if l.startswith("CHEAT.DAT")]
    check(out == ["CHEAT.DAT line 2 skipped: bad CPU", "CHEAT.DAT line 3 skipped: bad address"], "skips %s" % out)
    lists = text_lists(d, trace)
    shown = [t for l in lists for t in texts(l)]
    check("Select a Cheat (1 Total)" in shown and "0040 = 05" in shown, "the list page")
    lives = lives_lines(done.stdout)
    # The presses take the byte down for a frame at most while the cheat
    # holds it.
    frames_before_off = lives[:off - 60]
    check(min(frames_before_off[40:]) >= 4, "the cheat holds lives")
    picture_check(d, trace, 340, 5, done.stdout)
    toggles = [(l[0], l[3][0]) for l in lists if texts(l) in (["Cheats Off"], ["Cheats On"])]
    check([t[1] for t in toggles] == [("Cheats Off", 0, (SCREEN_W - 80) // 2, 108), ("Cheats On", 0, (SCREEN_W - 72) // 2, 108)],
          "toggle messages %s" % toggles)
    # Off: a press shows 4 (the speed display is on after one F7).
    picture_check(d, trace, 500, 4, done.stdout, skip_speed=True)
    # On again: 5 within two drawn frames of the toggle's frame.
    shown_at = toggles[1][0]
    fives = []
    for n in range(on, on + 8):
        rows = read_png(png_path(d, n))
        want = expected_screen([0] * 4 + [5])
        fives.append(rows[0][32:40] == want[0][32:40] and all(rows[y][32:40] == want[y][32:40] for y in range(8)))
    first = on + fives.index(True) if True in fives else None
    check(first is not None and first <= shown_at + 3, "5 is back at hand-over %s (toggle at %d)" % (first, shown_at))
    line = b"testsys:0:0040:5:0:0040 = 05\n"
    check(cheat_file(d) == line + b"testsys:2:0040:5:0:x\ntestsys:0:10000:5:0:x\n" + line, "CHEAT.DAT after F1")


def main(argv):
    {"search_save_next": search_save_next}[argv[1]](argv[2], argv[3])


if __name__ == "__main__":
    main(sys.argv)
