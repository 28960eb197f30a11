"""Counts the frames the program presents, as the X server sees them: a DAMAGE extension
watch on the window reports each image put into it with the server's own timestamp. Tests
also count frames to know that the program has read the keys sent before (see
Program.wait_frames in harness.py).
Python's ctypes over libX11 and libXdamage, both installed with SDL2."""

import ctypes
import time

from harness import HarnessError

_REPORT_RAW_RECTANGLES = 0


class _Event(ctypes.Structure):
    # XDamageNotifyEvent, padded to the size of XEvent.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("pad", ctypes.c_long * 24)]


def _libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    damage_lib = ctypes.CDLL("libXdamage.so.1")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    damage_lib.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
    damage_lib.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    damage_lib.XDamageCreate.restype = ctypes.c_ulong
    return x11, damage_lib


class FrameWatch:
    """Counts the frames put into a window from the moment it is made: `with FrameWatch(...)
    as watch:` then `watch.count()`. The watch is in place once the constructor returns, so
    every frame counted reached the X server after that."""

    def __init__(self, display_name, window):
        self.x11, damage_lib = _libraries()
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise HarnessError(f"cannot open display {display_name}")
        try:
            event_base, error_base = ctypes.c_int(), ctypes.c_int()
            if not damage_lib.XDamageQueryExtension(self.display, ctypes.byref(event_base),
                                                    ctypes.byref(error_base)):
                raise HarnessError("the X server has no DAMAGE extension")
            self.event_type = event_base.value
            damage_lib.XDamageCreate(self.display, window, _REPORT_RAW_RECTANGLES)
            self.x11.XSync(self.display, 0)
        except BaseException:
            self.close()
            raise
        self.times, self.event = [], _Event()

    def count(self):
        """The frames put into the window so far, up to this moment: the round trip first makes
        the server send every report of a frame it has taken before this call."""
        self.x11.XSync(self.display, 0)
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, ctypes.byref(self.event))
            # One put of the whole frame is one rectangle; `more` marks further ones of the same.
            if self.event.type == self.event_type and not self.event.more:
                self.times.append(self.event.timestamp)
        return len(self.times)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
        return False


def present_times(display_name, window, seconds):
    """Server timestamps (ms) of the updates of `window` during the next `seconds`."""
    with FrameWatch(display_name, window) as watch:
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            watch.count()
            time.sleep(0.005)  # the timestamps come from the server, so polling late loses nothing
        return watch.times


def present_rate(display_name, window, seconds):
    """Frames per second presented into the window over the next `seconds`, and the count."""
    times = present_times(display_name, window, seconds)
    if len(times) < 2 or times[-1] == times[0]:
        return 0.0, len(times)
    return 1000.0 * (len(times) - 1) / (times[-1] - times[0]), len(times)
