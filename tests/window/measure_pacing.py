"""Measures the real program's pacing and processor use in a window under Xvfb and openbox
(a measurement to read, not a test): the share of a core its own process uses over 30 s with
the initial pattern and over 30 s frozen behind another window, and, with strace attached for
10 s, the frame rate and the frame intervals from the return of each pacing sleep.

    PATTERNBED_BIN=build/patternbed PATTERNBED_ASSETS=assets python3 tests/window/measure_pacing.py

The CPU figures are the program's own user and system time from /proc/<pid>/stat, which other
load on the machine hardly changes; the load average is printed beside them."""

import os
import re
import subprocess
import sys
import tempfile
import time

import checks
from harness import Session, end_with_escape, wait_for

SECONDS = float(os.environ.get("PATTERNBED_MEASURE_SECONDS", "30"))
TRACE_SECONDS = float(os.environ.get("PATTERNBED_TRACE_SECONDS", "10"))
PERIOD_MS = 1000.0 / 60


def cpu_share(program, seconds):
    start_cpu, start = program.cpu_seconds(), time.monotonic()
    time.sleep(seconds)  # the measuring span itself
    return 100.0 * (program.cpu_seconds() - start_cpu) / (time.monotonic() - start)


def sleep_returns(pid, seconds):
    """Times (s) at which the main thread's absolute clock_nanosleep calls returned."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        tracer = subprocess.Popen(["strace", "-ttt", "-T", "-e", "trace=clock_nanosleep", "-e", "signal=none",
                                   "-o", out.name, "-p", str(pid)], stderr=subprocess.DEVNULL)
        time.sleep(seconds)  # the tracing span itself
        tracer.terminate()
        tracer.wait(30)
        returns = []
        for line in out.read().splitlines():
            match = re.match(r"([\d.]+) clock_nanosleep\(CLOCK_MONOTONIC, TIMER_ABSTIME.*<([\d.]+)>$", line)
            if match:
                returns.append(float(match.group(1)) + float(match.group(2)))
        return returns


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def describe_intervals(returns):
    """The rate and the intervals between the sleeps' returns in words, or why there are none."""
    intervals = [(b - a) * 1000 for a, b in zip(returns, returns[1:])]
    if len(intervals) <= 10:
        return f"too few sleeps traced ({len(returns)})"
    rate = (len(returns) - 1) / (returns[-1] - returns[0])
    deviations = [abs(i - PERIOD_MS) for i in intervals]
    return (f"rate {rate:.3f} Hz over {len(intervals)} intervals (strace attached); interval "
            f"min {min(intervals):.3f} ms, max {max(intervals):.3f} ms; deviation from {PERIOD_MS:.3f} ms: "
            f"median {percentile(deviations, 0.5):.3f} ms, p99 {percentile(deviations, 0.99):.3f} ms, "
            f"max {max(deviations):.3f} ms")


def main():
    with Session() as session:
        program = session.launch()
        program.activate()
        checks.wait_presenting(program)
        print(f"load average before: {os.getloadavg()}")
        running = cpu_share(program, SECONDS)
        print(f"initial pattern: {running:.2f}% of a core over {SECONDS:.0f} s")

        print(describe_intervals(sleep_returns(program.pid, TRACE_SECONDS)))

        session.focus_other()
        wait_for(lambda: program.cpu_percent(1.0) < 5.0, message="the program to freeze")
        frozen = cpu_share(program, SECONDS)
        print(f"frozen behind another window: {frozen:.2f}% of a core over {SECONDS:.0f} s")
        print(f"load average after: {os.getloadavg()}")
        program.activate()
        code = end_with_escape(program)
        if code != 0:
            print(f"exit code {code}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
