#!/usr/bin/env python3
"""The built program's window destroyed by another X client (xdotool
windowclose, as a session manager's XDestroyWindow): each time the program
ends as after a close, with status 0 and the cards given back once. Five
runs, then one with an information box open. Judged by the traced card calls.

Usage: e2e_destroyed.py PROGRAM SIM_LIBDIR"""

import os
import sys
import tempfile

import xsession
from e2e_exits import check_closed_once
from e2e_window import started_handles
from xsession import Tarnwell, XSession

RUNS = 5


def main():
    program_path, simdir = sys.argv[1:3]
    xsession.skip_without_tools()
    with tempfile.TemporaryDirectory() as workdir:
        trace = os.path.join(workdir, "trace")
        with XSession(workdir) as session:
            for run in range(1, RUNS + 1):
                program = Tarnwell(session, program_path, simdir, trace)
                handles = started_handles(program)
                session.xdotool("windowclose", program.window)
                check_closed_once(program, handles, 3, "windowclose, run %d" % run, 0)

            program = Tarnwell(session, program_path, simdir, trace)
            handles = started_handles(program)
            program.fill("Text2", "FF")
            program.click("Command1")
            xsession.wait_for("the box", program.boxes)
            session.xdotool("windowclose", program.window)
            check_closed_once(program, handles, 3, "windowclose with a box open", 0)
    print("destroyed window: passed, %d runs and one with a box open" % RUNS)


if __name__ == "__main__":
    xsession.run(main)
