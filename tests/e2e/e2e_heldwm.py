#!/usr/bin/env python3
"""A click reaches the program without the window manager's leave: with
openbox stopped (SIGSTOP), a click on Read has made its card call once the
program has handled the X events sent before (Tarnwell.settle(), which waits
for the program alone). A window manager that takes each press first, as
openbox's own mouse bindings do (a synchronous grab until it lets the press
through), holds it while busy, and a test would send its next events ahead of
it; tests/e2e/openbox-rc.xml keeps openbox from binding any.

Usage: e2e_heldwm.py PROGRAM SIM_LIBDIR"""

import os
import signal
import sys
import tempfile

import xsession
from e2e_window import started_handles
from xsession import Failure, Tarnwell, XSession


def main():
    program_path, simdir = sys.argv[1:3]
    xsession.skip_without_tools()
    with tempfile.TemporaryDirectory() as workdir, XSession(workdir) as session:
        program = Tarnwell(session, program_path, simdir, os.path.join(workdir, "trace"))
        card0 = started_handles(program)[0]
        session.xdotool("windowactivate", "--sync", program.window)
        program.fill("Text1", "0")
        program.fill("Text2", "2")
        program.settle()
        calls = len(program.trace())
        window_manager = session.processes[1]
        os.kill(window_manager.pid, signal.SIGSTOP)
        try:
            program.click("Command1")
            program.settle()
            made = program.trace()[calls:]
        finally:
            os.kill(window_manager.pid, signal.SIGCONT)
        if not made or not made[0].startswith("PLX9052_ReadWord %d 3 2 " % card0):
            raise Failure("the click on Read made no read while the window manager was "
                          "stopped (calls since: %s)" % made)
        program.click("Command3")
        if program.wait_exit() != 0:
            raise Failure("the program did not end with status 0 on Exit")
    print("held window manager: the click on Read made its read")


if __name__ == "__main__":
    xsession.run(main)
