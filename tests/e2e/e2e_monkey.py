#!/usr/bin/env python3
"""Random keystrokes and clicks into the built program's window on simulated
cards, then the card calls it made: each read and write in region 3, at an
offset from 0 to 254, with a handle an open gave; the five closes at the end.

Usage: e2e_monkey.py PROGRAM SIM_LIBDIR SEED EVENTS

Every run sends all the events, however long a busy machine takes for them:
the same seed tests the same amount."""

import os
import random
import sys
import tempfile

import xsession
from xsession import CONTROLS, Failure, Tarnwell, XSession, wait_for

# X keysyms; none that the window manager or the X server takes for itself.
CHARACTERS = (list("0123456789abcdefABCDEF") * 3 + list("ghxyzGHXYZ")
              + ["period", "slash", "colon", "at", "space", "minus", "ampersand", "percent",
                 "U4E2D"])
KEYS = ["Return", "KP_Enter", "Escape", "BackSpace", "Tab", "shift+Tab", "Delete", "Home",
        "End", "Left", "Right", "shift+Home", "ctrl+a", "ctrl+c", "ctrl+x", "ctrl+v", "ctrl+z",
        "ctrl+h", "shift+Insert"]
BOXES = ["Text1", "Text2", "Text4", "Text5", "Text6"]
BUTTONS = ["Command1", "Command2"]
# Centre and half size, in twips, of each button, with a margin.
BUTTON_EXTENTS = [(CONTROLS["Command1"], (420, 240)), (CONTROLS["Command2"], (420, 240)),
                  (CONTROLS["Command3"], (240, 540))]
# The status line, in twips (left, top, width, height): a pointer left on it
# brings up its tooltip of the cards, which lies over the boxes and buttons
# below it and takes the clicks aimed at them.
STATUS_LINE = (360, 120, 4335, 255)
BATCH = 25
# Left after each click before the next event. Clicks at two places a
# millisecond apart lose one of them before it reaches the program: Qt's own
# log of the X input it receives (QT_LOGGING_RULES=qt.qpa.input.events=true)
# shows the press on the aimed button missing, so the button sees no click.
# No hand clicks that fast; 30 ms between clicks is still 30 a second.
CLICK_GAP = ["sleep", "0.03"]


def random_event(rng, program):
    """One event as xdotool command words, and whether it clicks a button."""
    roll = rng.random()
    if roll < 0.15:
        # A short number typed into a cleared box, so that some commands pass.
        box = rng.choice(BOXES)
        digits = rng.choice("01") if box in ("Text1", "Text4") else "%X" % rng.randrange(0x120)
        x, y = program.screen_point(CONTROLS[box])
        return (["mousemove", str(x), str(y), "click", "--delay", "1", "1", *CLICK_GAP,
                 "key", "--delay", "1", "End", "shift+Home", "BackSpace", *digits], False)
    if roll < 0.55:
        return ["key", "--delay", "1", rng.choice(CHARACTERS)], False
    if roll < 0.70:
        return ["key", "--delay", "1", rng.choice(KEYS)], False
    if roll < 0.90:
        target = rng.choice(BOXES + BUTTONS)
        x, y = program.screen_point(CONTROLS[target])
    else:
        target = None
        x, y = random_point_off_buttons(rng, program)
    clicks = rng.choice([1, 1, 2])
    return (["mousemove", str(x), str(y), "click", "--delay", "1", "--repeat", str(clicks), "1",
             *CLICK_GAP], target in BUTTONS)


def random_point_off_buttons(rng, program):
    """Anywhere in the client area but on a button or the status line: Exit
    would end the run early, the clicks on Read and Write are the ones
    watched, and the status line's tooltip would hide them."""
    left, top, width, height = STATUS_LINE
    while True:
        tx, ty = rng.randrange(6465), rng.randrange(5115)
        on_status = left <= tx < left + width and top <= ty < top + height
        if not on_status and all(abs(tx - bx) > hw or abs(ty - by) > hh
                                 for (bx, by), (hw, hh) in BUTTON_EXTENTS):
            return program.screen_point((tx, ty))


