// The bullets of a pattern held frame by frame, the source run again past the record.
#include "analysis/measures/bullet_record.h"

namespace {

int RecordNext(void* context, std::vector<BulletPoint>& bullets) {
  BulletRecord& r = *static_cast<BulletRecord*>(context);
  const std::int64_t frame = r.next;
  if (frame < RecordedFrames(r)) {
    const auto f = static_cast<std::size_t>(frame);
    bullets.assign(r.points.begin() + static_cast<std::ptrdiff_t>(r.starts[f]),
                   r.points.begin() + static_cast<std::ptrdiff_t>(r.starts[f + 1]));
    r.next += 1;
    return FeedFrame;
  }
  if (r.endFrame >= 0 && frame >= r.endFrame) return FeedEnd;
  if (r.failedFrame >= 0 && frame >= r.failedFrame) return FeedFailed;
  if (r.sourceFrame != frame) {
    if (!r.source.rewind(r.source.context, frame)) return FeedFailed;
    r.sourceFrame = frame;
  }
  const int got = r.source.next(r.source.context, bullets);
  if (got == FeedEnd) {
    r.endFrame = frame;
    return FeedEnd;
  }
  if (got != FeedFrame) {
    r.failedFrame = frame;
    return FeedFailed;
  }
  r.sourceFrame += 1;
  r.next += 1;
  if (!r.full && frame == RecordedFrames(r)) {
    if (r.points.size() + bullets.size() > r.limitPoints) {
      r.full = true;
    } else {
      r.points.insert(r.points.end(), bullets.begin(), bullets.end());
      r.starts.push_back(r.points.size());
    }
  }
  return FeedFrame;
}

bool RecordRewind(void* context, std::int64_t frame) {
  static_cast<BulletRecord*>(context)->next = frame;
  return true;
}

}  // namespace

BulletRecord StartBulletRecord(const BulletFeed& source, std::size_t limitPoints) {
  BulletRecord record;
  record.source = source;
  record.limitPoints = limitPoints;
  // Room for the whole limit at once: a vector grown by doubling would pass the limit, and
  // hold the old and the new copy at once while it moves. Pages not yet written take no memory.
  record.points.reserve(limitPoints);
  return record;
}

BulletFeed RecordedFeed(BulletRecord& record) { return BulletFeed{&record, RecordNext, RecordRewind}; }

std::int64_t RecordedFrames(const BulletRecord& record) {
  return static_cast<std::int64_t>(record.starts.size()) - 1;
}
