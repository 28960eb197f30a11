"""The real program's --analyze as a build runs it, without any display: small barrages written
for the test with answers worked out by hand, the exit codes and the summary line, the refusals,
and every way through it writes replayed by --capture --keys with 0 hits, for these and for
every noiz2sa barrage (PATTERNBED_NOIZ2SA_FRAMES shortens those runs, as the sanitizer build
runs ten times slower)."""

import glob
import json
import os
import unittest

from analysis_cli import AIMED_STREAM, BIN, HEADER, NOIZ2SA, ScratchFolderTest, run

NOIZ2SA_FRAMES = int(os.environ.get("PATTERNBED_NOIZ2SA_FRAMES", "3600"))

# Shots straight down the start's column every 3 frames; above rank 0.7 each comes with
# ($rank * 10 - 7) aimed shots, so at rank 0.5 nothing aims and the exact method answers,
# while at rank 1.0 three shots aim and the search does.
# A repeat below 1 still runs once, so the rank gates the aimed shot by time instead: each
# round leaves a carrier at the emitter that fires one aimed shot after 1 + (1 - rank) * 2000
# frames, so at rank 1.0 in its second frame, and at rank 0.5 long after the run analysed.
RANK_GATED = HEADER + """<action label="top">
  <repeat><times>80</times><action>
    <fire><direction type="absolute">180</direction><speed>4</speed><bullet/></fire>
    <fire><direction type="absolute">180</direction><speed>0</speed><bullet><action>
      <wait>1 + (1 - $rank) * 2000</wait>
      <fire><direction type="aim">0</direction><speed>5</speed><bullet/></fire>
      <vanish/>
    </action></bullet></fire>
    <wait>3</wait>
  </action></repeat>
</action></bulletml>
"""

# One ring of 360 shots, 1 degree apart, leaving (320, 140) at 1 px a frame, so its radius is t
# after frame t. Its bullets are at most 6 px apart inside the box (5.98 at the farthest corner),
# so it is a band no move can cross (at least 10.4 px thick, and the player gains at most 5 px
# a frame on it). The last place it reaches is a bottom corner, (88, 392) or (552, 392), at
# 342.47 px: safe at frame 336 (6.47 away), hit at frame 338 whatever the angle (4.47 away, a
# bullet at most 2.99 to the side: 4.47^2 + 2.99^2 < 36); at 337 it depends on the angle.
CLOSED_RING = HEADER + """<action label="top">
  <fire><direction type="absolute">0</direction><speed>1</speed><bullet/></fire>
  <repeat><times>359</times><action>
    <fire><direction type="sequence">1</direction><speed>1</speed><bullet/></fire>
  </action></repeat>
  <wait>400</wait>
</action></bulletml>
"""


