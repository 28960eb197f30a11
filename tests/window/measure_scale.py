"""Measures the window's pace at the full pool when it is larger (a measurement to read, not a
test): a barrage that fires 40 slow shots a frame, so that the pool fills within seconds and
stays full (9,999 bullets, shots refused), at --scale 3 and then in full screen, each traced
for 10 s as measure_pacing.py traces the window.

    PATTERNBED_BIN=build/patternbed PATTERNBED_ASSETS=assets python3 tests/window/measure_scale.py"""

import os
import sys
import time

from harness import Program, Session, end_with_escape, wait_for
from measure_pacing import describe_intervals, sleep_returns

TRACE_SECONDS = 10.0
FILL = ("<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\"><repeat><times>1000000</times><action>"
        "<repeat><times>40</times><action><fire><direction type=\"sequence\">9.1</direction><speed>0.3</speed>"
        "<bullet/></fire></action></repeat><wait>1</wait></action></repeat></action>\n</bulletml>\n")


def main():
    with Session(screen="2048x1536x24") as session:
        sheet = os.path.join(session.assets, "gliv.png")
        log_path = os.path.join(session.root, "program.log")
        pattern = os.path.join(session.root, "fill.xml")
        with open(pattern, "w") as f:
            f.write(FILL)
        with open(log_path, "wb") as log:
            process = session._spawn([session.binary, "--sheet", sheet, "--scale", "3", "--no-analysis", pattern],
                                     cwd=session.root, stdout=log)
        program = Program(session, process, session.root, log_path)
        session.programs.append(program)
        program.wait_window()
        program.activate()
        # 40 shots a frame at 0.3 px a frame stay on the field for over 500 frames: the pool is
        # full from frame 250 on.
        time.sleep(10)  # the pool filling, not a wait for a condition a test checks
        print("--scale 3, full pool:", describe_intervals(sleep_returns(program.pid, TRACE_SECONDS)))
        program.tap("F11")
        wait_for(lambda: program.geometry()["width"] == 2048, message="full screen")
        print("full screen (scale 3), full pool:", describe_intervals(sleep_returns(program.pid, TRACE_SECONDS)))
        code = end_with_escape(program)
        return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
