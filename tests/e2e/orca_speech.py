#!/usr/bin/python3
"""Not part of the suite: the Orca screen reader on the built program, on
simulated cards in a private X session and accessibility bus, driven from the
keyboard; what Orca speaks at each stop goes to a file for a person to read.

Usage: orca_speech.py PROGRAM SIM_LIBDIR SPEECH_FILE
(the system's python3, with the packages orca and python3-pyatspi)"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import atspisession
import xsession
from atspisession import AtspiSession
from xsession import Tarnwell, XSession, wait_for

# Orca speaks on its own time, after the events reach it: each stop waits
# this long before its speech is collected.
SETTLE = 2.0

CLEAR = ["End", "shift+Home", "BackSpace"]

# What a user does at each stop, as xdotool key words (a word "type:TEXT"
# types TEXT). Accesses of the second card fail.
STOPS = [
    ("window opens", []),
    ("Tab", ["Tab"]), ("Tab", ["Tab"]), ("Tab", ["Tab"]), ("Tab", ["Tab"]),
    ("Tab", ["Tab"]), ("Tab", ["Tab"]), ("Tab", ["Tab"]), ("Tab", ["Tab"]),
    ("type 1A into 地址 of 读卡", ["Tab", "Tab", "type:1A"]),
    ("Tab twice to 读, Space", ["Tab", "Tab", "space"]),
    ("Space on 读 again", ["space"]),
    ("offset FF, Space on 读", ["shift+Tab", "shift+Tab", *CLEAR, "type:FF", "Tab", "Tab",
                               "space"]),
    ("Return on the box's OK", ["Return"]),
    ("offset 0, card 1 (failing), Space on 读",
     ["shift+Tab", "shift+Tab", *CLEAR, "type:0", "Tab", "Tab", "Tab", "Tab", *CLEAR, "type:1",
      "shift+Tab", "shift+Tab", "space"]),
    ("Return on the box's OK", ["Return"]),
]


def log_records(log_path):
    """Orca's debug log, one record a time-stamped entry (some run on over
    several lines), as (seconds into the day, text)."""
    with open(log_path, encoding="utf-8", errors="replace") as log:
        records = []
        for line in log:
            stamp, dash, text = line.rstrip("\n").partition(" - ")
            if dash and re.fullmatch(r"\d\d:\d\d:\d\d\.\d+", stamp):
                hours, minutes, seconds = stamp.split(":")
                records.append([int(hours) * 3600 + int(minutes) * 60 + float(seconds), text])
            elif records:
                records[-1][1] += "\n" + line.strip()
    return records


def speech_by_stop(log_path, starts):
    """What Orca spoke, each with the last stop that began before it."""
    spoken = [[] for _ in starts]
    for at, text in log_records(log_path):
        if text.startswith("SPEECH OUTPUT: "):
            said = text[len("SPEECH OUTPUT: "):].rsplit("{", 1)[0].strip()
            index = max([i for i, start in enumerate(starts) if start <= at], default=0)
            spoken[index].append(said)
    return spoken


def time_of_day():
    now = time.time()
    local = time.localtime(now)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + now % 1


def orca_running():
    import pyatspi
    return any(app is not None and app.name.lower() == "orca"
               for app in pyatspi.Registry.getDesktop(0))


def main():
    program_path, simdir, speech_path = sys.argv[1:4]
    xsession.skip_without_tools()
    atspisession.skip_without_stack()
    if shutil.which("orca") is None:
        print("SKIP: orca is not installed")
        sys.exit(xsession.SKIP)
    with tempfile.TemporaryDirectory() as workdir, XSession(workdir) as session, \
            AtspiSession(session):
        log_path = os.path.join(workdir, "orca-debug.out")
        home = os.path.join(workdir, "home")
        os.makedirs(os.path.join(home, "orca"))
        orca_env = dict(session.env, HOME=home)
        orca = session.spawn(["orca", "--replace", "--user-prefs", os.path.join(home, "orca"),
                              "--debug-file", log_path], env=orca_env,
                             stdout=subprocess.DEVNULL,
                             stderr=open(os.path.join(workdir, "orca.log"), "w"))
        wait_for("Orca on the accessibility bus", orca_running, timeout=30)
        starts = [time_of_day()]
        program = Tarnwell(session, program_path, simdir, os.path.join(workdir, "trace"),
                           {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                            "VORDA_SIM_FAIL_ACCESS": "1"})
        program.wait_trace(3)
        time.sleep(SETTLE)
        for _, keys in STOPS[1:]:
            starts.append(time_of_day())
            for key in keys:
                if key.startswith("type:"):
                    session.xdotool("type", "--delay", "50", key[5:])
                else:
                    session.xdotool("key", key)
                time.sleep(0.3)
            time.sleep(SETTLE)
        program.click("Command3")
        program.wait_exit()
        # Orca writes its log out as it ends.
        orca.terminate()
        orca.wait(10)
        with open(speech_path, "w", encoding="utf-8") as out:
            for (stop, _), spoken in zip(STOPS, speech_by_stop(log_path, starts)):
                line = "%-40s %s" % (stop + ":", " | ".join(spoken))
                print(line)
                out.write(line + "\n")


if __name__ == "__main__":
    main()
