"""Round trips through a program's event loop, from outside it, with the X
protocol's _NET_WM_PING: the program answers the message on the root window
when its event loop reaches it, that is after every event the X server had
queued for the program before the message."""

import ctypes
import ctypes.util
import select
import time

# The mask Qt sends its answer to the root window with.
_STRUCTURE_NOTIFY = 1 << 17
_CLIENT_MESSAGE = 33


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    # Xlib's XEvent is 24 longs whatever the kind of event.
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


class Pinger:
    """A connection to the X server of display that pings one window."""

    def __init__(self, display, window):
        self.lib = _xlib()
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError("cannot open X display " + display)
        self.window = int(window)
        self.root = self.lib.XDefaultRootWindow(self.display)
        self.protocols = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = self.lib.XInternAtom(self.display, b"_NET_WM_PING", 0)
        self.lib.XSelectInput(self.display, self.root, _STRUCTURE_NOTIFY)
        # A stamp of our own in each ping, so that the answers to the window
        # manager's pings are told apart from ours.
        self.stamp = 0x7000_0000

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None

    def ping(self, timeout):
        """Whether the window's program answered within timeout seconds."""
        self.stamp += 1
        event = _Event()
        message = event.client
        message.type = _CLIENT_MESSAGE
        message.window = self.window
        message.message_type = self.protocols
        message.format = 32
        message.data[0] = self.ping_atom
        message.data[1] = self.stamp
        message.data[2] = self.window
        self.lib.XSendEvent(self.display, self.window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)
        deadline = time.monotonic() + timeout
        fd = self.lib.XConnectionNumber(self.display)
        while True:
            while self.lib.XPending(self.display):
                self.lib.XNextEvent(self.display, ctypes.byref(event))
                if (message.type == _CLIENT_MESSAGE and message.window == self.root
                        and message.message_type == self.protocols
                        and message.data[0] == self.ping_atom and message.data[1] == self.stamp):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], left)
