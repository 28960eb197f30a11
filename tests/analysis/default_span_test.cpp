// The span the analysis covers when --frames is not given: the longer of the barrage's first
// run and a minute (3,600 frames), at most 36,000; --frames sets it outright.
#include <string>

#include "analysis/analysis_fixture.h"

namespace {

// A top action of one wait, with one bullet fired straight up at its start so that the field
// is not empty. The action runs from frame 1 for `wait` frames and the barrage restarts 60
// frames after it ends: its first run is frames 1 to wait + 60.
std::string Waits(const std::string& wait) {
  return Pattern("<action label=\"top\"><fire><direction type=\"absolute\">0</direction><speed>3</speed>"
                 "<bullet/></fire><wait>" +
                 wait + "</wait></action>");
}

class DefaultSpanTest : public AnalysisTest {
 protected:
  // The answer without its measures: the span is the verdict's.
  AnalysisAnswer Verdict(const ProgramOptions& options) {
    std::string error;
    EXPECT_TRUE(CheckPatternFile(options.patternPath, error)) << error;
    AnalysisRequest request;
    request.measures = false;
    return AnalyzePattern(options, request);
  }
};

TEST_F(DefaultSpanTest, TheLongerOfTheFirstRunAndAMinuteAtMost36000) {
  struct Case {
    const char* name;
    std::string wait;
    std::int64_t given;     // --frames, 0 for none
    std::int64_t firstRun;  // wait + 60, by hand
    std::int64_t resolved;  // the options' lastFrame: 0 leaves the first run to its restart
    std::int64_t frames;    // frames the answer covers
  };
  const Case cases[] = {
      // 100 + 60 = 160 frames, under a minute: a minute, on through the restarts.
      {"short.xml", "100", 0, 160, 3600, 3600},
      // 4000 + 60 = 4060, over a minute: the first run to its restart.
      {"long.xml", "4000", 0, 4060, 0, 4060},
      // 40000 + 60 = 40060: cut at 36,000.
      {"past.xml", "40000", 0, 36000, 0, 36000},
      // --frames sets it, shorter or longer than the first run.
      {"given.xml", "100", 500, 160, 500, 500},
      {"given_long.xml", "4000", 3000, 4060, 3000, 3000},
  };
  for (const Case& c : cases) {
    ProgramOptions options = OptionsFor(Write(c.name, Waits(c.wait)), c.given, 2.0, 4.0);
    EXPECT_EQ(FirstRunFrames(OptionsFor(options.patternPath, 0, 2.0, 4.0)), c.firstRun) << c.name;
    const ProgramOptions spanned = WithAnalysisSpan(options);
    EXPECT_EQ(spanned.lastFrame, c.resolved) << c.name;
    // The sanitizers' build, some twenty times slower, keeps to the options for the runs of a
    // minute and longer (the longest is the exact method over 36,000 frames).
    if (Sanitized && c.frames >= 3600) continue;
    const AnalysisAnswer answer = Verdict(options);
    EXPECT_EQ(answer.method, Method::Exact) << c.name;
    EXPECT_EQ(answer.verdict, Verdict::Dodgeable) << c.name;
    EXPECT_EQ(answer.frames, c.frames) << c.name;
  }
  // The spirals keep 3,600.
  EXPECT_EQ(WithAnalysisSpan(ProgramOptions{}).lastFrame, 3600);
}

// The first run every way shares decides, not the standing run's. A shot aimed away in frame
// 101 draws from $rand every frame it lives, so the draw for the last wait (frame 401) comes
// at another place in the sequence on another way, and another way may restart from frame
// 401 + 60: the first run every way shares is frames 1 to 460. Standing, the wait drawn is
// about 3,875 frames and the barrage would restart after frame 4,300, past a minute; the
// default is still a minute, played on through whatever restarts each way meets. With the
// wait written out, the restart is every way's and the first run (100 + 300 + 3875 + 60 =
// 4335 frames) is the span.
TEST_F(DefaultSpanTest, ARestartThatMayDifferSpansAMinuteFromTheFramesEveryWayShares) {
  const auto barrage = [](const std::string& wait) {
    return Pattern(
        "<action label=\"top\"><wait>100</wait><fire><direction type=\"aim\">180</direction><speed>1</speed>"
        "<bullet><action><repeat><times>1000</times><action><wait>1+$rand*0.5</wait></action></repeat></action>"
        "</bullet></fire><wait>300</wait><wait>" +
        wait + "</wait></action>");
  };
  const ProgramOptions drawn = OptionsFor(Write("drawn.xml", barrage("($rand-0.6)*4000+3500")), 0, 2.0, 4.0);
  EXPECT_EQ(FirstRunFrames(drawn), 460);
  EXPECT_EQ(WithAnalysisSpan(drawn).lastFrame, 3600);
  const ProgramOptions written = OptionsFor(Write("written.xml", barrage("3875")), 0, 2.0, 4.0);
  EXPECT_EQ(FirstRunFrames(written), 4335);
  EXPECT_EQ(WithAnalysisSpan(written).lastFrame, 0);
}

}  // namespace
