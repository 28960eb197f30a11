"""Start-up as a desktop sees it: with no display at all the program fails at once and says
why, and a window the window manager maps without the focus waits frozen until activated."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import checks
from harness import Session, end_with_escape, wait_for

SANITIZED = os.environ.get("PATTERNBED_SANITIZED") == "1"


class StartUp(unittest.TestCase):
    def test_without_a_display_it_exits_minus_one_within_a_second_with_one_line(self):
        binary = os.environ["PATTERNBED_BIN"]
        with tempfile.TemporaryDirectory() as runtime:
            os.chmod(runtime, 0o700)
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
            env["XDG_RUNTIME_DIR"] = runtime
            started = time.monotonic()
            result = subprocess.run([binary], env=env, cwd=runtime, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=30)
            elapsed = time.monotonic() - started
        print(f"no display: exit {result.returncode} after {elapsed * 1000:.0f} ms", file=sys.stderr)
        self.assertEqual(result.returncode, 255)
        lines = result.stderr.decode(errors="replace").splitlines()
        self.assertEqual(len(lines), 1, f"stderr: {lines}")
        self.assertIn("DISPLAY", lines[0])
        self.assertEqual(result.stdout, b"")
        self.assertLess(elapsed, 5.0 if SANITIZED else 1.0)

    def test_a_window_mapped_without_the_focus_stays_frozen_until_it_is_activated(self):
        with Session(focus_new=False) as session:
            # Another window holds the focus, as when the program is started from a terminal.
            session.focus_other()
            program = session.launch()
            self.assertNotEqual(session.active_window(), program.window, "openbox gave the new window the focus")
            shots = checks.screenshots_over(program, 2.0)
            self.assertTrue(all(shot == shots[0] for shot in shots), "the window drew frames while inactive")
            self.assertEqual(checks.count_colours(shots[-1], {checks.WHITE}), 0, "a frame was presented while inactive")
            cpu = program.cpu_percent(2.0)
            print(f"started without the focus: {cpu:.1f}% of a core", file=sys.stderr)
            self.assertLess(cpu, 2.0)
            program.activate()
            checks.wait_presenting(program)
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
