"""The real program's capture as a user runs it, without any display: the same bytes from two
runs and from every draw path, for a still and an animation; the refusals, each with exit
code 2, one line on stderr and no file left behind; a capture ended by a signal leaves
nothing; the summary line; and the animation's frame timing as webpmux reads it."""

import hashlib
import os
import re
import struct
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import zlib

BIN = os.path.abspath(os.environ.get("PATTERNBED_BIN", "")) if os.environ.get("PATTERNBED_BIN") else ""
ASSETS = os.path.abspath(os.environ.get("PATTERNBED_ASSETS", "."))
WAIT = 120
# Real barrages nobody here wrote, from Debian's noiz2sa-data.
NOIZ2SA = "/usr/share/games/noiz2sa"
AIMED = os.path.join(NOIZ2SA, "boss", "[Guwange]_round_3_boss_fast_3way.xml")


def png_texts(data):
    """The tEXt and iTXt chunks of a PNG, keyword to text."""
    texts, offset = {}, 8
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"tEXt":
            key, value = body.split(b"\0", 1)
            texts[key.decode("latin-1")] = value.decode("latin-1")
        elif kind == b"iTXt":
            key, rest = body.split(b"\0", 1)
            _language, _translated, value = rest[2:].split(b"\0", 2)
            texts[key.decode("latin-1")] = value.decode("utf-8")
        offset += 12 + length
    return texts


def png_pixels(data):
    """A non-interlaced 8-bit RGB or RGBA PNG's pixels as rows of tuples, one value a channel."""
    offset, idat, width, height, channels = 8, b"", 0, 0, 0
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    raw, stride, rows = zlib.decompress(idat), width * channels, []
    previous = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:(x + 1) * channels]) for x in range(width)])
        previous = bytes(line)
    return rows


def sheet_colours():
    """The colours of the shipped sheet's drawn pixels (alpha 255), white left out since the
    border and the text use it too."""
    with open(os.path.join(ASSETS, "gliv.png"), "rb") as f:
        rows = png_pixels(f.read())
    colours = {pixel[:3] for row in rows for pixel in row if len(pixel) == 4 and pixel[3] == 255}
    colours.discard((255, 255, 255))
    return colours


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def cpu_flags():
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("flags"):
                return set(line.split(":", 1)[1].split())
    return set()


def draw_paths():
    """The fillers this processor runs, by the instructions each needs."""
    flags = cpu_flags()
    paths = ["portable"]
    if "avx2" in flags:
        paths.append("avx2")
    if {"avx512f", "avx512bw", "avx512vl", "popcnt"} <= flags:
        paths.append("avx512")
    return paths


