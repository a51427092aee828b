"""Whole runs of the cheat engine on the test system, as a user drives them.

  cheat_runs.py search_save_next EXE DIR   a search for the lives byte, the cheat saved, the next run's load and F7
  cheat_runs.py pages EXE DIR              the lines of every cheat page, against their layout
  cheat_runs.py full_lists EXE DIR         the list page's limits and marks, and the match lists' titles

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


# ---- The pages' lines, from their layout rules (8 x 8 font, 256 x 224) -------------

FW = FH = 8
W, H = SCREEN_W, SCREEN_H


def centred(text, y, color=0):
    return (text, color, (W - len(text) * FW) // 2, y)


def block(names_x, y, names):
    lines = [centred("Active Cheats:", y)]
    if not names:
        return lines + [("--- None ---", 0, (W - 12 * FW) // 2, y + 3 + FH)]
    return lines + [(n, 0, names_x, y + 3 + FH + i * FH) for i, n in enumerate(names)]


MENU_ITEMS = ["Load And/Or Enable A Cheat", "Start A New Cheat Search", "Continue Search", "Memory Watch", "",
              "Return To Main Menu"]


def menu_y(i):
    return i * (FH + 2) + (FH if i == 5 else 0)


def menu_items(sel):
    return [(t, int(i == sel), (W - len(t) * FW) // 2, menu_y(i)) for i, t in enumerate(MENU_ITEMS) if t]


MENU_NAMES_X = (W - len(MENU_ITEMS[5]) * FW) // 2 - 4 * FW


def list_page(names, first, sel):
    """The list page's help lines and the page of cheats from `first`."""
    if not names:
        lines = [centred("<INS>: Add New Cheat", 0), centred("No Cheats Available!", 3 * FH)]
    else:
        lines = [centred("<DEL>: Delete  <INS>: Add", 0), centred("<F1>: Save  <F2>: Watch", FH + 1),
                 centred("<F3>: Edit  <F10>: Show Help", 2 * FH + 2), centred("<ENTER>: Enable/Disable", 3 * FH + 3),
                 centred("Select a Cheat (%d Total)" % len(names), 4 * FH + 7)]
    x = 0 if W < 35 * FW else W // 2 - 15 * FW
    y0 = 6 * FH + 10
    return lines + [(n, int(j == sel), x, y0 + j * FH) for j, n in enumerate(names[first:first + 10])]


def list_active_y(names):
    return 6 * FH + 10 + min(len(names), 10) * FH + 3 + 2 * FH


def help_page(lines):
    out = []
    for i, t in enumerate(lines):
        if t:
            out.append((t[1:], 1, 0, i * FH) if t[0] == "@" else (t, 0, 0, i * FH))
    return out


LIST_HELP = ["@       Cheat List Help", "", "", "@Delete:", "  Delete the selected Cheat", "  from the Cheat List.",
             "  (Not from the Cheat File!)", "", "@Add:", "  Add a new (blank) Cheat to", "  the Cheat List.", "",
             "@Save:", "  Save the selected Cheat in", "  the Cheat File.", "", "@Watch:",
             "  Activate a Memory Watcher", "  at the address that the", "  selected Cheat modifies.", "", "@Edit:",
             "  Edit the Properties of the", "  selected Cheat.", "", "", "@ Press any key to return..."]
EDIT_HELP_1 = ["@     Edit Cheat Help 1", "", "", "@Name:", " Displays the Name of this", " Cheat. It can be edited by",
               " hitting <ENTER> while it is", " selected.  Cheat Names are", " limited to 25 characters.",
               " You can use <SHIFT> to", " uppercase a character, but", " only one character at a", " time!", "",
               "@CPU:", " Specifies the CPU (memory", " region) that gets affected.", "", "@Address:",
               " The Address of the location", " in memory that gets set to", " the new value.", "", "",
               "@Press any key to continue..."]
