"""What every bullet shares, as the real program analyses and plays it: the pool, the frame's
step budget, the restart and the span that ends at it. Each barrage aims shots straight
away from the player, so that where it goes changes how long they live; standing, the bullets
that do not aim would close the field. A way written by hand (each input held at least 60
frames) gets through with 0 hits in --capture --keys at hitboxes 2, 20 and 40, so the analysis
must make no proof against it; beside each, a near case where the shared state cannot differ
on any way keeps its proof."""
import json
import os
import re
import unittest

from analysis_cli import HEADER, ScratchFolderTest, run

# A ring of 360 shots 1 degree apart at 1.5 px a frame from where `fires` stands: its gaps are
# 6 px at the farthest corner, and a hitbox of 2 with bullets of 4 needs 12, so it closes the
# field once it reaches every corner.
def ring(speed="1.5"):
    return ('<fire><direction type="absolute">0</direction><speed>%s</speed><bullet/></fire>'
            '<repeat><times>359</times><action><fire><direction type="sequence">1</direction>'
            '<speed>%s</speed><bullet/></fire></action></repeat>' % (speed, speed))

# To the left edge at the emitter's height: left and up together (3 px a frame each way) for
# frames 1 to 80 take the player from (320, 360) to (88, 120); then it stands. Shots aimed
# away from it there fly right, 252 px to the culling line, where standing at (320, 360) they
# fly up, 72 px.
WAY_LEFT = "1 left down\n1 up down\n81 left up\n81 up up\n"
# To the bottom left corner, (88, 392), by frame 80; then it stands.
WAY_CORNER = "1 left down\n1 down down\n81 left up\n81 down up\n"

# The pool: `count` shots a frame aimed away at 0.3 px a frame live 240 frames standing (72 /
# 0.3), so 4,320 at most for 18 a frame, under half the pool; along WAY_LEFT they live 840, so
# from frame 80 on none leaves before frame 920, and by frame 635 the 10,000 tasks are taken:
# the ring that a second top action fires in frame 701 is refused whole. Standing, it closes the
# field by frame 925. With 10 a frame, 9,000 in all, the pool never fills on any way.
def pool_barrage(count):
    return HEADER + """<action label="top1"><repeat><times>900</times><action>
  <repeat><times>%d</times><action><fire><direction type="aim">180</direction><speed>0.3</speed><bullet/></fire></action></repeat>
  <wait>1</wait></action></repeat></action>
<action label="top2"><wait>700</wait>%s</action></bulletml>
""" % (count, ring())

# The step budget (250,000 steps a frame): from frame 81, `count` shots a frame aimed away,
# each waiting 80 frames and then running 30,000 rounds of a wait of 0 in one frame (3 steps
# a round: 90,000). Standing they leave in 72 frames, before that. Along WAY_LEFT those of
# frames 81 to 110 live on, and in frames 161 to 190 three of them spend the budget before
# the carrier that a second top action leaves in frame 151: held from frame 166, when it
# would fire the ring, it leaves the field (2 px a frame, 72 px up) in frame 187 without
# firing. Two such shots in all (180,000 steps) leave the budget to every way's carrier.
def budget_barrage(rounds, count):
    return HEADER + """<action label="top1"><wait>80</wait><repeat><times>%d</times><action>
  <repeat><times>%d</times><action><fire><direction type="aim">180</direction><speed>1</speed><bulletRef label="busy"/></fire></action></repeat>
  <wait>1</wait></action></repeat></action>
<action label="top2"><wait>150</wait>
  <fire><direction type="absolute">0</direction><speed>2</speed><bulletRef label="carrier"/></fire></action>
<bullet label="busy"><action><wait>80</wait><repeat><times>30000</times><action><wait>0</wait></action></repeat></action></bullet>
<bullet label="carrier"><action><wait>15</wait>%s</action></bullet>
</bulletml>
""" % (rounds, count, ring())

# The span: a ring at 0.5 px a frame from frame 1 reaches the farthest corners (342 px) after
# 684 frames and closes the field in frame 674. The first top action aims a shot away in frame
# 101 that draws from $rand every frame it lives (72 frames standing, 98 from the corner), so
# its draw in frame 401 for the last wait comes at another place in the sequence: standing the
# barrage restarts in frame 836, along WAY_CORNER in frame 461 (its first run: 460 frames).
# Only frames 1 to 460 (the draw's frame and the 60 of a restart) are every way's first run.
# With a wait of 370 written out, the restart is every way's frame 832.
def span_barrage(last_wait):
    return HEADER + """<action label="top1"><wait>100</wait>
  <fire><direction type="aim">180</direction><speed>1</speed><bullet><action><repeat><times>1000</times><action>
    <wait>1+$rand*0.5</wait></action></repeat></action></bullet></fire>
  <wait>300</wait><wait>%s</wait></action>
<action label="top2">%s</action></bulletml>
""" % (last_wait, ring("0.5"))


