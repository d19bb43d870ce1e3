#!/usr/bin/env python3
"""The built program's window opens whole on the screen at scale factors 1,
1.5 and 2, and at Xft.dpi 192 and 144 (this one with Qt's scaling off), on
1280x1024 and 1920x1080 screens, measured from X: the client
area's place from xwininfo and the frame from the window manager's
_NET_FRAME_EXTENTS. The Exit button, clicked where it stands, ends it.

Usage: e2e_position.py PROGRAM SIM_LIBDIR OUTPUT_DIR"""

import os
import shutil
import sys
import tempfile

import xsession
from e2e_window import closes, expect_equal, started_handles
from xsession import Failure, Tarnwell, XSession

SCREENS = ("1280x1024", "1920x1080")
# A scale factor set for Qt, or the X server's Xft.dpi with or without Qt's
# scaling, as a desktop's settings give them: label, environment, Xft.dpi.
SCALES = (
    ("scale 1", {"QT_SCALE_FACTOR": "1"}, None),
    ("scale 1.5", {"QT_SCALE_FACTOR": "1.5"}, None),
    ("scale 2", {"QT_SCALE_FACTOR": "2"}, None),
    ("Xft.dpi 192", {}, 192),
    ("Xft.dpi 144 unscaled", {"QT_ENABLE_HIGHDPI_SCALING": "0"}, 144),
)


def client_geometry(session, window):
    info = session.run(["xwininfo", "-id", window])
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(fields[key]) for key in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def frame_extents(session, window):
    out = session.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"])
    _, _, values = out.partition("=")
    left, right, top, bottom = (int(v) for v in values.split(","))
    return left, right, top, bottom


def settled_geometry(session, window):
    """The client area once the window has taken its place after framing."""
    last = [None]

    def probe():
        now = client_geometry(session, window)
        same = now == last[0]
        last[0] = now
        return now if same and frame_extents(session, window)[2] > 0 else None
    return xsession.wait_for("the window to settle", probe)


def main():
    program_path, simdir, outdir = sys.argv[1:4]
    xsession.skip_without_tools()
    if shutil.which("xrdb") is None:
        print("SKIP: not installed: xrdb (scripts/setup-debian.sh test installs x11-xserver-utils)")
        sys.exit(xsession.SKIP)
    failures = []
    with tempfile.TemporaryDirectory() as workdir:
        for screen in SCREENS:
            width, height = (int(n) for n in screen.split("x"))
            screendir = os.path.join(workdir, screen)
            os.mkdir(screendir)
            with XSession(screendir, screen) as session:
                for scale, env, dpi in SCALES:
                    session.run(["xrdb", "-nocpp", "-load", "-"],
                                stdin="Xft.dpi: %d\n" % dpi if dpi else "")
                    trace = os.path.join(screendir, "trace")
                    program = Tarnwell(session, program_path, simdir, trace, env)
                    handles = started_handles(program)
                    x, y, w, h = settled_geometry(session, program.window)
                    left, right, top, bottom = frame_extents(session, program.window)
                    outer = (x - left, y - top, x + w + right, y + h + bottom)
                    whole = (outer[0] >= 0 and outer[1] >= 0
                             and outer[2] <= width and outer[3] <= height)
                    print("%-9s %-20s client %4d,%4d %4dx%-4d frame %d,%d,%d,%d: %s"
                          % (screen, scale, x, y, w, h, left, right, top, bottom,
                             "whole" if whole else "CUT"))
                    session.screenshot(os.path.join(
                        outdir, "e2e-position-%s-%s.png" % (screen, scale.replace(" ", ""))))
                    if not whole:
                        failures.append("%s at %s: outer %s" % (screen, scale, outer))
                    program.left, program.top = x, y
                    program.scale = w / xsession.TWIPS_PER_WIDTH
                    program.click("Command3")
                    expect_equal("the exit status", program.wait_exit(), 0)
                    expect_equal("the closes", program.trace()[3:], closes(handles))
    if failures:
        raise Failure("window not whole on the screen: " + "; ".join(failures))
    print("position: passed")


if __name__ == "__main__":
    xsession.run(main)