EDIT_HELP_2 = ["@     Edit Cheat Help 2", "", "", "@Value:", " The new value that gets", " placed into the specified",
               " Address while the Cheat is", " active.", "", "@Type:", " Specifies how the Cheat",
               " will actually work. See the", " CHEAT.DOC file for details.", "", "@Notes:",
               " Use the Right and Left", " arrow keys to increment and", " decrement values, or to",
               " select from pre-defined", " Cheat Names.  The <1>, <2>,", " <3>, <4> etc. keys are used",
               " to increment the number in", " that specific column of a", " value.", "", "",
               "@ Press any key to return..."]
SEARCH_HELP_1 = ["@   Cheat Search Help 1", "", "", "@Lives Or Some Other Value:", " Searches for a specific",
                 " value that you specify.", "", "@Timers:", " Starts by storing all of",
                 " the game's memory, and then", " looking for values that", " have changed by a specific",
                 " amount from the value that", " was stored when the search", " was started or continued.", "",
                 "@Energy:", " Similar to Timers. Searches", " for values that are Greater",
                 " than, Less than, or Equal", " to the values stored when", " the search was started or",
                 " continued.", "", "", "@Press any key to continue..."]
SEARCH_HELP_2 = ["@   Cheat Search Help 2", "", "", "@Status:", " Searches for a Bit or Flag",
                 " that may or may not have", " toggled its value since", " the search was started.", "",
                 "@Slow But Sure:", " This search stores all of", " the game's memory, and then",
                 " looks for values that are", " the Same As, or Different", " from the values stored when",
                 " the search was started.", "", "", "@ Press any key to return..."]
EDIT_HELP_LINES = ["To edit a Cheat name, press", "<ENTER> while Cheat name", "is selected.",
                   "To edit Cheat values,  or to", "select a pre-defined Cheat", "Name, use:",
                   "<+> and Right arrow key: +1", "<-> and Left  arrow key: -1", "<1>/<2>/<3>/<4>: +1 digit", "",
                   "<F10> To Show Help"]


def editor(name, cpu, address, value, type_, sel):
    lines = [centred(t, 20 + i * (FH + 2)) for i, t in enumerate(EDIT_HELP_LINES) if t]
    x = 0 if W < 35 * FW else W // 2 - 15 * FW
    y = 20 + 10 * (FH + 2) + 3 * FH
    fields = ["Name: %s" % name if (6 + len(name)) * FW <= W else name, "CPU:        %1d" % cpu,
              "Addr:    $%04X" % address, "Value:    %03d  (0x%02X)" % (value, value), "Type:      %02d" % type_]
    return lines + [(t, int(i == sel), x, y + i * FH) for i, t in enumerate(fields)]


METHODS = ["Lives, Or Some Other Value", "Timers (+/- Some Value)", "Energy (Greater Or Less)",
           "Status (A Bit Or Flag)", "Slow But Sure (Changed Or Not)"]


