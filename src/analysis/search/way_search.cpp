// The search: plan with the exact sets over the bullets last seen, try for real, keep or
// step back.
#include "analysis/search/way_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "analysis/reach/exact_analysis.h"
#include "analysis/reach/held_sets.h"

namespace {

// The bullets of a try, frame by frame, fed to the exact method as they are.
struct Recorded {
  const std::vector<std::vector<BulletPoint>>* frames;
  std::int64_t next = 0;
};

int RecordedNext(void* context, std::vector<BulletPoint>& bullets) {
  Recorded& r = *static_cast<Recorded*>(context);
  if (r.next >= static_cast<std::int64_t>(r.frames->size())) return FeedEnd;
  bullets = (*r.frames)[static_cast<std::size_t>(r.next)];
  r.next += 1;
  return FeedFrame;
}

bool RecordedRewind(void* context, std::int64_t frame) {
  static_cast<Recorded*>(context)->next = frame;
  return true;
}

// The most frames a held plan looks ahead: its grids take 2.5 MB a frame kept, and it keeps
// about twice the square root of its frames.
constexpr std::int64_t HeldPlanFrames = 160;

// The eight quick directions.
constexpr PlayerStep Quick[8] = {{-4, 0}, {-3, 3}, {0, 4}, {3, 3}, {4, 0}, {3, -3}, {0, -4}, {-3, -3}};

// The input a way keeps at its end, as an index of DistinctSteps (-1 before frame 1, free to
// begin any), and for how many frames it has kept it.
void HeldAtEnd(const std::vector<PlayerStep>& kept, int& input, int& frames) {
  input = -1;
  frames = 0;
  if (kept.empty()) return;
  const PlayerStep last = kept.back();
  for (int m = 0; m < DistinctStepCount; ++m)
    if (DistinctSteps[m].dx == last.dx && DistinctSteps[m].dy == last.dy) input = m;
  for (auto it = kept.rbegin(); it != kept.rend() && it->dx == last.dx && it->dy == last.dy; ++it) frames += 1;
}

// A free plan held in blocks of `hold` frames, each one input: the one whose move, held the
// block through, lands nearest where the plan itself would have gone by the block's end; the
// first `still` frames go on with the input the way keeps, until it has lasted the hold.
// Cheap, and enough where the field is open; where it is tight the plans made over held
// inputs find what this misses.
void HoldInBlocks(std::vector<PlayerStep>& plan, int hold, int input, int still) {
  if (hold <= 1) return;
  const std::size_t first = std::min(plan.size(), static_cast<std::size_t>(std::max(0, still)));
  if (input >= 0) std::fill(plan.begin(), plan.begin() + static_cast<std::ptrdiff_t>(first), DistinctSteps[input]);
  for (std::size_t start = first; start < plan.size(); start += static_cast<std::size_t>(hold)) {
    const std::size_t end = std::min(plan.size(), start + static_cast<std::size_t>(hold));
    int dx = 0, dy = 0;
    for (std::size_t f = start; f < end; ++f) {
      dx += plan[f].dx;
      dy += plan[f].dy;
    }
    const int length = static_cast<int>(end - start);
    PlayerStep best = DistinctSteps[0];
    int bestDistance = -1;
    for (const PlayerStep& m : DistinctSteps) {
      const int ex = m.dx * length - dx, ey = m.dy * length - dy;
      const int distance = ex * ex + ey * ey;
      if (bestDistance < 0 || distance < bestDistance) {
        best = m;
        bestDistance = distance;
      }
    }
    std::fill(plan.begin() + static_cast<std::ptrdiff_t>(start), plan.begin() + static_cast<std::ptrdiff_t>(end), best);
  }
}

// The frames of `seen` from `from` on to `frames` in all, run standing still after the try:
// the bullets a plan is made over. Fewer when the run ends.
void SeeAhead(const SteeredWorld& world, std::vector<std::vector<BulletPoint>>& seen, std::size_t from,
              std::int64_t frames, bool whole) {
  if (frames > static_cast<std::int64_t>(seen.size())) seen.resize(static_cast<std::size_t>(frames));
  if (from >= seen.size()) return;
  const bool untouchable = whole && world.untouchable != nullptr;
  if (untouchable) world.untouchable(world.context, true);
  for (std::size_t f = from; f < seen.size(); ++f) {
    bool struck = false;
    if (world.step(world.context, PlayerInput{}, seen[f], struck) != FeedFrame) {
      seen.resize(f);
      break;
    }
  }
  if (untouchable) world.untouchable(world.context, false);
}

// A small generator for the choices of end positions.
std::uint64_t NextChoice(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return (state >> 17) | 1u;
}

}  // namespace

