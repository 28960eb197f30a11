// Which bullets may depend on where the player is: each rule on a small barrage, each beside a
// near case that must stay fixed. Bullets are told apart by their speeds, all slow enough
// to stay on the field for the frames run.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bulletml/barrage_fixture.h"
#include "bulletml/dependence_fixture.h"

namespace {

// One small barrage and the flags its bullets must carry after a set number of frames. Speed is
// the only identity a bullet has here, so within a case the bullets being judged need different
// speeds, further apart than the 1e-9 tolerance of the lookup.
struct DependenceCase {
  const char* name;
  // Inserted as raw XML and followed by a long wait, so it needs no closing wait of its own. It
  // may use bulletRef to labels defined in `more`.
  const char* top;  // the body of <action label="top">
  // Flags are read once, after this many frames, so the number picks the moment under test: the
  // bullet that waits 5 frames before turning is still fixed after 5 and dependent after 6.
  int frames;
  // The key is the speed the bullet ends up with, not always the one written: a carrier given 0.01
  // fires at 0.3+$1, so its shot is listed as 0.31, and a sequence speed of 0.1 after a shot of
  // 0.1 is listed as 0.2. Each listed speed must be found exactly once; bullets with unlisted
  // speeds are ignored.
  std::map<double, bool> dependent;  // by speed: whether that bullet is called dependent
  // Placed beside the top action, not inside it. The default lets cases that refer to no label
  // leave it out.
  const char* more = "";             // further labelled elements
};

const std::vector<DependenceCase> Cases = {
    {"a shot aimed in writing depends; an absolute one does not",
     R"(<fire><direction type="aim">30</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="absolute">30</direction><speed>0.2</speed><bullet/></fire>)",
     2, {{0.1, true}, {0.2, false}}},
    {"a shot with no direction aims; one whose bullet has its own direction does not",
     R"(<fire><speed>0.1</speed><bullet/></fire>
        <fire><speed>0.2</speed><bullet><direction type="absolute">90</direction></bullet></fire>)",
     2, {{0.1, true}, {0.2, false}}},
    {"a sequence after an aimed shot depends, and so does the next sequence after it",
     R"(<fire><direction type="aim">0</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="sequence">20</direction><speed>0.2</speed><bullet/></fire>
        <fire><direction type="sequence">20</direction><speed>0.3</speed><bullet/></fire>)",
     2, {{0.1, true}, {0.2, true}, {0.3, true}}},
    {"a sequence after an absolute shot stays fixed; the runner's first sequence aims",
     R"(<fire><direction type="sequence">20</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="absolute">90</direction><speed>0.2</speed><bullet/></fire>
        <fire><direction type="sequence">20</direction><speed>0.3</speed><bullet/></fire>)",
     2, {{0.1, true}, {0.2, false}, {0.3, false}}},
    {"a sequence speed after an aimed shot depends, though its direction is absolute",
     R"(<fire><direction type="aim">0</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="absolute">90</direction><speed type="sequence">0.1</speed><bullet/></fire>)",
     2, {{0.1, true}, {0.2, true}}},
    {"shots of a carrier aimed at the player depend, in any direction; those of a fixed carrier do not",
     R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bulletRef label="carrier"><param>0.01</param></bulletRef></fire>
        <fire><direction type="absolute">180</direction><speed>0.02</speed><bulletRef label="carrier"><param>0.02</param></bulletRef></fire>)",
     4, {{0.01, true}, {0.02, false}, {0.31, true}, {0.32, false}},
     R"(<bullet label="carrier"><action><wait>1</wait>
        <fire><direction type="absolute">90</direction><speed>0.3+$1</speed><bullet/></fire>
        </action></bullet>)"},
    {"a relative shot of an aimed carrier depends; of a fixed one it does not",
     R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bulletRef label="carrier"><param>0.01</param></bulletRef></fire>
        <fire><direction type="absolute">180</direction><speed>0.02</speed><bulletRef label="carrier"><param>0.02</param></bulletRef></fire>)",
     4, {{0.01, true}, {0.02, false}, {0.31, true}, {0.32, false}},
     R"(<bullet label="carrier"><action><wait>1</wait>
        <fire><direction type="relative">45</direction><speed>0.3+$1</speed><bullet/></fire>
        </action></bullet>)"},
    {"a bullet turned towards the player depends from the frame its turn starts",
     R"(<fire><direction type="absolute">180</direction><speed>0.1</speed><bullet><action><wait>5</wait>
          <changeDirection><direction type="aim">0</direction><term>10</term></changeDirection></action></bullet></fire>
        <fire><direction type="absolute">180</direction><speed>0.2</speed><bullet><action><wait>5</wait>
          <changeDirection><direction type="absolute">90</direction><term>10</term></changeDirection></action></bullet></fire>)",
     6, {{0.1, true}, {0.2, false}}},
    {"... and not before it",
     R"(<fire><direction type="absolute">180</direction><speed>0.1</speed><bullet><action><wait>5</wait>
          <changeDirection><direction type="aim">0</direction><term>10</term></changeDirection></action></bullet></fire>)",
     5, {{0.1, false}}},
    {"the emitter turned towards the player makes its relative shots depend, not its absolute ones",
     R"(<changeDirection><direction type="aim">0</direction><term>2</term></changeDirection><wait>3</wait>
        <fire><direction type="relative">0</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="absolute">0</direction><speed>0.2</speed><bullet/></fire>)",
     5, {{0.1, true}, {0.2, false}}},
    {"the emitter turned to an absolute direction keeps its relative shots fixed",
     R"(<changeDirection><direction type="absolute">90</direction><term>2</term></changeDirection><wait>3</wait>
        <fire><direction type="relative">0</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="absolute">0</direction><speed>0.2</speed><bullet/></fire>)",
     5, {{0.1, false}, {0.2, false}}},
    {"once an aimed bullet that can draw from $rand lives, every later draw depends",
     R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bullet><action>
          <wait>1+$rand*3</wait><vanish/></action></bullet></fire>
        <wait>1</wait>
        <fire><direction type="absolute">$rand*360</direction><speed>0.1</speed><bullet/></fire>
        <fire><direction type="absolute">90</direction><speed>0.2</speed><bullet/></fire>)",
     3, {{0.1, true}, {0.2, false}}},
    {"an aimed bullet that cannot draw leaves later draws fixed",
     R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bullet><action>
          <wait>10</wait><vanish/></action></bullet></fire>
        <wait>1</wait>
        <fire><direction type="absolute">$rand*360</direction><speed>0.1</speed><bullet/></fire>)",
     3, {{0.01, true}, {0.1, false}}},
    {"an aimed bullet whose children could draw shares the generator too",
     R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bulletRef label="drawer"/></fire>
        <wait>1</wait>
        <fire><direction type="absolute">$rand*360</direction><speed>0.1</speed><bullet/></fire>)",
     3, {{0.01, true}, {0.1, true}},
     R"(<bullet label="drawer"><action><wait>50</wait><fire><direction>$rand</direction><bullet/></fire>
        </action></bullet>)"},
    // The pool: 60 frames of 100 shots aimed at the player, at 8 px a frame, are 6,000
    // dependent bullets; standing, each leaves the field within a few frames, but on another
    // way any of them might still be alive. With 4,000 fixed bullets that never move, 10,000
    // could be alive on some way (the pool's size), so the shot after them may be refused
    // there; with 3,000 aimed (7,000 at most) it cannot be.
    {"once the dependent bullets fired so far and the fixed ones could fill the pool, every later shot depends",
     R"(<repeat><times>4000</times><action><fire><direction type="absolute">0</direction><speed>0</speed><bullet/></fire></action></repeat>
        <repeat><times>60</times><action><repeat><times>100</times><action>
          <fire><direction type="aim">0</direction><speed>8</speed><bullet/></fire></action></repeat><wait>1</wait></action></repeat>
        <fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire>)",
     62, {{0.1, true}}},
    {"... while fewer aimed ones leave a slot free on every way",
     R"(<repeat><times>4000</times><action><fire><direction type="absolute">0</direction><speed>0</speed><bullet/></fire></action></repeat>
        <repeat><times>60</times><action><repeat><times>50</times><action>
          <fire><direction type="aim">0</direction><speed>8</speed><bullet/></fire></action></repeat><wait>1</wait></action></repeat>
        <fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire>)",
     62, {{0.1, false}}},
    {"a full pool without a dependent bullet keeps later shots fixed",
     R"(<repeat><times>9990</times><action><fire><direction type="absolute">0</direction><speed>0</speed><bullet/></fire></action></repeat>
        <wait>1</wait>
        <fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire>)",
     3, {{0.1, false}}},
    // The step budget (250,000 a frame): each "busy" bullet waits 100 frames, then runs
    // 30,000 rounds of a wait of 0 in one frame, 3 steps a round (the round, the wait, the
    // end of its action): 90,000 steps. Standing, these aimed bullets are still waiting, but
    // on another way three of them (270,000) could spend the budget before a later runner.
    {"once dependent runners could spend the frame's step budget, later runners depend",
     R"(<repeat><times>3</times><action><fire><direction type="aim">0</direction><speed>0.01</speed><bulletRef label="busy"/></fire></action></repeat>
        <wait>1</wait>
        <fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire>)",
     3, {{0.1, true}},
     R"(<bullet label="busy"><action><wait>100</wait><repeat><times>30000</times><action><wait>0</wait></action></repeat></action></bullet>)"},
    {"... while two of them (180,000) leave the budget to every way's later runners",
     R"(<repeat><times>2</times><action><fire><direction type="aim">0</direction><speed>0.01</speed><bulletRef label="busy"/></fire></action></repeat>
        <wait>1</wait>
        <fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire>)",
     3, {{0.1, false}},
     R"(<bullet label="busy"><action><wait>100</wait><repeat><times>30000</times><action><wait>0</wait></action></repeat></action></bullet>)"},
    {"a dependent runner whose rounds cannot be known before the run could spend any budget",
     R"(<fire><direction type="aim">0</direction><speed>0.01</speed><bulletRef label="busy"><param>30000</param></bulletRef></fire>
        <wait>1</wait>
        <fire><direction type="absolute">90</direction><speed>0.1</speed><bullet/></fire>)",
     3, {{0.1, true}},
     R"(<bullet label="busy"><action><wait>100</wait><repeat><times>$1</times><action>
          <fire><direction type="absolute">0</direction><speed>0</speed><bullet/></fire></action></repeat></action></bullet>)"},
};

