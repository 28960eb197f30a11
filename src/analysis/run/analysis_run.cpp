// The analysis of one pattern at one setting: the pattern run as a feed, the exact method
// while no bullet aims at the player, the search when one does.
#include "analysis/run/analysis_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "analysis/measures/bullet_record.h"
#include "analysis/measures/clearance.h"
#include "analysis/measures/longest_hold.h"
#include "analysis/measures/raise_bound.h"
#include "analysis/reach/exact_analysis.h"
#include "analysis/run/pattern_feed.h"
#include "analysis/search/way_search.h"

namespace {

using Clock = std::chrono::steady_clock;
// The seconds left before `deadline`, as the bisections ask for them.
auto SecondsLeft(Clock::time_point deadline) {
  return [deadline] { return std::chrono::duration<double>(deadline - Clock::now()).count(); };
}

// A search given less than this finds nothing worth the start-up.
constexpr double MinimumTrySeconds = 0.5;
// The searches that push each measure's bound up take at most this many times what the
// verdict's search took (and at least MinimumMeasureSeconds), within the budget: a folder of
// barrages must not cost its whole budget per file.
constexpr double MeasureSearchShare = 4.0;
constexpr double MinimumMeasureSeconds = 2.0;

void ShowFrame(void* context, std::int64_t done, std::int64_t) {
  auto* progress = static_cast<ProgressLine*>(context);
  if (progress != nullptr) ShowProgress(*progress, done);
}

}  // namespace

ContactRadii RadiiOf(const ProgramOptions& options) { return RadiiOr(options.hitbox, options.bulletRadius); }

