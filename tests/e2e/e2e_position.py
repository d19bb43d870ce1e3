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


def outer_whole(geometry, extents, width, height):
    x, y, w, h = geometry
    left, right, top, bottom = extents
    return x - left >= 0 and y - top >= 0 and x + w + right <= width and y + h + bottom <= height


def settled_geometry(session, window, width, height, scale):
    """The client area once the window stands whole on the screen, framed.
    The program may still move it when it first learns its frame, at a time
    of its own, so no moment before that tells that it has settled: the
    wait is for the outcome, and a window that never stands whole fails
    with where it stood last."""
    last = [None]

    def probe():
        now = client_geometry(session, window)
        extents = frame_extents(session, window)
        same = now == last[0]
        last[0] = now
        return now if same and extents[2] > 0 and outer_whole(now, extents, width, height) \
            else None
    try:
        return xsession.wait_for("the window to stand whole on the screen", probe)
    except Failure:
        raise Failure("the window did not stand whole on the %dx%d screen at %s: client %s, "
                      "frame %s" % (width, height, scale, last[0], frame_extents(session, window)))


def main():
    program_path, simdir, outdir = sys.argv[1:4]
    xsession.skip_without_tools()
    if shutil.which("xrdb") is None:
        print("SKIP: not installed: xrdb (scripts/setup-debian.sh test installs x11-xserver-utils)")
        sys.exit(xsession.SKIP)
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
                    x, y, w, h = settled_geometry(session, program.window, width, height, scale)
                    left, right, top, bottom = frame_extents(session, program.window)
                    print("%-9s %-20s client %4d,%4d %4dx%-4d frame %d,%d,%d,%d: whole"
                          % (screen, scale, x, y, w, h, left, right, top, bottom))
                    session.screenshot(os.path.join(
                        outdir, "e2e-position-%s-%s.png" % (screen, scale.replace(" ", ""))))
                    program.left, program.top = x, y
                    program.scale = w / xsession.TWIPS_PER_WIDTH
                    program.click("Command3")
                    expect_equal("the exit status", program.wait_exit(), 0)
                    expect_equal("the closes", program.trace()[3:], closes(handles))
    print("position: passed")


if __name__ == "__main__":
    xsession.run(main)
