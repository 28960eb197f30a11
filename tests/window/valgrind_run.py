"""The real program under valgrind in its own X server: it runs the pattern for a while,
Escape ends it with 0, and valgrind reports no invalid read or write.
Run by test.sh after the release build; not part of CTest, since it takes a while."""

import os
import stat
import sys
import tempfile
import time

from harness import Session, end_with_escape, wait_for

SECONDS = float(os.environ.get("PATTERNBED_VALGRIND_SECONDS", "15"))


def main():
    binary = os.path.abspath(os.environ["PATTERNBED_BIN"])
    with tempfile.TemporaryDirectory() as scratch:
        # The harness starts the program without arguments, so valgrind comes in through a wrapper.
        wrapper = os.path.join(scratch, "under-valgrind")
        with open(wrapper, "w") as script:
            script.write(f"#!/bin/sh\nexec valgrind --error-exitcode=3 --leak-check=no '{binary}'\n")
        os.chmod(wrapper, stat.S_IRWXU)
        with Session() as session:
            session.binary = wrapper
            program = session.launch()
            started = time.monotonic()
            wait_for(lambda: time.monotonic() - started >= SECONDS, timeout=SECONDS + 60, message="the run")
            code = end_with_escape(program)
            log = program.log()
    errors = [line for line in log.splitlines() if "ERROR SUMMARY" in line]
    print("\n".join(errors))
    if code != 0 or not errors or any(" 0 errors" not in line for line in errors):
        print(log[-4000:])
        print(f"valgrind run failed: exit code {code}")
        return 1
    print(f"valgrind clean: the real program ran {SECONDS:.0f} s and ended with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
