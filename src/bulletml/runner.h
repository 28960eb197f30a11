// The runner: one BulletML action running for one object (the emitter or a bullet), a
// frame at a time. Its whole state is one fixed-size record, so that runners live in an
// array allocated once and running them allocates nothing.
#pragma once

#include <cstdint>

#include "bulletml/document.h"
#include "bulletml/loader.h"
#include "bulletml/random.h"

// What a runner moves: degrees clockwise from up, pixels a frame, and the accel's own
// horizontal and vertical velocity (positive right and down).
struct Mover {
  double x;
  double y;
  double direction;
  double speed;
  double mx;
  double my;
  // Whether its path may depend on where the player is (see PlayerDependence). A shot's
  // mover says so of the bullet it makes.
  bool dependent = false;
};

// A change spread over `left` more frames, starting in the frame after the command: the
// k-th frame sets first + k * step, the last one `target` exactly (a sequence's target is
// first + term * its value).
struct Change {
  double first;
  double step;
  double target;
  std::int32_t left;
  std::int32_t done;  // frames applied so far
};

// One action being run: the children still to run, or a repeat with its rounds left.
struct RunnerFrame {
  std::int32_t node;       // an Action or a Repeat
  std::int32_t cursor;     // Action: the next child to run, NoNode at the end
  std::int32_t remaining;  // Repeat: rounds still to start
  std::int16_t paramBase;  // the $ parameters this frame reads: params[paramBase ..]
  std::int16_t paramCount;
  bool ownsParams;  // pushed by a ref: popping it frees its parameters
};

struct Runner {
  // What every frame reads first, together.
  std::int32_t depth;        // 0: the action has finished
  std::int32_t paramTop;     // params in use
  std::int64_t resumeFrame;  // a wait holds the commands until this frame
  Change direction;
  Change speed;
  Change accelX;
  Change accelY;
  double previousDirection;  // of this runner's last shot, for sequence
  double previousSpeed;
  bool fired;                // a shot has set previousDirection and previousSpeed
  bool previousDependent;    // and those values may depend on where the player is
  bool dependent;            // when it does what may depend on where the player is
  RunnerFrame frames[MaxActionFrames];
  double params[MaxParamsPerRef + MaxParamStack];
};

// What the runners of a barrage share that can carry where the player is into bullets that
// never aimed. The analysis proves things from the bullets that do not depend on the
// player, so every rule here errs towards calling a bullet dependent:
// - a shot is dependent when it aims, when its sequence or relative values came from
//   dependent ones, when its values drew from $rand while `randomShared` is set, when its
//   runner or its moving object is dependent, or once `allShots` is set;
// - an object becomes dependent from the frame a changeDirection aims it; a runner and its
//   object when a wait, a repeat, a change or a ref's parameters draw while `randomShared`
//   is set;
// - `randomShared`: a dependent bullet that could draw exists (the barrage sets it), so how
//   many draws come before any later one may differ with the player;
// - `allShots` and `allRunners`: the pool or the frame's step budget could meet its limit on
//   some way, or the barrage restarted in a frame that may differ (the barrage sets them), so
//   which shots exist and which runners run may differ with the player.
// The barrage keeps the counts that decide those: what the dependent tasks could take on any
// way, and what the fixed ones hold, which every way shares.
struct PlayerDependence {
  bool seen;          // some bullet has been dependent
  bool randomShared;  // every later draw from $rand may depend on the player
  bool allShots;      // every later shot does
  bool allRunners;    // every runner that runs its commands from now on does
  double dependentTasks;   // tasks that may differ with the player, with all they could fire, counted once each
  double dependentSteps;   // steps those could spend in one frame together
  std::int32_t fixedBullets;          // bullets alive that do not depend on the player
  std::int32_t fixedReleased[2];      // of those, ended in this frame and the one before: still holding their slots
  std::int64_t topsSharedFrame;       // the first frame a top runner's timing may differ with the player; 0 none
};

// How a shot leaves the runner; the barrage creates the bullet (or refuses it).
using ShotHook = void (*)(const Mover& shot, std::int32_t action, const double* params, int paramCount);

// What every runner of a barrage shares in a frame.
struct RunWorld {
  const Document* document;
  std::int64_t frame;  // counted from 1
  double rank;
  double targetX;
  double targetY;
  RandomState* random;
  ShotHook shoot;
  std::int32_t budget;  // steps left for all runners in this frame
  bool targetRead;      // set once any runner aimed at the target: the shots then depend on where it is
  PlayerDependence* dependence;  // may be null: nothing is tracked
  const Mover* pinned;           // an object that never moves (the emitter), or null
};

constexpr std::int32_t MaxRunnerStepsPerFrame = 100000;
constexpr std::int32_t MaxStepsPerFrame = 250000;

enum class RunnerResult {
  Running,   // more to do in later frames (or only changes left to apply)
  Finished,  // the action has run to its end; changes still apply
  Vanished,  // the object asked to disappear
  Overrun    // too many steps in one frame: stopped, errorLine says where
};

// A fresh runner of `action` (an Action node) with the given $ parameters, first running in `frame`.
void StartRunner(Runner& runner, const Document& document, std::int32_t action, const double* params, int paramCount,
                 std::int64_t frame);

// One frame: one frame of every change begun in an earlier frame applied to `self`, then
// the commands due (none once world.budget is spent: they wait a frame). A vanish ends the
// object after the rest of that frame's commands have run.
// On Overrun the runner's commands are dropped and errorLine holds the line it was at.
RunnerResult StepRunner(Runner& runner, Mover& self, RunWorld& world, std::int32_t& errorLine);

// True while a change of direction, speed or accel has frames left to apply.
bool ChangesInProgress(const Runner& runner);

// The direction (degrees clockwise from up) from (x, y) towards the target.
double AimDirection(double x, double y, double targetX, double targetY);
