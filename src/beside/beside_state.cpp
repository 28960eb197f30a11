// Asking, starting, cancelling and reading the analysis beside play.
#include "beside/beside_state.h"

#include <cstdio>

#include "beside/safe_overlay.h"
#include "display/frame_rate.h"
#include "platform/platform.h"
#include "player/player_run.h"

BesideAnalysis Beside;

namespace {
// The analysis's line: under the second status line, in the band bullets never reach.
constexpr int LineX = 80;
constexpr int LineY = 40;
// To the window's right edge: the answer, then what V shows.
constexpr std::size_t LineBytes = 70;
// T's word that the frame lies past the analysis stays three seconds.
constexpr int PastNoteFrames = 180;
// Code page 932: the middle dot between the line's parts.
constexpr const char* Separator = " \x81\x45 ";

// Pixels to 0.1, a whole number without its ".0", as the answer's line writes them.
std::string Tenths(double pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", pixels);
  std::string written = text;
  if (written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0) written.resize(written.size() - 2);
  return written;
}

// The answer's line, or past the frames analysed (V on, or T just pressed) the word that
// nothing is drawn there and why; then, while V shows a region, the radius it is at. When the
// whole does not fit the window, the answer's measures give way to that radius: the seconds
// analysed and the verdict stay.
std::string AnsweredLine() {
  const BesideAnswer& a = Beside.answer;
  std::string line = a.line;
  if (PastAnalysed() && (Beside.overlay || Beside.pastNote > 0))
    line = "past the " + Tenths(static_cast<double>(a.frames) / 60.0) + " s analysed";
  if (Beside.overlay) {
    std::string shown;
    if (!Beside.atClearance) {
      shown = std::string("V at ") + Tenths(RadiiOr(Beside.asked.hitbox, Beside.asked.bulletRadius).hitbox) + " px";
    } else if (a.clearance >= 0) {
      shown = std::string("V at clearance ") + Tenths(a.clearance) + " px";
    } else {
      shown = "V: no clearance to show";
    }
    const std::size_t measures = line.find(Separator);
    if (line.size() + std::string(Separator).size() + shown.size() > LineBytes && measures != std::string::npos)
      line.resize(measures);
    line += Separator + shown;
  }
  return line;
}

void Start() {
  std::string error;
  Beside.pass = 0;
  Beside.done = 0;
  if (StartBesideChild(Beside.child, Beside.work, Beside.asked, error)) {
    Beside.phase = BesidePhase::Running;
  } else {
    Beside.phase = BesidePhase::Failed;
    Beside.failure = error;
  }
}

void Take(const BesideNews& news) {
  if (news.progress) {
    Beside.pass = news.pass;
    Beside.done = news.done;
  }
  if (!news.ended) return;
  if (news.answered) {
    Beside.phase = BesidePhase::Answered;
    Beside.answer = news.answer;
    Beside.answers += 1;
  } else {
    Beside.phase = BesidePhase::Failed;
    Beside.failure = news.failure;
  }
}

// Cuts code page 932 text at `bytes` without splitting a two-byte character.
std::string CutText(const std::string& text, std::size_t bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t width = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
    if (at + width > bytes) break;
    at += width;
  }
  return text.substr(0, at);
}
}  // namespace

bool SameAnalysisSettings(const ProgramOptions& a, const ProgramOptions& b) {
  return a.patternPath == b.patternPath && a.seed == b.seed && a.rank == b.rank && a.speedScale == b.speedScale &&
         a.hitbox == b.hitbox && a.bulletRadius == b.bulletRadius && a.angleStep == b.angleStep && a.speed == b.speed &&
         a.budgetSeconds == b.budgetSeconds;
}

void AskBesideAnalysis(const ProgramOptions& options, bool again, bool now) {
  if (!Beside.enabled || Beside.work == nullptr) return;
  if (!again && Beside.phase != BesidePhase::Off && SameAnalysisSettings(options, Beside.asked)) return;
  EndBesideChild(Beside.child);
  Beside.asked = options;
  if (Beside.asked.lastFrame == 0) Beside.asked.lastFrame = Beside.span;
  Beside.answer = BesideAnswer{};
  Beside.failure.clear();
  Beside.phase = BesidePhase::Settling;
  Beside.settle = now ? 0 : BesideSettleFrames;
  if (now || Beside.waits) Start();
  if (Beside.waits) FinishBesideAnalysis();
}

void StepBesideAnalysis() {
  if (Beside.pastNote > 0) Beside.pastNote -= 1;
  if (Beside.phase == BesidePhase::Settling) {
    if (Beside.settle > 0) Beside.settle -= 1;
    if (Beside.settle == 0) Start();
  }
  if (Beside.phase == BesidePhase::Running) Take(PollBesideChild(Beside.child, false));
}

void FinishBesideAnalysis() {
  if (Beside.phase == BesidePhase::Settling) Start();
  while (Beside.phase == BesidePhase::Running) Take(PollBesideChild(Beside.child, true));
}

void StopBesideAnalysis() {
  EndBesideChild(Beside.child);
  Beside.phase = BesidePhase::Off;
  Beside.answer = BesideAnswer{};
}

bool BesideAnswered() { return Beside.phase == BesidePhase::Answered; }

void NotePastAnalysed() { Beside.pastNote = PastNoteFrames; }

std::string BesideLine() {
  char text[160];
  switch (Beside.phase) {
    case BesidePhase::Off: return "";
    case BesidePhase::Settling: return "analysis: waiting for the settings to settle";
    case BesidePhase::Running:
      if (Beside.pass == 0) return "analysis: starting";
      std::snprintf(text, sizeof text, "analysing: pass %lld, frame %lld", static_cast<long long>(Beside.pass),
                    static_cast<long long>(Beside.done));
      return text;
    case BesidePhase::Answered: return CutText(AnsweredLine(), LineBytes);
    case BesidePhase::Failed: return CutText("analysis failed: " + Beside.failure, LineBytes);
  }
  return "";
}

void DrawBesideLine() {
  const std::string line = BesideLine();
  if (!line.empty()) DrawText(LineX, LineY, line.c_str(), HudColor, 0);
}
