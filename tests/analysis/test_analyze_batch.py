"""--analyze over several barrages at once, and over a range of ranks, as a build runs it:
small hand-made barrages with known answers giving known rows, the exit codes, the CSV and the
JSON, --jobs 1 and --jobs 2 giving the same table, progress on a terminal only, Ctrl+C ending
every child, a killed job's error row, and the refusals."""

import csv
import json
import os
import pty
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from analysis_cli import BIN, HEADER

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from checks import read_png  # noqa: E402

WAIT = 300

# Twenty shots straight down the start's column, 10 frames apart: standing still is hit, a
# step aside is not, and nothing aims, so the exact method proves it dodgeable.
DODGE = HEADER + """<action label="top">
  <repeat><times>20</times><action>
    <fire><direction type="absolute">180</direction><speed>4</speed><bullet/></fire>
    <wait>10</wait>
  </action></repeat>
</action></bulletml>
"""

# A full ring of 360 shots 1 degree apart from (320, 140) at 1 px a frame: a band no move
# crosses, which reaches the box's farthest corners (342.47 px away) in frame 337 or 338, so
# the exact method proves it undodgeable (worked out in test_analyze_cli.py's CLOSED_RING).
RING_BODY = """  <fire><direction type="absolute">0</direction><speed>1</speed><bullet/></fire>
  <repeat><times>359</times><action>
    <fire><direction type="sequence">1</direction><speed>1</speed><bullet/></fire>
  </action></repeat>
  <wait>400</wait>
"""
RING = HEADER + '<action label="top">\n' + RING_BODY + "</action></bulletml>\n"

# The same ring with its first shot aimed at the player: every shot of it follows that one
# in sequence, so none is fixed, the exact method cannot answer and the search finds no way
# past the ring: within its budget the answer is unsettled ("no way found", not a proof).
AIMED_RING = (HEADER + '<action label="top">\n'
              + RING_BODY.replace('type="absolute">0<', 'type="aim">0<', 1) + "</action></bulletml>\n")

# The ring with a gap that narrows as the rank rises. With g = 20 * (1 - rank), the first shot
# goes at 180 + g degrees (0 is up, clockwise) and 359 - 2g more follow 1 degree apart, so the
# last is at 539 - g = 179 - g: the gap runs from 179 - g to 180 + g, 1 + 2g degrees wide,
# centred straight down (179.5). At rank 0.75 it is 11 degrees: where the ring passes the
# start (320, 360), 220 px below the emitter, the nearest shots are 220 * sin(5.5 deg) = 21 px
# to either side, far more than hitbox 2 + bullet 4, so standing still is safe. At rank 1 it
# is 1 degree, every shot 1 degree apart: the full ring above, closed from frame 337 or 338.
# So over 0:1:0.25 every rank but 1 is dodgeable, and 1 is the lowest that is not.
GAP_RING = HEADER + """<action label="top">
  <fire><direction type="absolute">180 + (1 - $rank) * 20</direction><speed>1</speed><bullet/></fire>
  <repeat><times>359 - (1 - $rank) * 40</times><action>
    <fire><direction type="sequence">1</direction><speed>1</speed><bullet/></fire>
  </action></repeat>
  <wait>400</wait>
</action></bulletml>
"""

BROKEN_NAME = 'bad "q", file.xml'  # a comma and quotes, which CSV must quote
BROKEN = HEADER + "<action label=\"top\"><fire><bogus/></fire></action></bulletml>\n"

COLUMNS = ["file", "verdict", "frames", "method", "clearance (px)", "hold (frames)", "tightest frame", "seconds"]
# The CSV has each measure's bounds beside it as bare numbers, and the error last.
CSV_COLUMNS = ["file", "verdict", "frames", "method", "clearance", "clearance_at_least", "clearance_at_most", "hold",
               "hold_at_least", "hold_at_most", "tightest frame", "seconds", "error"]


def at_most(measure):
    """A measure's upper bound from its JSON as the CSV writes it: a bare figure, or empty."""
    return "" if measure is None or measure["atMost"] is None else format(measure["atMost"], "g")


