// How being dependent on the player spreads beyond the bullet that aims: through the shared
// $rand generator into a runner's waits, repeats and ref parameters, through the frame's
// shared step budget into the runners that run after it, and from a bullet turned towards the
// player while it runs. Each case stands beside a near case that stays fixed, and each reads
// the spread where it lands (a later shot or an older bullet), not at its source.
#include <map>
#include <string>
#include <vector>

#include "bulletml/barrage_fixture.h"
#include "bulletml/dependence_fixture.h"

namespace {

struct SpreadCase {
  std::string name;
  std::string pattern;  // the labelled elements of the file
  int frames;
  std::map<double, bool> dependent;  // by speed: whether that bullet is called dependent
};

// An aimed bullet that lives a long while and draws from $rand (so every later draw may depend
// on the player), or one that never draws (so later draws stay fixed).
std::string AimedBullet(bool draws) {
  return std::string(R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bullet><action><wait>)") +
         (draws ? "100+$rand*3" : "100") + "</wait><vanish/></action></bullet></fire>";
}

// Top runners after the aimed one, in the same frame: each draws once outside a shot's values
// (a wait of $rand frames is 0, a repeat of 1 + $rand times runs once, a ref's parameter is
// unused), then fires an absolute shot that draws nothing; the one after the first draws
// nowhere. It runs before the repeat whose count is drawn, which could run any number of steps
// on another way and so would leave the frame's step budget unproven for the runners after it.
std::string DrawingRunners() {
  return R"(<action label="top2"><wait>$rand</wait>
<fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire><wait>1000</wait></action>
<action label="top5"><wait>0</wait><repeat><times>1</times><action>
<fire><direction type="absolute">90</direction><speed>0.4</speed><bullet/></fire></action></repeat><wait>1000</wait></action>
<action label="top3"><repeat><times>1+$rand</times><action>
<fire><direction type="absolute">90</direction><speed>0.2</speed><bullet/></fire></action></repeat><wait>1000</wait></action>
<action label="top4"><actionRef label="shoot"><param>$rand</param></actionRef><wait>1000</wait></action>
<action label="shoot"><fire><direction type="absolute">90</direction><speed>0.3</speed><bullet/></fire></action>)";
}

// Three runaway tops that wait `delay` frames, then run 100,000 steps each: together they meet
// the frame's 250,000 in the third.
std::string Runaways(int delay) {
  std::string out;
  for (int k = 2; k <= 4; ++k)
    out += "<action label=\"top" + std::to_string(k) + "\"><wait>" + std::to_string(delay) +
           "</wait><repeat><times>1000000000</times><action><wait>0</wait></action></repeat></action>\n";
  return out;
}

// A first shot, aimed or absolute, then a fixed bullet whose runner waits `wait` frames and then
// changes its speed to what it is (so its path stays the same).
std::string FirstThenWaiting(bool aimed, int wait) {
  return std::string("<action label=\"top1\"><fire><direction type=\"") + (aimed ? "aim" : "absolute") +
         R"(">0</direction><speed>0.01</speed><bullet/></fire>
<fire><direction type="absolute">180</direction><speed>0.2</speed><bullet><action><wait>)" + std::to_string(wait) +
         R"(</wait><changeSpeed><speed>0.2</speed><term>1</term></changeSpeed></action></bullet></fire><wait>1000</wait></action>)";
}

// A bullet turned after 2 frames towards the player (or to an absolute direction), whose own
// action draws from $rand afterwards; 5 frames on, the emitter draws a direction.
std::string TurnedThenDraw(const char* turn) {
  return std::string(R"(<action label="top"><fire><direction type="absolute">180</direction><speed>0.01</speed><bullet><action>
<wait>2</wait><changeDirection><direction type=")") + turn +
         R"(">90</direction><term>10</term></changeDirection><wait>$rand*3</wait><wait>1000</wait></action></bullet></fire>
<wait>5</wait><fire><direction type="absolute">$rand*360</direction><speed>0.1</speed><bullet/></fire><wait>1000</wait></action>)";
}

std::vector<SpreadCase> Cases() {
  return {
      // With the generator shared, a draw that decides when a runner acts (or how many shots a
      // repeat makes, or what its called action is given) makes all that runner does depend,
      // including absolute shots that draw nothing, although the emitter never moves.
      {"a shared draw in a wait, a repeat or a ref's parameter makes the runner's later shots depend",
       "<action label=\"top\">" + AimedBullet(true) + "<wait>1000</wait></action>" + DrawingRunners(), 2,
       {{0.01, true}, {0.1, true}, {0.2, true}, {0.3, true}, {0.4, false}}},
      {"the same draws with an aimed bullet that never draws leave every shot fixed",
       "<action label=\"top\">" + AimedBullet(false) + "<wait>1000</wait></action>" + DrawingRunners(), 2,
       {{0.01, true}, {0.1, false}, {0.2, false}, {0.3, false}, {0.4, false}}},
      // The runaways start in frame 1, after top1's two shots: the fixed bullet's runner is due
      // in that frame but comes after them in the pass, so the spent budget holds it back.
      {"a runner held back by a budget spent with a dependent bullet about depends",
       FirstThenWaiting(true, 3) + Runaways(0), 3, {{0.01, true}, {0.2, true}}},
      {"a runner held back by a spent budget with no dependent bullet about stays fixed",
       FirstThenWaiting(false, 3) + Runaways(0), 3,
       {{0.01, false}, {0.2, false}}},
      // The runaways spend the budget in frame 2, while the fixed bullet waits until frame 4:
      // it runs after the frame the budget ran out in, though not held back in it.
      {"a runner that runs its commands in a later frame than the spent budget depends",
       FirstThenWaiting(true, 3) + Runaways(1), 6, {{0.01, true}, {0.2, true}}},
      {"a runner that runs after a spent budget with no dependent bullet about stays fixed",
       FirstThenWaiting(false, 3) + Runaways(1), 6,
       {{0.01, false}, {0.2, false}}},
      // The turned bullet can draw, so from its turn (frame 3) the generator is shared, and the
      // emitter's draw in frame 6 depends.
      {"a bullet turned towards the player while it runs shares the generator with later draws",
       TurnedThenDraw("aim"), 7, {{0.01, true}, {0.1, true}}},
      {"a bullet turned to an absolute direction leaves later draws fixed", TurnedThenDraw("absolute"), 7,
       {{0.01, false}, {0.1, false}}},
  };
}

class DependenceSpreadTest : public BarrageTest {};

TEST_F(DependenceSpreadTest, EachWayOfSpreadingMarksWhereItLandsAndItsNearCaseStaysFixed) {
  for (const SpreadCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    StartClean();
    Start(Write("case.xml", Pattern(c.pattern)));
    ASSERT_EQ(ShownError, "");
    Frames(c.frames);
    ExpectDependentBySpeed(Bullets(), c.dependent, c.frames);
  }
}

}  // namespace
