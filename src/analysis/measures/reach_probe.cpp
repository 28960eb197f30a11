// The forward pass of the exact method with nothing kept but the last two sets.
#include "analysis/measures/reach_probe.h"

#include <memory>
#include <utility>
#include <vector>

// Advances the set of reachable positions from the start, one frame at a time, until it empties,
// the feed stops or the frames run out. Rewinding first lets one feed serve call after call at
// different radii.
ProbeResult ProbeReach(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii, ReachSet* lastOpen,
                       const ProbeWatch& watch) {
  ProbeResult result;
  if (!feed.rewind(feed.context, 0)) return result;
  auto current = std::make_unique<ReachSet>();
  auto next = std::make_unique<ReachSet>();
  ClearReach(*current);
  AddReach(*current, PlayerStartX, PlayerStartY);
  std::vector<BulletPoint> bullets;
  for (std::int64_t t = 1; t <= frames; ++t) {
    const int got = feed.next(feed.context, bullets);
    // The result still holds its defaults here, Unsettled and frame 0, just as after a failed
    // rewind.
    if (got == FeedFailed) return result;
    if (got == FeedEnd) break;
    AdvanceReach(*current, *next, bullets.data(), bullets.size(), radii, nullptr);
    if (watch.frame != nullptr) watch.frame(watch.context, t, frames);
    if (ReachEmpty(*next)) {
      result.outcome = ProbeOutcome::Closed;
      result.closedFrame = t;
      // The swap has not run for this frame, so current is still the set after frame t - 1;
      // closing at t = 1 gives back the start position alone.
      if (lastOpen != nullptr) *lastOpen = *current;
      return result;
    }
    std::swap(current, next);
  }
  result.outcome = ProbeOutcome::Open;
  return result;
}
