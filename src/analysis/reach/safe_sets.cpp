// The safe sets, backwards from the last frame over the reachable sets kept in blocks.
#include "analysis/reach/safe_sets.h"

#include <memory>
#include <vector>

bool MakeSafeSets(const BulletFeed& feed, std::int64_t lastFrame, const ExactSettings& settings,
                  void (*visit)(void* context, std::int64_t frame, const ReachSet& set), void* context) {
  if (lastFrame < 1) return true;
  const std::int64_t block = SafeSetBlockFrames;
  std::vector<BulletPoint> bullets;
  // 1. Forward: the reachable set at frames 0, block, 2 block, ... kept.
  std::vector<ReachSet> kept(1);
  ClearReach(kept[0]);
  AddReach(kept[0], settings.startX, settings.startY);
  auto current = std::make_unique<ReachSet>(kept[0]);
  auto next = std::make_unique<ReachSet>();
  for (std::int64_t t = 1; t <= lastFrame; ++t) {
    if (feed.next(feed.context, bullets) != FeedFrame) return false;
    AdvanceReach(*current, *next, bullets.data(), bullets.size(), settings.radii, nullptr);
    std::swap(current, next);
    if (t % block == 0 && t < lastFrame) kept.push_back(*current);
  }
  // 2. Backward, a block at a time: its reachable sets again from its kept first one, then
  // each cut down to the positions that lead into the next frame's safe set.
  std::vector<ReachSet> sets(static_cast<std::size_t>(block));
  auto safe = std::make_unique<ReachSet>();
  auto back = std::make_unique<ReachSet>();
  bool last = true;
  for (std::int64_t b = (lastFrame - 1) / block; b >= 0; --b) {
    const std::int64_t first = b * block;  // the block holds frames first + 1 .. end
    const std::int64_t end = std::min(lastFrame, first + block);
    if (!feed.rewind(feed.context, first)) return false;
    const ReachSet* from = &kept[static_cast<std::size_t>(b)];
    for (std::int64_t f = first + 1; f <= end; ++f) {
      if (feed.next(feed.context, bullets) != FeedFrame) return false;
      ReachSet& set = sets[static_cast<std::size_t>(f - first - 1)];
      AdvanceReach(*from, set, bullets.data(), bullets.size(), settings.radii, nullptr);
      from = &set;
    }
    for (std::int64_t f = end; f > first; --f) {
      const ReachSet& reach = sets[static_cast<std::size_t>(f - first - 1)];
      if (last) {
        *safe = reach;
        last = false;
      } else {
        BackReach(*safe, *back);
        IntersectReach(*back, reach);
        std::swap(safe, back);
      }
      if (ReachEmpty(*safe)) return false;
      visit(context, f, *safe);
    }
  }
  return true;
}
