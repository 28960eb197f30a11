// The analysis beside play: the command line's analysis, then the safe sets.
#include "analysis/beside/beside_work.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "analysis/answer/analysis_answer.h"
#include "analysis/measures/bullet_record.h"
#include "analysis/outputs/witness_log.h"
#include "analysis/reach/safe_sets.h"
#include "analysis/run/analysis_run.h"
#include "analysis/run/pattern_feed.h"
#include "barrage/barrage_program.h"
#include "beside/safe_overlay.h"
#include "progress/progress_line.h"
#include "keylog/key_session.h"

static_assert(sizeof(ReachSet) == SafeSetBytes, "the sets file holds reachable sets as they are in memory");

namespace {

void SendFrame(void* context, std::int64_t frame) {
  SendBesideProgress(*static_cast<const BesideChannel*>(context), frame);
}

struct SetsWriter {
  int fd;
  std::int64_t offset = 0;
  std::vector<SafeSetPlace>* places;
  bool ok = true;
};

void WriteSet(void* context, std::int64_t frame, const ReachSet& set) {
  auto& writer = *static_cast<SetsWriter*>(context);
  std::string packed;
  if (!writer.ok || !PackSafeSet(set.rows, packed)) {
    writer.ok = false;
    return;
  }
  std::size_t sent = 0;
  while (sent < packed.size()) {
    const ssize_t n = pwrite(writer.fd, packed.data() + sent, packed.size() - sent,
                             writer.offset + static_cast<std::int64_t>(sent));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writer.ok = false;
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
  (*writer.places)[static_cast<std::size_t>(frame - 1)] = SafeSetPlace{writer.offset, static_cast<std::int64_t>(sent)};
  writer.offset += static_cast<std::int64_t>(sent);
}

// The safe sets over the pattern's bullets, the player standing at the start as the exact
// method has it, up to the last frame with a position left; then, when there is a clearance,
// the sets at that radius over every frame analysed, from the same bullets. False when the
// given radius's sets could not all be made and written (a full disk); the clearance's are
// left out alone when they could not.
bool WriteSafeSets(const ProgramOptions& options, std::int64_t lastFrame, const BesideChannel& channel,
                   BesideAnswer& answer) {
  PatternFeed feed;
  StartPatternFeed(feed, options, false);
  BulletRecord record = StartBulletRecord(PatternBulletFeed(feed));
  ExactSettings settings;
  settings.radii = RadiiOf(options);
  answer.safe.assign(static_cast<std::size_t>(lastFrame), SafeSetPlace{});
  SetsWriter writer{channel.sets, 0, &answer.safe, true};
  const bool made = MakeSafeSets(RecordedFeed(record), lastFrame, settings, WriteSet, &writer) && writer.ok;
  if (made && answer.clearance >= 0) {
    settings.radii.hitbox = answer.clearance;
    answer.clearanceSafe.assign(static_cast<std::size_t>(answer.frames), SafeSetPlace{});
    writer.places = &answer.clearanceSafe;
    // The same bullets again from frame 1: the record hands them out without running the pattern.
    const BulletFeed again = RecordedFeed(record);
    if (!again.rewind(again.context, 0) || !MakeSafeSets(again, answer.frames, settings, WriteSet, &writer) ||
        !writer.ok)
      answer.clearanceSafe.clear();
  }
  StopPatternFeed(feed);
  return made;
}

// Where a way stands, frame 0 (the start) first, as play moves the player.
std::vector<BesidePoint> PathOf(const std::vector<PlayerInput>& inputs) {
  std::vector<BesidePoint> path{{PlayerStartX, PlayerStartY}};
  int x = PlayerStartX, y = PlayerStartY;
  for (const PlayerInput& input : inputs) {
    MovePlayer(x, y, input);
    path.push_back({x, y});
  }
  return path;
}

}  // namespace

bool AnalyzeBesidePlay(const ProgramOptions& asked, const BesideChannel& channel, BesideAnswer& out,
                       std::string& error) {
  // The child analyses as a fresh command line would: no key log of the window's replays.
  Session = KeySession{};
  if (!asked.patternPath.empty() && !CheckPatternFile(asked.patternPath, error)) return false;
  // The safe sets cover the span the answer does.
  const ProgramOptions options = WithAnalysisSpan(asked);
  ProgressLine progress;
  progress.report = SendFrame;
  progress.reportContext = const_cast<BesideChannel*>(&channel);
  AnalysisRequest request;
  request.progress = &progress;
  request.wayAtClearance = true;
  const AnalysisAnswer answer = AnalyzePattern(options, request);

  out = BesideAnswer{};
  out.line = ShortAnswerText(answer);
  out.frames = answer.frames;
  if (answer.verdict == Verdict::Dodgeable) out.wayLog = WitnessKeyLog(answer.inputs);
  for (const PlayerStep& p : answer.path) out.path.push_back(BesidePoint{p.dx, p.dy});
  const ClearanceAnswer& c = answer.clearance;
  if (c.measured && c.closesFrame != 0) {
    out.closesFrame = c.closesFrame;
    out.regionLeft = c.regionLeft;
    out.regionTop = c.regionTop;
    out.regionRight = c.regionRight;
    out.regionBottom = c.regionBottom;
    out.closesX = c.closesX;
    out.closesY = c.closesY;
  }
  if (answer.clearanceWay) {
    out.clearanceLog = WitnessKeyLog(answer.clearanceInputs);
    out.clearancePath = PathOf(answer.clearanceInputs);
  }
  if (c.measured && c.hitbox >= 0) out.clearance = c.hitbox;
  // The safe sets are exact only where the exact method answered for the whole pattern. Sets
  // that could not be written (a full disk) cost the overlay, not the answer.
  out.exact = answer.method == Method::Exact && !answer.closedByFixed;
  if (out.exact) {
    const std::int64_t last = answer.verdict == Verdict::Dodgeable ? answer.frames : answer.closedFrame - 1;
    if (last >= 1 && !WriteSafeSets(options, last, channel, out)) out.safe.clear();
  }
  return true;
}
