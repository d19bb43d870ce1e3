"""A private X session (Xvfb and openbox) and the built program running in it
on simulated cards, driven from outside with xdotool as a user would."""

import os
import shutil
import subprocess
import sys
import time

import xping

SKIP = 77
TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xclip", "import")
HERE = os.path.dirname(os.path.abspath(__file__))

# Centres of the controls a user aims at, in twips from the client area's
# top left corner (a frame's children are placed relative to the frame).
TWIPS_PER_WIDTH = 6465
CONTROLS = {
    "Text4": (240 + 1440 + 367, 480 + 360 + 187),
    "Text5": (240 + 1440 + 367, 480 + 960 + 187),
    "Text6": (240 + 1440 + 367, 480 + 1560 + 187),
    "Command2": (240 + 840 + 367, 480 + 2160 + 187),
    "Text1": (3480 + 1440 + 367, 480 + 360 + 202),
    "Text2": (3480 + 1440 + 367, 480 + 960 + 202),
    "Command1": (3480 + 840 + 367, 480 + 2160 + 187),
    "Command3": (5760 + 187, 3720 + 487),
}


class Failure(Exception):
    pass


# How AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer start a
# report. A program under test writes its stderr to a file, which is judged
# when it has ended: a report there fails the test, whatever the exit status.
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "SUMMARY: UndefinedBehaviorSanitizer")


def check_stderr(what, path):
    """Passes the program's stderr on to ours, and fails on a sanitizer's report in it."""
    try:
        with open(path, errors="replace") as log:
            text = log.read()
    except FileNotFoundError:
        return ""
    sys.stderr.write(text)
    sys.stderr.flush()
    if any(mark in text for mark in SANITIZER_REPORTS):
        raise Failure("a sanitizer report in the stderr of %s (above)" % what)
    return text


def run(main):
    """Runs a test's main; a Failure is its verdict, said on one line, status 1."""
    try:
        main()
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)


def skip_without_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing)
              + " (scripts/setup-debian.sh test installs them)")
        sys.exit(SKIP)


# How long a wait for something that is bound to come may take: the tests run
# beside others on busy machines, and only a fault takes this long.
PATIENCE = 30.0


