// Corridors of fixed walls that sway left and right, given as BulletML and answered by
// AnalyzePattern: alone, the exact method proves their longest hold, worked out by hand; with
// shots aimed straight away from the player, the answer comes from the search, whose held
// searches must bring the hold's lower bound up to that figure with a way that replays with
// no hit and keeps each input that long.
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/measures/longest_hold.h"

namespace {

// A corridor whose centre moves 4 px a frame: right for `first` frames, then left and right
// `hold` frames each, `turns` times, then the other way for `last` frames.
struct Sway {
  int slack = 0;  // px either side of the centre the player may stand, 1 to 3
  int first = 0;
  int hold = 0;
  int turns = 0;
  int last = 0;
  std::int64_t Frames() const { return first + static_cast<std::int64_t>(hold) * turns + last; }
};

// Two walls, bullets every 4 px from y 84 to 396 (the player's box is 88 .. 392) slack + 6.5 px
// either side of the centre, which is at x 324 in frame 1 and moves as the sway says. Each bullet is
// fired in frame 1 at the speed that carries it from the emitter to its place in its first
// move (which counts as the first stretch's first frame), then turned to move right or left
// at 4 px a frame.
std::string SwayWalls(const Sway& s) {
  std::string top = "<action label=\"top1\">";
  for (const double side : {-s.slack - 6.5, s.slack + 6.5})
    for (int y = 84; y <= 396; y += 4) top += FireToPlace(324.0 + side - 320.0, y - 140.0, "wall");
  top += "<wait>10000</wait></action>";
  const auto turn = [](int degrees, int frames) {
    return "<changeDirection><direction type=\"absolute\">" + std::to_string(degrees) +
           "</direction><term>1</term></changeDirection><wait>" + std::to_string(frames) + "</wait>";
  };
  std::string moves = "<changeSpeed><speed>4</speed><term>1</term></changeSpeed>" + turn(90, s.first - 1);
  for (int k = 0; k < s.turns; ++k) moves += turn(k % 2 == 0 ? 270 : 90, s.hold);
  moves += turn(s.turns % 2 == 0 ? 270 : 90, s.last);
  return top + "<bullet label=\"wall\"><action>" + moves + "<vanish/></action></bullet>";
}

class HeldCorridorsTest : public AnalysisTest {};

// The hold of a way: its shortest input but the last.
int HoldOfInputs(const std::vector<PlayerInput>& inputs) {
  std::vector<PlayerStep> steps;
  for (const PlayerInput& input : inputs) steps.push_back(StepFor(input));
  return HoldOfWay(steps).frames;
}

TEST_F(HeldCorridorsTest, SwayingCorridorsAreHeldAsLongAsTheirWallsAllow) {
  if (Sanitized) GTEST_SKIP() << "the search's budget is timed for the release build";
  // The safe columns: a wall bullet is 6.5 px across from the columns s px (the slack) either
  // side of the centre (more than the radii's sum of 6: safe), 5.5 px from those s + 1 off,
  // with one within 2 px up or down of every row of the box (at most sqrt(5.5^2 + 2^2) =
  // 5.85: hit), and every column s + 1 to s + 12 px off lies within 6 px of a wall: so the
  // player's offset o from the centre stays within -s .. s, and no move of at most 4 px
  // crosses a wall. While the
  // centre moves right a frame changes o by the move's dx - 4, while it moves left by
  // dx + 4, so quick Right keeps o through a stretch right and quick Left through one left,
  // and across a turn either moves o by 8. An input of any other dx (-3 .. 3) lasts a frames
  // of a stretch right and then b of the next left (or the mirror) only if a (4 - dx) <= 2s
  // and b (4 + dx) <= 2s: at most 2s frames in all (a diagonal kept within one stretch), 6
  // at most, and no run lasts across two turns, the stretches being longer. So a way whose
  // every input but the last lasts 7 frames or more keeps quick Right through each stretch right and
  // quick Left through each stretch left, each stretch one input. Its hold is the shortest
  // stretch but the last, H (the first is H + 3), and following the centre gets through
  // with it.
  // Turns come after frames H + 3, 2H + 3, ..: never at a multiple of H, so blocks of H frames
  // from frame 1 meet none of them. With a slack of 3 the free way of the verdict weaves
  // within it, changing input far more often, and the held searches must find the way that
  // follows the centre; with a slack of 1 every way through is nearly that one, and is found
  // only if the plans see the walls whole where a try standing still was hit by them.
  const struct {
    int slack, hold;
  } corridors[] = {{3, 8}, {3, 13}, {3, 21}, {3, 30}, {3, 40}, {1, 8}, {1, 21}};
  for (const auto& corridor : corridors) {
    const int hold = corridor.hold;
    const Sway sway{corridor.slack, hold + 3, hold, 3, 10};
    const std::int64_t frames = sway.Frames();
    SCOPED_TRACE("turns every " + std::to_string(hold) + " frames, slack " + std::to_string(corridor.slack));
    const AnalysisAnswer alone = Measured(Write("walls.xml", Pattern(SwayWalls(sway))), frames);
    ASSERT_EQ(alone.method, Method::Exact);
    ASSERT_EQ(alone.verdict, Verdict::Dodgeable);
    EXPECT_EQ(alone.hold.frames, hold);
    EXPECT_TRUE(alone.hold.proven);
    const std::string path = Write("aimed.xml", Pattern(SwayWalls(sway) + AimedAway));
    const AnalysisAnswer aimed = Measured(path, frames);
    ASSERT_EQ(aimed.method, Method::Search);
    ASSERT_EQ(aimed.verdict, Verdict::Dodgeable);
    EXPECT_EQ(aimed.hold.atMost, hold);
    EXPECT_EQ(aimed.hold.frames, hold);
    EXPECT_TRUE(aimed.hold.proven);
    if (corridor.slack == 3) {
      EXPECT_LT(HoldOfInputs(aimed.inputs), hold) << "the verdict's way must leave the hold to the held searches";
    }
    ASSERT_TRUE(aimed.holdWay);
    EXPECT_EQ(static_cast<std::int64_t>(aimed.holdInputs.size()), frames);
    EXPECT_EQ(HitsInPlay(OptionsFor(path, frames, 2.0, 4.0), aimed.holdInputs), 0);
    std::vector<int> runs = Runs(aimed.holdInputs);
    runs.pop_back();  // the last may be cut short by the end
    for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_GE(runs[k], aimed.hold.frames) << "input " << k + 1;
  }
}

}  // namespace
