"""Counts the frames the program presents, as the X server sees them: a DAMAGE extension
watch on the window reports each image put into it with the server's own timestamp.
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


def present_times(display_name, window, seconds):
    """Server timestamps (ms) of the updates of `window` during the next `seconds`."""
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
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage_lib.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise HarnessError("the X server has no DAMAGE extension")
        damage_lib.XDamageCreate(display, window, _REPORT_RAW_RECTANGLES)
        x11.XSync(display, 0)
        times, event, end = [], _Event(), time.monotonic() + seconds
        while time.monotonic() < end:
            while x11.XPending(display):
                x11.XNextEvent(display, ctypes.byref(event))
                # One put of the whole frame is one rectangle; `more` marks further ones of the same.
                if event.type == event_base.value and not event.more:
                    times.append(event.timestamp)
            time.sleep(0.005)  # the timestamps come from the server, so polling late loses nothing
        return times
    finally:
        x11.XCloseDisplay(display)


def present_rate(display_name, window, seconds):
    """Frames per second presented into the window over the next `seconds`, and the count."""
    times = present_times(display_name, window, seconds)
    if len(times) < 2 or times[-1] == times[0]:
        return 0.0, len(times)
    return 1000.0 * (len(times) - 1) / (times[-1] - times[0]), len(times)
