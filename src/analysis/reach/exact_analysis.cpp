// The exact reachable-set analysis and the way through read back from its sets.
#include "analysis/reach/exact_analysis.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A position of `before` and a step that lead to q; the step (0, 0) is tried first.
bool StepInto(const ReachSet& before, int qx, int qy, PlayerStep& step, int& px, int& py) {
  for (const PlayerStep& s : DistinctSteps) {
    // Near an edge several positions clamp onto q; away from it only q less the step does.
    for (int y = qy - 4; y <= qy + 4; ++y) {
      for (int x = qx - 4; x <= qx + 4; ++x) {
        if (!InReach(before, x, y)) continue;
        int mx = x;
        int my = y;
        MovePlayer(mx, my, InputForStep(s));
        if (mx == qx && my == qy) {
          step = s;
          px = x;
          py = y;
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

std::vector<std::int32_t> SumHeatRuns(const std::vector<std::int32_t>& runs) {
  std::vector<std::int32_t> heat(static_cast<std::size_t>(ReachHeight) * ReachWidth, 0);
  for (int r = 0; r < ReachHeight; ++r) {
    std::int32_t sum = 0;
    for (int x = 0; x < ReachWidth; ++x) {
      sum += runs[static_cast<std::size_t>(r) * (ReachWidth + 1) + x];
      heat[static_cast<std::size_t>(r) * ReachWidth + x] = sum;
    }
  }
  return heat;
}

PlayerInput InputForStep(const PlayerStep& step) {
  const int size = std::max(std::abs(step.dx), std::abs(step.dy));
  const bool diagonal = step.dx != 0 && step.dy != 0;
  PlayerInput input{step.dx < 0, step.dx > 0, step.dy < 0, step.dy > 0, false};
  input.focus = diagonal ? size == FocusDiagonalStep : size == FocusStep;
  return input;
}

ExactResult AnalyzeExact(const BulletFeed& feed, const ExactSettings& settings) {
  ExactResult result;
  const std::int64_t block = std::max<std::int64_t>(1, std::min(settings.blockFrames, settings.frames));
  const ContactRadii radii = settings.radii;
  std::vector<std::int32_t> heatRuns;
  if (settings.heat) heatRuns.assign(static_cast<std::size_t>(ReachHeight) * (ReachWidth + 1), 0);
  std::int32_t* heat = settings.heat ? heatRuns.data() : nullptr;

  // The sets at frames 0, block, 2 block, ...; and every set of the current block.
  std::vector<ReachSet> kept(1);
  ClearReach(kept[0]);
  AddReach(kept[0], settings.startX, settings.startY);
  std::vector<ReachSet> sets(static_cast<std::size_t>(block));
  auto current = std::make_unique<ReachSet>(kept[0]);
  std::vector<BulletPoint> bullets;

  // 1. Forward: the sets frame by frame until the last frame or the first empty one.
  std::int64_t t = 0;
  std::int64_t total = settings.frames;
  while (t < total) {
    const int got = feed.next(feed.context, bullets);
    if (got == FeedFailed) return result;
    if (got == FeedEnd) {
      total = t;
      break;
    }
    t += 1;
    ReachSet& next = sets[static_cast<std::size_t>((t - 1) % block)];
    AdvanceReach(*current, next, bullets.data(), bullets.size(), radii, heat);
    result.area.push_back(ReachArea(next));
    result.bullets.push_back(static_cast<std::int32_t>(bullets.size()));
    if (settings.progress != nullptr) settings.progress(settings.progressContext, t, settings.frames);
    if (result.area.back() == 0) {
      result.closedFrame = t;
      break;
    }
    *current = next;
    if (t % block == 0 && t < total) kept.push_back(next);
  }
  result.frames = result.closedFrame != 0 ? result.closedFrame : total;
  result.lastOpen = *current;
  if (settings.heat) result.heat = SumHeatRuns(heatRuns);
  if (result.closedFrame != 0) {
    result.complete = true;
    if (!settings.wayToTheEnd || result.closedFrame == 1) return result;
    // The way to the last set that was not empty: the frames before the closed one.
    total = result.closedFrame - 1;
    if (total % block == 0) {
      // That set is the first of a block whose other sets were never made: it is kept.
      t = total + 1;
    } else {
      t = total;
    }
  }

  // 2. Backward: from a position of the last set, a step at a time, each block's sets
  // recomputed from its kept first set (the last block's are still in hand).
  result.steps.assign(static_cast<std::size_t>(total), PlayerStep{0, 0});
  result.path.assign(static_cast<std::size_t>(total) + 1, PlayerStep{0, 0});
  int qx = 0;
  int qy = 0;
  if (settings.deepestEnd) {
    // Shrink the set until the next shrink would empty it, or would change nothing: the
    // box's edge does not shrink a set, so the whole box stays whole.
    auto deep = std::make_unique<ReachSet>(*current);
    auto shrunk = std::make_unique<ReachSet>();
    for (;;) {
      ErodeReach(*deep, *shrunk);
      if (ReachEmpty(*shrunk) || std::memcmp(shrunk->rows, deep->rows, sizeof deep->rows) == 0) break;
      std::swap(deep, shrunk);
    }
    PickPosition(*deep, settings.endChoice, qx, qy);
  } else {
    PickPosition(*current, settings.endChoice, qx, qy);
  }
  result.path[static_cast<std::size_t>(total)] = PlayerStep{qx, qy};
  for (std::int64_t b = (total - 1) / block; b >= 0; --b) {
    const std::int64_t first = b * block;  // the block holds frames first + 1 .. last
    const std::int64_t last = std::min(total, first + block);
    if (last != t) {
      if (!feed.rewind(feed.context, first)) return result;
      const ReachSet* from = &kept[static_cast<std::size_t>(b)];
      for (std::int64_t f = first + 1; f <= last; ++f) {
        if (feed.next(feed.context, bullets) != FeedFrame) return result;
        ReachSet& next = sets[static_cast<std::size_t>(f - first - 1)];
        AdvanceReach(*from, next, bullets.data(), bullets.size(), radii, nullptr);
        from = &next;
      }
      t = last;
    }
    for (std::int64_t f = last; f > first; --f) {
      const ReachSet& before =
          f - 1 == first ? kept[static_cast<std::size_t>(b)] : sets[static_cast<std::size_t>(f - first - 2)];
      PlayerStep step{0, 0};
      int px = 0;
      int py = 0;
      if (!StepInto(before, qx, qy, step, px, py)) return result;  // cannot happen: q came from `before`
      result.steps[static_cast<std::size_t>(f - 1)] = step;
      result.path[static_cast<std::size_t>(f - 1)] = PlayerStep{px, py};
      qx = px;
      qy = py;
    }
  }
  result.dodgeable = result.closedFrame == 0;
  result.complete = true;
  return result;
}