namespace {

// The last region reachable before a closed set, one byte per position of the box.
std::vector<std::uint8_t> LastRegion(const ExactResult& result) {
  std::vector<std::uint8_t> region(static_cast<std::size_t>(ReachWidth) * ReachHeight, 0);
  for (int y = 0; y < ReachHeight; ++y)
    for (int x = 0; x < ReachWidth; ++x)
      region[static_cast<std::size_t>(y) * ReachWidth + x] =
          InReach(result.lastOpen, x + PlayerMinX, y + PlayerMinY) ? 1 : 0;
  return region;
}

// The exact method over the pattern's bullets, read into the answer. False when a shot
// aimed at the player before the sets closed, so that they prove nothing.
bool AnswerExactly(const ProgramOptions& options, std::int64_t frames, bool heat, ProgressLine* progress,
                   AnalysisAnswer& answer, const BulletFeed& feed) {
  ExactSettings settings;
  settings.frames = frames;
  settings.radii = RadiiOf(options);
  settings.heat = heat;
  settings.progress = ShowFrame;
  settings.progressContext = progress;
  const auto result = std::make_unique<ExactResult>(AnalyzeExact(feed, settings));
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
  if (!result->dodgeable) answer.region = LastRegion(*result);
  return true;
}

// The search through the real barrage, read into the answer.
void AnswerBySearch(const ProgramOptions& options, std::int64_t frames, double budgetSeconds, bool heat,
                    ProgressLine* progress, AnalysisAnswer& answer, PatternFeed& feed, int minHold = 1,
                    bool fixedForce = false) {
  SearchSettings settings;
  settings.minHold = minHold;
  // Where the fixed bullets force the holding (their exact hold is below the top) they are
  // walls: plans over held inputs, and over every bullet of them.
  settings.heldPlans = fixedForce;
  settings.wholeBullets = fixedForce;
  settings.heat = heat;
  settings.frames = frames;
  settings.radii = RadiiOf(options);
  settings.budgetSeconds = std::max(budgetSeconds, 0.0);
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

// The clearance and the hold over the recorded bullets, and the way at the clearance radius
// when asked for.
void MeasureExactly(const ProgramOptions& options, std::int64_t frames, bool wayAtClearance, AnalysisAnswer& answer,
                    const BulletFeed& feed, ProgressLine* progress) {
  const ContactRadii radii = RadiiOf(options);
  // The bar runs again for each run of the sets the measures make.
  const ProbeWatch watch{ShowFrame, progress};
  // The verdict already settled the given hitbox: dodgeable there, dodgeable below it.
  const double knownOpen = answer.verdict == Verdict::Dodgeable ? radii.hitbox : -1.0;
  answer.clearance = MeasureClearance(feed, frames, radii.bullet, knownOpen, watch);
  if (answer.verdict == Verdict::Dodgeable) {
    answer.hold = MeasureHold(feed, frames, radii, watch);
  } else {
    // Not even changing input every frame gets through: no hold does.
    answer.hold.measured = true;
    answer.hold.frames = 0;
    answer.hold.proven = true;
    answer.hold.atMost = 0;
  }
  if (wayAtClearance && answer.clearance.proven && answer.clearance.hitbox >= 0.0) {
    ExactSettings settings;
    settings.frames = frames;
    settings.radii = ContactRadii{answer.clearance.hitbox, radii.bullet};
    // The exact method reads the feed from where it stands: back to frame 0 first.
    if (!feed.rewind(feed.context, 0)) return;
    const auto way = std::make_unique<ExactResult>(AnalyzeExact(feed, settings));
    if (way->complete && way->dodgeable) {
      answer.clearanceWay = true;
      for (const PlayerStep& step : way->steps) answer.clearanceInputs.push_back(InputForStep(step));
    }
  }
}

// The clearance and the hold of the way the search found: the way replayed through the real
// barrage for the bullets along it (with no hit taken, no bullet is taken away, so they are
// the same at any hitbox it survives).
// The clearance of one way, replayed through the real barrage from frame 0; unmeasured when
// the replay failed.
ClearanceAnswer ClearanceAlong(const ProgramOptions& options, const std::vector<PlayerInput>& inputs,
                               const std::vector<PlayerStep>& path) {
  PatternFeed feed;
  StartPatternFeed(feed, options, true);
  const SteeredWorld world = PatternSteeredWorld(feed);
  WayApproach approach;
  std::vector<BulletPoint> bullets;
  bool replayed = true;
  for (std::size_t t = 0; t < inputs.size() && replayed; ++t) {
    bool hit = false;
    replayed = world.step(world.context, inputs[t], bullets, hit) == FeedFrame;
    const PlayerStep& at = path[t + 1];
    if (replayed) AddApproach(approach, static_cast<std::int64_t>(t) + 1, at.dx, at.dy, bullets);
  }
  StopPatternFeed(feed);
  if (!replayed) return ClearanceAnswer{};
  return ClearanceOfWay(approach, RadiiOf(options).bullet);
}

void MeasureTheWay(const ProgramOptions& options, AnalysisAnswer& answer) {
  answer.clearance.measured = true;
  answer.hold.measured = true;
  if (answer.verdict != Verdict::Dodgeable) return;  // nothing known either way
  const ClearanceAnswer clearance = ClearanceAlong(options, answer.inputs, answer.path);
  if (!clearance.measured) return;
  answer.clearance = clearance;
  std::vector<PlayerStep> steps;
  for (const PlayerInput& input : answer.inputs) steps.push_back(StepFor(input));
  answer.hold = HoldOfWay(steps);
  if (answer.clearance.hitbox >= 0.0) {
    answer.clearanceWay = true;
    answer.clearanceInputs = answer.inputs;
  }
}

// What the bullets that do not depend on the player prove about the whole barrage: every way
// through it survives them too. Their verdict, and their clearance and hold (upper bounds).
struct FixedBounds {
  bool complete = false;  // the exact method ran to its end over them
  bool closes = false;    // they close the field: the barrage is proven undodgeable
  std::unique_ptr<ExactResult> result;
  ClearanceAnswer clearance;
  HoldAnswer hold;
};

FixedBounds BoundByFixedBullets(const ProgramOptions& options, std::int64_t frames, bool measures,
                                ProgressLine* progress) {
  FixedBounds bounds;
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  feed.fixedOnly = true;
  BulletRecord record = StartBulletRecord(PatternBulletFeed(feed));
  const BulletFeed fixed = RecordedFeed(record);
  ExactSettings settings;
  settings.frames = frames;
  settings.radii = RadiiOf(options);
  settings.progress = ShowFrame;
  settings.progressContext = progress;
  bounds.result = std::make_unique<ExactResult>(AnalyzeExact(fixed, settings));
  bounds.complete = bounds.result->complete;
  bounds.closes = bounds.complete && !bounds.result->dodgeable;
  if (bounds.complete && measures) {
    const ProbeWatch watch{ShowFrame, progress};
    const ContactRadii radii = RadiiOf(options);
    bounds.clearance = MeasureClearance(fixed, frames, radii.bullet, bounds.closes ? -1.0 : radii.hitbox, watch);
    if (!bounds.closes) bounds.hold = MeasureHold(fixed, frames, radii, watch);
  }
  StopPatternFeed(feed);
  return bounds;
}

// The fixed bullets' measures as upper bounds of the way's own: both given, proven where
// they meet. A measure at the top of its range bounds nothing from above.
void BracketMeasures(const FixedBounds& bounds, AnalysisAnswer& answer) {
  ClearanceAnswer& c = answer.clearance;
  const ClearanceAnswer& upper = bounds.clearance;
  if (upper.proven && !upper.atTop) {
    if (upper.hitbox < 0) {
      // Even a hitbox of 0 is hit by the fixed bullets alone.
      c = upper;
    } else {
      c.measured = true;
      c.atMost = upper.hitbox;
      c.proven = c.hitbox == c.atMost;
    }
  }
  HoldAnswer& h = answer.hold;
  if (bounds.hold.proven && bounds.hold.frames < MaxHold) {
    h.measured = true;
    h.atMost = bounds.hold.frames;
    h.proven = h.frames == h.atMost && h.frames > 0;
  }
}

// The barrage proven undodgeable by its fixed bullets: the answer the exact method gives
// over them, with the clearance as an upper bound only (a smaller hitbox might get through
// once the aimed shots are dodged too).
void AnswerByFixedBullets(const FixedBounds& bounds, AnalysisAnswer& answer) {
  const ExactResult& result = *bounds.result;
  answer = AnalysisAnswer{};
  answer.method = Method::Exact;
  answer.verdict = Verdict::Undodgeable;
  answer.closedByFixed = true;
  answer.frames = result.frames;
  answer.closedFrame = result.closedFrame;
  answer.area = result.area;
  answer.bullets = result.bullets;
  answer.region = LastRegion(result);
  if (!bounds.clearance.measured) return;
  answer.hold = HoldAnswer{true, 0, true, 0};
  answer.clearance = bounds.clearance;
  if (bounds.clearance.hitbox >= 0) {
    answer.clearance.hitbox = -1.0;
    answer.clearance.proven = false;
    answer.clearance.atMost = bounds.clearance.hitbox;
  }
}

// The clearance from below, pushed up by searching again at larger hitboxes: a bisection in
// 1/16 px between the way's own clearance and the proven upper bound (the top, 100, when none is
// known), each try with an even share of the budget left. A hitbox at which a way is found
// is a lower bound with its way in hand (its own clearance, at least that hitbox); one at
// which none is found bounds nothing, but the bisection keeps below it. It stops with the
// bound it has when the budget runs out.
void RaiseClearanceBySearch(const ProgramOptions& options, std::int64_t frames, Clock::time_point deadline,
                            AnalysisAnswer& answer) {
  ClearanceAnswer& c = answer.clearance;
  if (c.proven || c.atTop || c.hitbox < 0) return;
  const auto steps = [](double hitbox) { return static_cast<int>(std::floor(hitbox * ClearanceStepsPerPixel)); };
  const int high = c.atMost >= 0 ? steps(c.atMost) + 1 : MaxClearanceSteps + 1;  // not yet found
  RaiseBound(steps(c.hitbox), high, MinimumTrySeconds, SecondsLeft(deadline), [&](int middle, double seconds) {
    ProgramOptions at = options;
    at.hitbox = static_cast<double>(middle) / ClearanceStepsPerPixel;
    PatternFeed feed;
    StartPatternFeed(feed, at, true);
    AnalysisAnswer found;
    AnswerBySearch(at, frames, seconds, false, nullptr, found, feed, 1, answer.hold.atMost >= 0);
    StopPatternFeed(feed);
    if (found.verdict != Verdict::Dodgeable) return -1;
    // Measured at the given bullet radius; a way that took no hit at a hitbox survives it.
    const ClearanceAnswer own = ClearanceAlong(options, found.inputs, found.path);
    if (!own.measured || own.hitbox < *at.hitbox) return -1;
    const double atMost = c.atMost;
    c = own;
    c.atMost = atMost;
    answer.clearanceWay = true;
    answer.clearanceInputs = found.inputs;
    return c.atTop ? MaxClearanceSteps : steps(own.hitbox);
  });
  c.proven = c.atMost >= 0 && c.hitbox >= c.atMost;
}

// A way through found by searching with every input held at least `hold` frames, at the
// given radii, within `seconds`, with plans over held inputs and over every bullet where
// `fixedForce` says the fixed bullets force the holding; empty when none was found.
std::vector<PlayerInput> SearchHeldWay(const ProgramOptions& options, std::int64_t frames, int hold, double seconds,
                                       bool fixedForce) {
  PatternFeed feed;
  StartPatternFeed(feed, options, true);
  AnalysisAnswer found;
  AnswerBySearch(options, frames, seconds, false, nullptr, found, feed, hold, fixedForce);
  StopPatternFeed(feed);
  return found.verdict == Verdict::Dodgeable ? found.inputs : std::vector<PlayerInput>{};
}

HoldAnswer HoldOfInputs(const std::vector<PlayerInput>& inputs) {
  std::vector<PlayerStep> steps;
  for (const PlayerInput& input : inputs) steps.push_back(StepFor(input));
  return HoldOfWay(steps);
}

// The hold from below, pushed up as the clearance is: a bisection between the way's shortest
// input and the proven upper bound (60 when none is known), each try a search whose every
// input is held at least that long, with an even share of the time left. A proven upper bound
// is tried first.
void RaiseHoldBySearch(const ProgramOptions& options, std::int64_t frames, Clock::time_point deadline,
                       AnalysisAnswer& answer) {
  HoldAnswer& h = answer.hold;
  if (h.frames > 0 && !answer.holdWay) {
    answer.holdWay = true;
    answer.holdInputs = answer.inputs;
  }
  if (h.proven || h.frames <= 0 || h.frames >= MaxHold) return;
  const auto attempt = [&](int middle, double seconds) {
    // The fixed bullets' exact hold below the top: they force the holding, so some plans are
    // made over held inputs.
    const std::vector<PlayerInput> way = SearchHeldWay(options, frames, middle, seconds, h.atMost >= 0);
    const HoldAnswer own = HoldOfInputs(way);
    if (way.empty() || own.frames < middle) return -1;
    h.frames = own.frames;
    answer.holdInputs = way;
    return own.frames;
  };
  RaiseHoldBound(h.frames, h.atMost, MaxHold, MinimumTrySeconds, SecondsLeft(deadline), attempt);
  h.proven = h.atMost >= 0 && h.frames >= h.atMost;
}

// A way that keeps every input at least the proven hold long, for the witness: the exact
// method proves the hold without keeping such a way, so the search looks for one.
void FindWayAtProvenHold(const ProgramOptions& options, std::int64_t frames, Clock::time_point deadline,
                         AnalysisAnswer& answer) {
  const int hold = answer.hold.frames;
  if (hold <= 0) return;
  const HoldAnswer own = HoldOfInputs(answer.inputs);
  if (own.frames >= hold) {
    answer.holdWay = true;
    answer.holdInputs = answer.inputs;
    return;
  }
  const std::vector<PlayerInput> way =
      SearchHeldWay(options, frames, hold, std::chrono::duration<double>(deadline - Clock::now()).count(), hold < MaxHold);
  if (!way.empty() && HoldOfInputs(way).frames >= hold) {
    answer.holdWay = true;
    answer.holdInputs = way;
  }
}

// The search through the real barrage over `frames` (its first run's span shared by every
// way when none is given), its measures bracketed by the fixed bullets' bounds.
AnalysisAnswer AnalyzeAimedOver(const ProgramOptions& given, const FixedBounds& bounds, std::int64_t aimedFrame,
                                Clock::time_point deadline, const AnalysisRequest& request,
                                std::int64_t frames = 0) {
  ProgramOptions options = given;
  if (frames == 0) {
    frames = bounds.result->frames;
    options.lastFrame = frames;
  }
  AnalysisAnswer answer;
  PatternFeed feed;
  StartPatternFeed(feed, options, true);
  const Clock::time_point searchStart = Clock::now();
  AnswerBySearch(options, frames, std::chrono::duration<double>(deadline - searchStart).count(), request.heat,
                 request.progress, answer, feed, 1, bounds.hold.proven && bounds.hold.frames < MaxHold);
  const double searchSeconds = std::chrono::duration<double>(Clock::now() - searchStart).count();
  // Each measure's searches get their own share, within what is left of the budget.
  const auto measureDeadline = [&] {
    return std::min(deadline, Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                                 std::max(MinimumMeasureSeconds, MeasureSearchShare * searchSeconds))));
  };
  answer.aimedFrame = aimedFrame;
  StopPatternFeed(feed);
  if (request.measures) {
    MeasureTheWay(options, answer);
    if (bounds.complete) BracketMeasures(bounds, answer);
    if (answer.verdict == Verdict::Dodgeable) {
      RaiseClearanceBySearch(options, frames, measureDeadline(), answer);
      RaiseHoldBySearch(options, frames, measureDeadline(), answer);
    }
  }
    return answer;
}

}  // namespace