def check_calls(lines):
    """Checks one run's trace; gives the numbers of reads and writes."""
    if not lines or not lines[0].startswith("PLX9052_CountCards "):
        raise Failure("the trace does not start with the count: %s" % lines[:1])
    handles = set()
    counts = {"PLX9052_ReadWord": 0, "PLX9052_WriteWord": 0}
    closes = []
    for line in lines[1:]:
        words = line.split()
        call = words[0]
        if call == "PLX9052_Open":
            handles.add(int(words[8]))
        elif call in counts:
            handle, region, offset = (int(w) for w in words[1:4])
            if handle not in handles or region != 3 or not 0 <= offset <= 254:
                raise Failure("a card call out of bounds: " + line)
            if closes:
                raise Failure("a card call after a close: " + line)
            counts[call] += 1
        elif call == "PLX9052_Close":
            closes.append(int(words[1]))
        else:
            raise Failure("an unexpected call: " + line)
    if len(closes) != 5 or not set(closes) <= handles | {0}:
        raise Failure("the closes at the end: %s" % closes)
    return counts


def close_boxes(session, program):
    """Presses Return in each box the events sent so far opened, once the
    program has handled them all and the window manager shows the boxes."""
    program.settle()
    closed = False
    while program.process.poll() is None:
        opened = program.opened_boxes()
        if not opened:
            break
        shown = wait_for("the window manager to show the boxes " + " ".join(opened),
                         lambda: program.process.poll() is not None
                         or [w for w in program.boxes() if w in opened]
                         or not program.opened_boxes())
        if isinstance(shown, list):
            # A box may be gone between the listing and the key (BadWindow):
            # the listing again says whether any is left.
            session.run(["xdotool", "windowactivate", "--sync", shown[0], "key", "Return"],
                        check=False)
            closed = True
        program.settle()
    if closed and program.process.poll() is None:
        session.xdotool("windowactivate", "--sync", program.window)


def finish_run(program):
    """A run ends through Exit: status 0 and its trace judged."""
    status = program.wait_exit()
    if status != 0:
        raise Failure("the program ended with status %s" % status)
    return check_calls(program.trace())


def main():
    program_path, simdir = sys.argv[1:3]
    seed, events = (int(a) for a in sys.argv[3:5])
    xsession.skip_without_tools()
    rng = random.Random(seed)
    totals = {"PLX9052_ReadWord": 0, "PLX9052_WriteWord": 0}
    runs = sent = 0
    with tempfile.TemporaryDirectory() as workdir, XSession(workdir) as session:
        program = None
        while sent < events:
            if program is None:
                runs += 1
                program = Tarnwell(session, program_path, simdir,
                                   os.path.join(workdir, "trace%d" % runs))
                session.xdotool("windowactivate", "--sync", program.window)
            batch = []
            clicked = False
            for _ in range(BATCH):
                words, clicked = random_event(rng, program)
                batch.append(words)
                sent += 1
                if clicked:
                    break
            # A click on Read or Write goes alone, once the events before it
            # have been handled and the boxes they opened closed: a box opened
            # by a key (a space on a button) would otherwise take the click.
            click = batch.pop() if clicked else []
            if batch:
                session.xdotool(*(word for words in batch for word in words))
                close_boxes(session, program)
            if click and program.process.poll() is None:
                calls = len(program.trace())
                session.xdotool(*click)
                program.settle()
                # The Read and Write commands make a card call or open a box.
                wait_for("a card call or an information box after " + " ".join(click),
                         lambda: program.process.poll() is not None
                         or len(program.trace()) > calls or program.opened_boxes())
                close_boxes(session, program)
            elif click:
                sent -= 1
            if program.process.poll() is not None:
                # Tab can reach Exit and a blank press it: a fresh start goes on.
                for call, n in finish_run(program).items():
                    totals[call] += n
                program = None
        if program is not None:
            program.click("Command3")
            for call, n in finish_run(program).items():
                totals[call] += n
        program = None
    print("monkey: seed %d, %d events, %d runs, %d reads, %d writes"
          % (seed, sent, runs, totals["PLX9052_ReadWord"], totals["PLX9052_WriteWord"]))
    if not all(totals.values()):
        raise Failure("the monkey made no read or no write: it tested nothing")


if __name__ == "__main__":
    xsession.run(main)
