#!/usr/bin/python3
"""The built program on the real accessibility bus, as a screen reader sees
it through pyatspi: the names of its boxes and buttons, the window's
description, what each focus stop says, the announcement of a word read,
and every message box as an alert dismissed through its button's action.

Usage: a11y_atspi.py PROGRAM SIM_LIBDIR"""

import os
import sys
import tempfile

import atspisession
import xsession
from atspisession import AtspiSession
from xsession import CONTROLS, Failure, Tarnwell, XSession, wait_for

STATUS = " 2块板卡插入！"
WINDOW = "Tarnwell"
# Where Label7 and Label11 stand, in twips from the client area's corner.
STATUS_LINE = (360 + 2167, 120 + 127)
WORD_BOX = (3480 + 1440 + 367, 480 + 1560 + 202)

# Each box and button at its place: its role, the name a screen reader
# speaks, and the frame it stands in. A box is named by its label, which is
# also the box's labelled-by relation.
CONTROLS_SPOKEN = [
    # control, where, role, name, labelled by, in
    ("Text4", CONTROLS["Text4"], "text", "卡号", "卡号", "写卡"),
    ("Text5", CONTROLS["Text5"], "text", "地址", "地址", "写卡"),
    ("Text6", CONTROLS["Text6"], "text", "数值", "数值", "写卡"),
    ("Text1", CONTROLS["Text1"], "text", "卡号", "卡号", "读卡"),
    ("Text2", CONTROLS["Text2"], "text", "地址", "地址", "读卡"),
    ("Label11", WORD_BOX, "label", "数值", "数值", "读卡"),
    ("Command2", CONTROLS["Command2"], "push button", "写", None, "写卡"),
    ("Command1", CONTROLS["Command1"], "push button", "读", None, "读卡"),
    ("Command3", CONTROLS["Command3"], "push button", "退出", None, WINDOW),
]

# What the focus says at each Tab from the first stop, Text5, round to it.
FOCUS_STOPS = [
    ("text", "数值", "写卡"), ("text", "地址", "读卡"), ("push button", "写", "写卡"),
    ("push button", "读", "读卡"), ("text", "卡号", "写卡"), ("text", "卡号", "读卡"),
    ("push button", "退出", WINDOW), ("text", "地址", "写卡"),
]

# Every box the commands show, each an alert: what is typed, the button
# pressed, the box's text. Accesses of the second card fail.
FAILING_CARD = 1
FAILED = "simulated card 1: every access fails (VORDA_SIM_FAIL_ACCESS)"
ALERTS = [
    ("read FF", [("Text2", "FF")], "Command1", "端口超限!"),
    ("write FF", [("Text5", "FF")], "Command2", "端口超限!"),
    ("read on the failing card", [("Text1", "1"), ("Text2", "0")], "Command1",
     "读卡失败!\n" + FAILED),
    ("write on the failing card", [("Text4", "1"), ("Text5", "0"), ("Text6", "0")], "Command2",
     "写卡失败!\n" + FAILED),
]


def expect_equal(what, got, want):
    if got != want:
        raise Failure("%s:\n  got:  %r\n  want: %r" % (what, got, want))


# at-spi2-core 2.50 and later name the push button role "button"; the tables
# use the older name, which Debian 12's still gives.
ROLE_NAMES = {"button": "push button"}


def role_of(node):
    name = node.getRoleName()
    return ROLE_NAMES.get(name, name)


def report(stop, said):
    print("%-28s %s" % (stop + ":", said))


