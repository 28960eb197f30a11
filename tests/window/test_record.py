"""A played session recorded and replayed: a barrage played with xdotool in the real window
with --record, then captured from the log it wrote, gives the window's last frame byte for
byte (everywhere but the FPS line, which reads the real clock) and the hit count the
window's status line showed; --keys replays the log in the window to the same picture.
The log is written however the program ends (Escape, SIGTERM, Ctrl+C, the close box); an
unwritable path ends the start-up with exit 2 and one line before any window opens."""

import os
import re
import signal
import subprocess
import unittest

import checks
from harness import SHEET, WAIT, Program, Session, end_with_escape, wait_for
from screen_text import TextReader

HEADER = '<?xml version="1.0" ?>\n<bulletml xmlns="http://www.asahi-net.or.jp/~cs8k-cyu/bulletml">\n'
# A shot aimed at the player every 6 frames at 4 px a frame: standing still takes hits,
# moving sideways dodges most of them.
AIMED = (HEADER + '<action label="top"><repeat><times>100000</times><action>\n'
         '<fire><direction type="aim">0</direction><speed>4</speed><bullet/></fire>\n'
         '<wait>6</wait></action></repeat></action>\n</bulletml>\n')
STATUS_Y = 420
HITS_X = 80 + 5 * 8  # "hits " then the count in 6 cells
PLAYER_RINGS = {0xFFFF00, 0xFF4040}  # as ever, and while flashing after a hit
FIELD = checks.INSIDE_FIELD


def ring_box(shot):
    """The box around the player's ring pixels in the field, or None."""
    points = [(x, y) for y in range(FIELD[1], FIELD[3]) for x in range(FIELD[0], FIELD[2])
              if shot.pixel(x, y) in PLAYER_RINGS]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


