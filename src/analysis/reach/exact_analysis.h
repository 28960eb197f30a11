// The exact answer for a pattern whose bullets do not depend on the player: frame by frame,
// every position the player can be at without having been hit, over the whole box. Nothing
// is sampled: the pattern is dodgeable exactly when the last frame's set is not empty, and
// then a way through is read back from the sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/reach/reach_set.h"
#include "player/contact.h"
#include "player/player.h"

constexpr int FeedFrame = 1;
constexpr int FeedEnd = 0;
constexpr int FeedFailed = -1;

// Where the bullets come from. The analysis asks for frames 1, 2, ... in order; to read the
// way through back it may rewind to an earlier frame and ask again, and must then get the
// very same bullets.
struct BulletFeed {
  void* context;
  // Runs the next frame and fills `bullets` with every bullet's centre after it: FeedFrame,
  // FeedEnd when the run ends before this frame, FeedFailed when it cannot go on (its error
  // is the caller's to keep).
  int (*next)(void* context, std::vector<BulletPoint>& bullets);
  // Goes back so that the next call of `next` runs frame `frame` + 1.
  bool (*rewind)(void* context, std::int64_t frame);
};

struct ExactSettings {
  std::int64_t frames = 0;  // frames 1 .. frames are analysed, fewer when the feed ends first
  ContactRadii radii;
  bool heat = false;  // count how often each position lies in a bullet's hit zone
  // Frames whose sets are kept at once while the way through is read back; the sets of the
  // frames between are recomputed from the nearest kept one, so memory stays bounded.
  std::int64_t blockFrames = 4096;
  // Where the player is at frame 0.
  int startX = PlayerStartX;
  int startY = PlayerStartY;
  // Which position of the last set the way through ends on: 0 the first found, row by row;
  // otherwise one picked from this number, so that different numbers give different ways.
  std::uint64_t endChoice = 0;
  // Instead: a position of the last set as deep inside it as any, the farthest from its edges.
  bool deepestEnd = false;
  // When the set closes: still read a way back from the last set that was not empty (steps
  // and path up to the frame before the closed one).
  bool wayToTheEnd = false;
  // Called once a frame of the first pass with the frames done; may be null.
  void (*progress)(void* context, std::int64_t done, std::int64_t total) = nullptr;
  void* progressContext = nullptr;
};

struct ExactResult {
  bool complete = false;   // false when the feed failed
  bool dodgeable = false;  // some sequence of moves takes no hit in frames 1 .. frames
  std::int64_t frames = 0;       // frames analysed: up to the closed frame when one closed
  std::int64_t closedFrame = 0;  // the first frame with no position left; 0 when dodgeable
  // Per frame from frame 1 (index frame - 1), up to the last frame or the closed one.
  std::vector<std::int64_t> area;     // positions reachable after the frame
  std::vector<std::int32_t> bullets;  // bullets on the field after the frame
  // The way through when dodgeable: steps[t - 1] is frame t's move, path[t] where it ends
  // (path[0] is the start). With wayToTheEnd, a set that closed gives the way up to the
  // frame before it closed.
  std::vector<PlayerStep> steps;
  std::vector<PlayerStep> path;  // positions, as (x, y)
  // The last set that was not empty: the last frame's, or the one before the closed frame.
  ReachSet lastOpen{};
  // Per position (row by row, ReachWidth a row): bullet hit zones over it, summed over frames.
  std::vector<std::int32_t> heat;
};

// Runs the analysis over the feed from its frame 1.
ExactResult AnalyzeExact(const BulletFeed& feed, const ExactSettings& settings);

// Heat runs (see RemoveHits) summed along each row into per-position counts.
std::vector<std::int32_t> SumHeatRuns(const std::vector<std::int32_t>& runs);

// The input that makes exactly this step (one of DistinctSteps).
PlayerInput InputForStep(const PlayerStep& step);