class Screen:
    """The program's accessible tree and the events it sends, through pyatspi."""

    def __init__(self, program):
        import pyatspi
        from gi.repository import GLib
        self.atspi = pyatspi
        self.GLibError = GLib.GError
        self.context = GLib.MainContext.default()
        self.program = program
        self.events = []
        self.app = self.wait("the program on the accessibility bus", self._find_app)
        self.window = self.wait("the window in the accessible tree", lambda: self._child(
            self.app, lambda o: o.name == WINDOW and role_of(o) != "alert"))
        pyatspi.Registry.registerEventListener(
            self._record, "object:state-changed:showing", "object:state-changed:focused",
            "object:text-caret-moved", "object:announcement")

    def _find_app(self):
        for app in self.atspi.Registry.getDesktop(0):
            if app is not None and app.name == "tarnwell":
                return app
        return None

    def _child(self, parent, test):
        for child in parent:
            try:
                if child is not None and test(child):
                    return child
            except self.GLibError:
                pass  # gone while we looked, as a closing box's objects are
        return None

    def _record(self, event):
        # Read at once, as a screen reader does: the source may change after,
        # or be gone already, as a closed box's are. What an announcement
        # says is its event's data; the source is the window it speaks for.
        try:
            source = event.source
            parent = source.parent
            said = str(event.any_data) if event.type == "object:announcement" else source.name
            seen = (role_of(source), said, parent.name if parent is not None else None)
        except self.GLibError:
            seen = (None, None, None)
        self.events.append((event.type, event.detail1, *seen))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def wait(self, what, probe, timeout=10.0):
        """Polls probe as wait_for does, first handling the events that came,
        which keep pyatspi's copy of the tree up to date."""
        return wait_for(what, lambda: self.pump() or probe(), timeout)

    def wait_event(self, what, test, timeout=10.0):
        """Waits for an event that passes test; takes and gives it and those before."""
        def probe():
            for index, event in enumerate(self.events):
                if test(event):
                    taken = self.events[:index + 1]
                    del self.events[:index + 1]
                    return taken
            return None
        return self.wait(what, probe, timeout)

    def walk(self, node=None):
        node = node or self.window
        yield node
        for child in node:
            if child is not None:
                yield from self.walk(child)

    def at(self, twips, role):
        """The accessible of role whose extents hold the point, walking the tree."""
        x, y = self.program.screen_point(twips)
        for node in self.walk():
            if role_of(node) != role:
                continue
            box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
            if box.x <= x < box.x + box.width and box.y <= y < box.y + box.height:
                return node
        raise Failure("no %s at %s in the accessible tree" % (role, (x, y)))

    def labelled_by(self, node):
        names = []
        for relation in node.getRelationSet():
            if relation.getRelationType() == self.atspi.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names

    def press(self, node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise Failure("%r has no Press action, only %s" % (node.name, names))
        action.doAction(names.index("Press"))

    def focus(self, node):
        node.queryComponent().grabFocus()
        self.wait("the focus on %r" % node.name,
                  lambda: node.getState().contains(self.atspi.STATE_FOCUSED))

    def alert(self):
        return self._child(self.app, lambda o: role_of(o) == "alert")


def check_names(screen):
    for control, where, role, name, label, frame in CONTROLS_SPOKEN:
        node = screen.at(where, role)
        expect_equal(control + "'s name", node.name, name)
        expect_equal(control + "'s frame", node.parent.name, frame)
        if label is not None:
            if label not in screen.labelled_by(node):
                raise Failure("%s is labelled by %s, not by %r"
                              % (control, screen.labelled_by(node), label))
        report(control, "%s %r in %r" % (role, name, frame))
    status = screen.at(STATUS_LINE, "label").name
    expect_equal("the status line", status, STATUS)
    expect_equal("the window's description", screen.window.description, status)
    report("window", "%r, description %r" % (screen.window.name, screen.window.description))


def check_focus_stops(screen, program):
    focused = [n for n in screen.walk() if n.getState().contains(screen.atspi.STATE_FOCUSED)
               and role_of(n) == "text"]
    expect_equal("the first focus", [(n.name, n.parent.name) for n in focused], [("地址", "写卡")])
    report("focus at start", "text '地址' in '写卡'")
    for role, name, frame in FOCUS_STOPS:
        program.key("Tab")
        *before, event = screen.wait_event("the focus to move after Tab",
                                           lambda e: e[0].endswith("focused") and e[1] == 1)
        expect_equal("the focus after Tab", event[2:], (role, name, frame))
        # A caret move of the box before its focus makes Orca take the box
        # for focused already, and say nothing.
        early = [e for e in before if e[0].endswith("caret-moved") and e[3:] == event[3:]]
        expect_equal("the caret moves of %r in %r before its focus" % (name, frame), early, [])
        report("Tab", "%s %r in %r" % (role, name, frame))


def fill(screen, program, control, text):
    """Gives the box the focus through AT-SPI and types text into it."""
    screen.focus(screen.at(CONTROLS[control], "text"))
    program.key("End", "shift+Home", "BackSpace")
    program.session.xdotool("type", text)


# Qt 6.8 and later send a polite announcement event (ATSPI_LIVE_POLITE);
# before, the program shows an object of the notification role.
POLITE = 1


def is_announcement(event):
    if event[0] == "object:announcement":
        return event[1] == POLITE
    return event[0].endswith("showing") and event[1] == 1 and event[2] == "notification"


def read_word(screen, program, offset, calls):
    """Reads at offset with the Read button's action; checks the announcement
    and Label11 against the word the card call gave."""
    fill(screen, program, "Text2", offset)
    screen.press(screen.at(CONTROLS["Command1"], "push button"))
    call = program.wait_trace(calls)[-1]
    expect_equal("the read's call", call.split(" -> ")[0].split()[2:],
                 ["3", str(int(offset, 16))])
    word = "%X" % (int(call.split(" -> ")[1]) & 0xFFFF)
    event = screen.wait_event("the announcement of the word", is_announcement)[-1]
    expect_equal("the announcement", event[3], "数值 " + word)
    # A label's text is its name to a screen reader (the label has no text interface).
    expect_equal("the word in Label11", screen.at(WORD_BOX, "label").name, word)
    report("read " + offset, "announced %r; Label11 reads %r" % (event[3], word))


def check_alert(screen, program, stop, fills, button, want):
    """Fills the boxes, presses the button through AT-SPI, and checks the
    box that comes: an alert with the text, dismissed through its OK."""
    for control, text in fills:
        fill(screen, program, control, text)
    screen.press(screen.at(CONTROLS[button], "push button"))
    alert = screen.wait("an alert", screen.alert)
    texts = [n.name for n in screen.walk(alert) if role_of(n) == "label"]
    expect_equal("the alert's text", texts, [want])
    # Whatever a command announces goes out before its box shows.
    announced = [e[3] for e in screen.events if is_announcement(e)]
    expect_equal("the announcements with the alert", announced, [])
    ok = [n for n in screen.walk(alert) if role_of(n) == "push button"]
    expect_equal("the alert's buttons", [n.name for n in ok], ["OK"])
    report(stop, "alert %r says %r, button %r" % (alert.name, texts[0], ok[0].name))
    screen.press(ok[0])
    screen.wait("the alert to close", lambda: screen.alert() is None)
    report("  OK pressed", "alert gone, window %r still there" % screen.window.name)


def main():
    program_path, simdir = sys.argv[1:3]
    xsession.skip_without_tools()
    atspisession.skip_without_stack()
    with tempfile.TemporaryDirectory() as workdir, XSession(workdir) as session, \
            AtspiSession(session):
        trace = os.path.join(workdir, "trace")
        program = Tarnwell(session, program_path, simdir, trace,
                           {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                            "VORDA_SIM_FAIL_ACCESS": str(FAILING_CARD)})
        screen = Screen(program)
        program.wait_trace(3)
        check_names(screen)
        check_focus_stops(screen, program)

        read_word(screen, program, "1A", 4)
        # The same word again is announced again.
        read_word(screen, program, "1A", 5)
        read_word(screen, program, "0", 6)
        for stop, fills, button, text in ALERTS:
            check_alert(screen, program, stop, fills, button, text)

        screen.press(screen.at(CONTROLS["Command3"], "push button"))
        expect_equal("the exit status after Exit", program.wait_exit(), 0)
    print("accessibility: passed")


if __name__ == "__main__":
    xsession.run(main)
