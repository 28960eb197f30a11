"""A spirals window the user keeps open elsewhere on the machine: the tests' own spirals windows
neither see it nor are refused by it, on their own display or on that window's display, and
the one-copy rule still holds among the tests' own copies.

The outside copy runs in a network namespace of its own, as the user's copy runs apart from
the tests': so it is neither refused by nor refuses a spirals window that really is open on
this machine. It starts before the harness is imported, which moves this test process into
another namespace; the outside copy stays in its own."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from private_network import enter_private_network

WAIT = 30.0
BINARY = os.environ.get("PATTERNBED_BIN", "")
ASSETS = os.environ.get("PATTERNBED_ASSETS", "")


def wait_for(condition, message):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out after {WAIT:.0f} s waiting for {message}")


def lock_sockets(pid="self"):
    """The abstract sockets named for the one-copy lock that the process's network sees."""
    with open(f"/proc/{pid}/net/unix") as table:
        return [line.split()[-1] for line in table if line.split()[-1].startswith("@patternbed")]


def own_network():
    """Runs in the outside copy before it starts the program; a failure ends the launch."""
    failure = enter_private_network()
    if failure is not None:
        raise OSError(f"no network namespace of its own: {failure}")


class OutsideCopy:
    """A display and a spirals window on it, the window in a network namespace of its own."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="patternbed-outside-")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        assert number.isdigit(), f"Xvfb did not report a display (exit {self.server.poll()})"
        self.display = f":{number}"
        runtime = os.path.join(self.root, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=runtime)
        env.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(self.root, "outside.log")
        self.program = None
        with open(self.log_path, "wb") as log:
            try:
                self.program = subprocess.Popen([BINARY, "--sheet", os.path.join(ASSETS, "gliv.png")], env=env,
                                                cwd=self.root, stdin=subprocess.DEVNULL, stdout=log,
                                                stderr=subprocess.STDOUT, preexec_fn=own_network)
            except subprocess.SubprocessError as error:
                self.failure = str(error)
                return self
        self.failure = None
        # The lock is taken before the window opens.
        wait_for(self.window_shown, "the outside spirals window")
        return self

    def window_shown(self):
        assert self.program.poll() is None, f"the outside copy exited: {self.log()}"
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                               env=dict(os.environ, DISPLAY=self.display), capture_output=True)
        return found.stdout.split()

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def __exit__(self, *_):
        for process in (self.program, self.server):
            if process is None:
                continue
            if process.poll() is None:
                process.kill()
            process.wait(WAIT)
        subprocess.run(["rm", "-rf", self.root])
        return False


class WhileACopyRunsOutside(unittest.TestCase):
    def test_the_tests_copies_start_beside_it_and_still_refuse_each_other(self):
        with OutsideCopy() as outside:
            if outside.failure is not None:
                self.skipTest(f"the outside copy could not start apart: {outside.failure}")
            self.assertTrue(lock_sockets(outside.program.pid), "the outside copy holds its lock")
            import checks
            from harness import PRIVATE_NETWORK_FAILURE, Session, end_with_escape
            if PRIVATE_NETWORK_FAILURE is not None:
                self.skipTest(f"no private network namespace here: {PRIVATE_NETWORK_FAILURE}")
            self.assertEqual(lock_sockets(), [], "the tests' network still sees the outside lock")

            with Session() as session:
                # On the tests' own display, then on the display the outside copy is shown on.
                for display in (session.env["DISPLAY"], outside.display):
                    with self.subTest(display=display):
                        first = session.launch(wait_window=False, env={"DISPLAY": display})
                        wait_for(lambda: first.process.poll() is not None or lock_sockets(),
                                 f"the first copy on {display} to take the lock")
                        self.assertIsNone(first.process.poll(), first.log())
                        if display == session.env["DISPLAY"]:
                            first.wait_window()
                            checks.wait_presenting(first)
                        second = session.launch(wait_window=False, env={"DISPLAY": display})
                        self.assertEqual(second.wait_exit(), 255, second.log())
                        self.assertRegex(second.log(), rf"^patternbed: another copy is running \(process {first.pid}\)")
                        if display == session.env["DISPLAY"]:
                            self.assertEqual(end_with_escape(first), 0, first.log())
                        else:
                            first.signal(signal.SIGTERM)
                            self.assertEqual(first.wait_exit(), 0, first.log())
                        wait_for(lambda: not lock_sockets(), "the lock to be released")

            self.assertIsNone(outside.program.poll(), f"the outside copy ended: {outside.log()}")
            outside.program.send_signal(signal.SIGTERM)
            self.assertEqual(outside.program.wait(WAIT), 0, outside.log())


if __name__ == "__main__":
    if not os.access(BINARY, os.X_OK):
        sys.exit(f"PATTERNBED_BIN is not an executable: {BINARY!r}")
    unittest.main(verbosity=2)
