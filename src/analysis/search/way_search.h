// The search for a way through a barrage whose shots aim at the player, so that where the
// player goes changes the bullets: the real barrage is run forward from saved moments with
// the player moved by chosen inputs. A way is planned over a short horizon with the exact
// reachable sets of the bullets last seen, tried for real, and its first frames kept once
// the whole horizon is passed without a hit; when tries keep failing the search steps back.
// It claims a way only when it holds one that took no hit.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/reach/reach_set.h"
#include "player/contact.h"
#include "player/player.h"

// The real barrage, steered: the search's only door to it.
struct SteeredWorld {
  void* context;
  // Runs the next frame with the player moved by `input` first; fills the centres of the
  // bullets that moved in it, and `hit` with whether one hit the player (by the game's own
  // test, which takes the bullet away). FeedFrame, FeedEnd (the run ends before this frame)
  // or FeedFailed.
  int (*step)(void* context, const PlayerInput& input, std::vector<BulletPoint>& bullets, bool& hit);
  // Saves the barrage as it is now under a number / puts a saved one back.
  void (*save)(void* context, int slot);
  void (*restore)(void* context, int slot);
  // While `on`, the player is hit by nothing and takes no bullet away, for the frames a plan
  // is made over (SearchSettings::wholeBullets). Null where the world takes none away.
  void (*untouchable)(void* context, bool on) = nullptr;
};

struct SearchSettings {
  std::int64_t frames = 0;
  ContactRadii radii;
  double budgetSeconds = 60.0;
  // Measured over the noiz2sa barrages: shorter tries adapt sooner to shots that follow the
  // way, longer ones find fewer ways (60 and 20 left four in five of the hard ones unsolved).
  int horizon = 30;  // frames planned and tried at once
  int keep = 10;     // frames kept of a try that passed its whole horizon
  int triesPerStep = 8;
  // Frames some plans look ahead, over the bullets met standing still after the try: a slow
  // pattern aimed long before is passed by a way planned that far ahead.
  int lookahead = 480;
  // Every input held at least this many frames (the last may be cut short by the end). The
  // plans are free ones cut into blocks of this many frames after the input the way keeps
  // has lasted it, cheap and enough where the field is open;
  int minHold = 1;
  // and with this, some are made over held inputs, with the layered sets of the hold, free to
  // change input at any frame once the input has lasted the hold: for a field whose fixed
  // bullets force the holding (their exact hold is below the top), where blocks meet the
  // turns only by chance.
  bool heldPlans = false;
  // Plans see every bullet of the frames they are made over, none taken away by the player
  // (the world's `untouchable`): the frames seen standing still, and a try that took a hit
  // run again. Where the fixed bullets force the holding they are walls, and a hole the
  // standing player punched in one misleads every plan made through it; elsewhere the run
  // again costs more than it finds (on the noiz2sa barrages it lowered bounds).
  bool wholeBullets = false;
  bool heat = false;  // count how often each position lies in a bullet's hit zone along the way
  void (*progress)(void* context, std::int64_t done, std::int64_t total) = nullptr;
  void* progressContext = nullptr;
};

struct SearchResult {
  bool found = false;
  bool failed = false;       // the world failed
  std::int64_t frames = 0;   // frames asked about (fewer when the run ended first)
  std::int64_t reached = 0;  // the furthest frame a try reached without a hit
  std::vector<PlayerStep> steps;    // the way through, frame 1 first
  std::vector<PlayerStep> path;     // positions (x, y), frame 0 first
  std::vector<std::int32_t> bullets;  // along the way, per frame from frame 1
  std::vector<std::int32_t> heat;     // as ExactResult's, over the frames of the way
};

SearchResult SearchWayThrough(const SteeredWorld& world, const SearchSettings& settings);

// A plan made to keep each input at least `hold` frames, from a way that keeps `input` (an
// index of DistinctSteps, -1 when free to begin any) and has kept it `frames` frames: where
// the plan would change input sooner, the input it keeps goes on until it has lasted the
// hold. A held plan is left as it is; a straight run or a plan that goes on as it ended
// changes only where it may.
void KeepHeld(std::vector<PlayerStep>& plan, int hold, int input, int frames);
