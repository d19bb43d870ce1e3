#!/usr/bin/env python3
"""The built program on Wayland itself, under a headless weston: the window
comes up, takes a maximize asked through its own window handle, shows the
status line, reads a card (the refused character of the offset ringing the
desktop's bell), shows a box that takes a maximize too, and Exit gives the
five closes and status 0. A driver plugin loaded into the program
does the asking, typing and clicking (the compositor has no input devices);
weston's screenshooter takes the pictures.

Usage: e2e_wayland.py PROGRAM SIM_LIBDIR OUTPUT_DIR PLUGIN_DIR"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

import xsession
from e2e_window import closes, expect_equal, started_handles
from xsession import PATIENCE, Failure, wait_for

SKIP = 77
BELL = "/usr/share/sounds/freedesktop/stereo/bell.oga"


def skip(message):
    print("SKIP: " + message)
    sys.exit(SKIP)


def bell_bytes():
    """What one play of the bell writes as 16-bit samples: the Ogg Vorbis
    file's channels times its last page's sample position."""
    with open(BELL, "rb") as sound:
        data = sound.read()
    header = data.find(b"\x01vorbis")
    channels = data[header + 11]
    last_page = data.rfind(b"OggS")
    samples = struct.unpack("<q", data[last_page + 6:last_page + 14])[0]
    return samples * channels * 2


def connection_loss_status(program_path):
    """The status Qt's Wayland platform ends the program with when the connection breaks: its
    _exit(1) in Qt 6.4 (Debian 12), _exit(-1), 255, in Qt 6.8 (Debian 13)."""
    libraries = subprocess.run(["ldd", program_path], capture_output=True, text=True).stdout
    core = [line.split("=>")[1].split()[0] for line in libraries.splitlines()
            if "libQt6Core.so" in line and "=>" in line]
    if not core:
        raise Failure("ldd finds no libQt6Core.so for " + program_path)
    version = tuple(int(part) for part in os.path.realpath(core[0]).split(".so.")[1].split(".")[:2])
    return 255 if version >= (6, 8) else 1


class Weston:
    def __init__(self, workdir):
        self.workdir = workdir
        self.runtime = os.path.join(workdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.socket = "tarnwell-%d" % os.getpid()
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)

    def __enter__(self):
        self.log = open(os.path.join(self.workdir, "weston.log"), "w")
        # --debug lets the screenshooter client in.
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.socket,
             "--use-pixman", "--idle-time=0", "--width=1280", "--height=1024", "--debug"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT, cwd=self.workdir)
        wait_for("weston's socket", lambda: os.path.exists(
            os.path.join(self.runtime, self.socket)) or self.process.poll() is not None)
        if self.process.poll() is not None:
            raise Failure("weston did not start, see weston.log")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def kill(self):
        """Ends the compositor at once, as a crash would."""
        self.process.kill()
        self.process.wait()

    def screenshot(self, path):
        before = set(os.listdir(self.workdir))
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=self.workdir,
                       capture_output=True, check=False)
        made = [name for name in set(os.listdir(self.workdir)) - before
                if name.endswith(".png")]
        if not made:
            raise Failure("weston-screenshooter made no picture")
        shutil.move(os.path.join(self.workdir, made[0]), path)


class Report:
    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, encoding="utf-8") as report:
                return report.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_line(self, prefix, program, timeout=PATIENCE):
        def probe():
            if program.poll() is not None:
                raise Failure("the program ended (status %d) waiting for '%s'; report: %s"
                              % (program.returncode, prefix, self.lines()))
            found = [line for line in self.lines() if line.startswith(prefix)]
            return found[0] if found else None
        return wait_for("'%s' (report: %s)" % (prefix, self.lines()), probe, timeout)


class Trace:
    """What e2e_window's helpers read: the traced card calls."""

    def __init__(self, path):
        self.path = path

    def trace(self):
        return xsession.read_trace(self.path)

    def wait_trace(self, length, timeout=PATIENCE):
        return wait_for("%d traced calls (have: %s)" % (length, self.trace()),
                        lambda: len(self.trace()) >= length and self.trace(), timeout)


