#!/usr/bin/env python3
"""The built program under a real X server, typed at and clicked, on two
simulated cards; judged by the card calls it makes.

Usage: e2e_window.py PROGRAM SIM_LIBDIR OUTPUT_DIR"""

import os
import sys
import tempfile

import xsession
from xsession import Failure, Tarnwell, XSession

VENDOR, DEVICE = 4277, 36944


def expect_equal(what, got, want):
    if got != want:
        raise Failure("%s:\n  got:  %s\n  want: %s" % (what, got, want))


def started_handles(program):
    """Checks the start-up's count and opens; gives the handles of slots 0 and 1."""
    lines = program.wait_trace(3)
    expect_equal("the start-up's count", lines[0],
                 "PLX9052_CountCards %d %d -> 2" % (VENDOR, DEVICE))
    handles = []
    for card in (0, 1):
        words = lines[1 + card].split()
        expect_equal("the open of card %d" % card, words[:7],
                     ["PLX9052_Open", str(VENDOR), str(DEVICE), str(card), "0", "->", "1"])
        handles.append(int(words[8]))
    if 0 in handles or handles[0] == handles[1]:
        raise Failure("the opens gave handles %s" % handles)
    return handles


def closes(handles):
    return ["PLX9052_Close %d" % h for h in handles + [0, 0, 0]]


def drive_commands(program, handles, screenshot):
    """Write, read back, a refused command, the key filter and the two pastes."""
    card1 = handles[1]
    program.fill("Text4", "1")
    program.fill("Text5", "10")
    program.fill("Text6", "BEEF")
    program.click("Command2")
    expect_equal("the Write", program.wait_trace(4)[3],
                 "PLX9052_WriteWord %d 3 16 -16657" % card1)

    # The g is refused by the key filter: had it reached the box, the offset
    # would read as 1.
    program.fill("Text1", "1")
    program.fill("Text2", "1g0")
    program.click("Command1")
    expect_equal("the Read of what was written", program.wait_trace(5)[4],
                 "PLX9052_ReadWord %d 3 16 -> -16657" % card1)
    program.screenshot(screenshot)

    program.fill("Text2", "FF")
    program.click("Command1")
    program.dismiss_box()

    # Ctrl+V is a control character the filter refuses; Shift+Insert pastes.
    program.session.set_clipboard("2")
    program.fill("Text2", "")
    program.key("ctrl+v")
    program.session.xdotool("type", "3")
    program.click("Command1")
    lines = program.wait_trace(6)
    expect_equal("the Read after Ctrl+V, with no call for the refused one before it",
                 lines[5].rsplit(" -> ", 1)[0], "PLX9052_ReadWord %d 3 3" % card1)
    program.fill("Text2", "")
    program.key("shift+Insert")
    program.session.xdotool("type", "3")
    program.click("Command1")
    expect_equal("the Read after Shift+Insert", program.wait_trace(7)[6].rsplit(" -> ", 1)[0],
                 "PLX9052_ReadWord %d 3 35" % card1)


def end_and_check(program, handles, calls_before, how):
    status = program.wait_exit()
    expect_equal("the exit status after " + how, status, 0)
    lines = program.trace()
    expect_equal("the calls after " + how, lines[calls_before:], closes(handles))


def main():
    program_path, simdir, outdir = sys.argv[1:4]
    xsession.skip_without_tools()
    with tempfile.TemporaryDirectory() as workdir, XSession(workdir) as session:
        trace = os.path.join(workdir, "trace")

        program = Tarnwell(session, program_path, simdir, trace)
        handles = started_handles(program)
        drive_commands(program, handles, os.path.join(outdir, "e2e-window.png"))
        program.click("Command3")
        end_and_check(program, handles, 7, "Exit")

        program = Tarnwell(session, program_path, simdir, trace)
        handles = started_handles(program)
        session.xdotool("windowactivate", "--sync", program.window, "key", "alt+F4")
        end_and_check(program, handles, 3, "the window manager's close")
    print("end-to-end: passed")


if __name__ == "__main__":
    xsession.run(main)
