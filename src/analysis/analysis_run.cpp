// The analysis of one pattern at one setting: the pattern run as a feed, the exact method
// while no bullet aims at the player, the search when one does.
#include "analysis/analysis_run.h"

#include <memory>

#include "analysis/exact_analysis.h"
#include "analysis/pattern_feed.h"
#include "analysis/way_search.h"

namespace {

void ShowFrame(void* context, std::int64_t done, std::int64_t) {
  auto* progress = static_cast<CaptureProgress*>(context);
  if (progress != nullptr) ShowProgress(*progress, done);
}

}  // namespace

ContactRadii RadiiOf(const ProgramOptions& options) { return RadiiOr(options.hitbox, options.bulletRadius); }

namespace {

// The exact method over the pattern's bullets, read into the answer. False when a shot
// aimed at the player before the sets closed, so that they prove nothing.
bool AnswerExactly(const ProgramOptions& options, std::int64_t frames, bool heat, CaptureProgress* progress,
                   AnalysisAnswer& answer, PatternFeed& feed) {
  ExactSettings settings;
  settings.frames = frames;
  settings.radii = RadiiOf(options);
  settings.heat = heat;
  settings.progress = ShowFrame;
  settings.progressContext = progress;
  const auto result = std::make_unique<ExactResult>(AnalyzeExact(PatternBulletFeed(feed), settings));
  if (!result->complete) return false;
  answer.method = Method::Exact;
  answer.frames = result->frames;
  answer.closedFrame = result->closedFrame;
  answer.verdict = result->dodgeable ? Verdict::Dodgeable : Verdict::Undodgeable;
  answer.area = result->area;
  answer.bullets = result->bullets;
  answer.heat = result->heat;
  for (const PlayerStep& step : result->steps) answer.inputs.push_back(InputForStep(step));
  answer.path = result->path;
  if (!result->dodgeable) {
    answer.region.assign(static_cast<std::size_t>(ReachWidth) * ReachHeight, 0);
    for (int y = 0; y < ReachHeight; ++y)
      for (int x = 0; x < ReachWidth; ++x)
        answer.region[static_cast<std::size_t>(y) * ReachWidth + x] =
            InReach(result->lastOpen, x + PlayerMinX, y + PlayerMinY) ? 1 : 0;
  }
  return true;
}

// The search through the real barrage, read into the answer.
void AnswerBySearch(const ProgramOptions& options, std::int64_t frames, bool heat, CaptureProgress* progress,
                    AnalysisAnswer& answer, PatternFeed& feed) {
  SearchSettings settings;
  settings.heat = heat;
  settings.frames = frames;
  settings.radii = RadiiOf(options);
  settings.budgetSeconds = options.budgetSeconds.value_or(DefaultBudgetSeconds);
  settings.progress = ShowFrame;
  settings.progressContext = progress;
  const SearchResult result = SearchWayThrough(PatternSteeredWorld(feed), settings);
  answer = AnalysisAnswer{};
  answer.method = Method::Search;
  answer.frames = result.frames;
  answer.searchedFrames = result.reached;
  answer.verdict = result.found ? Verdict::Dodgeable : Verdict::NotFound;
  if (result.found) {
    for (const PlayerStep& step : result.steps) answer.inputs.push_back(InputForStep(step));
    answer.path = result.path;
    answer.bullets = result.bullets;
    answer.heat = result.heat;
  }
}

}  // namespace

std::int64_t AnalysisFrames(const ProgramOptions& options) {
  if (options.lastFrame != 0) return options.lastFrame;
  return options.patternPath.empty() ? DefaultSpiralAnalysisFrames : MaxAnalysisFrames;
}

AnalysisAnswer AnalyzePattern(const ProgramOptions& options, const AnalysisRequest& request) {
  const std::int64_t frames = AnalysisFrames(options);
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  feed.stopWhenAimed = true;
  AnalysisAnswer answer;
  const bool exact = AnswerExactly(options, frames, request.heat, request.progress, answer, feed);
  const std::int64_t aimedFrame = feed.aimedFrame;
  StopPatternFeed(feed);
  if (!exact) {
    // A shot aimed at the player before the sets closed: where the player goes changes the
    // bullets, so the answer comes from a search through the real barrage instead.
    StartPatternFeed(feed, options, true);
    AnswerBySearch(options, frames, request.heat, request.progress, answer, feed);
    answer.aimedFrame = aimedFrame;
    StopPatternFeed(feed);
  }
  return answer;
}
