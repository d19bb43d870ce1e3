#!/usr/bin/env python3
"""Every way out of the built program gives the cards back once: SIGTERM,
SIGHUP and SIGINT, with and without a box open, and an X server that dies
under it. Judged by the traced card calls and the exit status.

Usage: e2e_exits.py PROGRAM SIM_LIBDIR OUTPUT_DIR"""

import os
import signal
import sys
import tempfile

import xsession
from e2e_window import closes, expect_equal, started_handles
from xsession import Tarnwell, XSession


def check_closed_once(program, handles, calls_before, how, want_status):
    expect_equal("the exit status after " + how, program.wait_exit(), want_status)
    expect_equal("the calls after " + how, program.trace()[calls_before:], closes(handles))


def main():
    program_path, simdir, outdir = sys.argv[1:4]
    xsession.skip_without_tools()
    with tempfile.TemporaryDirectory() as workdir:
        trace = os.path.join(workdir, "trace")
        with XSession(workdir) as session:
            for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                program = Tarnwell(session, program_path, simdir, trace)
                handles = started_handles(program)
                program.process.send_signal(number)
                check_closed_once(program, handles, 3, number.name, 0)

            # A box open: its own event loop runs when the signal comes.
            program = Tarnwell(session, program_path, simdir, trace)
            handles = started_handles(program)
            program.fill("Text2", "FF")
            program.click("Command1")
            xsession.wait_for("the box", program.boxes)
            session.screenshot(os.path.join(outdir, "e2e-exits-box.png"))
            program.process.send_signal(signal.SIGTERM)
            check_closed_once(program, handles, 3, "SIGTERM with a box open", 0)

        crashed = os.path.join(workdir, "crashed")
        os.mkdir(crashed)
        with XSession(crashed) as session:
            program = Tarnwell(session, program_path, simdir, trace)
            handles = started_handles(program)
            session.kill_server()
            # Qt's X platform ends the program with exit(1) when its connection breaks.
            check_closed_once(program, handles, 3, "the X server's death", 1)
    print("exits: passed")


if __name__ == "__main__":
    xsession.run(main)