# The restart: the same first top action (standing, the barrage restarts in frame 836, along
# WAY_TWO in frame 461, and again in 921), and a second that leaves two carriers at the emitter:
# one fires a ring 100 frames later with a gap from 200 to 244 degrees (round the bottom left
# corner, at 222.6), the other 936 frames later with a gap from 115 to 159 (round the bottom
# right corner, at 137.4). Each ring alone lets a player in its gap through. Standing, the
# second run's first ring leaves in frame 936 + 1, with the first run's second: together they
# are a whole ring, closing the field by frame 1161. Along WAY_TWO the second run's first ring
# leaves in frame 562 and passes the bottom left corner by frame 790, with the player there;
# the player then moves right along the bottom edge (frames 850 to 965) and the first run's
# second ring passes it in the other gap. With the wait written as 375 the barrage restarts in
# frame 836 on every way, and the proof holds.
def restart_barrage(last_wait):
    def gap_ring(first):
        return ('<fire><direction type="absolute">%d</direction><speed>1.5</speed><bullet/></fire>'
                '<repeat><times>314</times><action><fire><direction type="sequence">1</direction>'
                '<speed>1.5</speed><bullet/></fire></action></repeat>' % first)
    carrier = ('<fire><direction type="absolute">0</direction><speed>0</speed><bullet><action>'
               '<wait>%d</wait>%s<vanish/></action></bullet></fire>')
    return HEADER + """<action label="top1"><wait>100</wait>
  <fire><direction type="aim">180</direction><speed>1</speed><bullet><action><repeat><times>1000</times><action>
    <wait>1+$rand*0.5</wait></action></repeat></action></bullet></fire>
  <wait>300</wait><wait>%s</wait></action>
<action label="top2">%s%s</action></bulletml>
""" % (last_wait, carrier % (100, gap_ring(245)), carrier % (936, gap_ring(160)))

WAY_TWO = WAY_CORNER + "850 right down\n966 right up\n"


class SharedStateCli(ScratchFolderTest):
    PREFIX = "patternbed-shared-state-"

    def analyze(self, pattern, *args):
        report = os.path.join(self.dir, "report.json")
        result = run("--analyze", "--json", report, "--budget", "3", *args, pattern)
        with open(report) as f:
            return result, json.load(f)

    def hits(self, pattern, keys, frames, hitbox):
        still = os.path.join(self.dir, "replay.png")
        result = run("--capture", still, "--frames", str(frames), "--hitbox", str(hitbox), "--keys", keys, pattern)
        self.assertEqual(result.returncode, 0, result.stderr)
        return int(re.search(r"hits (\d+)", result.stderr).group(1))

    def check(self, xml, near_xml, way, frames, *args):
        pattern = self.write("barrage.xml", xml)
        keys = self.write("way.keys", way)
        for hitbox in (2, 20, 40):
            self.assertEqual(self.hits(pattern, keys, frames, hitbox), 0, "the way at hitbox %d" % hitbox)
        result, data = self.analyze(pattern, *args)
        # Nothing proven may contradict the way: not undodgeable, no clearance below 40 and no
        # hold below 60 proven from above (each of its inputs lasts at least 60 frames).
        self.assertNotEqual(data["verdict"], "undodgeable", result.stdout)
        self.assertNotEqual(result.returncode, 1, result.stdout)
        if data["clearance"]["atMost"] is not None:
            self.assertGreaterEqual(data["clearance"]["atMost"], 40, result.stdout)
        if data["hold"]["atMost"] is not None:
            self.assertGreaterEqual(data["hold"]["atMost"], 60, result.stdout)
        near, near_data = self.analyze(self.write("near.xml", near_xml), *args)
        self.assertEqual(near.returncode, 1, near.stdout + near.stderr)
        self.assertTrue(near_data["proven"])
        self.assertTrue(near_data["closedByFixed"])
        # The barrage aims: the answer is the search's, proven by the bullets that do not aim.
        self.assertEqual(near_data["method"], "search")
        return data, near_data

    def test_a_pool_that_fills_only_along_the_way_proves_nothing(self):
        self.check(pool_barrage(18), pool_barrage(10), WAY_LEFT, 1000, "--frames", "1000")

    def test_a_step_budget_spent_only_along_the_way_proves_nothing(self):
        self.check(budget_barrage(30, 3), budget_barrage(1, 2), WAY_LEFT, 500, "--frames", "500")

    def test_a_run_that_a_moved_restart_starts_proves_nothing(self):
        self.check(restart_barrage("($rand-0.6)*4000"), restart_barrage("375"), WAY_TWO, 1200, "--frames", "1200")

    def test_the_default_span_runs_on_past_the_first_run_every_way_shares(self):
        # The first run every way shares ends in frame 460 (WAY_CORNER restarts in 461), under a
        # minute, so the default span is frames 1 to 3,600 on through the restarts. The ring that
        # every way's first run fires in frame 1, before anything depends on the player, is fixed
        # on every way and closes the field in frame 674: proven undodgeable over the minute,
        # while over the 460 frames the way passes with 0 hits and nothing is proven.
        pattern = self.write("barrage.xml", span_barrage("($rand-0.6)*4000"))
        keys = self.write("way.keys", WAY_CORNER)
        self.assertEqual(self.hits(pattern, keys, 460, 2), 0)
        self.assertGreater(self.hits(pattern, keys, 700, 2), 0)
        result, data = self.analyze(pattern, "--frames", "460")
        self.assertNotEqual(data["verdict"], "undodgeable", result.stdout)
        result, data = self.analyze(pattern)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual((data["frames"], data["closedFrame"], data["closedByFixed"]), (674, 674, True))
        self.assertIn(": frames 1\u2013674 (11.2 s): undodgeable", result.stdout)

if __name__ == "__main__":
    unittest.main(verbosity=2)
