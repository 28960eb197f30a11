// A pattern's bullets recorded once, so that the measures which run the same frames many
// times (at many radii, at many holds) simulate the pattern only once. Memory is bounded:
// once the record would pass its limit it stops growing, and the frames after it are run
// again from the pattern each time they are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/reach/exact_analysis.h"

// 64 MB of bullet centres: 3,600 frames of about 1,100 bullets each. With the exact
// method's own 80 MB of sets, the analysis stays within its 256 MB.
constexpr std::size_t DefaultRecordPoints = std::size_t{64} << 20 >> 4;

struct BulletRecord {
  BulletFeed source;
  std::size_t limitPoints = DefaultRecordPoints;
  // Frame f + 1's bullets are points[starts[f] .. starts[f + 1]); starts.size() - 1 frames.
  std::vector<BulletPoint> points;
  std::vector<std::size_t> starts{0};
  bool full = false;             // the limit was reached: frames past the record are run again
  std::int64_t sourceFrame = 0;  // frames the source has run since its last rewind
  std::int64_t endFrame = -1;    // the source ended after this many frames; -1 not yet
  std::int64_t failedFrame = -1; // the source failed running frame failedFrame + 1; -1 never
  std::int64_t next = 0;         // frames handed out since the last rewind
};

BulletRecord StartBulletRecord(const BulletFeed& source, std::size_t limitPoints = DefaultRecordPoints);

// The feed over the record, the source run where the record does not reach. Rewinding it
// costs nothing until a frame outside the record is asked for.
BulletFeed RecordedFeed(BulletRecord& record);

std::int64_t RecordedFrames(const BulletRecord& record);