@unittest.skipUnless(BIN, "PATTERNBED_BIN names the program")
class AnalyzeCli(ScratchFolderTest):
    PREFIX = "patternbed-analyze-"

    def analyze(self, *args):
        """Runs --analyze with a witness and JSON; returns (exit code, stdout, JSON, witness path)."""
        witness = os.path.join(self.dir, "way.keys")
        report = os.path.join(self.dir, "report.json")
        if os.path.exists(witness):
            os.remove(witness)
        result = run("--analyze", "--witness", witness, "--json", report, *args)
        data = None
        if os.path.exists(report):
            with open(report) as f:
                data = json.load(f)
        return result, data, witness

    def test_aimed_stream_is_passed_by_moving_sideways(self):
        pattern = self.write("stream.xml", AIMED_STREAM)
        result, data, witness = self.analyze("--frames", "300", "--budget", "60", pattern)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(data["method"], "search")
        self.assertEqual(data["verdict"], "dodgeable")
        self.assertFalse(data["proven"])
        self.assertIn("found by search", result.stdout)
        self.assertEqual(self.replay_hits(witness, 300, pattern), 0)
        with open(witness) as f:
            self.assertRegex(f.read(), r"\d+ (left|right) down")
        # Standing still is hit: the same capture with no keys.
        still = os.path.join(self.dir, "still.png")
        standing = run("--capture", still, "--frames", "300", pattern)
        self.assertRegex(standing.stderr, r"hits [1-9]")

    def test_the_way_at_the_hold_keeps_every_input_that_long_and_replays(self):
        pattern = self.write("stream.xml", AIMED_STREAM)
        result, data, witness = self.analyze("--frames", "300", "--witness-at", "hold", pattern)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        hold = data["hold"]["frames"]
        self.assertGreaterEqual(hold, 1)
        self.assertEqual(self.replay_hits(witness, 300, pattern), 0)
        # The key log's keys as held per frame; a run of one set of keys is one input.
        held, down = [], set()
        events = {}
        with open(witness) as f:
            for line in f:
                if not line.strip() or line.startswith("#"):
                    continue
                frame, key, state = line.split()
                events.setdefault(int(frame), []).append((key, state))
        for frame in range(1, 301):
            for key, state in events.get(frame, []):
                (down.add if state == "down" else down.discard)(key)
            held.append(frozenset(down))
        runs = [1]
        for before, now in zip(held, held[1:]):
            if now == before:
                runs[-1] += 1
            else:
                runs.append(1)
        self.assertGreaterEqual(min(runs[:-1] or [hold]), hold, runs)

    def test_the_way_at_the_hold_of_a_closed_field_is_not_written(self):
        result, data, witness = self.analyze("--witness-at", "hold", self.write("ring.xml", CLOSED_RING))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(data["hold"]["frames"], 0)
        self.assertFalse(os.path.exists(witness))
        self.assertRegex(result.stderr, r"no hold gets through .*no witness was written")

    def test_aimed_shots_above_a_rank_change_the_method(self):
        pattern = self.write("gated.xml", RANK_GATED)
        # Over its first run: 80 rounds of 3 frames, then the 60 frames to the restart.
        low, low_data, low_witness = self.analyze("--frames", "300", "--rank", "0.5", pattern)
        self.assertEqual(low.returncode, 0, low.stdout + low.stderr)
        self.assertEqual(low_data["method"], "exact")
        self.assertTrue(low_data["proven"])
        self.assertIsNone(low_data["aimedFrame"])
        self.assertEqual(low_data["frames"], 80 * 3 + 60)
        self.assertEqual(self.replay_hits(low_witness, low_data["frames"], "--rank", "0.5", pattern), 0)
        high, high_data, high_witness = self.analyze("--frames", "300", "--rank", "1.0", pattern)
        self.assertEqual(high.returncode, 0, high.stdout + high.stderr)
        self.assertEqual(high_data["method"], "search")
        self.assertEqual(high_data["aimedFrame"], 2, "the first carrier fires in its second frame")
        self.assertEqual(self.replay_hits(high_witness, high_data["frames"], "--rank", "1.0", pattern), 0)

    def test_a_closing_ring_is_proven_undodgeable_with_exit_1(self):
        pattern = self.write("ring.xml", CLOSED_RING)
        png = os.path.join(self.dir, "ring.png")
        result, data, witness = self.analyze("--report", png, pattern)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(data["verdict"], "undodgeable")
        self.assertTrue(data["proven"])
        self.assertIn(data["closedFrame"], (337, 338))
        self.assertFalse(data["closedByFixed"], "no bullet aims: the exact method's own proof")
        self.assertFalse(os.path.exists(witness))
        self.assertEqual(len(data["perFrame"]["area"]), data["closedFrame"])
        self.assertEqual(data["perFrame"]["area"][-1], 0)
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertEqual(len(result.stdout.splitlines()), 1)
        self.assertIn("closed from frame %d" % data["closedFrame"], result.stdout)

    def test_a_long_path_is_whole_in_the_json_and_on_the_line(self):
        # The picture shortens a path to its room; the JSON and the summary line keep it whole.
        folder = os.path.join(self.dir, *(["a_folder_with_a_rather_long_name_%d" % i for i in range(6)]))
        os.makedirs(folder)
        pattern = os.path.join(folder, "my_very_long_boss_pattern_name_for_stage_two_of_the_game.xml")
        with open(pattern, "w") as f:
            f.write(CLOSED_RING)
        self.assertGreater(len(pattern), 250)
        png = os.path.join(self.dir, "long.png")
        result, data, _ = self.analyze("--report", png, pattern)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(data["pattern"], pattern)
        self.assertTrue(result.stdout.startswith(pattern + ": frames 1\u2013%d (" % data["frames"]), result.stdout)
        self.assertIn(" s): undodgeable", result.stdout)
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (640, 724))

    def test_a_closing_ring_beside_shots_aimed_away_is_still_a_proof(self):
        # A second top action aims a shot a frame straight away from the player: it flies up
        # and leaves, and the ring of the first, which does not aim, closes the field alone.
        plain = self.analyze(self.write("ring.xml", CLOSED_RING))[1]
        aimed_away = CLOSED_RING.replace("</action></bulletml>", """</action>
<action label="top2"><repeat><times>1000</times><action>
  <fire><direction type="aim">180</direction><speed>3</speed><bullet/></fire><wait>1</wait>
</action></repeat></action></bulletml>""")
        result, data, witness = self.analyze(self.write("aimed.xml", aimed_away))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(data["verdict"], "undodgeable")
        self.assertTrue(data["proven"])
        self.assertTrue(data["closedByFixed"])
        self.assertEqual(data["aimedFrame"], 1)
        self.assertEqual(data["closedFrame"], plain["closedFrame"])
        self.assertIn("the bullets that do not aim close the field by frame %d" % plain["closedFrame"], result.stdout)
        self.assertFalse(os.path.exists(witness))

    def test_the_spirals_are_dodgeable_and_their_way_replays(self):
        result, data, witness = self.analyze("--frames", "600")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(data["method"], "exact")
        self.assertEqual(len(data["perFrame"]["bullets"]), 600)
        self.assertEqual(self.replay_hits(witness, 600, "--player"), 0)

    def test_the_measures_on_the_line_and_in_the_json(self):
        # The closing ring: even a hitbox of 0 is hit (its bullets are at most 5.98 px apart, a
        # gap of 2.99 on each side of a bullet radius of 4), so no clearance and no hold.
        pattern = self.write("ring.xml", CLOSED_RING)
        result, data, _ = self.analyze(pattern)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIsNone(data["clearance"]["hitbox"])
        self.assertTrue(data["clearance"]["proven"])
        # At hitbox 0 the ring closes no earlier than at the default hitbox 2.
        self.assertGreaterEqual(data["clearance"]["closes"]["frame"], data["closedFrame"])
        self.assertEqual(set(data["clearance"]["closes"]), {"frame", "x", "y"})
        self.assertIsNone(data["clearance"]["atMost"])
        self.assertEqual(data["hold"], {"frames": 0, "atMost": 0, "proven": True})
        self.assertIn("clearance none (proven", result.stdout)
        self.assertIn("longest hold none (proven)", result.stdout)
        # The aimed stream: the way the search found, at least at its own closest approach.
        stream = self.write("stream.xml", AIMED_STREAM)
        result, data, witness = self.analyze("--frames", "300", "--witness-at", "clearance", stream)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertFalse(data["clearance"]["proven"])
        self.assertGreaterEqual(data["clearance"]["hitbox"], 2.0, "the way took no hit at hitbox 2")
        self.assertFalse(data["hold"]["proven"])
        self.assertGreaterEqual(data["hold"]["frames"], 1)
        self.assertRegex(result.stdout, r"clearance at least [0-9.]+ px \(the way found\), longest hold at least \d+ frames?")
        hitbox = "%.10g" % data["clearance"]["hitbox"]
        self.assertEqual(self.replay_hits(witness, 300, "--hitbox", hitbox, stream), 0)

    def test_the_way_at_the_clearance_radius_replays_and_one_step_above_closes(self):
        path = os.path.join(NOIZ2SA, "boss", "[Progear]_round_5_middle_boss_rockets.xml")
        if not os.path.exists(path):
            self.skipTest("noiz2sa-data is not installed")
        frames = str(min(NOIZ2SA_FRAMES, 900))
        result, data, witness = self.analyze("--frames", frames, "--witness-at", "clearance", path)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(data["method"], "exact")
        clearance = data["clearance"]
        self.assertTrue(clearance["proven"])
        self.assertEqual(clearance["atMost"], clearance["hitbox"], "exact: both bounds are the figure")
        self.assertEqual(clearance["hitbox"] * 16, int(clearance["hitbox"] * 16), "a multiple of 1/16")
        self.assertIn("clearance %g px (proven)" % clearance["hitbox"], result.stdout)
        hitbox = "%.10g" % clearance["hitbox"]
        self.assertEqual(self.replay_hits(witness, frames, "--hitbox", hitbox, path), 0)
        # One step above, the exact method closes in the frame the clearance names.
        above = "%.10g" % (clearance["hitbox"] + 1 / 16)
        result, data, _ = self.analyze("--frames", frames, "--hitbox", above, path)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(data["closedFrame"], clearance["closes"]["frame"])
        self.assertEqual(data["clearance"]["hitbox"], clearance["hitbox"])

    def test_refusals_exit_2_with_one_line(self):
        bad = self.write("bad.xml", HEADER + "<action label=\"top\"><fire><bogus/></fire></action></bulletml>\n")
        cases = [
            (["--analyze", bad], r"bad\.xml:3: "),
            (["--analyze", os.path.join(self.dir, "missing.xml")], r"missing\.xml"),
            (["--analyze", "--frames", "36001"], r"--frames"),
            (["--analyze", "--frames", "1:10"], r"--frames"),
            (["--analyze", "--witness", os.path.join(self.dir, "no", "such", "way.keys")], r"way\.keys"),
            (["--analyze", "--json", "a", "--report", "a"], r"same file"),
            (["--witness", "w.keys"], r"--analyze"),
            (["--analyze", "--budget", "-1"], r"--budget"),
            (["--analyze", "--witness", "w.keys", "--witness-at", "middle"], r"--witness-at"),
            (["--analyze", "--witness-at", "clearance"], r"--witness-at needs --witness"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertRegex(result.stderr.splitlines()[0], message)
                self.assertEqual(result.stdout, "")

    def test_every_noiz2sa_way_replays_with_no_hit(self):
        files = sorted(glob.glob(os.path.join(NOIZ2SA, "*", "*.xml")))
        self.assertEqual(len(files), 73)
        # The shortened runs of the sanitizer build take every sixth barrage (the release
        # build takes them all), as there each one costs about thirty times as much and its
        # searches for the measures take what is left of the budget.
        sanitized = NOIZ2SA_FRAMES < 3600
        if sanitized:
            files = files[::6]
        frames = str(NOIZ2SA_FRAMES)
        for index, path in enumerate(files):
            with self.subTest(pattern=os.path.basename(path)):
                # The way at the clearance, the lower bound's own way: it survives that hitbox
                # and so the given one, where a larger hitbox is hit wherever a smaller is.
                result, data, witness = self.analyze("--frames", frames, "--budget", "20", "--witness-at",
                                                     "clearance", path)
                self.assertIn(result.returncode, (0, 1, 3), result.stderr)
                clearance, hold = data["clearance"], data["hold"]
                if clearance["hitbox"] is not None and clearance["atMost"] is not None:
                    self.assertLessEqual(clearance["hitbox"], clearance["atMost"])
                if hold["atMost"] is not None:
                    self.assertLessEqual(hold["frames"], hold["atMost"])
                if result.returncode == 0 and clearance["hitbox"] is not None:
                    hitbox = "%.10g" % clearance["hitbox"]
                    self.assertEqual(self.replay_hits(witness, NOIZ2SA_FRAMES, "--hitbox", hitbox, path), 0)
                    self.assertEqual(self.replay_hits(witness, NOIZ2SA_FRAMES, path), 0)
                # The way at the given radii, on every fourth barrage (it is the verdict's way,
                # which the other tests replay too).
                if index % 4 == 0 and result.returncode == 0 and not sanitized:
                    result, data, witness = self.analyze("--frames", frames, "--budget", "20", path)
                    if result.returncode == 0:
                        self.assertEqual(self.replay_hits(witness, NOIZ2SA_FRAMES, path), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
