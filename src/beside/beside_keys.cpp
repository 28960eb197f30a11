// W, T and V as they go down, and whether the answer can serve them.
#include "beside/beside_keys.h"

#include "beside/beside_state.h"
#include "keylog/key_log.h"

AnalysisKeyPresses ReadAnalysisKeys(const std::uint8_t keys[KeyStateCount], std::uint8_t previous[3]) {
  const int codes[3] = {KeyW, KeyT, KeyV};
  bool down[3];
  for (int i = 0; i < 3; ++i) {
    down[i] = keys[codes[i]] != 0 && previous[i] == 0;
    previous[i] = keys[codes[i]];
  }
  // Off, the region at the given radius, at the clearance radius, and off again.
  if (down[2]) {
    if (!Beside.overlay) {
      Beside.overlay = true;
      Beside.atClearance = false;
    } else if (!Beside.atClearance) {
      Beside.atClearance = true;
    } else {
      Beside.overlay = false;
      Beside.atClearance = false;
    }
  }
  return AnalysisKeyPresses{down[0], down[1]};
}

namespace {
bool AnsweredFor(const ProgramOptions& running) {
  return BesideAnswered() && SameAnalysisSettings(Beside.asked, running);
}
}  // namespace

bool WayReady(const ProgramOptions& running) { return AnsweredFor(running) && !Beside.answer.wayLog.empty(); }

bool TightReady(const ProgramOptions& running) {
  return AnsweredFor(running) && Beside.answer.closesFrame != 0 && !Beside.answer.clearanceLog.empty();
}

std::int64_t WayFrames() {
  const auto& path = Beside.answer.path;
  return path.empty() ? 0 : static_cast<std::int64_t>(path.size()) - 1;
}