def at_least(measure, field):
    """A measure's lower bound from its JSON as the CSV writes it: the clearance's hitbox, the
    hold's frames (0 only when proven), or empty."""
    if measure is None or measure[field] is None:
        return ""
    if field == "frames" and measure["frames"] <= 0 and not measure["proven"]:
        return ""
    return format(measure[field], "g")


def run(*args, timeout=WAIT, **kw):
    return subprocess.run([BIN, *args], capture_output=True, text=True, timeout=timeout, **kw)


def table_rows(stdout):
    """The table's lines split into cells (two or more spaces apart), heading first."""
    return [re.split(r" {2,}", line.rstrip()) for line in stdout.splitlines()]


def column_starts(line):
    """Where each cell of a table line starts, in characters: after two spaces or more."""
    return [m.start() for m in re.finditer(r"(?:^|(?<=  ))\S", line)]


def assert_lined_up(test, stdout, rows):
    """The first `rows` lines of the output (the heading and its rows) start each cell in the
    heading's columns; an error row has three cells, the first three of them."""
    lines = stdout.splitlines()[:rows]
    heading = column_starts(lines[0])
    test.assertEqual(len(heading), 8, lines[0])
    for line in lines[1:]:
        starts = column_starts(line)
        test.assertEqual(starts, heading[:len(starts)], "\n".join(lines))
        test.assertIn(len(starts), (3, 8), line)


