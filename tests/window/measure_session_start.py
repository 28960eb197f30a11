"""Measures how reliably a session starts (a measurement to read, not a test): it starts N
sessions one after another as the window tests do, maps an xlogo in each right away and counts
the sessions whose xlogo never showed within 10 s, with the time each start took.

    python3 tests/window/measure_session_start.py [N]      (default 40)

PATTERNBED_SESSION_NAMED_ONLY=1 starts each session the way the harness once did, as soon as
openbox has named itself on the root window, to show the race that waiting for its answer
removes: a window mapped before openbox's event loop runs can stay unmapped for good."""

import os
import sys
import time

import harness
from harness import HarnessError, Session, wait_for

os.environ.setdefault("PATTERNBED_BIN", "/bin/true")  # no program is started
LOOK = 10.0


def named_only(session):
    wait_for(lambda: "window id" in session.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
             message="openbox to manage the display")


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    if os.environ.get("PATTERNBED_SESSION_NAMED_ONLY") == "1":
        Session._wait_window_manager = named_only
    failed, times = 0, []
    for index in range(count):
        started = time.monotonic()
        with Session(focus_new=False) as session:
            session._spawn(["xlogo", "-geometry", "100x100+0+0"])
            try:
                wait_for(lambda: session.x("xdotool", "search", "--onlyvisible", "--class", "xlogo",
                                           check=False).split(), LOOK, "the xlogo window")
                times.append(time.monotonic() - started)
            except HarnessError:
                failed += 1
                print(f"session {index + 1}: the xlogo stayed unmapped for {LOOK:.0f} s", flush=True)
    times.sort()
    median = times[len(times) // 2] if times else float("nan")
    print(f"{failed} of {count} sessions failed; start to a shown xlogo: median {median:.2f} s, "
          f"longest {max(times, default=float('nan')):.2f} s; load average {os.getloadavg()}")
    return 1 if failed else 0


if __name__ == "__main__":
    harness.WAIT = max(harness.WAIT, LOOK)
    sys.exit(main())
