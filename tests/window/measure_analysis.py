"""Measures the window beside its analysis (a measurement to read, not a test): the frame
rate and frame intervals over 10 s while the analysis runs (the rank nudged with A whenever an
answer is in, so that a new run starts after it), the window's and its child's resident sizes
together at their largest, and how long after the window opens its first answer is in, beside
the command line's own time for the same analysis.

    PATTERNBED_BIN=build/patternbed PATTERNBED_ASSETS=assets python3 tests/window/measure_analysis.py [PATTERN]

The default pattern is noiz2sa's middle/mnway.xml, whose analysis (a search) is among the
longest of that folder's."""

import os
import subprocess
import sys
import threading
import time

from harness import Session, end_with_escape, wait_for
from measure_pacing import describe_intervals, sleep_returns

PATTERN = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/games/noiz2sa/middle/mnway.xml"
TRACE_SECONDS = 10.0


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    started = time.monotonic()
    cli = subprocess.run([os.environ["PATTERNBED_BIN"], "--analyze", PATTERN], capture_output=True, text=True)
    cli_seconds = time.monotonic() - started
    print(f"command line: {cli_seconds:.2f} s, exit {cli.returncode}: {cli.stdout.strip()[:160]}")
    with Session() as session:
        sheet = os.path.join(session.assets, "gliv.png")
        log_path = os.path.join(session.root, "program.log")
        launched = time.monotonic()
        with open(log_path, "wb") as log:
            process = session._spawn([session.binary, "--sheet", sheet, PATTERN], cwd=session.root, stdout=log)
        from harness import Program
        program = Program(session, process, session.root, log_path)
        session.programs.append(program)
        program.wait_window()
        program.activate()
        # Watched from a thread: the largest window + child size, and when the first child ends.
        state = {"peak": 0, "first_answer": None, "runs": 0, "stop": False, "seen": set()}

        def watch():
            while not state["stop"]:
                kids = children(program.pid)
                for kid in kids:
                    if kid not in state["seen"]:
                        state["seen"].add(kid)
                        state["runs"] += 1
                if not kids and state["runs"] > 0 and state["first_answer"] is None:
                    state["first_answer"] = time.monotonic() - launched
                state["peak"] = max(state["peak"], resident_kb(program.pid) + sum(resident_kb(k) for k in kids))
                time.sleep(0.01)

        watcher = threading.Thread(target=watch)
        watcher.start()
        nudger_stop = threading.Event()

        def nudge():
            # A new run whenever the last one has answered: A held for a few frames.
            while not nudger_stop.is_set():
                if state["runs"] > 0 and not children(program.pid):
                    program.hold("a")
                    time.sleep(0.1)
                    program.release("a")
                time.sleep(0.2)

        nudger = threading.Thread(target=nudge)
        nudger.start()
        returns = sleep_returns(program.pid, TRACE_SECONDS)
        nudger_stop.set()
        nudger.join()
        wait_for(lambda: state["first_answer"] is not None, timeout=120, message="the first answer")
        state["stop"] = True
        watcher.join()
        print(f"{describe_intervals(returns)}, while {state['runs']} analyses ran")
        print(f"first answer {state['first_answer']:.2f} s after launch (command line {cli_seconds:.2f} s)")
        print(f"window and child resident together at most {state['peak'] / 1024:.1f} MB")
        code = end_with_escape(program)
        left = children(program.pid) if program.running() else []
        print(f"exit code {code}; children left: {left}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