def main():
    program_path, simdir, outdir, plugindir = sys.argv[1:5]
    if shutil.which("weston") is None:
        skip("weston is not installed (scripts/setup-debian.sh test installs it)")
    with tempfile.TemporaryDirectory() as workdir, Weston(workdir) as weston:
        report = Report(os.path.join(workdir, "report"))
        trace = Trace(os.path.join(workdir, "trace"))
        # The refused g rings the desktop's "bell" twice through libcanberra's
        # ALSA driver, here appended to a file in place of a sound card.
        home = os.path.join(workdir, "home")
        os.mkdir(home)
        sound = os.path.join(workdir, "bell.raw")
        with open(os.path.join(home, ".asoundrc"), "w") as asoundrc:
            asoundrc.write('pcm.!default { type file; slave.pcm "null"; file "|cat >> %s"; '
                           'format "raw" }\n' % sound)
        # Qt's Wayland text input needs a seat, which a headless weston lacks,
        # to take the driver's key events; the compose input method needs none.
        # No platform named and no X display: the program's own choice, Wayland.
        env = dict(weston.env, QT_IM_MODULE="compose",
                   QT_PLUGIN_PATH=plugindir,
                   QT_QPA_GENERIC_PLUGINS="tarnwelldriver", TARNWELL_DRIVER_REPORT=report.path,
                   LD_LIBRARY_PATH=simdir, VORDA_SIM_TRACE=trace.path,
                   HOME=home, CANBERRA_DRIVER="alsa")
        stderr_path = os.path.join(workdir, "program.log")
        with open(stderr_path, "w") as stderr:
            program = subprocess.Popen([program_path], env=env, stderr=stderr)
        try:
            try:
                report.wait_line("platform", program)
            except Failure:
                with open(stderr_path) as log:
                    text = log.read()
                if 'Could not find the Qt platform plugin "wayland"' in text:
                    skip("Qt's wayland platform is missing (package qt6-wayland)")
                raise Failure("the window did not come up; program's stderr:\n" + text)
            expect_equal("the platform", report.wait_line("platform", program),
                         "platform wayland")
            handles = started_handles(trace)
            expect_equal("the status line", report.wait_line("status", program),
                         "status  2块板卡插入！")
            for name in ("window", "maximized", "box", "boxmaximized"):
                report.wait_line("shot " + name, program)
                weston.screenshot(os.path.join(outdir, "e2e-wayland-%s.png" % name))
                open(report.path + "." + name + ".done", "w").close()
            print(report.wait_line("maximized", program))
            print(report.wait_line("box maximized", program))
            lines = trace.wait_trace(4)
            expect_equal("the read", lines[3].rsplit(" -> ", 1)[0],
                         "PLX9052_ReadWord %d 3 16" % handles[1])
            word = int(lines[3].rsplit(" -> ", 1)[1]) & 0xFFFF
            expect_equal("the word shown", report.wait_line("read", program),
                         "read 10 %X" % word)
            status = program.wait(PATIENCE)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        xsession.check_stderr("the program", stderr_path)
        expect_equal("the exit status", status, 0)
        expect_equal("the calls after Exit", trace.trace()[4:], closes(handles))
        if not os.path.exists(BELL):
            raise Failure(BELL + " is missing (package sound-theme-freedesktop)")
        rung = os.path.getsize(sound) if os.path.exists(sound) else 0
        one = bell_bytes()
        print("bell: %d bytes of sound, %d a bell" % (rung, one))
        expect_equal("the bells rung for the refused character", rung / one, 2)

    # The compositor dies under the shown window: Qt ends the process with
    # _exit() right after its warning, and the cards are still closed, once.
    # Here the user named the platform.
    with tempfile.TemporaryDirectory() as workdir, Weston(workdir) as weston:
        report = Report(os.path.join(workdir, "report"))
        trace = Trace(os.path.join(workdir, "trace"))
        env = dict(weston.env, QT_QPA_PLATFORM="wayland", QT_PLUGIN_PATH=plugindir,
                   QT_QPA_GENERIC_PLUGINS="tarnwelldriver", TARNWELL_DRIVER_REPORT=report.path,
                   LD_LIBRARY_PATH=simdir, VORDA_SIM_TRACE=trace.path)
        stderr_path = os.path.join(workdir, "program.log")
        with open(stderr_path, "w") as stderr:
            program = subprocess.Popen([program_path], env=env, stderr=stderr)
        try:
            handles = started_handles(trace)
            report.wait_line("shot window", program)
            weston.kill()
            status = program.wait(PATIENCE)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        said = xsession.check_stderr("the program", stderr_path)
        expect_equal("the exit status after the compositor's death", status,
                     connection_loss_status(program_path))
        expect_equal("the calls after the compositor's death", trace.trace()[3:],
                     closes(handles))
        if "The Wayland connection broke" not in said:
            raise Failure("the program did not say that the Wayland connection broke")
    print("wayland: passed")


if __name__ == "__main__":
    xsession.run(main)
