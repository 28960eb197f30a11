"""The analysis beside play in the real window, on a noiz2sa barrage the exact method settles
in a moment. Its line reads the command line's verdict and measures; W replays the way
through from frame 0, each frame (the safe region shown with V) what a capture of
--witness's log with --overlay shows at that frame, all but the frame rate's figure; T stops,
paused, a second before the set closes on the way at the clearance radius, the picture that
of a capture of --witness-at clearance's log, the closing point marked; Space then
plays on with the replay left, the player standing. Quitting ends and reaps the analysis's
child whether it answered or still runs, and a file that does not load starts none."""

import ctypes
import json
import math
import os
import shutil
import subprocess
import threading
import unittest

import checks
from checks import WHITE
from harness import SHEET, WAIT, Program, Session, end_with_escape, wait_for
from screen_text import TextReader
from test_barrage_window import ERROR_BAND, ERROR_RED
from test_record import ring_box

BARRAGE = "/usr/share/games/noiz2sa/boss/[Progear]_round_5_middle_boss_rockets.xml"
HEADER = '<?xml version="1.0" ?>\n<bulletml xmlns="http://www.asahi-net.or.jp/~cs8k-cyu/bulletml">\n'
# A shot aimed at the player every 6 frames: its analysis searches for seconds, not a moment.
AIMED = (HEADER + '<action label="top"><repeat><times>100000</times><action>\n'
         '<fire><direction type="aim">0</direction><speed>4</speed><bullet/></fire>\n'
         '<wait>6</wait></action></repeat></action>\n</bulletml>\n')
BROKEN = HEADER + '<action label="top">\n<fire><bullet/></fire\n</bulletml>\n'

# "frame " from x 448 on the player's status row, then the number; the pause word after the FPS figure.
FRAME_X, FRAME_Y = 448 + 6 * 8, 420
PAUSED_X, PAUSED_Y = 497, 20
# The analysis's line and the longest it is drawn (60 single-byte cells).
LINE_X, LINE_Y, LINE_CELLS = 80, 40, 60
# Rows compared: the whole frame; only the frame rate's cells (checks.FPS_LINE) are left out,
# and, while a replay runs, its status row above the field, which a capture has not (read apart).
FIELD_TOP, FIELD_BOTTOM = 0, 480
REPLAY_X, REPLAY_Y = checks.REPLAY_ROW[:2]
REPLAY_ROW = frozenset(y * 640 + x for y in range(REPLAY_Y, checks.REPLAY_ROW[3]) for x in range(REPLAY_X, 640))
# The rank's figure on the second status line, after "rank ".
RANK_X, RANK_Y = 80 + 5 * 8, 20
# The replay's words, for reading its status back.
REPLAY_CHARACTERS = "0123456789./,abdefghklmnoprstwy"
MARK = 0xFF33FF  # T's box and cross, the report picture's magenta
# The way's frames looked at, all in the barrage's first run (468 frames); the way itself lasts
# the frames analysed.
WAY_FRAMES = (60, 150, 250, 350, 430)
# The span the window and the command line are given where the test is about the keys at a
# replay's end or the child's end, not the span: 15 s, past the first run and its restart.
SPAN = ("--frames", "900")


def way_seconds(answer):
    """Time enough for a way of the answer's frames to play out at 60 a second."""
    return WAIT + answer["frames"] / 60


def answer_frames(workdir):
    with open(os.path.join(workdir, "answer.json")) as f:
        return json.load(f)["frames"]


def child_processes(pid):
    """{pid: (state, start time)} of every process whose parent is `pid`."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found[int(name)] = (fields[0], fields[19])
    return found


def still_there(pid, start):
    """The state of that very process (not a later one given its pid), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return fields[0] if fields[19] == start else None


class ChildWatch:
    """Every child the program has had, looked for every few milliseconds from its start."""

    def __init__(self, pid):
        self.pid, self.seen, self._stop = pid, {}, threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.005):
            for child, state in child_processes(self.pid).items():
                self.seen.setdefault(child, state)

    def stop(self):
        self._stop.set()
        self._thread.join()