void KeepHeld(std::vector<PlayerStep>& plan, int hold, int input, int frames) {
  if (hold <= 1) return;
  PlayerStep current = input >= 0 ? DistinctSteps[input] : PlayerStep{0, 0};
  bool free = input < 0 || frames >= hold;
  for (PlayerStep& step : plan) {
    const bool same = step.dx == current.dx && step.dy == current.dy;
    if (!same && !free) step = current;
    if (step.dx == current.dx && step.dy == current.dy) {
      frames += 1;
    } else {
      current = step;
      frames = 1;
    }
    free = frames >= hold;
  }
}

SearchResult SearchWayThrough(const SteeredWorld& world, const SearchSettings& settings) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(settings.budgetSeconds));
  SearchResult result;
  std::int64_t total = settings.frames;
  const int hold = std::max(1, settings.minHold);
  // What is kept is a multiple of the hold, as the blocks of a free plan held in blocks are.
  const int keep = (std::max(1, settings.keep) + hold - 1) / hold * hold;
  const int horizon = std::max(keep, settings.horizon);

  // What is kept: frames 1 .. t, the barrage saved at every multiple of `keep`.
  std::vector<PlayerStep> kept;
  std::vector<PlayerStep> keptPath{PlayerStep{PlayerStartX, PlayerStartY}};
  std::vector<std::int32_t> keptBullets;
  std::vector<std::vector<BulletPoint>> keptFrames;  // only for the heat map
  std::vector<int> tries{0};  // tries made from each saved moment
  world.save(world.context, 0);
  std::vector<PlayerStep> plan;
  std::vector<std::vector<BulletPoint>> seen;
  std::vector<PlayerStep> seenPath;
  std::uint64_t choices = 0x9E3779B97F4A7C15ull;
  auto exact = std::make_unique<ExactResult>();
  auto heldSpace = std::make_unique<HeldPlanSpace>();
  bool replanHere = false;
  // Levels the next step back goes, and how far the search had got at the last one.
  int stepBack = 1;
  std::int64_t reachedAtStepBack = -1;
  int quickRuns = 0;     // long steps back
  bool farNext = false;  // the next plan looks far ahead

  while (static_cast<std::int64_t>(kept.size()) < total) {
    result.frames = total;
    if (Clock::now() > deadline) return result;
    const std::int64_t t = static_cast<std::int64_t>(kept.size());
    const int level = static_cast<int>(t / keep);
    // 1. Try the plan from the moment t for up to a horizon, for real.
    world.restore(world.context, level);
    const std::int64_t length = std::min<std::int64_t>(horizon, total - t);
    // A plan shorter than the try goes on as it ended: still, or moving on, which is what
    // passes a stream aimed at the player. A longer one goes on in the tries after this.
    const PlayerStep lastStep = !plan.empty() ? plan.back() : !kept.empty() ? kept.back() : PlayerStep{0, 0};
    if (static_cast<std::int64_t>(plan.size()) < length) plan.resize(static_cast<std::size_t>(length), lastStep);
    int heldInput = -1;
    int heldFrames = 0;
    HeldAtEnd(kept, heldInput, heldFrames);
    KeepHeld(plan, hold, heldInput, heldFrames);
    seen.assign(static_cast<std::size_t>(length), {});
    seenPath.clear();
    int x = keptPath.back().dx;
    int y = keptPath.back().dy;
    std::int64_t passed = 0;
    bool hit = false;
    for (std::int64_t f = 0; f < length; ++f) {
      const PlayerInput input = InputForStep(plan[static_cast<std::size_t>(f)]);
      bool struck = false;
      const int got = world.step(world.context, input, seen[static_cast<std::size_t>(f)], struck);
      if (got == FeedFailed) {
        result.failed = true;
        return result;
      }
      if (got == FeedEnd) {
        // The run ends here: nothing after it is asked about.
        total = t + f;
        seen.resize(static_cast<std::size_t>(f));
        break;
      }
      MovePlayer(x, y, input);
      seenPath.push_back(PlayerStep{x, y});
      if (struck) {
        hit = true;
        break;
      }
      passed = f + 1;
      if (passed == keep) world.save(world.context, level + 1);
    }
    result.reached = std::max(result.reached, t + passed);
    if (settings.progress != nullptr) settings.progress(settings.progressContext, result.reached, total);
    if (!hit && !replanHere && t + passed >= std::min(total, t + length)) {
      // 2. The whole horizon passed: keep its first frames (all of them at the end).
      const std::int64_t keepNow = t + passed >= total ? passed : keep;
      for (std::int64_t f = 0; f < keepNow; ++f) {
        kept.push_back(plan[static_cast<std::size_t>(f)]);
        keptPath.push_back(seenPath[static_cast<std::size_t>(f)]);
        keptBullets.push_back(static_cast<std::int32_t>(seen[static_cast<std::size_t>(f)].size()));
        if (settings.heat) keptFrames.push_back(seen[static_cast<std::size_t>(f)]);
      }
      plan.erase(plan.begin(), plan.begin() + keepNow);
      if (static_cast<int>(tries.size()) <= level + 1) tries.resize(static_cast<std::size_t>(level) + 2, 0);
      tries[static_cast<std::size_t>(level) + 1] = 0;
      continue;
    }
    // 3. A hit (or a step back to here): plan again over the bullets this try met, from
    // where the moment t stands.
    replanHere = false;
    tries[static_cast<std::size_t>(level)] += 1;
    if (tries[static_cast<std::size_t>(level)] > settings.triesPerStep && level > 0) {
      // 4. Too many tries from here: step back and plan afresh there. A step back that comes
      // without the search having got any further than at the last one goes twice as far:
      // the way was lost earlier, e.g. where a slow shot was aimed long before the hit.
      tries[static_cast<std::size_t>(level)] = 0;
      stepBack = result.reached > reachedAtStepBack ? 1 : std::min(2 * stepBack, level);
      reachedAtStepBack = result.reached;
      const int to = std::max(0, level - stepBack);
      // Back at the start, the next way is a new one: its steps back start short again.
      if (to == 0) reachedAtStepBack = -1;
      for (std::size_t l = static_cast<std::size_t>(to) + 1; l < tries.size(); ++l) tries[l] = 0;
      const std::int64_t back = static_cast<std::int64_t>(to) * keep;
      kept.resize(static_cast<std::size_t>(back));
      keptPath.resize(static_cast<std::size_t>(back) + 1);
      keptBullets.resize(static_cast<std::size_t>(back));
      if (settings.heat) keptFrames.resize(static_cast<std::size_t>(back));
      plan.clear();
      if (stepBack == 1) {
        // The way that led here failed: a different one must be planned from there.
        replanHere = true;
      } else if (++quickRuns % 2 == 0) {
        // Lost further back: plan from there far ahead, or run straight on in the next of
        // the eight quick directions, to meet what was aimed from a place far from the last ways.
        replanHere = true;
        farNext = true;
      } else {
        plan.assign(static_cast<std::size_t>(horizon), Quick[(quickRuns / 2) % 8]);
        replanHere = false;
      }
      continue;
    }
    // Every third try runs straight on in one of the eight quick directions, in turn
    // (sliding along the border where it meets it): aimed shots follow a way that dodges
    // them, so a way that keeps going is what passes them.
    const int tried = tries[static_cast<std::size_t>(level)];
    if (tried % 3 == 2) {
      plan.assign(static_cast<std::size_t>(length), Quick[(tried / 3 + level) % 8]);
      continue;
    }
    // Otherwise the bullets of the try stand for the bullets of the next: the exact sets
    // find the way that lasts longest among them, to an end chosen afresh each try.
    // A try stopped at its hit: the rest of the horizon is run standing still, to see the
    // bullets after it. Every fourth plan looks further ahead the same way.
    if (hit && settings.wholeBullets && world.untouchable != nullptr) {
      // The bullets that hit the try were taken away from the frames after it: the try is
      // run again with nothing taken away, so that a wall that hit it is planned over whole.
      world.restore(world.context, level);
      world.untouchable(world.context, true);
      for (std::size_t f = 0; f < seenPath.size(); ++f) {
        bool struck = false;
        world.step(world.context, InputForStep(plan[f]), seen[f], struck);
      }
      world.untouchable(world.context, false);
    }
    const bool farSight = farNext;
    farNext = false;
    // Early tries plan with bullets a little larger than they are and end deep inside the
    // region, to leave room for the aimed shots that move when the way does.
    ContactRadii planRadii = settings.radii;
    planRadii.bullet += tried <= 2 ? 2.0 : tried <= 4 ? 1.0 : 0.0;
    const bool deepest = tried % 2 == 1 || farSight;
    int input = -1;
    int heldFor = 0;
    HeldAtEnd(kept, input, heldFor);
    // With plans over held inputs, the planned tries 3 and 6 from each moment are made so
    // (the others are free plans cut into blocks, a twentieth of the work).
    if (hold > 1 && settings.heldPlans && !farSight && tried % 3 == 0) {
      // Planned over held inputs: the layered sets of the hold, from the input the way keeps
      // and how long it has kept it, so that the plan may change input at any frame once the
      // input has lasted the hold. It looks the hold and a horizon ahead, so that an input
      // begun near the try's end is seen through the frames it must then be kept.
      SeeAhead(world, seen, seenPath.size(),
               std::min<std::int64_t>(std::max<std::int64_t>(length, std::min<std::int64_t>(hold + horizon, HeldPlanFrames)),
                                      total - t), settings.wholeBullets);
      HeldPlanSettings held;
      held.radii = planRadii;
      held.hold = hold;
      held.startX = keptPath.back().dx;
      held.startY = keptPath.back().dy;
      held.startInput = input;
      held.startKept = heldFor;
      held.endChoice = NextChoice(choices);
      held.deepestEnd = deepest;
      held.blockFrames = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(seen.size()))));
      plan = PlanHeldWay(seen, held, *heldSpace);
      continue;
    }
    const std::int64_t wanted = farSight ? std::max<std::int64_t>(length, settings.lookahead) : length;
    SeeAhead(world, seen, seenPath.size(), std::min<std::int64_t>(wanted, total - t), settings.wholeBullets);
    Recorded recorded{&seen};
    ExactSettings exactSettings;
    exactSettings.frames = static_cast<std::int64_t>(seen.size());
    exactSettings.radii = planRadii;
    exactSettings.deepestEnd = deepest;
    exactSettings.startX = keptPath.back().dx;
    exactSettings.startY = keptPath.back().dy;
    exactSettings.endChoice = NextChoice(choices);
    exactSettings.wayToTheEnd = true;
    *exact = AnalyzeExact(BulletFeed{&recorded, RecordedNext, RecordedRewind}, exactSettings);
    plan = exact->steps;
    // Inputs held: the free plan cut into blocks.
    HoldInBlocks(plan, hold, input, input >= 0 ? hold - heldFor : 0);
  }
  if (settings.heat) {
    // The hit zones along the way, from the bullets of each kept frame.
    std::vector<std::int32_t> runs(static_cast<std::size_t>(ReachHeight) * (ReachWidth + 1), 0);
    auto scratch = std::make_unique<ReachSet>();
    for (const auto& frame : keptFrames)
      for (const BulletPoint& b : frame) RemoveHits(*scratch, b, settings.radii, runs.data());
    result.heat = SumHeatRuns(runs);
  }
  result.found = true;
  result.frames = total;
  result.steps = std::move(kept);
  result.path = std::move(keptPath);
  result.bullets = std::move(keptBullets);
  return result;
}