def cmdline_processes(marker):
    """The pids whose command line holds `marker`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if marker.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


@unittest.skipUnless(BIN, "PATTERNBED_BIN names the program")
class AnalyzeBatch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="patternbed-batch-")
        self.dir = self.folder.name
        self.patterns = os.path.join(self.dir, "patterns")
        os.mkdir(self.patterns)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text, folder=None):
        path = os.path.join(folder or self.patterns, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def out(self, name):
        return os.path.join(self.dir, name)

    def check_row(self, row, verdict, method, data):
        """A row's cells against what is known by hand and its own JSON row."""
        self.assertEqual([row[1], row[3]], [verdict, method], row)
        self.assertEqual(row[2], str(data["frames"]), row)
        self.assertEqual(data["verdict"], verdict.replace("not found", "not-found"))
        self.assertEqual(data["method"], method)
        # Clearance and hold print "—" exactly while the JSON has them as null.
        self.assertEqual(row[4] == "—", data["clearance"] is None, row)
        self.assertEqual(row[5] == "—", data["hold"] is None, row)
        tightest = data["tightestFrame"]
        self.assertEqual(row[6], "—" if tightest is None else str(tightest), row)
        self.assertRegex(row[7], r"^\d+\.\d\d$")

    def test_a_folder_gives_its_rows_in_name_order_and_the_worst_exit_code(self):
        self.write("ring.xml", RING)
        self.write("dodge.xml", DODGE)
        self.write("aimed_ring.xml", AIMED_RING)
        self.write(BROKEN_NAME, BROKEN)
        self.write("notes.txt", "not a pattern")  # only .xml files are barrages
        runs = {}
        for jobs in ("1", "2"):
            csv_path, json_path = self.out(f"t{jobs}.csv"), self.out(f"t{jobs}.json")
            result = run("--analyze", "--jobs", jobs, "--budget", "1", "--frames", "600", "--csv", csv_path,
                         "--json", json_path, self.patterns)
            # A file that could not be read outranks a proven undodgeable one: exit 2.
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            self.assertEqual(result.stderr, "", "no progress when standard error is no terminal")
            assert_lined_up(self, result.stdout, 5)
            with open(json_path) as f:
                data = json.load(f)
            with open(csv_path, newline="") as f:
                records = list(csv.reader(f))
            runs[jobs] = (table_rows(result.stdout), data, records)

        rows, data, records = runs["2"]
        self.assertEqual(rows[0], COLUMNS)
        names = [r[0] for r in rows[1:]]
        self.assertEqual(names, ["aimed_ring.xml", BROKEN_NAME, "dodge.xml", "ring.xml"])  # byte order
        self.assertEqual([f["file"] for f in data["files"]], names)
        files = {f["file"]: f for f in data["files"]}
        by_name = dict(zip(names, rows[1:]))
        self.check_row(by_name["dodge.xml"], "dodgeable", "exact", files["dodge.xml"])
        self.check_row(by_name["aimed_ring.xml"], "not found", "search", files["aimed_ring.xml"])
        self.assertEqual(files["aimed_ring.xml"]["aimedFrame"], 1)
        self.check_row(by_name["ring.xml"], "undodgeable", "exact", files["ring.xml"])
        self.assertIn(files["ring.xml"]["closedFrame"], (337, 338))
        if files["ring.xml"]["clearance"] is None:
            # Until the clearance is measured the tightest frame is where the set closed.
            self.assertEqual(files["ring.xml"]["tightestFrame"], files["ring.xml"]["closedFrame"])
        # The broken file's row is its error with file and line, and the rest went on.
        broken = by_name[BROKEN_NAME]
        self.assertEqual(broken[1], "error")
        self.assertRegex(broken[2], r'bad "q", file\.xml:3: ')
        self.assertEqual(files[BROKEN_NAME]["verdict"], "error")
        self.assertEqual(files[BROKEN_NAME]["error"], broken[2])
        self.assertEqual(data["exitCode"], 2)
        self.assertEqual(data["rank"], 0.5)
        for f in data["files"]:
            self.assertLess(f["peakMemoryMB"], 256, f["file"])

        # The CSV is the same table, quoted where a cell needs it, with the error in a column of its own.
        self.assertEqual(records[0], CSV_COLUMNS)
        self.assertEqual(len(records), 5)
        for record, row in zip(records[1:], rows[1:]):
            if row[1] == "error":
                self.assertEqual(record, [row[0], "error"] + [""] * 10 + [row[2]])
            else:
                table = [record[i] for i in (0, 1, 2, 3, 4, 7, 10, 11, 12)]
                self.assertEqual(table, [c.replace("—", "") for c in row] + [""])
                clearance, hold = files[row[0]]["clearance"], files[row[0]]["hold"]
                bounds = [record[i] for i in (5, 6, 8, 9)]
                self.assertEqual(bounds, [at_least(clearance, "hitbox"), at_most(clearance),
                                          at_least(hold, "frames"), at_most(hold)], row[0])
                for cell in bounds:
                    if cell:
                        float(cell)  # a bare number a spreadsheet sorts as one
        with open(self.out("t2.csv"), "rb") as f:
            self.assertIn(b'"bad ""q"", file.xml"', f.read())

        # --jobs 1 gives the same table, the seconds and the memory aside.
        rows1, data1, _ = runs["1"]
        self.assertEqual([r[:6] for r in rows1], [r[:6] for r in rows])
        strip = lambda d: [{k: v for k, v in f.items() if k not in ("seconds", "peakMemoryMB")} for f in d["files"]]
        self.assertEqual(strip(data1), strip(data))
        self.assertEqual((data1["jobs"], data["jobs"]), (1, 2))

    def test_exit_code_is_the_worst_answer_among_the_files(self):
        paths = {name: self.write(name, text) for name, text in
                 [("dodge.xml", DODGE), ("dodge2.xml", DODGE), ("aimed_ring.xml", AIMED_RING), ("ring.xml", RING),
                  ("broken.xml", BROKEN)]}
        cases = [
            (["dodge.xml", "dodge2.xml"], 0),
            (["dodge.xml", "aimed_ring.xml"], 3),
            (["aimed_ring.xml", "ring.xml", "dodge.xml"], 1),
            (["ring.xml", "broken.xml"], 2),
        ]
        for names, code in cases:
            with self.subTest(files=names):
                result = run("--analyze", "--budget", "1", "--frames", "600", *[paths[n] for n in names])
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                # Several files named themselves are listed by the path given, in name order.
                self.assertEqual([r[0] for r in table_rows(result.stdout)[1:]],
                                 sorted(paths[n] for n in names))

    def test_progress_shows_on_a_terminal_only(self):
        self.write("dodge.xml", DODGE)
        self.write("dodge2.xml", DODGE)
        controller, terminal = pty.openpty()
        try:
            result = subprocess.run([BIN, "--analyze", "--frames", "300", self.patterns], stdout=subprocess.PIPE,
                                    stderr=terminal, timeout=WAIT)
            os.close(terminal)
            terminal = -1
            shown = b""
            while True:
                try:
                    chunk = os.read(controller, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            if terminal >= 0:
                os.close(terminal)
            os.close(controller)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"of 2 files analysed", shown)
        self.assertEqual(len(result.stdout.decode().splitlines()), 3, "the table alone on standard output")

    def test_ctrl_c_ends_every_child_and_keeps_no_half_written_file(self):
        for i in range(3):
            self.write(f"slow{i}.xml", AIMED_RING)
        csv_path, json_path = self.out("t.csv"), self.out("t.json")
        program = subprocess.Popen([BIN, "--analyze", "--jobs", "2", "--budget", "120", "--csv", csv_path,
                                    "--json", json_path, self.patterns],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # The children are copies of the program, so their command line names the folder too.
            deadline = time.monotonic() + 60
            while len(cmdline_processes(self.patterns)) < 3 and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(len(cmdline_processes(self.patterns)), 3, "the program and two jobs")
            program.send_signal(signal.SIGINT)
            program.wait(timeout=60)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.assertEqual(program.returncode, -signal.SIGINT)
        deadline = time.monotonic() + 30
        while cmdline_processes(self.patterns) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(cmdline_processes(self.patterns), [], "no job outlives the program")
        self.assertEqual(sorted(os.listdir(self.dir)), ["patterns"], "no table and no temporary file left")

    def test_a_killed_job_is_its_files_error_row_and_the_rest_go_on(self):
        # One job at a time, so the first child is the first file's job; its search has a long
        # budget, so it is still running when it is killed.
        slow = self.write("a_slow.xml", AIMED_RING)
        self.write("b_dodge.xml", DODGE)
        csv_path, json_path = self.out("t.csv"), self.out("t.json")
        program = subprocess.Popen([BIN, "--analyze", "--jobs", "1", "--budget", "120", "--frames", "600", "--csv",
                                    csv_path, "--json", json_path, self.patterns],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 60
            jobs = []
            while not jobs and time.monotonic() < deadline:
                jobs = [pid for pid in cmdline_processes(self.patterns) if pid != program.pid]
                time.sleep(0.05)
            self.assertEqual(len(jobs), 1, "one job running")
            os.kill(jobs[0], signal.SIGKILL)
            stdout, stderr = program.communicate(timeout=WAIT)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        # A file that could not be analysed counts as one that could not be read: exit 2.
        self.assertEqual(program.returncode, 2, stdout + stderr)
        reason = slow + ": the analysis was killed by signal 9 (Killed)"
        assert_lined_up(self, stdout, 3)
        rows = table_rows(stdout)
        self.assertEqual(rows[0], COLUMNS)
        self.assertEqual(rows[1], ["a_slow.xml", "error", reason])
        self.assertEqual([rows[2][i] for i in (0, 1, 3)], ["b_dodge.xml", "dodgeable", "exact"])
        self.assertEqual(len(rows), 3)
        with open(csv_path, newline="") as f:
            records = list(csv.reader(f))
        self.assertEqual(records[1], ["a_slow.xml", "error"] + [""] * 10 + [reason])
        self.assertEqual([records[2][i] for i in (0, 1, 3)], ["b_dodge.xml", "dodgeable", "exact"])
        with open(json_path) as f:
            data = json.load(f)
        self.assertEqual(data["exitCode"], 2)
        self.assertEqual([(f["verdict"], f["error"]) for f in data["files"]], [("error", reason), ("dodgeable", None)])

    def test_rank_curve_finds_the_lowest_rank_that_closes(self):
        pattern = self.write("gap.xml", GAP_RING)
        json_path, png_path = self.out("curve.json"), self.out("curve.png")
        # Over the ring's first run (its top action ends in frame 401 and restarts 60 later).
        result = run("--analyze", "--ranks", "0:1:0.25", "--frames", "460", "--json", json_path, "--report", png_path,
                     pattern)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        assert_lined_up(self, result.stdout, 6)
        rows = table_rows(result.stdout)
        self.assertEqual(rows[0], ["rank"] + COLUMNS[1:])
        self.assertEqual([r[0] for r in rows[1:6]], ["0.00", "0.25", "0.50", "0.75", "1.00"])
        self.assertEqual([r[1] for r in rows[1:6]], ["dodgeable"] * 4 + ["undodgeable"])
        self.assertEqual({r[3] for r in rows[1:6]}, {"exact"})
        self.assertEqual(rows[6], ["lowest rank no longer dodgeable: 1.00 (proven undodgeable)"])
        with open(json_path) as f:
            data = json.load(f)
        self.assertEqual([r["rank"] for r in data["ranks"]], [0, 0.25, 0.5, 0.75, 1])
        self.assertEqual(data["lowestNotDodgeable"], {"rank": 1, "verdict": "undodgeable"})
        self.assertIn(data["ranks"][4]["closedFrame"], (337, 338))
        for row, answer in zip(rows[1:6], data["ranks"]):
            self.check_row(row, row[1], "exact", answer)
            self.assertIn("clearance", answer)
            self.assertIn("hold", answer)
        # The picture gains a panel of 200 rows under its 724: the clearance against rank, red
        # where a rank is no longer dodgeable. Its plot spans x 60 to 580 for ranks 0 to 1.
        with open(png_path, "rb") as f:
            width, height, pixels = read_png(f.read())
        self.assertEqual((width, height), (640, 924))
        red = lambda p: p[0] > 200 and p[1] < 120 and p[2] < 120
        blue = lambda p: p[2] > 200 and p[0] < 120
        column = lambda x: [pixels[y][x] for y in range(740, 895)]
        for rank, x in ((0.0, 60), (0.5, 320), (0.75, 450)):
            near = [p for dx in (-1, 0, 1) for p in column(x + dx)]
            self.assertTrue(any(blue(p) for p in near), rank)
            self.assertFalse(any(red(p) for p in near), rank)
        near = [p for dx in (-1, 0, 1) for p in column(580 + dx)]
        self.assertTrue(any(red(p) for p in near))

        # Dodgeable at every rank of a range below the closing: no lowest rank, exit 0.
        result = run("--analyze", "--ranks", "0:0.5:0.5", "--frames", "460", "--json", json_path, pattern)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines()[-1], "dodgeable at every rank analysed")
        with open(json_path) as f:
            self.assertIsNone(json.load(f)["lowestNotDodgeable"])

    def test_bad_input_gets_exit_2_and_one_line(self):
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        self.write("readme.txt", "no barrage here", folder=empty)
        pattern = self.write("dodge.xml", DODGE)
        self.write("dodge2.xml", DODGE)
        cases = [
            (["--analyze", empty], r"empty: no pattern file"),
            (["--analyze", "--witness", self.out("w.keys"), self.patterns], r"--witness, --report and --ranks take one"),
            (["--analyze", "--report", self.out("r.png"), self.patterns], r"--witness, --report and --ranks take one"),
            (["--analyze", "--ranks", "0:1:0.5", self.patterns], r"--witness, --report and --ranks take one"),
            (["--analyze", "--csv", self.out("t.csv"), pattern], r"--csv writes a folder's table"),
            (["--analyze", "--json", pattern, self.patterns], r"is a pattern file the analysis reads"),
            (["--analyze", "--csv", self.out("no/such/t.csv"), self.patterns], r"t\.csv"),
            (["--analyze", "--ranks", "1:0:0.1", pattern], r"--ranks is empty"),
            (["--analyze", "--ranks", "0:2:0.5", pattern], r"leaves 0 to 1"),
            (["--analyze", "--ranks", "0:1", pattern], r"invalid rank range"),
            (["--analyze", "--ranks", "0:1:0", pattern], r"invalid step"),
            (["--analyze", "--jobs", "0", self.patterns], r"'0' for --jobs"),
            (["--analyze", "--jobs", "many", self.patterns], r"'many' for --jobs"),
            (["--ranks", "0:1:0.5", pattern], r"need --analyze"),
            (["--analyze", "--ranks", "0:1:0.5"], r"--ranks needs a pattern file"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertRegex(result.stderr.splitlines()[0], "^patternbed: .*" + message)
                self.assertEqual(result.stdout, "")
                # A refusal after the command line was read is that one line alone.
                if "Usage:" not in result.stderr:
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertFalse(os.path.exists(self.out("t.csv")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
