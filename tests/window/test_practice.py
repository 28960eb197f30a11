"""Practice in the real window: a noiz2sa boss barrage played with moves and --record,
rewound with Backspace held, played on and paused. The status's frame counter must have
gone back by what was rewound and on by what was played since, and capture of the
recorded log at that frame must be the window's picture outside the FPS line. The same
once taking over a replay of that log with an arrow, and once started with --from."""

import os
import re
import shutil
import subprocess
import unittest

import checks
from harness import SHEET, WAIT, Program, Session, end_with_escape, wait_for
from screen_text import TextReader

BARRAGE = "/usr/share/games/noiz2sa/boss/[Guwange]_round_3_boss_fast_3way.xml"
# "frame " from x 448 on the player's status row, then the number.
FRAME_X, FRAME_Y = 448 + 6 * 8, 420
REWOUND = 120  # 2 s at 60 frames a second
PLAYED_ON = 300  # 5 s


@unittest.skipUnless(os.path.exists(BARRAGE), "noiz2sa-data is not installed (scripts/install-deps.sh --test)")
class Practice(unittest.TestCase):
    def launch(self, session, *args):
        workdir = os.path.join(session.root, "play")
        os.makedirs(workdir, exist_ok=True)
        if not os.path.exists(os.path.join(workdir, "boss.xml")):
            shutil.copy(BARRAGE, os.path.join(workdir, "boss.xml"))
        log_path = os.path.join(session.root, f"program-{len(session.programs)}.log")
        sheet = os.path.join(session.assets, SHEET)
        with open(log_path, "wb") as log:
            # Compared with captures, which draw no analysis's line without --overlay.
            process = session._spawn([session.binary, "--sheet", sheet, "--no-analysis", *args, "boss.xml"], cwd=workdir,
                                     stdout=log)
        program = Program(session, process, workdir, log_path)
        session.programs.append(program)
        program.wait_window()
        program.activate()
        checks.wait_screenshot(program, checks.border_is_white, "the field's border")
        return program

    def frame(self, program):
        """The frame counter on screen now, or None while a bullet covers it."""
        value = self.reader.number(program.screenshot(), FRAME_X, FRAME_Y, 8)
        return None if value is None else int(value)

    def hold_until(self, program, keys, condition, message):
        """Holds the keys until the frame counter meets the condition; returns that frame."""
        for key in keys:
            program.key_down(key)
        try:
            return wait_for(lambda: (lambda f: f if f is not None and condition(f) else None)(self.frame(program)),
                            timeout=WAIT * 2, message=message, interval=0.05)
        finally:
            for key in reversed(keys):
                program.key_up(key)

    def settled_frame(self, program, message):
        """Waits until two screenshots in a row read the same frame (paused) and returns it."""
        last = [None]

        def same():
            now = self.frame(program)
            found = now is not None and now == last[0]
            last[0] = now
            return now if found else None

        return wait_for(same, message=message, interval=0.15)

    def rewind_play_pause(self, program):
        """Backspace held until the counter is 2 s back, 5 s of moves, Space; returns the
        paused frame and its screenshot. The counter runs on while a key is on its way, so
        the figures are checked within 3 s (screenshots come slowly on a loaded machine)."""
        before = wait_for(lambda: self.frame(program), message="the frame before rewinding")
        rewound = self.hold_until(program, ["BackSpace"], lambda f: f <= before - REWOUND, "rewinding 2 s")
        self.hold_until(program, ["Up"], lambda f: f >= rewound + PLAYED_ON // 2, "moving up")
        self.hold_until(program, ["Down"], lambda f: f >= rewound + PLAYED_ON, "moving down")
        program.key_down("space")
        try:
            shown = self.settled_frame(program, "the paused frame")
        finally:
            program.key_up("space")
        shot = program.screenshot()
        self.assertEqual(self.reader.number(shot, FRAME_X, FRAME_Y, 8), shown)
        # Paused on the picture of the frame that paused: 2 s back and 5 s on from `before`.
        self.assertGreaterEqual(shown, rewound + PLAYED_ON)
        self.assertLessEqual(abs(shown - (before - REWOUND + PLAYED_ON)), 180,
                             f"frame {before}, rewound to about {rewound}, paused at {shown}")
        print(f"frame {before}, rewound to about {rewound}, paused at {shown}")
        return shown, shot

    def capture_equals(self, session, program, log_name, frame, shot):
        found = re.search(r"recorded (\d+) frames to " + re.escape(log_name), program.log())
        self.assertIsNotNone(found, program.log())
        self.assertGreaterEqual(int(found.group(1)), frame)
        capture = subprocess.run([session.binary, "--sheet", os.path.join(session.assets, SHEET), "--capture",
                                  "at.png", "--frames", str(frame), "--keys", log_name, "boss.xml"],
                                 cwd=program.workdir, env=session.env, capture_output=True, text=True, timeout=600)
        self.assertEqual(capture.returncode, 0, capture.stderr)
        with open(os.path.join(program.workdir, "at.png"), "rb") as f:
            captured = checks.png_file_pixels(f.read())
        self.assertEqual(checks.masked_pixels(captured), checks.masked_pixels(shot.pixels),
                         f"capture of {log_name} at frame {frame} is the window's picture outside the FPS line")

    def test_rewound_taken_over_and_started_later_sessions_capture_to_the_window_picture(self):
        with Session() as session:
            self.reader = TextReader(session)
            with self.subTest("rewind"):
                program = self.launch(session, "--record", "played.txt")
                self.hold_until(program, ["Left"], lambda f: f >= 300, "moving left for 5 s")
                self.hold_until(program, ["Right"], lambda f: f >= 600, "moving right for 5 s")
                shown, shot = self.rewind_play_pause(program)
                self.assertEqual(end_with_escape(program), 0, program.log())
                self.capture_equals(session, program, "played.txt", shown, shot)
                with open(os.path.join(program.workdir, "played.txt")) as f:
                    played = f.read()
                self.assertNotIn("backspace", played, "the log holds the session as it stands, not the rewind")

            with self.subTest("taking over a replay"):
                program = self.launch(session, "--keys", "played.txt", "--record", "taken.txt")
                replayed_to = self.hold_until(program, [], lambda f: f >= 200, "the replay reaching frame 200")
                self.hold_until(program, ["Left"], lambda f: f >= 450, "taking over with Left")
                shown, shot = self.rewind_play_pause(program)
                self.assertEqual(end_with_escape(program), 0, program.log())
                self.capture_equals(session, program, "taken.txt", shown, shot)
                # The replayed part is the log's own, line for line.
                with open(os.path.join(program.workdir, "taken.txt")) as f:
                    taken = [line for line in f.read().splitlines() if not line.startswith("#")]
                replayed = [line for line in played.splitlines()
                            if not line.startswith("#") and int(line.split()[0]) <= replayed_to]
                self.assertEqual(taken[:len(replayed)], replayed)

            with self.subTest("--from"):
                # Frame 600 comes before the log's pause (at 600 - 120 + 300 or so, as above).
                program = self.launch(session, "--from", "600", "--keys", "played.txt", "--record", "later.txt")
                first = self.hold_until(program, [], lambda f: True, "the frame counter")
                self.assertGreaterEqual(first, 600, "the window starts at frame 600")
                self.hold_until(program, ["Right"], lambda f: f >= first + 150, "taking over with Right")
                shown, shot = self.rewind_play_pause(program)
                self.assertEqual(end_with_escape(program), 0, program.log())
                self.capture_equals(session, program, "later.txt", shown, shot)


if __name__ == "__main__":
    unittest.main()
