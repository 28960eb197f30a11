// The longest hold by bisection over layered reachable sets.
//
// The state of a player is its position, the input it keeps and how many frames it has
// kept it, counted up to H; a count of H frees it to change input. Of two states that differ
// only in the count the higher one can do all the lower one can, so each (input, position)
// keeps only its highest count: one byte per position and input, 17 grids in all, whatever
// H is (2.4 MB, where 17 x H sets of bits would take up to 20 MB and 17 x H times the work).
// The grids and their frame are reach/held_sets, which the held search plans over too.
#include "analysis/measures/longest_hold.h"

#include <algorithm>

#include "analysis/reach/held_sets.h"

ProbeResult ProbeHold(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii, int hold,
                      const ProbeWatch& watch) {
  ProbeResult result;
  if (!feed.rewind(feed.context, 0)) return result;
  HeldGrids g;
  StartHeldGrids(g, std::clamp(hold, 1, MaxHold));
  // Frame 0: the start, free to begin any input in frame 1, which then counts from 1.
  PlaceHeldStart(g, PlayerStartX, PlayerStartY, -1, 0);
  std::vector<BulletPoint> bullets;
  for (std::int64_t t = 1; t <= frames; ++t) {
    const int got = feed.next(feed.context, bullets);
    if (got == FeedFailed) return result;
    if (got == FeedEnd) break;
    OpenHeldFrame(g, bullets, radii);
    if (watch.frame != nullptr) watch.frame(watch.context, t, frames);
    if (!AdvanceHeldGrids(g)) {
      result.outcome = ProbeOutcome::Closed;
      result.closedFrame = t;
      return result;
    }
  }
  result.outcome = ProbeOutcome::Open;
  return result;
}

HoldAnswer MeasureHold(const BulletFeed& feed, std::int64_t frames, const ContactRadii& radii,
                       const ProbeWatch& watch) {
  HoldAnswer answer;
  answer.measured = true;
  int open = 0;            // the largest hold known to get through (0: none yet)
  int shut = MaxHold + 1;  // the smallest known not to
  bool settled = true;
  // The top first: many patterns allow any hold, and then one run answers.
  const ProbeResult top = ProbeHold(feed, frames, radii, MaxHold, watch);
  if (top.outcome == ProbeOutcome::Open) {
    open = MaxHold;
  } else {
    shut = MaxHold;
    settled = top.outcome == ProbeOutcome::Closed;
  }
  while (shut - open > 1) {
    const int middle = open + (shut - open) / 2;
    const ProbeResult probe = ProbeHold(feed, frames, radii, middle, watch);
    if (probe.outcome == ProbeOutcome::Open) {
      open = middle;
    } else {
      shut = middle;
      settled = probe.outcome == ProbeOutcome::Closed;
    }
  }
  answer.frames = open;
  answer.proven = settled;
  // "At least 60" bounds nothing from above.
  if (settled && open < MaxHold) answer.atMost = open;
  return answer;
}

HoldAnswer HoldOfWay(const std::vector<PlayerStep>& steps) {
  HoldAnswer answer;
  answer.measured = true;
  int shortest = MaxHold;
  std::size_t begun = 0;
  for (std::size_t t = 1; t <= steps.size(); ++t) {
    const bool ends = t == steps.size() || steps[t].dx != steps[begun].dx || steps[t].dy != steps[begun].dy;
    if (!ends) continue;
    // The last input may be cut short by the end.
    if (t != steps.size()) shortest = std::min(shortest, static_cast<int>(t - begun));
    begun = t;
  }
  answer.frames = shortest;
  return answer;
}