def become_subreaper():
    # A child the program leaves behind when it ends then comes to this process rather than
    # to init, which would reap it unseen: it stays to be found, as a zombie at least.
    PR_SET_CHILD_SUBREAPER = 36
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "cannot become a child subreaper")


def field_differences(window, captured, masked=frozenset()):
    """(x, y, window's, capture's) of each pixel outside `masked` and the FPS figure's cells
    where the two differ."""
    x0, y0, x1, y1 = checks.FPS_LINE
    return [(i % 640, i // 640, hex(window[i]), hex(captured[i])) for i in range(FIELD_TOP * 640, FIELD_BOTTOM * 640)
            if window[i] != captured[i] and i not in masked and not (x0 <= i % 640 < x1 and y0 <= i // 640 < y1)]


@unittest.skipUnless(os.path.exists(BARRAGE), "noiz2sa-data is not installed (scripts/install-deps.sh --test)")
class AnalysisBesidePlay(unittest.TestCase):
    def launch(self, session, name, text=None, watch=False, args=()):
        """Starts a window on `name` in the session's folder (the barrage, or `text`), with
        `args` before it; with `watch`, its children are watched for from the start."""
        workdir = os.path.join(session.root, "analysis")
        os.makedirs(workdir, exist_ok=True)
        path = os.path.join(workdir, name)
        if text is None:
            shutil.copy(BARRAGE, path)
        else:
            with open(path, "w") as f:
                f.write(text)
        log_path = os.path.join(session.root, f"program-{len(session.programs)}.log")
        with open(log_path, "wb") as log:
            process = session._spawn([session.binary, "--sheet", os.path.join(session.assets, SHEET), *args, name],
                                     cwd=workdir, stdout=log)
        if watch:
            watch = ChildWatch(process.pid)
            self.addCleanup(watch.stop)
        program = Program(session, process, workdir, log_path)
        session.programs.append(program)
        program.wait_window()
        program.activate()
        checks.wait_screenshot(program, checks.border_is_white, "the field's border")
        return program, watch

    def command_line(self, session, workdir, *args):
        result = subprocess.run([session.binary, *args], cwd=workdir, env=session.env, capture_output=True,
                                text=True, timeout=600)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr}")
        return result

    def capture(self, session, workdir, frame, keys):
        """Frame `frame` of the log, with the analysis's line and safe region drawn, as the
        window shows them with V pressed."""
        out = f"{keys}-{frame}.png"
        self.command_line(session, workdir, "--sheet", os.path.join(session.assets, SHEET), "--capture", out,
                          "--frames", str(frame), "--keys", keys, "--overlay", "rockets.xml")
        with open(os.path.join(workdir, out), "rb") as f:
            return checks.png_file_pixels(f.read())

    def captures(self, session, workdir, frames, keys):
        """{frame: pixels} of each of `frames`, as `capture` gives them, from one animation
        of frames 1 to the last (one analysis for its overlay, not one a frame) where the
        animation decoder is built."""
        decoder = os.environ.get("PATTERNBED_WEBP_FRAMES", "")
        if not os.access(decoder, os.X_OK):
            return {frame: self.capture(session, workdir, frame, keys) for frame in frames}
        out = f"{keys}.webp"
        self.command_line(session, workdir, "--sheet", os.path.join(session.assets, SHEET), "--capture", out,
                          "--frames", f"1:{max(frames)}", "--keys", keys, "--overlay", "rockets.xml")
        found = {}
        with subprocess.Popen([decoder, os.path.join(workdir, out)], stdout=subprocess.PIPE) as decoded:
            for number in range(1, max(frames) + 1):
                rgb = decoded.stdout.read(640 * 480 * 3)
                self.assertEqual(len(rgb), 640 * 480 * 3, f"frame {number} of {out}")
                if number in frames:
                    found[number] = [int.from_bytes(rgb[i:i + 3], "big") for i in range(0, len(rgb), 3)]
            decoded.stdout.read()
            self.assertEqual(decoded.wait(), 0)
        return found

    def expected_line(self, session, answer):
        """The line the window should draw for the command line's JSON answer, as the
        program's own text drawing inks it: 16 rows of '#' and '.' over LINE_CELLS cells."""
        clearance, hold = answer["clearance"], answer["hold"]
        # The short form below holds for an answer whose measures are exact, the hold at the
        # top of its range (60 frames, shown as "at least").
        self.assertEqual((answer["verdict"], answer["method"]), ("dodgeable", "exact"), answer)
        self.assertEqual((clearance["hitbox"], clearance["proven"]), (clearance["atMost"], True), clearance)
        self.assertEqual((hold["frames"], hold["atMost"], hold["proven"]), (60, None, True), hold)
        # Headed by the seconds analysed: 3600 frames at 60 a second are "60 s".
        seconds = ("%.1f" % (answer["frames"] / 60)).removesuffix(".0")
        text = b"%s s: dodgeable \x81\x45 clearance %.1f px \x81\x45 hold \x81\x86 %d frames" % (
            seconds.encode(), clearance["hitbox"], hold["frames"])
        rows = subprocess.run([os.environ["PATTERNBED_TEXT_CELLS"], text], env=session.env, capture_output=True,
                              check=True, timeout=60).stdout.decode().splitlines()
        return [row.ljust(LINE_CELLS * 8, ".") for row in rows]

    @staticmethod
    def line_ink(shot):
        columns = range(LINE_X, LINE_X + LINE_CELLS * 8)
        return ["".join("#" if shot.pixel(x, LINE_Y + row) == WHITE else "." for x in columns) for row in range(16)]

    def frame_shown(self, shot):
        value = self.reader.number(shot, FRAME_X, FRAME_Y, 8)
        return None if value is None else int(value)

    def wait_answer(self, program, line):
        return checks.wait_screenshot(program, lambda shot: self.line_ink(shot) == line, "the analysis's answer line")

    def test_w_replays_the_way_and_t_shows_the_tightest_moment_as_captures_of_the_witnesses(self):
        with Session() as session:
            self.reader = TextReader(session, "0123456789.-FPSAUED")
            self.replay_reader = TextReader(session, REPLAY_CHARACTERS)
            # At the default span, as the captures compared with the window analyse for their overlay.
            program, _ = self.launch(session, "rockets.xml")
            workdir = program.workdir
            self.command_line(session, workdir, "--analyze", "rockets.xml", "--witness", "way.txt",
                              "--json", "answer.json")
            self.command_line(session, workdir, "--analyze", "rockets.xml", "--witness-at", "clearance",
                              "--witness", "clearance.txt")
            self.assertEqual(answer_frames(workdir), 3600)
            with open(os.path.join(workdir, "answer.json")) as f:
                answer = json.load(f)
            self.wait_answer(program, self.expected_line(session, answer))

            with self.subTest("W"):
                # V first: the safe region under the bullets, as --overlay draws it in a capture.
                program.press("v")
                program.press("w")
                # The frame counter read from the very screenshot whose field is compared.
                shown = []
                for target in WAY_FRAMES:
                    shot = checks.wait_screenshot(program, lambda s: (self.frame_shown(s) or 0) >= target,
                                                  f"the way's frame {target}")
                    shown.append((self.frame_shown(shot), shot.pixels))
                    # The replay says so, at the frame shown, of the way's length.
                    status = f"way {shown[-1][0]}/{answer['frames']}"
                    self.assertEqual(self.replay_reader.read(shot, REPLAY_X, REPLAY_Y, len(status) + 1), status + " ")
                captured = self.captures(session, workdir, {frame for frame, _ in shown}, "way.txt")
                for frame, pixels in shown:
                    differences = field_differences(pixels, captured[frame], REPLAY_ROW)
                    self.assertEqual(differences[:10], [], f"frame {frame} of the way: {len(differences)} "
                                                           "pixels differ from its capture")
                print(f"the way's frames {[frame for frame, _ in shown]} are their captures'")

            with self.subTest("T"):
                # Once the way has ended the barrage plays on past the frames analysed, where T
                # only says so: R starts it again, inside them.
                ended = f"way ended at frame {answer['frames']}"
                checks.wait_screenshot(program, lambda s: self.replay_reader.read(s, REPLAY_X, REPLAY_Y, len(ended)) ==
                                       ended, "the way's end", timeout=way_seconds(answer))
                program.press("r")
                program.press("t")
                shot = checks.wait_screenshot(program, lambda s: self.reader.read(s, PAUSED_X, PAUSED_Y, 6) ==
                                              "PAUSED", "T to pause")
                program.wait_frames(3)
                self.assertEqual(field_differences(program.screenshot().pixels, shot.pixels)[:10], [],
                                 "the picture holds while paused")
                closes = answer["clearance"]["closes"]
                frame = closes["frame"] - 60
                self.assertEqual(self.frame_shown(shot), frame, "a second before the set closes")
                # The cross stands on the closing point, rounded as the program rounds a centre.
                x, y = (int(math.floor(closes[axis] + 0.5)) for axis in ("x", "y"))
                cross = [(x + d, y) for d in range(-6, 7)] + [(x, y + d) for d in range(-6, 7)]
                self.assertEqual([p for p in cross if shot.pixel(*p) != MARK], [],
                                 f"the cross marks where the set closes, ({x}, {y})")
                # The capture's key log has ended by this frame (past the first run, where the
                # tightest moment of the minute lies) and its status row says so; the window left
                # the replay at T.
                marks = frozenset(i for i, value in enumerate(shot.pixels) if value == MARK) | REPLAY_ROW
                differences = field_differences(shot.pixels, self.capture(session, workdir, frame, "clearance.txt"),
                                                marks)
                self.assertEqual(differences[:10], [], f"frame {frame} on the way at the clearance radius: "
                                                       f"{len(differences)} pixels differ from its capture")
                print(f"T: frame {frame}, {len(marks)} mark pixels")

                # T leaves the replay: resumed with nothing held, the player stands where the way left
                # it, though the way itself moves on within the second after.
                with open(os.path.join(workdir, "clearance.txt")) as f:
                    moves = [line for line in f
                             if not line.startswith("#") and frame < int(line.split()[0]) <= frame + 60]
                self.assertNotEqual(moves, [], "the way moves in the second after T")
                paused_at = ring_box(shot)
                program.press("space")
                program.wait_frames(60)
                later = checks.wait_screenshot(program, ring_box, "the player's ring after playing on")
                self.assertGreaterEqual(self.frame_shown(later) or 0, frame + 60, "Space plays on after T")
                self.assertEqual(ring_box(later), paused_at, "the player stands after T and Space")
            self.assertEqual(end_with_escape(program), 0, program.log())

    def wait_end_with_keys_held(self, program, name, length):
        """Holds Space, R and A through the end of the replay under way, which reads none of
        them: the first frame the keyboard plays pauses, restarts (the player back at the
        start) and raises the rank. Checks that it came within 2 frames of the log's end, and
        that the status says where it ended."""
        for key in ("space", "r", "a"):
            program.key_down(key)
        try:
            shot = checks.wait_screenshot(program, lambda s: self.reader.read(s, PAUSED_X, PAUSED_Y, 6) == "PAUSED",
                                          f"Space to pause once the {name} ends", timeout=WAIT + length / 60)
        finally:
            for key in ("space", "r", "a"):
                program.key_up(key)
        paused = self.frame_shown(shot)
        self.assertIn(paused, (length + 1, length + 2), f"paused at frame {paused}; the {name} ends at {length}")
        status = f"{name} ended at frame {length}, the keyboard plays"
        self.assertEqual(self.replay_reader.read(shot, REPLAY_X, REPLAY_Y, len(status)), status)
        self.assertEqual(ring_box(shot), self.start_ring, "R put the player back at the start")
        later = checks.wait_screenshot(program, lambda s: (self.reader.number(s, RANK_X, RANK_Y, 4) or 0) > 0.5,
                                       "A to raise the rank")
        print(f"the {name} ended at frame {length}, paused at {paused}; "
              f"rank {self.reader.number(later, RANK_X, RANK_Y, 4)}")

    def test_a_replay_run_out_gives_back_every_key_and_says_where_it_ended(self):
        with Session() as session:
            self.reader = TextReader(session, "0123456789.-FPSAUED")
            self.replay_reader = TextReader(session, REPLAY_CHARACTERS)
            with self.subTest("W"):
                program, _ = self.launch(session, "rockets.xml", args=SPAN)
                self.start_ring = checks.wait_screenshot(program, ring_box, "the player's ring")
                self.start_ring = ring_box(self.start_ring)
                self.command_line(session, program.workdir, "--analyze", *SPAN, "rockets.xml", "--json", "answer.json")
                with open(os.path.join(program.workdir, "answer.json")) as f:
                    answer = json.load(f)
                self.wait_answer(program, self.expected_line(session, answer))
                program.press("w")
                self.wait_end_with_keys_held(program, "way", answer["frames"])
                self.assertEqual(end_with_escape(program), 0, program.log())
            with self.subTest("--keys"):
                # Left for two seconds, then every key up at frame 120, the log's last line.
                with open(os.path.join(session.root, "analysis", "left.txt"), "w") as f:
                    f.write("1 left down\n120 left up\n")
                program, _ = self.launch(session, "rockets.xml", args=(*SPAN, "--keys", "left.txt"))
                self.wait_end_with_keys_held(program, "keys", 120)
                self.assertEqual(end_with_escape(program), 0, program.log())

    def test_quitting_ends_and_reaps_the_analysis_answered_or_running(self):
        become_subreaper()
        with Session() as session:
            for phase, name, text in (("answered", "rockets.xml", None), ("running", "aimed.xml", AIMED)):
                with self.subTest(phase):
                    program, watch = self.launch(session, name, text, watch=True, args=SPAN)
                    if phase == "answered":
                        self.command_line(session, program.workdir, "--analyze", *SPAN, name, "--json", "answer.json")
                        with open(os.path.join(program.workdir, "answer.json")) as f:
                            self.wait_answer(program, self.expected_line(session, json.load(f)))
                        # The answer is read once the child has ended, so it has been reaped by now.
                        self.assertEqual(child_processes(program.pid), {}, "no child once the answer shows")
                        self.assertNotEqual(watch.seen, {}, "an analysis ran in a child")
                    else:
                        running = wait_for(lambda: {pid: state for pid, state in child_processes(program.pid).items()
                                                    if state[0] != "Z"}, message="the analysis's child")
                        watch.seen.update(running)
                    children = dict(watch.seen)
                    self.assertEqual(end_with_escape(program), 0, program.log())
                    left = {pid: still_there(pid, start) for pid, (_state, start) in children.items()}
                    left = {pid: state for pid, state in left.items() if state is not None}
                    for pid in left:
                        try:
                            os.waitpid(pid, os.WNOHANG)  # left to this process: reaped here, the failure noted
                        except ChildProcessError:
                            pass
                    self.assertEqual(left, {}, f"children {sorted(children)} of the program remain after it ended")

    def test_a_file_that_does_not_load_starts_no_analysis(self):
        with Session() as session:
            program, watch = self.launch(session, "broken.xml", BROKEN, watch=True)
            checks.wait_screenshot(program, lambda s: checks.count_colours(s, {ERROR_RED}, ERROR_BAND) > 20,
                                   "the error line")
            # Three seconds of the window's frames with the watch looking: no child starts.
            with program.frame_watch() as frames:
                wait_for(lambda: frames.count() >= 180, WAIT, "180 frames")
            shot = program.screenshot()
            self.assertGreater(checks.count_colours(shot, {ERROR_RED}, ERROR_BAND), 20, "the error line stays")
            self.assertEqual(watch.seen, {}, "no analysis child")
            self.assertEqual(end_with_escape(program), 0, program.log())


if __name__ == "__main__":
    unittest.main()
