"""The real window under Xvfb and openbox: its title and size, the single running copy,
every way to end the program, and its idle behaviour while another window has the focus."""

import signal
import sys
import time
import unittest

from harness import HarnessError, Session, end_with_escape, wait_for

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
# A frozen program sleeps on its event queue: 0.0% of a core here over 30 s.
IDLE_PERCENT = 2.0


def picture_moves(program, frames=120):
    """Whether the window's picture changes within two seconds of frames (it stays still while
    the program draws nothing that moves, and a program that presents nothing does not move)."""
    with program.frame_watch() as watch:
        first = program.screenshot()

        def look():
            if program.screenshot() != first:
                return "moved"
            return "still" if watch.count() >= frames else None

        try:
            return wait_for(look, message="the picture to change or two seconds of frames") == "moved"
        except HarnessError:
            return False


class WindowBasics(unittest.TestCase):
    def test_window_is_a_fixed_640_by_480_dxlib_window_in_the_middle(self):
        with Session() as session:
            program = session.launch()
            geometry = program.geometry()
            self.assertEqual((geometry["width"], geometry["height"]), (640, 480), geometry)
            self.assertIn('WM_NAME(STRING) = "DxLib"', program.property("WM_NAME"))
            self.assertIn('_NET_WM_NAME(UTF8_STRING) = "DxLib"', program.property("_NET_WM_NAME"))
            hints = program.property("WM_NORMAL_HINTS")
            self.assertIn("minimum size: 640 by 480", hints, "not resizable: minimum equals maximum")
            self.assertIn("maximum size: 640 by 480", hints)
            # The whole frame, title bar included, ends up centred on the desktop. The window
            # manager frames the window after it appears and the program moves it then, so
            # this waits for the move rather than reading the first position.
            def frame_off_centre():
                place = program.geometry()
                left, right, top, bottom = program.frame_extents()
                centre_x = place["x"] + 320 + (right - left) / 2
                centre_y = place["y"] + 240 + (bottom - top) / 2
                return abs(centre_x - SCREEN_WIDTH / 2), abs(centre_y - SCREEN_HEIGHT / 2), place, top

            def centred():
                off_x, off_y, _place, top = frame_off_centre()
                return top > 0 and off_x <= 2 and off_y <= 2

            try:
                wait_for(centred, message="the framed window to be centred")
            except HarnessError:
                self.fail(f"not centred (x, y off by, geometry, title bar): {frame_off_centre()}")
            self.assertEqual(end_with_escape(program), 0)

    def test_second_copy_is_refused_at_once_while_the_first_runs(self):
        with Session() as session:
            first = session.launch()
            started = time.monotonic()
            second = session.launch(wait_window=False)
            code = second.wait_exit()
            elapsed = time.monotonic() - started
            print(f"second copy refused after {elapsed * 1000:.0f} ms", file=sys.stderr)
            self.assertEqual(code, 255, second.log())
            self.assertTrue(first.running(), "the first copy must keep running")
            windows = session.x("xdotool", "search", "--name", "^DxLib$", check=False).split()
            self.assertEqual(len(windows), 1, f"windows titled DxLib: {windows}")
            self.assertEqual(end_with_escape(first), 0)
            # The lock goes with the first copy, so a new one runs.
            third = session.launch()
            self.assertEqual(end_with_escape(third), 0)

    def test_every_way_to_end_exits_with_zero(self):
        def close_box(program, session):
            program.click_close_box()

        def alt_f4(program, session):
            program.key_down("alt+F4")
            program.key_up("alt+F4")

        def terminate(program, session):
            program.signal(signal.SIGTERM)

        def interrupt(program, session):
            program.signal(signal.SIGINT)

        def terminate_while_frozen(program, session):
            session.focus_other()
            program.signal(signal.SIGTERM)

        cases = [("close box", close_box), ("Alt+F4", alt_f4), ("SIGTERM", terminate),
                 ("SIGINT (Ctrl+C)", interrupt), ("SIGTERM while another window has the focus",
                                                  terminate_while_frozen)]
        with Session() as session:
            for name, end in cases:
                with self.subTest(name):
                    program = session.launch()
                    program.activate()
                    end(program, session)
                    code = program.wait_exit()
                    self.assertEqual(code, 0, f"{name}: exit code {code}\n{program.log()}")
            with self.subTest("Escape"):
                program = session.launch()
                program.activate()
                self.assertEqual(end_with_escape(program), 0, program.log())

    def test_alt_f4_closes_without_a_window_manager(self):
        # Desktops normally turn Alt+F4 into a close request; bare X leaves it to the program.
        with Session(window_manager=False) as session:
            program = session.launch()
            program.activate()
            program.key_down("alt+F4")
            program.key_up("alt+F4")
            self.assertEqual(program.wait_exit(), 0, program.log())

    def test_a_new_copy_starts_after_kill_9(self):
        with Session() as session:
            program = session.launch()
            program.signal(signal.SIGKILL)
            self.assertEqual(program.wait_exit(), -signal.SIGKILL)
            wait_for(lambda: not session.x("xdotool", "search", "--name", "^DxLib$", check=False).split(),
                     message="the killed copy's window to go")
            again = session.launch()
            self.assertEqual(end_with_escape(again), 0, again.log())

    def test_light_on_the_processor_and_idle_while_frozen(self):
        def other_window(program, session):
            session.focus_other()

        def minimised(program, session):
            program.minimise()

        cases = [("another window has the focus", other_window, True), ("minimised", minimised, False)]
        with Session() as session:
            for name, freeze, visible in cases:
                with self.subTest(name):
                    program = session.launch()
                    program.activate()
                    moving = picture_moves(program)
                    running = program.cpu_percent(2.0)
                    print(f"running: {running:.1f}% of a core", file=sys.stderr)
                    self.assertLess(running, 50.0, "while running")

                    freeze(program, session)
                    wait_for(lambda: program.cpu_percent(1.0) < IDLE_PERCENT, message=f"the program to idle ({name})")
                    before = program.screenshot() if visible else None
                    frozen = program.cpu_percent(2.0)
                    print(f"{name}: {frozen:.1f}% of a core", file=sys.stderr)
                    self.assertLess(frozen, IDLE_PERCENT, f"{name}: a frozen program should sit idle")
                    if visible:
                        self.assertTrue(program.screenshot() == before, f"{name}: the picture changed while frozen")

                    # Back in front, the loop runs again: the picture moves on if it moved
                    # before, and the keys are read, so Escape ends it.
                    program.activate()
                    if moving:
                        self.assertTrue(picture_moves(program), f"{name}: the picture did not move on")
                    self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
