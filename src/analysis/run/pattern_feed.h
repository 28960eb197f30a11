// The pattern the analysis is asked about, run without a window: a BulletML barrage or the
// spirals, through the program's own frame (the off-screen platform, as capture runs it,
// with no sprite sheet, so nothing is drawn), as a bullet feed with nothing held, or as a
// barrage steered by the search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/reach/exact_analysis.h"
#include "analysis/search/way_search.h"
#include "barrage/barrage_snapshot.h"
#include "options/options.h"

struct PatternFeed {
  ProgramOptions options;
  std::int64_t frame = 0;          // frames run since the start
  std::int64_t restartFrame = 0;   // a barrage: the frame its first run restarts in, once known
  std::int64_t aimedFrame = 0;     // the first frame a shot or turn aimed at the player; 0 none
  bool stopWhenAimed = false;      // the bullet feed fails at the first aimed frame
  bool fixedOnly = false;          // the feed hands out only the bullets that do not depend on the player
  bool endAtRestart = true;        // a barrage's run ends before the frame it restarts in
  bool steered = false;             // the player moves and is hit as in play
  // The steered barrage's saved moments (the player is saved with the barrage).
  struct Moment {
    BarrageSnapshot barrage;
    std::int64_t frame;
  };
  std::vector<Moment> moments;
};

// Brings the pattern up at its frame 0. The pattern file must already have loaded. Not
// steered, the player stands at the start and takes no bullet away.
void StartPatternFeed(PatternFeed& feed, const ProgramOptions& options, bool steered);
// Ends the run and leaves the off-screen platform.
void StopPatternFeed(PatternFeed& feed);

// The BulletFeed over a started PatternFeed.
BulletFeed PatternBulletFeed(PatternFeed& feed);

// The SteeredWorld over a started barrage PatternFeed.
SteeredWorld PatternSteeredWorld(PatternFeed& feed);

// The centres of the bullets that moved in the frame just run; with `fixedOnly`, of those
// among them whose paths do not depend on where the player is.
void CollectBullets(bool barrage, bool fixedOnly, std::vector<BulletPoint>& bullets);
