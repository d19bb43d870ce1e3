"""The accessibility stack beside a private X session: a D-Bus session bus
and the AT-SPI bus launcher on it, as a desktop session starts them."""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys

from xsession import SKIP, Failure, wait_for

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def skip_without_stack():
    """Skips unless the bus, the launcher and the client bindings are here."""
    missing = [tool for tool in ("dbus-daemon", "dbus-send") if shutil.which(tool) is None]
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi for " + sys.executable)
    if missing:
        print("SKIP: the accessibility stack is missing: " + ", ".join(missing)
              + " (scripts/setup-debian.sh test installs dbus, at-spi2-core and"
              " python3-pyatspi)")
        sys.exit(SKIP)


class AtspiSession:
    """Starts a session bus and the accessibility bus for session (an
    XSession), and points this process and every program the session starts
    at them. pyatspi must be imported only after entering."""

    def __init__(self, session):
        self.session = session
        self.processes = []

    def __enter__(self):
        workdir = self.session.workdir
        # Only this session's buses, whatever the calling environment names.
        self.session.env.pop("AT_SPI_BUS_ADDRESS", None)
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--address=unix:path=" + os.path.join(workdir, "session-bus"),
             "--print-address=%d" % write_end],
            pass_fds=[write_end], start_new_session=True, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(workdir, "dbus.log"), "w")))
        os.close(write_end)
        with os.fdopen(read_end) as address_pipe:
            address = address_pipe.readline().strip()
        if not address:
            raise Failure("the session bus did not start, see dbus.log")
        self.session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The launcher runs the accessibility bus and, through it, the
        # registry: one process group, ended as one.
        self.processes.append(subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], env=self.session.env,
            start_new_session=True, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(workdir, "at-spi-bus-launcher.log"), "w")))
        wait_for("the accessibility bus", lambda: "org.a11y.Bus" in self.session.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], check=False))
        os.environ.update(DISPLAY=self.session.env["DISPLAY"], DBUS_SESSION_BUS_ADDRESS=address)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