class RecordedSession(unittest.TestCase):
    def launch(self, session, *args):
        workdir = os.path.join(session.root, "play")
        os.makedirs(workdir, exist_ok=True)
        pattern = os.path.join(workdir, "aimed.xml")
        if not os.path.exists(pattern):
            with open(pattern, "w") as f:
                f.write(AIMED)
        log_path = os.path.join(session.root, f"program-{len(session.programs)}.log")
        sheet = os.path.join(session.assets, SHEET)
        with open(log_path, "wb") as log:
            # Compared with captures, which draw no analysis's line without --overlay.
            process = session._spawn([session.binary, "--sheet", sheet, "--no-analysis", *args, "aimed.xml"], cwd=workdir,
                                     stdout=log)
        program = Program(session, process, workdir, log_path)
        session.programs.append(program)
        program.wait_window()
        program.activate()
        checks.wait_screenshot(program, checks.border_is_white, "the field's border")
        return program

    def hold_until(self, program, keys, condition, message):
        """Holds the keys until a screenshot meets the condition, and returns that screenshot
        once the program has read them released."""
        for key in keys:
            program.key_down(key)
        try:
            shot = checks.wait_screenshot(program, condition, message)
        finally:
            for key in reversed(keys):
                program.key_up(key)
        program.wait_frames()
        return shot

    def test_a_recorded_session_captured_from_its_log_is_the_window_last_frame(self):
        with Session() as session:
            reader = TextReader(session)
            program = self.launch(session, "--record", "session.txt")
            # Left until the ring has moved 40 px, then up with Shift (focus) for 20 px.
            start = wait_for(lambda: ring_box(program.screenshot()), message="the player's ring")
            self.hold_until(program, ["Left"], lambda s: (ring_box(s) or start)[0] <= start[0] - 40, "moving left")
            self.hold_until(program, ["shift", "Up"], lambda s: (ring_box(s) or start)[1] <= start[1] - 20,
                            "moving up, focused")
            # Standing still under the aimed stream takes hits.
            wait_for(lambda: (reader.number(program.screenshot(), HITS_X, STATUS_Y, 6) or 0) >= 2,
                     message="two hits on the status line", interval=0.1)
            self.hold_until(program, ["Right"], lambda s: (ring_box(s) or start)[0] >= start[0] - 20, "moving right")
            # Paused, the picture holds still but for the frame rate.
            program.key_down("space")
            try:
                checks.wait_paused(program, None, "the paused picture", view=lambda s: checks.masked_pixels(s.pixels))
            finally:
                program.key_up("space")
            shot = program.screenshot()
            hits = reader.number(shot, HITS_X, STATUS_Y, 6)
            self.assertIsNotNone(hits, "the status line shows the hits")
            self.assertEqual(end_with_escape(program), 0, program.log())

            found = re.search(r"recorded (\d+) frames to session\.txt", program.log())
            self.assertIsNotNone(found, program.log())
            frames = int(found.group(1))
            log_path = os.path.join(program.workdir, "session.txt")
            with open(log_path) as f:
                text = f.read()
            for line in ("left down", "shift down", "up down", "space down"):
                self.assertIn(line, text)
            self.assertEqual([n for n in os.listdir(program.workdir) if n.endswith(".part")], [])

            capture = subprocess.run([session.binary, "--sheet", os.path.join(session.assets, SHEET), "--capture",
                                      "last.png", "--frames", str(frames), "--keys", "session.txt", "aimed.xml"],
                                     cwd=program.workdir, env=session.env, capture_output=True, text=True,
                                     timeout=600)
            self.assertEqual(capture.returncode, 0, capture.stderr)
            with open(os.path.join(program.workdir, "last.png"), "rb") as f:
                captured = checks.png_file_pixels(f.read())
            window = checks.masked_pixels(shot.pixels)
            self.assertEqual(checks.masked_pixels(captured), window, "the captured last frame is the window's, outside the FPS line")
            played = re.search(r"hits (\d+), grazes (\d+)", capture.stderr)
            self.assertIsNotNone(played, capture.stderr)
            self.assertEqual(int(played.group(1)), int(hits), "the capture's hits are the window's")
            fps_differs = any(a != b for a, b in zip(captured, shot.pixels))
            print(f"{frames} frames played, {int(hits)} hits, {played.group(2)} grazes; "
                  f"the FPS line {'differs' if fps_differs else 'is the same too'}")

            # The same log replayed in the window as if typed ends on the same picture but for the
            # row that says where the log ended, which the recording window had not; Escape still quits.
            last_line = max(int(line.split()[0]) for line in text.splitlines() if line and not line.startswith("#"))
            ended = f"keys ended at frame {last_line}, the keyboard plays"
            words = TextReader(session, "0123456789,abdefghklmnoprstwy")
            window = checks.masked_pixels(shot.pixels, checks.REPLAY_ROW)
            replay = self.launch(session, "--keys", "session.txt")
            with replay.frame_watch() as watch:
                def replayed():
                    last = replay.screenshot()
                    if (checks.masked_pixels(last.pixels, checks.REPLAY_ROW) == window and
                            words.read(last, 80, 60, len(ended)) == ended):
                        return True
                    # Two seconds of frames past the log's length and still elsewhere: a wrong picture.
                    if watch.count() > frames + 120:
                        raise AssertionError(f"the replay ran past the log's {frames} frames without showing "
                                             f"the window's last frame and '{ended}'")
                    return False

                wait_for(replayed, timeout=WAIT + frames / 10, message="the replay's last frame", interval=0.2)
            self.assertEqual(end_with_escape(replay), 0, replay.log())

    def test_the_log_is_written_however_the_program_ends(self):
        endings = {
            "SIGTERM": lambda p: p.signal(signal.SIGTERM),
            "Ctrl+C": lambda p: p.signal(signal.SIGINT),
            "the close box": lambda p: p.click_close_box(),
        }
        with Session() as session:
            for name, end in endings.items():
                with self.subTest(ending=name):
                    path = f"ended-{len(session.programs)}.txt"
                    program = self.launch(session, "--record", path)
                    start = wait_for(lambda: ring_box(program.screenshot()), message="the player's ring")
                    # The release must reach the program before it is ended, or the log rightly
                    # holds Right to the end: hold_until returns once the program has read it.
                    self.hold_until(program, ["Right"], lambda s: (ring_box(s) or start)[0] >= start[0] + 8,
                                    "moving right")
                    end(program)
                    self.assertEqual(program.wait_exit(), 0, program.log())
                    with open(os.path.join(program.workdir, path)) as f:
                        text = f.read()
                    self.assertRegex(text, r"\n\d+ right down\n\d+ right up\n")
                    self.assertIn(f"recorded ", program.log())
            self.assertEqual([n for n in os.listdir(os.path.join(session.root, "play")) if n.endswith(".part")], [])

    def test_an_unwritable_record_path_ends_start_up_with_one_line(self):
        with Session() as session:
            result = subprocess.run([session.binary, "--record", "/nonexistent/folder/keys.txt", "--player"],
                                    cwd=session.root, env=session.env, capture_output=True, text=True, timeout=WAIT)
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr, "patternbed: cannot write '/nonexistent/folder/keys.txt': "
                                            "No such file or directory\n")
            windows = session.x("xdotool", "search", "--name", "^DxLib$", check=False)
            self.assertEqual(windows.strip(), "", "no window opened")


if __name__ == "__main__":
    unittest.main()
