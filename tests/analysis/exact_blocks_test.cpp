// The exact method over a real barrage with its sets kept in small blocks, so that reading
// the way back recomputes many blocks from their kept first sets (as a run past 4,096
// frames does with the default block): the way must still replay in play without a hit.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_fixture.h"
#include "analysis/reach/exact_analysis.h"
#include "analysis/run/pattern_feed.h"

namespace {

class ExactBlocks : public AnalysisTest {};

TEST_F(ExactBlocks, AWayReadBackAcrossBlocksReplaysInPlayWithoutAHit) {
  struct Case {
    const char* file;
    double bullet;
    std::int64_t block;
  };
  // Dense streams near the player, at the default and at a large radius, in blocks of 64
  // and of 7 (every block but the last recomputed).
  const Case cases[] = {
      {"middle/[Ikaruga]_rf_l.xml", 4, 64},
      {"middle/[Ikaruga]_rf_l.xml", 30, 64},
      {"middle/[Ikaruga]_rf_l.xml", 30, 7},
  };
  // The sanitizer stage, ten times slower, reads the first 200 frames (three blocks of 64).
  const std::int64_t frames = CorpusFrames(3600) < 3600 ? 200 : 600;
  for (const Case& c : cases) {
    const std::string path = std::string(Noiz2saFolder) + "/" + c.file;
    std::string error;
    ASSERT_TRUE(CheckPatternFile(path, error)) << error;
    const ProgramOptions options = OptionsFor(path, frames, 2, c.bullet);
    PatternFeed feed;
    StartPatternFeed(feed, options, false);
    feed.stopWhenAimed = true;
    ExactSettings settings;
    settings.frames = frames;
    settings.radii = RadiiOf(options);
    settings.blockFrames = c.block;
    const ExactResult result = AnalyzeExact(PatternBulletFeed(feed), settings);
    StopPatternFeed(feed);
    ASSERT_TRUE(result.complete) << c.file;
    ASSERT_TRUE(result.dodgeable) << c.file;
    std::vector<PlayerInput> inputs;
    for (const PlayerStep& step : result.steps) inputs.push_back(InputForStep(step));
    EXPECT_EQ(HitsInPlay(options, inputs), 0) << c.file << ", bullet " << c.bullet << ", blocks of " << c.block;
  }
}

}  // namespace
