// A bullet feed written for a test: its bullets a function of the frame, with an end, a
// failure and a count of its rewinds and of the frames it ran, to check how it is run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/reach/exact_analysis.h"

struct Scripted {
  std::function<void(std::int64_t, std::vector<BulletPoint>&)> bullets;
  std::int64_t frame = 0;
  std::int64_t end = -1;     // the frame after which the feed ends; -1 never
  std::int64_t failAt = -1;  // the frame whose running fails; -1 none
  int rewinds = 0;
  std::int64_t framesRun = 0;
};

inline int ScriptedNext(void* context, std::vector<BulletPoint>& out) {
  auto* s = static_cast<Scripted*>(context);
  if (s->frame == s->end) return FeedEnd;
  if (s->frame + 1 == s->failAt) return FeedFailed;
  s->frame += 1;
  s->framesRun += 1;
  out.clear();
  s->bullets(s->frame, out);
  return FeedFrame;
}

inline bool ScriptedRewind(void* context, std::int64_t frame) {
  auto* s = static_cast<Scripted*>(context);
  s->frame = frame;
  s->rewinds += 1;
  return true;
}

inline BulletFeed FeedOf(Scripted& s) { return BulletFeed{&s, ScriptedNext, ScriptedRewind}; }