class Capture(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(BIN, os.X_OK), f"PATTERNBED_BIN is not an executable: {BIN!r}")
        self.dir = tempfile.mkdtemp(prefix="capture-cli-")
        shutil.copy(os.path.join(ASSETS, "gliv.png"), self.dir)
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "PATTERNBED_DRAW_PATH"):
            self.env.pop(name, None)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_capture(self, *args, env=None):
        return subprocess.run([BIN, *args], cwd=self.dir, env=dict(self.env, **(env or {})),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=WAIT)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_same_bytes_from_two_runs_and_every_draw_path(self):
        # Frame 400 at speed 1: some hundreds of bullets on screen, turned at every angle.
        cases = [("still.png", ["--frames", "400", "--speed", "1"]),
                 ("anim.webp", ["--frames", "101:160", "--speed", "1", "--angle-step", "-0.2"]),
                 ("barrage.png", ["--frames", "300", "--seed", "99", AIMED]),
                 ("barrage.webp", ["--frames", "201:260", "--rank", "1", "--speed-scale", "1.5", AIMED]),
                 ("barrage.mp4", ["--frames", "201:260", "--rank", "1", AIMED])]
        for name, options in cases:
            with self.subTest(name):
                outputs = {}
                for path in draw_paths() + ["again"]:
                    env = {} if path == "again" else {"PATTERNBED_DRAW_PATH": path}
                    result = self.run_capture("--capture", name, *options, env=env)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    outputs[path] = self.read(name)
                    os.remove(os.path.join(self.dir, name))
                first = outputs["portable"]
                self.assertGreater(len(first), 4000, "the file holds a picture")
                for path, data in outputs.items():
                    self.assertEqual(data, first, f"{path} wrote other bytes than portable")

    def test_summary_line_and_no_progress_when_stderr_is_not_a_terminal(self):
        result = self.run_capture("--capture", "out.webp", "--frames", "1:30")
        self.assertEqual(result.returncode, 0, result.stderr)
        size = len(self.read("out.webp"))
        self.assertEqual(result.stdout, "")
        self.assertNotIn("\r", result.stderr)
        self.assertRegex(result.stderr.strip(), rf"^patternbed: wrote frames 1-30 \(30 frames\) to out\.webp, "
                                                rf"{size} bytes, in \d+\.\d\d s \(\d+ frames/s run\)$")
        self.assertEqual(sorted(os.listdir(self.dir)), ["gliv.png", "out.webp"])

    def test_animation_plays_at_60_frames_a_second(self):
        result = self.run_capture("--capture", "a.webp", "--frames", "1:120")
        self.assertEqual(result.returncode, 0, result.stderr)
        info = subprocess.run(["webpmux", "-info", os.path.join(self.dir, "a.webp")], capture_output=True,
                              text=True, timeout=WAIT)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("Canvas size: 640 x 480", info.stdout)
        self.assertIn("Number of frames: 120", info.stdout)
        self.assertIn("Loop Count : 0", info.stdout)
        rows = [line.split() for line in info.stdout.splitlines() if re.match(r"\s*\d+:", line)]
        self.assertEqual(len(rows), 120)
        durations = [int(row[6]) for row in rows]
        self.assertEqual(set(row[-1] for row in rows), {"lossless"})
        self.assertEqual(durations[:6], [16, 17, 17, 16, 17, 17])
        self.assertEqual(sum(durations), 2000, "120 frames last two seconds")

    def test_barrage_settings_name_the_files_by_their_sha256(self):
        keys = os.path.join(self.dir, "keys.txt")
        with open(keys, "w") as f:
            f.write("3 left down\n")
        result = self.run_capture("--capture", "b.png", "--frames", "20", "--seed", "4294967295", "--rank", "0.25",
                                  "--keys", "keys.txt", AIMED)
        self.assertEqual(result.returncode, 0, result.stderr)
        texts = png_texts(self.read("b.png"))
        expected = {"mode": "barrage", "frames": "20", "pattern": AIMED, "pattern-sha256": sha256(AIMED),
                    "seed": "4294967295", "rank": "0.25", "speed-scale": "1", "sheet": "gliv.png",
                    "sheet-sha256": sha256(os.path.join(ASSETS, "gliv.png")), "keys": "keys.txt",
                    "keys-sha256": sha256(keys)}
        for key, value in expected.items():
            self.assertEqual(texts.get("patternbed:" + key), value, key)
        self.assertNotIn("patternbed:angle-step", texts)

    def test_the_player_s_radii_and_what_it_took_are_stored_and_summed_up(self):
        # The player stands still under the aimed shots, then the same with the spirals.
        result = self.run_capture("--capture", "p.png", "--frames", "300", "--hitbox", "1.5", "--bullet-radius",
                                  "3", AIMED)
        self.assertEqual(result.returncode, 0, result.stderr)
        texts = png_texts(self.read("p.png"))
        summary = re.search(r"; hits (\d+), grazes (\d+), first hit (at frame (\d+)|none) "
                            r"\(hitbox 1\.5 px, bullet radius 3 px\)$", result.stderr.strip())
        self.assertIsNotNone(summary, result.stderr)
        self.assertGreater(int(summary.group(1)), 0, "aimed shots hit a player who stands still")
        self.assertEqual(texts.get("patternbed:hitbox"), "1.5")
        self.assertEqual(texts.get("patternbed:bullet-radius"), "3")
        self.assertEqual(texts.get("patternbed:hits"), summary.group(1))
        self.assertEqual(texts.get("patternbed:grazes"), summary.group(2))
        self.assertEqual(texts.get("patternbed:first-hit"), summary.group(4))
        self.assertNotIn("patternbed:player", texts, "a barrage always has the player")

        result = self.run_capture("--capture", "s.png", "--frames", "120", "--player")
        self.assertEqual(result.returncode, 0, result.stderr)
        texts = png_texts(self.read("s.png"))
        self.assertEqual((texts.get("patternbed:player"), texts.get("patternbed:hitbox"),
                          texts.get("patternbed:bullet-radius")), ("on", "2", "4"))
        self.assertIn("(hitbox 2 px, bullet radius 4 px)", result.stderr)
        result = self.run_capture("--capture", "n.png", "--frames", "120")
        self.assertNotIn("hits", result.stderr, "the spirals without --player have no player")
        self.assertNotIn("patternbed:hits", png_texts(self.read("n.png")))

    def test_a_pattern_saved_during_the_capture_fails_it(self):
        pattern = os.path.join(self.dir, "p.xml")
        shutil.copy(AIMED, pattern)
        process = subprocess.Popen([BIN, "--capture", "p.webp", "--frames", "1:36000", "p.xml"], cwd=self.dir,
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + WAIT
        while not any(n.endswith(".part") for n in os.listdir(self.dir)):
            self.assertIsNone(process.poll(), "the capture ended early")
            self.assertLess(time.monotonic(), deadline, "no temporary file appeared")
            time.sleep(0.02)
        with open(pattern, "a") as f:
            f.write("<!-- saved again -->\n")
        _, errors = process.communicate(timeout=600)
        self.assertEqual(process.returncode, 2, errors)
        self.assertIn("'p.xml' changed during the capture", errors)
        self.assertEqual(sorted(os.listdir(self.dir)), ["gliv.png", "p.xml"])

    def test_from_an_empty_folder_the_project_s_sheet_is_found_and_named(self):
        # Beside the program in the build tree, and in a prefix's data folder found from the
        # program's own path (bin/../share/patternbed), as a package installs it.
        empty = tempfile.mkdtemp(prefix="empty-", dir=self.dir)
        prefix = os.path.join(self.dir, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        program = os.path.join(prefix, "bin", "patternbed")
        try:
            os.link(BIN, program)
        except OSError:
            shutil.copy(BIN, program)
        built = os.path.join(os.path.dirname(BIN), "gliv.png")
        installed = os.path.join(prefix, "share", "patternbed", "gliv.png")

        def capture(binary, name, *args):
            result = subprocess.run([binary, "--capture", name, *args], cwd=empty, env=self.env,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=WAIT)
            return result, os.path.join(empty, name)

        # With no sheet anywhere near the copy, it is refused rather than drawn invisible.
        result, out = capture(program, "none.png", "--frames", "100", AIMED)
        if result.returncode == 0:
            self.assertNotIn(prefix, result.stderr)  # a sheet installed on this machine was found
        else:
            self.assertEqual((result.returncode, result.stderr.count("\n")), (2, 1), result.stderr)
            self.assertRegex(result.stderr, r"^patternbed: no sprite sheet: .*none at .*" + re.escape(installed))
            self.assertFalse(os.path.exists(out))
        os.makedirs(os.path.dirname(installed))
        shutil.copy(os.path.join(ASSETS, "gliv.png"), installed)

        colours = sheet_colours()
        self.assertGreater(len(colours), 10)
        given, given_out = capture(BIN, "given.png", "--frames", "100", "--sheet", os.path.join(ASSETS, "gliv.png"),
                                   AIMED)
        self.assertEqual(given.returncode, 0, given.stderr)
        expected = png_pixels(self.read(given_out))
        for binary, sheet in ((BIN, built), (program, installed)):
            with self.subTest(sheet):
                result, out = capture(binary, "found.png", "--frames", "100", AIMED)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"patternbed: note: no gliv.png in the working directory; the bullets are drawn with "
                              f"{sheet}\n", result.stderr)
                with open(out, "rb") as f:
                    data = f.read()
                self.assertEqual(png_texts(data)["patternbed:sheet"], sheet)
                pixels = png_pixels(data)
                # Frame 100 of the boss's three-way shots: well over a hundred pixels in the
                # sheet's colours, and the very picture the sheet given by name makes.
                drawn = sum(1 for row in pixels for pixel in row if pixel[:3] in colours)
                self.assertGreater(drawn, 100)
                self.assertEqual(pixels, expected)
        # A contact sheet and a capture of the spirals look the same way; the analysis draws
        # no bullet and looks for none.
        for args in (["--frames", "100", AIMED, AIMED], ["--frames", "100"]):
            with self.subTest(" ".join(args)):
                result, out = capture(program, "more.png", *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"the bullets are drawn with {installed}\n", result.stderr)
        result = subprocess.run([program, "--analyze", "--frames", "10", AIMED], cwd=empty, env=self.env,
                                capture_output=True, text=True, timeout=WAIT)
        self.assertNotIn("gliv.png", result.stderr + result.stdout)

    def test_a_sheet_that_cannot_be_drawn_with_is_refused(self):
        with open(os.path.join(self.dir, "small.png"), "wb") as f:
            # A valid 8 x 8 RGBA PNG, smaller than one 24 x 24 tile.
            row = b"\0" + b"\xff\0\0\xff" * 8
            body = struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0)
            chunks = [(b"IHDR", body), (b"IDAT", zlib.compress(row * 8)), (b"IEND", b"")]
            f.write(b"\x89PNG\r\n\x1a\n" + b"".join(struct.pack(">I", len(b)) + k + b +
                                                     struct.pack(">I", zlib.crc32(k + b)) for k, b in chunks))
        with open(os.path.join(self.dir, "text.png"), "w") as f:
            f.write("not a picture\n")
        cannot = "is not a PNG of at least 24 x 24 pixels that can be read"
        cases = [
            (["--capture", "out.png", "--frames", "5", "--sheet", "none.png"], "cannot read 'none.png': No such file"),
            (["--capture", "out.png", "--frames", "5", "--sheet", "text.png", AIMED], "'text.png' " + cannot),
            (["--capture", "out.webp", "--frames", "1:5", "--sheet", "small.png"], "'small.png' " + cannot),
            (["--capture", "out.png", "--frames", "5", "--sheet", "small.png", AIMED, AIMED], "'small.png' " + cannot),
            (["--analyze", "--frames", "5", "--sheet", "text.png", AIMED], "'text.png' " + cannot),
        ]
        before = sorted(os.listdir(self.dir))
        for args, says in cases:
            with self.subTest(" ".join(args)):
                result = self.run_capture(*args)
                self.assertEqual((result.returncode, result.stderr.count("\n")), (2, 1), result.stderr)
                self.assertIn(says, result.stderr)
                self.assertTrue(result.stderr.startswith("patternbed: "), result.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), before)
        # A broken gliv.png in the working directory is the sheet the user put there: refused too.
        with open(os.path.join(self.dir, "gliv.png"), "wb") as f:
            f.write(b"broken")
        result = self.run_capture("--capture", "out.png", "--frames", "5", AIMED)
        self.assertEqual((result.returncode, result.stderr.count("\n")), (2, 1), result.stderr)
        self.assertIn("'gliv.png' " + cannot, result.stderr)

    def test_refusals_exit_2_with_one_line_and_leave_no_file(self):
        os.mkdir(os.path.join(self.dir, "folder.png"))
        with open(os.path.join(self.dir, "bad-keys.txt"), "w") as f:
            f.write("1 a down\n2 q down\n")
        with open(os.path.join(self.dir, "broken.xml"), "w") as f:
            f.write('<?xml version="1.0"?>\n<bulletml>\n<action label="top">\n<fire>\n')
        cases = [
            (["--capture", "out.gif", "--frames", "5"], "unknown extension '.gif'"),
            (["--capture", "out", "--frames", "5"], "unknown extension '(none)'"),
            (["--capture", "out.webp", "--frames", "5"], "a still (--frames N) is written as .png"),
            (["--capture", "out.mp4", "--frames", "5"], "a still (--frames N) is written as .png, not .mp4"),
            (["--capture", "missing/out.mp4", "--frames", "1:5"], "cannot write 'missing/out.mp4': No such file"),
            (["--capture", "out.png", "--frames", "1:5"], "an animation (--frames A:B) is written as .webp"),
            (["--capture", "missing/out.png", "--frames", "5"], "cannot write 'missing/out.png': No such file"),
            (["--capture", "folder.png", "--frames", "5"], "'folder.png' is a folder"),
            (["--capture", "./gliv.png", "--frames", "5"], "'./gliv.png' is a file the capture reads"),
            (["--capture", "out.png", "--frames", "0"], "invalid frame '0' for --frames"),
            (["--capture", "out.webp", "--frames", "9:3"], "runs backwards"),
            (["--capture", "out.webp", "--frames", "1:36001"], "longer than 36000 frames"),
            (["--capture", "out.png", "--frames", "x"], "invalid frame 'x'"),
            (["--capture", "out.png", "--frames", "5", "--keys", "bad-keys.txt"],
             "bad-keys.txt:2: unknown key 'q'"),
            (["--capture", "out.png", "--frames", "5", "--keys", "none.txt"], "none.txt: No such file"),
            (["--capture", "out.png", "--frames", "5", "none.xml"], "none.xml: cannot be read"),
            (["--capture", "out.png", "--frames", "5", "broken.xml"], "broken.xml:5: "),
            (["--capture", "out.webp", "--frames", "1:5", "--speed", "2", "broken.xml"], "built-in spirals"),
        ]
        before = sorted(os.listdir(self.dir))
        sheet = self.read("gliv.png")
        self.assertIn("broken.xml", before)
        for args, says in cases:
            with self.subTest(" ".join(args)):
                result = self.run_capture(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                first = result.stderr.splitlines()[0] if result.stderr else ""
                self.assertIn(says, first)
                self.assertTrue(first.startswith("patternbed: "), first)
                self.assertEqual(sorted(os.listdir(self.dir)), before)
                self.assertEqual(self.read("gliv.png"), sheet)

        result = self.run_capture("--capture", "out.png", "--frames", "5", env={"PATTERNBED_DRAW_PATH": "sse9"})
        self.assertEqual((result.returncode, result.stderr.count("\n")), (2, 1), result.stderr)
        self.assertIn("PATTERNBED_DRAW_PATH", result.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_a_signal_ends_the_capture_leaving_no_partial_file_and_the_old_one_intact(self):
        old = b"an earlier capture"
        for number, name in ((signal.SIGINT, "long.webp"), (signal.SIGTERM, "long.webp"), (signal.SIGTERM, "long.mp4")):
            with self.subTest(signal.Signals(number).name + " " + name):
                for stale in os.listdir(self.dir):
                    if stale.startswith("long."):
                        os.remove(os.path.join(self.dir, stale))
                with open(os.path.join(self.dir, name), "wb") as f:
                    f.write(old)
                process = subprocess.Popen([BIN, "--capture", name, "--frames", "1:36000"], cwd=self.dir,
                                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                # The temporary file appears as soon as the capture has started.
                deadline = time.monotonic() + WAIT
                while not any(n.endswith(".part") for n in os.listdir(self.dir)):
                    self.assertIsNone(process.poll(), "the capture ended early")
                    self.assertLess(time.monotonic(), deadline, "no temporary file appeared")
                    time.sleep(0.02)
                process.send_signal(number)
                self.assertEqual(process.wait(WAIT), -number, "ended by the signal, as its default would")
                self.assertEqual(sorted(os.listdir(self.dir)), ["gliv.png", name])
                self.assertEqual(self.read(name), old)

    def test_the_file_replaces_an_earlier_one_with_the_umask_mode(self):
        path = os.path.join(self.dir, "s.png")
        with open(path, "wb") as f:
            f.write(b"old")
        result = subprocess.run(["sh", "-c", f"umask 027 && exec '{BIN}' --capture s.png --frames 3"], cwd=self.dir,
                                env=self.env, capture_output=True, text=True, timeout=WAIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("s.png")[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)


if __name__ == "__main__":
    unittest.main()