std::int64_t AnalysisFrames(const ProgramOptions& options) {
  if (options.lastFrame != 0) return options.lastFrame;
  return options.patternPath.empty() ? DefaultSpiralAnalysisFrames : MaxAnalysisFrames;
}

ProgramOptions WithAnalysisSpan(const ProgramOptions& given) {
  ProgramOptions options = given;
  if (options.lastFrame != 0) return options;
  if (options.patternPath.empty()) {
    options.lastFrame = DefaultSpiralAnalysisFrames;
    return options;
  }
  // The feed ends before the first run's restart, or where the first way could restart when
  // the restart's frame may differ with the player.
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  const BulletFeed run = PatternBulletFeed(feed);
  std::vector<BulletPoint> bullets;
  while (feed.frame < MinimumAnalysisFrames && run.next(run.context, bullets) == FeedFrame) bullets.clear();
  // A shorter first run is played on for the minute: past a restart that may differ, the
  // bullets are dependent, as with --frames.
  if (feed.frame < MinimumAnalysisFrames) options.lastFrame = MinimumAnalysisFrames;
  StopPatternFeed(feed);
  return options;
}

AnalysisAnswer AnalyzePattern(const ProgramOptions& given, const AnalysisRequest& request) {
  const ProgramOptions options = WithAnalysisSpan(given);
  // --budget is the whole search's time: the verdict's and the measures' searches share it.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(options.budgetSeconds.value_or(DefaultBudgetSeconds)));
  const std::int64_t frames = AnalysisFrames(options);
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  feed.stopWhenAimed = true;
  AnalysisAnswer answer;
  // The bullets are recorded as the verdict runs, so that the measures run them again at
  // every radius and hold without simulating the pattern again.
  BulletRecord record = StartBulletRecord(PatternBulletFeed(feed));
  const BulletFeed recorded = RecordedFeed(record);
  const bool exact = AnswerExactly(options, frames, request.heat, request.progress, answer, recorded);
  if (exact && request.measures)
    MeasureExactly(options, frames, request.wayAtClearance, answer, recorded, request.progress);
  const std::int64_t aimedFrame = feed.aimedFrame;
  StopPatternFeed(feed);
  record = BulletRecord{};
  if (exact && request.measures && request.wayAtHold && answer.verdict == Verdict::Dodgeable)
    FindWayAtProvenHold(options, frames, deadline, answer);
  if (!exact) {
    // A shot aimed at the player before the sets closed: where the player goes changes the
    // bullets. The bullets that do not depend on it bound every way from above; if they
    // close the field that is a proof, otherwise the answer comes from a search through the
    // real barrage.
    const FixedBounds bounds = BoundByFixedBullets(options, frames, request.measures, request.progress);
    if (bounds.closes) {
      AnswerByFixedBullets(bounds, answer);
      answer.aimedFrame = aimedFrame;
      return answer;
    }
    // The first run's span as every way shares it, found over the fixed bullets: each way's own
    // restart could come elsewhere when its timing depends on the player.
    if (options.lastFrame == 0 && bounds.complete) return AnalyzeAimedOver(options, bounds, aimedFrame, deadline, request);
    return AnalyzeAimedOver(options, bounds, aimedFrame, deadline, request, frames);
  }
  return answer;
}

