// The clearance by bisection over the exact verdict, and from a way's closest approach.
#include "analysis/measures/clearance.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/measures/reach_probe.h"

namespace {

double RadiusOf(int steps) { return static_cast<double>(steps) / ClearanceStepsPerPixel; }

// The tightest place: the last set's centroid and bounding box.
void DescribeRegion(const ReachSet& set, ClearanceAnswer& answer) {
  double sumX = 0.0;
  double sumY = 0.0;
  std::int64_t count = 0;
  for (int y = PlayerMinY; y <= PlayerMaxY; ++y) {
    for (int x = PlayerMinX; x <= PlayerMaxX; ++x) {
      if (!InReach(set, x, y)) continue;
      sumX += x;
      sumY += y;
      count += 1;
    }
  }
  if (count == 0) return;
  answer.closesX = sumX / static_cast<double>(count);
  answer.closesY = sumY / static_cast<double>(count);
  ReachBounds(set, answer.regionLeft, answer.regionTop, answer.regionRight, answer.regionBottom);
}

}  // namespace

ClearanceAnswer MeasureClearance(const BulletFeed& feed, std::int64_t frames, double bulletRadius, double knownOpen,
                                 const ProbeWatch& watch) {
  ClearanceAnswer answer;
  answer.measured = true;
  // open: the largest radius known to get through (-1: none yet); shut: the smallest known
  // not to (MaxClearanceSteps + 1: none yet), with what its run found.
  // A known hitbox counts in whole steps, rounded down.
  int open = knownOpen < 0.0 ? -1
                             : static_cast<int>(std::min(std::floor(knownOpen * ClearanceStepsPerPixel),
                                                         static_cast<double>(MaxClearanceSteps)));
  int shut = MaxClearanceSteps + 1;
  ProbeResult shutResult;
  auto shutSet = std::make_unique<ReachSet>();
  auto scratch = std::make_unique<ReachSet>();
  // The top first: a pattern that leaves room for any hitbox is answered by one run.
  bool topTried = false;
  while (shut - open > 1) {
    const int middle = topTried ? open + (shut - open) / 2 : MaxClearanceSteps;
    topTried = true;
    const ProbeResult probe = ProbeReach(feed, frames, ContactRadii{RadiusOf(middle), bulletRadius}, scratch.get(), watch);
    if (probe.outcome == ProbeOutcome::Open) {
      open = middle;
    } else {
      shut = middle;
      shutResult = probe;
      std::swap(shutSet, scratch);
    }
  }
  if (open == MaxClearanceSteps) {
    answer.hitbox = RadiusOf(open);
    answer.atTop = true;
    answer.proven = true;
    return answer;
  }
  if (shutResult.outcome == ProbeOutcome::Unsettled) {
    // The sets one step up outlived the feed: no radius is settled there.
    answer.hitbox = open < 0 ? -1.0 : RadiusOf(open);
    return answer;
  }
  answer.hitbox = open < 0 ? -1.0 : RadiusOf(open);
  answer.proven = true;
  answer.atMost = answer.hitbox;
  answer.closesFrame = shutResult.closedFrame;
  DescribeRegion(*shutSet, answer);
  return answer;
}

void AddApproach(WayApproach& approach, std::int64_t frame, int x, int y, const std::vector<BulletPoint>& bullets) {
  for (const BulletPoint& b : bullets) {
    const double dx = b.x - x;
    const double dy = b.y - y;
    const double d2 = dx * dx + dy * dy;
    if (!(d2 < approach.distanceSquared)) continue;  // also leaves out a bullet that is not a number
    approach.distanceSquared = d2;
    approach.dx = dx;
    approach.dy = dy;
    approach.frame = frame;
    approach.x = x;
    approach.y = y;
  }
}

ClearanceAnswer ClearanceOfWay(const WayApproach& approach, double bulletRadius) {
  ClearanceAnswer answer;
  answer.measured = true;
  const auto hits = [&](int steps) {
    return approach.frame != 0 &&
           ContactOf(approach.dx, approach.dy, ContactRadii{RadiusOf(steps), bulletRadius}) == Contact::Hit;
  };
  // The hit rule is monotone in the radius: the largest step that does not hit, by bisection.
  int open = -1;
  int shut = MaxClearanceSteps + 1;
  while (shut - open > 1) {
    const int middle = open + (shut - open) / 2;
    (hits(middle) ? shut : open) = middle;
  }
  answer.hitbox = open < 0 ? -1.0 : RadiusOf(open);
  answer.atTop = open == MaxClearanceSteps;
  if (!answer.atTop && approach.frame != 0) {
    answer.closesFrame = approach.frame;
    answer.closesX = approach.x;
    answer.closesY = approach.y;
    answer.regionLeft = answer.regionRight = approach.x;
    answer.regionTop = answer.regionBottom = approach.y;
  }
  return answer;
}