def wait_for(what, probe, timeout=PATIENCE):
    """Polls probe until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.02)


class XSession:
    def __init__(self, workdir, screen="1280x1024"):
        self.workdir = workdir
        self.screen = screen
        self.processes = []
        # The stderr files of the programs under test, shown when the test
        # fails before it has judged them.
        self.unjudged = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.workdir, "xvfb.log"), "w")))
        os.close(write_end)
        with os.fdopen(read_end) as display_pipe:
            number = display_pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start, see xvfb.log")
        runtime = os.path.join(self.workdir, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=runtime)
        self.env.pop("XAUTHORITY", None)
        self.processes.append(self.spawn(
            ["openbox", "--config-file", os.path.join(HERE, "openbox-rc.xml")],
            stderr=open(os.path.join(self.workdir, "openbox.log"), "w")))
        wait_for("the window manager", lambda: "window id #" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for path in self.unjudged:
            with open(path, errors="replace") as log:
                sys.stderr.write(log.read())

    def spawn(self, argv, env=None, **kwargs):
        process = subprocess.Popen(argv, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def run(self, argv, check=True, stdin=None):
        result = subprocess.run(argv, env=self.env, input=stdin, capture_output=True,
                                text=True, check=False)
        if check and result.returncode != 0:
            raise Failure(" ".join(argv) + " failed: " + result.stderr.strip())
        return result.stdout

    def xdotool(self, *args):
        return self.run(["xdotool", *args])

    def windows(self, name):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
        return out.split()

    def managed_windows(self):
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
        _, _, ids = out.partition("window id #")
        return [str(int(w, 16)) for w in ids.replace(",", " ").split()]

    def kill_server(self):
        """Ends the X server at once, as a crash would."""
        self.processes[0].kill()
        self.processes[0].wait()

    def screenshot(self, path):
        """The whole screen, after a moment for the newest window to paint."""
        time.sleep(0.3)
        self.run(["import", "-window", "root", path])

    def set_clipboard(self, text, selection="clipboard"):
        """Owns the selection (the clipboard, or "primary" for the middle
        button's paste) with text until the session ends or another client
        takes it."""
        owner = self.spawn(["xclip", "-selection", selection, "-quiet"],
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, text=True)
        owner.stdin.write(text)
        owner.stdin.close()
        wait_for("the " + selection + " selection", lambda: self.run(
            ["xclip", "-selection", selection, "-o"], check=False) == text)


def read_trace(path):
    """The traced card calls, less the start-up's reads of each card's bridge
    registers (region 0) for the status line's tooltip, which
    tst_registerwindow checks: the calls the window's commands make."""
    try:
        with open(path) as trace:
            lines = trace.read().splitlines()
    except FileNotFoundError:
        return []
    calls = []
    dropped = False
    for line in lines:
        # A reason taken right after a dropped read is that read's.
        if line.startswith("PLX9052_ReadRegion ") and line.split()[2] in ("0", "1"):
            dropped = True
        elif not (dropped and line.startswith("PLX9052_TakeError ")):
            dropped = False
            calls.append(line)
    return calls


class Tarnwell:
    """The built program on simulated cards, with its card calls traced."""

    TITLE = "^Tarnwell$"

    def __init__(self, session, program, simdir, trace, extra_env=None):
        self.session = session
        self.trace_path = trace
        if os.path.exists(trace):
            os.remove(trace)
        env = dict(session.env, LD_LIBRARY_PATH=simdir, VORDA_SIM_TRACE=trace,
                   **(extra_env or {}))
        self.stderr_path = trace + ".stderr"
        with open(self.stderr_path, "w") as stderr:
            self.process = session.spawn([program], env=env, stderr=stderr)
        session.unjudged.append(self.stderr_path)
        self.window = wait_for("the main window", self._window_or_end)
        info = session.run(["xwininfo", "-id", self.window])
        fields = dict(line.strip().split(":", 1) for line in info.splitlines()
                      if ":" in line)
        self.left = int(fields["Absolute upper-left X"])
        self.top = int(fields["Absolute upper-left Y"])
        self.width = int(fields["Width"])
        self.height = int(fields["Height"])
        self.scale = self.width / TWIPS_PER_WIDTH
        self.pinger = None

    def _single_window(self):
        found = self.session.windows(self.TITLE)
        return found[0] if len(found) == 1 else None

    def _window_or_end(self):
        if self.process.poll() is not None:
            raise Failure("the program ended with status %d before its window came"
                          % self.process.returncode)
        return self._single_window()

    def trace(self):
        return read_trace(self.trace_path)

    def wait_trace(self, length, timeout=PATIENCE):
        """Waits until the trace holds length lines, and returns them."""
        lines = wait_for("%d traced calls (have: %s)" % (length, self.trace()),
                         lambda: len(self.trace()) >= length and self.trace(), timeout)
        return lines

    def screen_point(self, twips):
        return (self.left + round(twips[0] * self.scale), self.top + round(twips[1] * self.scale))

    def click(self, control):
        x, y = self.screen_point(CONTROLS[control])
        self.session.xdotool("mousemove", str(x), str(y), "click", "1")

    def fill(self, control, text):
        """Clicks into a box, clears it with keys that pass the key filter, types text."""
        self.click(control)
        self.session.xdotool("key", "End", "shift+Home", "BackSpace")
        if text:
            self.session.xdotool("type", "--delay", "5", text)

    def key(self, *keys):
        self.session.xdotool("key", *keys)

    def settle(self):
        """Returns once the program has handled every X event sent to it
        before the call, or has ended: the second ping is answered by the
        event loop that runs after the first answer, within a box's own loop
        where those events opened a box, so that the box exists by then."""
        if self.pinger is None:
            self.pinger = xping.Pinger(self.session.env["DISPLAY"], self.window)
        for _ in range(2):
            wait_for("the program to answer a ping", lambda: self.process.poll() is not None
                     or self.pinger.ping(0.5))

    def opened_boxes(self):
        """The dialogs the program has opened, whether the window manager
        shows them yet or not."""
        windows = self.session.run(["xdotool", "search", "--pid", str(self.process.pid)],
                                   check=False).split()
        return [w for w in windows if w != self.window and "_NET_WM_WINDOW_TYPE_DIALOG" in
                self.session.run(["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], check=False)]

    def boxes(self):
        """The information boxes shown over the window: the other windows the
        window manager holds."""
        return [w for w in self.session.managed_windows() if w != self.window]

    def dismiss_box(self):
        box = wait_for("an information box", self.boxes)[0]
        # Judged by the box being gone, not by xdotool, which fails when the
        # box closes before it looks the window up again.
        self.session.run(["xdotool", "windowactivate", "--sync", box, "key", "Return"],
                         check=False)
        wait_for("the box to close", lambda: not self.boxes())

    def wait_exit(self, timeout=PATIENCE):
        """The exit status, once the program has ended without a sanitizer's report."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        if self.pinger is not None:
            self.pinger.close()
        self.session.unjudged.remove(self.stderr_path)
        check_stderr("the program", self.stderr_path)
        return status

    def screenshot(self, path):
        self.session.run(["import", "-window", self.window, path])