class PlayerDependenceTest : public BarrageTest {};

TEST_F(PlayerDependenceTest, EachRuleMarksItsBulletsAndItsNearCaseStaysFixed) {
  for (const DependenceCase& c : Cases) {
    SCOPED_TRACE(c.name);
    StartClean();
    Start(Write("case.xml", Pattern(std::string("<action label=\"top\">") + c.top + "<wait>1000</wait></action>" +
                                    c.more)));
    ASSERT_EQ(ShownError, "");
    Frames(c.frames);
    ExpectDependentBySpeed(Bullets(), c.dependent, c.frames);
  }
}

// The restart: the barrage starts again RestartDelay (60) frames after its last top action
// ends. Frame 1 fires a shot of 0.3 px a frame and an aimed bullet whose action draws from
// $rand, so from then on every draw may come at another place in the sequence. The top's
// second wait, in frame 2, draws too when written "2+$rand": from then on when the top ends,
// and so the frame the next run starts in, may differ with the player (standing it ends in
// frame 4 and the next run starts in frame 64). The next run's first shot then depends,
// though it neither aims nor draws. Written "2", the wait ends the top in frame 4 on every
// way, and the next run's shot is as fixed as the first run's.
TEST_F(PlayerDependenceTest, ARunStartedByARestartASharedDrawMovedDepends) {
  const struct {
    const char* wait;
    bool secondDependent;
    std::int64_t sharedFrame;
  } cases[] = {{"2+$rand", true, 2}, {"2", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    StartClean();
    Start(Write("restart.xml", Pattern(std::string(R"(<action label="top">
        <fire><direction type="absolute">90</direction><speed>0.3</speed><bullet/></fire>
        <fire><direction type="aim">0</direction><speed>0.01</speed><bullet><action><wait>1+$rand*3</wait><vanish/></action></bullet></fire>
        <wait>1</wait><wait>)") + c.wait + "</wait></action>")));
    ASSERT_EQ(ShownError, "");
    Frames(63);
    EXPECT_EQ(Barrage.dependence.topsSharedFrame, c.sharedFrame);
    ASSERT_EQ(Barrage.topsStartFrame, 64) << "standing, the next run starts in frame 64";
    Frame();
    std::vector<bool> dependent;
    for (const BarrageBulletData* b : Bullets())
      if (std::fabs(b->mover.speed - 0.3) < 1e-9) dependent.push_back(b->mover.dependent);
    ASSERT_EQ(dependent.size(), 2U) << "the first run's shot and the second's";
    EXPECT_FALSE(dependent[0]) << "the first run's shot comes before anything depends";
    EXPECT_EQ(dependent[1], c.secondDependent);
  }
}

}  // namespace
