#!/usr/bin/env python3
"""Text pasted into the read offset box by the middle button (X's primary
selection) passes the key filter's rule: a pasted zz1 leaves 1, a pasted 1A
is kept. Judged by the offset of the Read that follows each paste.

Usage: e2e_paste.py PROGRAM SIM_LIBDIR"""

import os
import sys
import tempfile

import xsession
from e2e_window import expect_equal, started_handles
from xsession import CONTROLS, Tarnwell, XSession


def main():
    program_path, simdir = sys.argv[1:3]
    xsession.skip_without_tools()
    with tempfile.TemporaryDirectory() as workdir:
        trace = os.path.join(workdir, "trace")
        with XSession(workdir) as session:
            program = Tarnwell(session, program_path, simdir, trace)
            card0 = started_handles(program)[0]
            calls = 3
            for pasted, offset in (("zz1", 1), ("1A", 26)):
                # Emptying the box selects its text, which takes the primary
                # selection: the paste's own text is owned after it.
                program.fill("Text2", "")
                session.set_clipboard(pasted, "primary")
                x, y = program.screen_point(CONTROLS["Text2"])
                session.xdotool("mousemove", str(x), str(y), "click", "2")
                program.click("Command1")
                calls += 1
                expect_equal("the Read after a middle-button paste of " + pasted,
                             program.wait_trace(calls)[calls - 1].rsplit(" -> ", 1)[0],
                             "PLX9052_ReadWord %d 3 %d" % (card0, offset))
            program.click("Command3")
            expect_equal("the exit status after Exit", program.wait_exit(), 0)
    print("paste: passed")


if __name__ == "__main__":
    xsession.run(main)
