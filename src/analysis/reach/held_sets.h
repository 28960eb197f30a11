// The layered sets of a player who keeps each input at least H frames: its state is its
// position, the input it keeps and how many frames it has kept it, counted up to H (a count
// of H frees it to change input). Of two states that differ only in the count the higher can
// do all the lower can, so each (input, position) keeps only its highest count: one byte per
// position and input, 17 grids in all whatever H is. The longest hold runs them over a whole
// pattern; the search plans over them, reading a held way back from the grids of each frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/reach/reach_set.h"
#include "player/contact.h"
#include "player/player.h"

// Rows padded to a multiple of 32 bytes, so that each row's loops run whole vectors; the pad
// columns stay 0, as do the margins of the row buffer a move reads shifted.
constexpr int HeldRowStride = (ReachWidth + 31) / 32 * 32;
constexpr int HeldMargin = 32;
constexpr std::size_t HeldGridSize = static_cast<std::size_t>(HeldRowStride) * ReachHeight;

// The rows of a frame's grids that hold a state (lo .. hi), and those that may hold
// something not cleared yet (dirtyLo .. dirtyHi): every row outside those is 0. A frame
// moves at most 4 rows, so only the rows near the states are made.
struct HeldRows {
  int lo = ReachHeight;
  int hi = -1;
  int dirtyLo = ReachHeight;
  int dirtyHi = -1;
};

struct HeldGrids {
  int hold = 1;
  HeldRows rows;      // of counts and ready
  HeldRows nextRows;  // of nextCounts and nextReady
  // Each of these starts and ends with HeldMargin bytes of 0, read by the shifted first and
  // last rows. Input m's grid is the m-th of DistinctSteps.
  std::vector<std::uint8_t> counts;      // DistinctStepCount grids: the count held, 0 unreachable
  std::vector<std::uint8_t> nextCounts;  // the same for the frame being made
  std::vector<std::uint8_t> ready;       // 1 where some input has been held H frames (or a free start)
  std::vector<std::uint8_t> nextReady;
  std::vector<std::uint8_t> open;        // 0xff where no bullet hits this frame, else 0
  std::vector<std::uint8_t> row;         // one row's counts before they move
};

// Empty grids for a hold of `hold` frames (1 to 255).
void StartHeldGrids(HeldGrids& g, int hold);
// Where the player stands at frame 0: free to begin any input (input < 0), or keeping input
// `input` (an index of DistinctSteps) for `kept` frames so far.
void PlaceHeldStart(HeldGrids& g, int x, int y, int input, int kept);
// The open grid of one frame: every position but those a bullet hits.
void OpenHeldFrame(HeldGrids& g, const std::vector<BulletPoint>& bullets, const ContactRadii& radii);
// One frame for every state, through the open grid; false when no state is left.
bool AdvanceHeldGrids(HeldGrids& g);

// Index of a grid byte: input m's grid, position (x, y) of the box.
inline std::size_t HeldAt(int m, int x, int y) {
  return HeldMargin + static_cast<std::size_t>(m) * HeldGridSize +
         static_cast<std::size_t>(y - PlayerMinY) * HeldRowStride + static_cast<std::size_t>(x - PlayerMinX);
}
inline std::size_t HeldReadyAt(int x, int y) { return HeldAt(0, x, y); }

struct HeldPlanSettings {
  ContactRadii radii;
  int hold = 1;
  // The state at frame 0, as PlaceHeldStart takes it.
  int startX = PlayerStartX;
  int startY = PlayerStartY;
  int startInput = -1;
  int startKept = 0;
  // Which position of the last grid the way ends on, as the exact method picks it.
  std::uint64_t endChoice = 0;
  bool deepestEnd = false;
  // Frames whose grids are kept at once while the way is read back; the frames between are
  // recomputed from the nearest kept one, so that a long plan stays within memory.
  int blockFrames = 8;
};

// The grids of one frame, kept while the way is read back.
struct HeldFrame {
  std::vector<std::uint8_t> counts;
  std::vector<std::uint8_t> ready;
  HeldRows rows;
};

// What a held plan works in, kept from one plan to the next so that its megabytes are not
// asked of the system afresh each time.
struct HeldPlanSpace {
  HeldGrids grids;
  std::vector<HeldFrame> starts;  // the grids at each block's first frame
  std::vector<HeldFrame> block;   // the grids of the block being read back
};

// The held way that lasts longest over these frames' bullets (frame 1 first): the steps of
// frames 1 .. n, n the last frame any state survives (all of them when the way gets through).
// Every input run in it but the last lasts at least the hold, the first counting the frames
// the start had kept it.
std::vector<PlayerStep> PlanHeldWay(const std::vector<std::vector<BulletPoint>>& frames,
                                    const HeldPlanSettings& settings, HeldPlanSpace& space);
