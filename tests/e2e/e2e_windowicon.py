#!/usr/bin/env python3
"""The window's icon on a real X server, as the window manager reads it
(_NET_WM_ICON): the pictures the build makes for the hicolor theme, found
from the program's folder in the build tree and in the tree that
`cmake --install` lays out as the Debian package does (DESTDIR, prefix /usr).
The only icon theme in reach has a tarnwell icon of 24 pixels, a size the
program's pictures never have: the program must not take it while its own
pictures are there, and a copy of the program with none beside it shows it.

Usage: e2e_windowicon.py PROGRAM SIM_LIBDIR CMAKE BUILD_DIR SIZES (16,32,...)"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import xsession
from xsession import Failure, Tarnwell, XSession


def icon_sizes(session, window):
    """The sizes of the pictures in the window's _NET_WM_ICON, as xprop lists them."""
    out = session.run(["xprop", "-id", window, "_NET_WM_ICON"], check=False)
    return [int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\):", out) if w == h]


def write_png(path, size, rgba):
    """A square picture of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    rows = b"".join(b"\0" + bytes(rgba) * size for _ in range(size))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def theme_with_icon(data_dir):
    """A hicolor theme below data_dir whose tarnwell icon is 24 pixels."""
    theme = os.path.join(data_dir, "icons", "hicolor")
    os.makedirs(os.path.join(theme, "24x24", "apps"))
    with open(os.path.join(theme, "index.theme"), "w") as index:
        index.write("[Icon Theme]\nName=hicolor\nDirectories=24x24/apps\n\n"
                    "[24x24/apps]\nSize=24\nType=Fixed\n")
    write_png(os.path.join(theme, "24x24", "apps", "tarnwell.png"), 24, (200, 30, 30, 255))


def installed_program(cmake, build_dir, root):
    result = subprocess.run([cmake, "--install", build_dir, "--prefix", "/usr"],
                            env=dict(os.environ, DESTDIR=root), capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure("cmake --install failed: " + result.stderr.strip())
    return os.path.join(root, "usr", "bin", "tarnwell")


def main():
    program_path, simdir, cmake, build_dir, sizes = sys.argv[1:6]
    expected = [int(size) for size in sizes.split(",")]
    xsession.skip_without_tools()
    with tempfile.TemporaryDirectory() as workdir:
        bare = os.path.join(workdir, "bare", "bin")
        os.makedirs(bare)
        shutil.copy(program_path, bare)
        layouts = [
            ("the build tree", program_path, expected),
            ("the installed tree", installed_program(cmake, build_dir,
                                                       os.path.join(workdir, "root")),
             expected),
            ("a copy with no pictures beside it", os.path.join(bare, "tarnwell"), [24]),
        ]
        data = os.path.join(workdir, "data")
        theme_with_icon(data)
        home = os.path.join(workdir, "home")
        os.mkdir(home)
        theme = {"XDG_DATA_HOME": home, "XDG_DATA_DIRS": data, "HOME": home}
        trace = os.path.join(workdir, "trace")
        with XSession(workdir) as session:
            for name, program_file, want in layouts:
                program = Tarnwell(session, program_file, simdir, trace, theme)
                got = icon_sizes(session, program.window)
                session.xdotool("windowclose", program.window)
                status = program.wait_exit()
                if got != want:
                    raise Failure("%s (%s): icon sizes %s, not %s"
                                  % (name, program_file, got, want))
                if status != 0:
                    raise Failure("%s: the program ended with status %d" % (name, status))
                print("%s: _NET_WM_ICON sizes %s" % (name, got))
    print("window icon: passed")


if __name__ == "__main__":
    xsession.run(main)