def start_rows(sel):
    rows = METHODS + ["", "Show Help", "", "Return To Cheat Menu"]
    return [(t, int(i == sel), (W - len(t) * FW) // 2, (3 * FH + 25) + i * (FH + 2) + (2 * FH if i == 8 else 0))
            for i, t in enumerate(rows) if t]


WATCH_HELP = ["<+> and Right arrow key: +1", "<-> and Left  arrow key: -1", "<1/2/3/4/5/6>: +1 digit",
              "<Delete> to disable a watch", "<Enter> to copy previous watch", "<I>, <J>, <K>, and <L> move",
              "the watch positions", "(All \x22F\x22s means watch disabled)"]


def watch_page(watches, sel):
    lines = [centred(t, 35 + i * (FH + 2)) for i, t in enumerate(WATCH_HELP)]
    y = 35 + 7 * (FH + 2) + 3 * FH
    return lines + [("  $%04X" % w, int(i == sel), (W - 5 * FW) // 2, y + i * FH) for i, w in enumerate(watches)]


def key_segments(d, trace):
    """The lines drawn after each key wait, before the next: segment i holds
    the lists handed over between the i-th and the next input ask."""
    lists = text_lists(d, trace)
    asks, frames = [], 0
    for line in trace:
        if line.startswith("> MSG_PIXEL_FRAME"):
            frames += 1
        elif line.startswith("> MSG_INPUT_UPDATE"):
            asks.append(frames)
    segments = [set() for _ in range(len(asks) + 1)]
    for handover, _, _, lines in lists:
        i = sum(1 for a in asks if a <= handover)
        segments[i] |= {l for l in lines if l[0]}
    return segments


def pages(exe, d):
    prepare(d)
    names = ["Cheat %02d" % i for i in range(25)]
    with open(os.path.join(d, "CHEAT.DAT"), "w") as f:
        f.write("".join("testsys:0:%04X:%X:0:%s\n" % (0x1000 + i, i, n) for i, n in enumerate(names)))
    steps = []  # (key, the lines it leads to, or None)

    def step(key, lines=None):
        steps.append((key, lines))

    for k in NOTICE_KEYS:
        step(k)
    for _ in range(7):
        step("DOWN")
    step("ENTER", set(block(MENU_NAMES_X, menu_y(5) + 6 * FH, []) + menu_items(0)))
    ya = list_active_y(names)
    step("ENTER", set(block(0, ya, []) + list_page(names, 0, 0)))
    # DOWN through the pages: 0, 10, 20 and back to 0; UP on the first line
    # shows the page of the last cheat.
    first = 0
    for page_end in (10, 10, 5):
        for sel in range(1, page_end):
            step("DOWN", set(list_page(names, first, sel)))
        first = first + 10 if first + 10 < len(names) else 0
        step("DOWN", set(list_page(names, first, 0)))
    check(first == 0, "the pages come round")
    step("UP", set(list_page(names, 24, 0)))
    step("F10", set(help_page(LIST_HELP)))
    step("SPACE", set(list_page(names, 24, 0)))
    step("F3", set(editor(names[24], 0, 0x1018, 24, 0, 0)))
    step("F10", set(help_page(EDIT_HELP_1)))
    step("SPACE", set(help_page(EDIT_HELP_2)))
    step("SPACE", set(editor(names[24], 0, 0x1018, 24, 0, 0)))
    type_y = 20 + 10 * (FH + 2) + 3 * FH + 4 * FH
    ye = type_y + 4 * FH + 3
    name_edit = set(editor(names[24], 0, 0x1018, 24, 0, -1)) | {centred("Edit the Cheat name:", type_y + 3 * FH),
                                                                centred(names[24], ye),
                                                                ("_", 1, (W + len(names[24]) * FW) // 2, ye)}
    step("ENTER", name_edit)
    step("ESC", set(editor(names[24], 0, 0x1018, 24, 0, 0)))
    step("ESC", set(list_page(names, 24, 0)))
    step("ESC", set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, []) + menu_items(0)))
    step("DOWN", set(menu_items(1)))
    step("ENTER", set([centred("- Choose A Search Method -", 25)] + start_rows(0)))
    for sel in (1, 2, 3, 4, 6):
        step("DOWN", set(start_rows(sel)))
    step("ENTER", set(help_page(SEARCH_HELP_1)))
    step("SPACE", set(help_page(SEARCH_HELP_2)))
    step("SPACE", set([centred("- Choose A Search Method -", 25)] + start_rows(6)))
    for sel in (4, 3, 2, 1):
        step("UP", set(start_rows(sel)))
    step("ENTER", {centred("Search Initialized.", 25 + 7 * FH), centred("Press A Key To Continue...", 25 + 11 * FH)})
    step("SPACE", set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, []) + menu_items(1)))
    step("DOWN", set(menu_items(2)))
    fresh = ["Enter How Much The Value", "Has Changed Since You", "Started The Search:", "(Arrow Keys Change Value)",
             "Press <ENTER> When Done.", "<F1> Starts A New Search."]
    step("ENTER", {centred(t, 10 + i * FH) for i, t in enumerate(fresh)} | {centred("+000  (0x00)", 10 + 7 * FH)})
    match_step = len(steps)
    step("ENTER")  # the match list, checked by its title below
    step("ESC", set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, []) + menu_items(2)))
    later = fresh[:1] + ["Has Changed Since The", "Last Check:"] + fresh[3:]
    step("ENTER", {centred(t, 10 + i * FH) for i, t in enumerate(later)} | {centred("+000  (0x00)", 10 + 7 * FH)})
    step("ESC", set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, []) + menu_items(2)))
    # Method 1's value page, then the choice pages of methods 3 to 5.
    back = set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, []) + menu_items(1))
    title = centred("- Choose A Search Method -", 25)
    step("UP", set(menu_items(1)))
    step("ENTER", {title} | set(start_rows(0)))
    step("ENTER", {centred("Enter Value To Search For:", 25), centred("(Arrow Keys Change Value)", 25 + FH),
                   centred("000  (0x00)", 25 + 3 * FH)})
    step("ENTER")  # the count of zero bytes
    step("SPACE", back)
    choices = {3: ["New Value is Less", "New Value is Equal", "New value is Greater"],
               4: ["Bit is Same as Start", "Bit is Opposite from Start"],
               5: ["Memory is Same as Start", "Memory is Different from Start"]}
    for method in (3, 4, 5):
        step("ENTER", {title} | set(start_rows(0)))
        for sel in range(1, method):
            step("DOWN", set(start_rows(sel)))
        step("ENTER", {centred("Search Initialized.", 25 + 7 * FH), centred("Press A Key To Continue...", 25 + 11 * FH)})
        step("SPACE", back)
        step("DOWN", set(menu_items(2)))
        if method == 3:
            head = [centred("Choose The Expression That", 10), centred("Specifies What Occured Since", 18),
                    centred("You Started The Search:", 26), centred("<F1> Starts A New Search.", 10 + 4 * FH)]
            first = 10 + 7 * FH
        else:
            head = [centred("Choose One Of The Following:", 10), centred("<F1> Starts A New Search.", 18)]
            first = 10 + 3 * FH
        step("ENTER", set(head) | {centred(t, first + i * FH, int(i == 0)) for i, t in enumerate(choices[method])})
        step("ESC", set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, []) + menu_items(2)))
        if method != 5:
            step("UP", set(menu_items(1)))
    step("DOWN", set(menu_items(3)))
    step("ENTER", set(watch_page([0xFFFF] * 10, 0)))
    step("DOWN", set(watch_page([0xFFFF] * 10, 1)))
    step("ESC", set(menu_items(3)))
    step("ESC")
    step("ESC")
    done, trace = run(exe, d, "lives\n", [k for k, _ in steps], 600, script="at 10 tap TAB\n")
    check(done.returncode == 0, "exit %d: %s" % (done.returncode, done.stderr.decode()))
    segments = check_segments(d, trace, steps)
    matches = segments[match_step + 1]
    check(centred("Here Are 10 Matches:", 10 + 11 * FH) in matches, "the first match list's title")


