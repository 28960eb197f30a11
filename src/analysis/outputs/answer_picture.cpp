// The report picture of one answer, drawn the same for a single pattern and for a rank curve.
#include "analysis/outputs/answer_picture.h"

#include <cstdio>
#include <string>

#include "analysis/measures/clearance.h"
#include "analysis/reach/reach_set.h"

// Copies one answer into a picture in field coordinates: the box's corner and size come first,
// then the heat and region grids, the way, the per-frame curves, the tightest spot and last the
// texts. Parts the answer lacks keep the picture's defaults.
ReportPicture AnswerPicture(const AnalysisAnswer& answer, const std::string& subtitle) {
  ReportPicture picture;
  picture.left = PlayerMinX;
  picture.top = PlayerMinY;
  picture.width = ReachWidth;
  picture.height = ReachHeight;
  picture.heat = answer.heat;
  picture.region = answer.region;
  // Other verdicts draw no way, even if the answer holds a path. Path entries are positions, so dx
  // and dy are read here as x and y.
  if (answer.verdict == Verdict::Dodgeable) {
    for (const PlayerStep& p : answer.path) {
      picture.pathX.push_back(p.dx);
      picture.pathY.push_back(p.dy);
    }
  }
  for (const std::int64_t a : answer.area) picture.area.push_back(static_cast<double>(a));
  for (const std::int32_t b : answer.bullets) picture.bullets.push_back(b);
  const ClearanceAnswer& c = answer.clearance;
  // A closing frame of 0 means there is no spot to mark.
  if (c.measured && c.closesFrame != 0) {
    picture.tightest = true;
    picture.tightLeft = c.regionLeft;
    picture.tightTop = c.regionTop;
    picture.tightRight = c.regionRight;
    picture.tightBottom = c.regionBottom;
    picture.tightX = c.closesX;
    picture.tightY = c.closesY;
    char label[120];
    // The label names the first size past the one that got through: with steps of 1/16 px, 2
    // becomes 2.0625. A negative hitbox means none did, so it shows 0.
    const double above = (c.hitbox < 0 ? 0.0 : c.hitbox + 1.0 / ClearanceStepsPerPixel);
    if (c.proven) {
      std::snprintf(label, sizeof label, "hitbox %g: closes in frame %lld", above,
                    static_cast<long long>(c.closesFrame));
    } else {
      std::snprintf(label, sizeof label, "hitbox %g: the way is hit here, frame %lld", above,
                    static_cast<long long>(c.closesFrame));
    }
    picture.tightLabel = label;
  }
  picture.title = SpanText(answer.frames) + ": " + VerdictText(answer);
  // The bullets that do not aim name the frame in the verdict's own words.
  if (answer.verdict == Verdict::Undodgeable && !ClosedByFixed(answer))
    picture.title += ", closed from frame " + std::to_string(answer.closedFrame);
  if (c.measured) picture.measures = ClearanceText(c);
  // The comma goes in only when clearance text precedes it.
  if (answer.hold.measured) picture.measures += (picture.measures.empty() ? "" : ", ") + HoldText(answer.hold);
  picture.subtitle = subtitle;
  return picture;
}
