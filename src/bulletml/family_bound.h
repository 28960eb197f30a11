// Upper bounds of what one runner of an action can do over its whole life, together with the
// bullets it fires and theirs: how many tasks they take and how many steps they can spend in
// one frame. The analysis counts them for bullets whose life may differ with the player, to
// prove that the pool and a frame's step budget still meet no limit on any way.
#pragma once

#include <cstdint>
#include <vector>

#include "bulletml/document.h"

struct FamilyBound {
  double ownSteps;    // steps the runner itself can spend over its life (may be infinite)
  double tasks;       // bullets fired by it and by its bullets, at any depth (may be infinite)
  double frameSteps;  // steps the runner and all of those can spend in one frame together
};

// Bounds per action node of one document at one rank, filled as they are asked for.
struct FamilyBounds {
  const Document* document = nullptr;
  double rank = 0.0;
  std::vector<FamilyBound> byNode;
  std::vector<std::uint8_t> state;  // 0 not yet, 1 being worked out (a cycle), 2 known
};

// The bounds of a runner of `action` (an Action node); NoNode bounds a bullet with no action.
// Starts the cache afresh when the document or the rank differ from the ones it holds.
FamilyBound BoundOfAction(FamilyBounds& cache, const Document& document, double rank, std::int32_t action);