def check_segments(d, trace, steps):
    segments = key_segments(d, trace)
    for i, (key, want) in enumerate(steps):
        if want is None:
            continue
        got = segments[i + 1]
        check(got == want, "after key %d (%s): missing %s, extra %s" % (i, key, sorted(want - got)[:4],
                                                                        sorted(got - want)[:4]))
    return segments


def full_lists(exe, d):
    """99 cheats from the file: saved, watched, ten enabled, the eleventh
    refused, the list filled by INS; then a value search's other titles."""
    prepare(d)
    names = ["Cheat %02d" % i for i in range(99)]
    with open(os.path.join(d, "CHEAT.DAT"), "w") as f:
        f.write("".join("testsys:0:%04X:%X:0:%s\n" % (0x1000 + i, i, n) for i, n in enumerate(names)))
    steps = []

    def step(key, lines=None):
        steps.append((key, lines))

    for k in NOTICE_KEYS + MENU_TO_CHEAT[:-1]:
        step(k)
    step("ENTER")
    ya = list_active_y(names)
    step("ENTER", set(block(0, ya, []) + list_page(names, 0, 0)))
    after = (len(names[0]) + 1) * FW
    step("F1", set(list_page(names, 0, 0)) | {("(Saved)", 0, after, 6 * FH + 10)})
    step("F2", set(list_page(names, 0, 0)) | {("(Watch)", 0, after, 6 * FH + 10)})
    step("ENTER", set(block(0, ya, names[:1]) + list_page(names, 0, 0)))
    for sel in range(1, 10):
        step("DOWN")
        step("ENTER", set(block(0, ya, names[:sel + 1]) + list_page(names, 0, sel)))
    step("DOWN", set(list_page(names, 10, 0)))
    step("ENTER", set(list_page(names, 10, 0)) | {centred("(Limit Of 10 Active Cheats)", ya - FH - 4)})
    full = names + ["---- New Cheat ----"]
    step("INS", set(block(0, ya, names[:10]) + list_page(full, 0, 0)))
    step("INS", set(list_page(full, 0, 0)) | {centred("(Cheat List Is Full.)", ya - FH - 4)})
    step("ESC", set(block(MENU_NAMES_X, menu_y(5) + 2 * FH, names[:10]) + menu_items(0)))
    # A value search: 5 and 4 at the start (the lives byte and the
    # program's jumps), then 5 again, then 0, which nothing holds.
    for k in ["DOWN", "ENTER", "ENTER"] + ["RIGHT"] * 5 + ["ENTER", "SPACE", "DOWN"]:
        step(k)
    listed = len(steps)
    for k in ["ENTER", "ENTER", "ESC"]:
        step(k)
    none = len(steps)
    for k in ["ENTER"] + ["LEFT"] * 5 + ["ENTER", "ESC", "ESC", "ESC"]:
        step(k)
    done, trace = run(exe, d, "lives\n", [k for k, _ in steps], 400, script="at 10 tap TAB\n")
    check(done.returncode == 0, "exit %d: %s" % (done.returncode, done.stderr.decode()))
    segments = check_segments(d, trace, steps)
    # The lives byte and the program's two jumps (opcode 5) hold 5; the
    # first line is selected.
    check(segments[listed + 2] == match_page(3, ["0040 = 05", "0121 = 05", "0200 = 05"]), "the short match list %s"
          % sorted(segments[listed + 2]))
    check(segments[none + 7] == match_page(0, []), "the empty match list %s" % sorted(segments[none + 7]))


def match_page(count, lines, results_y=10 + 7 * FH):
    """The results of a value check and the first page of its matches."""
    title = "Here Are 10 Matches:" if count > 10 else "Here Is The List:" if count else "(No Matches Found)"
    top = results_y + 4 * FH
    out = {centred("Matches Found: %d" % count, results_y), centred(title, results_y + 2 * FH)}
    out |= {(t, int(j == 0), (W - 9 * FW) // 2, top + j * FH) for j, t in enumerate(lines)}
    hints = top + (len(lines) + 2) * FH
    for i, t in enumerate(["<ENTER> To Add Entry To List", "<F2> To Add All To List", "<PAGE DOWN> To Scroll"]):
        out.add(centred(t, hints + i * FH))
    return out


def main(argv):
    {"search_save_next": search_save_next, "pages": pages, "full_lists": full_lists}[argv[1]](argv[2], argv[3])


if __name__ == "__main__":
    main(sys.argv)
