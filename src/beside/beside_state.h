// The analysis beside play, as the window holds it: what it was asked, the child running it,
// its progress, and its answer or why there is none. The window asks again whenever what it
// runs changes (a load, a reload, a flip, a setting); the run before is cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "beside/beside_answer.h"
#include "beside/beside_child.h"
#include "options/options.h"

// Frames a changed setting must stay unchanged before its analysis starts, so that holding
// A or S does not start one child a frame.
constexpr std::int64_t BesideSettleFrames = 20;

enum class BesidePhase {
  Off,       // --no-analysis, no work routine, or nothing to analyse (no pattern loaded)
  Settling,  // asked; starts once the settings have stood still
  Running,
  Answered,
  Failed
};

struct BesideAnalysis {
  BesideWork work = nullptr;  // set by the program's entry; null leaves the analysis off
  bool enabled = true;        // false with --no-analysis
  BesidePhase phase = BesidePhase::Off;
  ProgramOptions asked;       // the pattern and settings analysed (or to be)
  std::int64_t settle = 0;    // frames left while Settling
  BesideChild child;
  std::int64_t pass = 0;      // the last progress: the pass under way (the verdict's, then each measure's)
  std::int64_t done = 0;      // and its frames done
  BesideAnswer answer;        // while Answered
  std::uint64_t answers = 0;  // answers taken so far: what a set read from the sets file belongs to
  std::string failure;        // while Failed
  bool overlay = false;       // V: the safe region (or the way's next second) under the bullets
  bool atClearance = false;   // V's second press: that region at the clearance radius
  std::int64_t shownFrame = 0;  // the frame the overlay was last asked to draw, shown or not
  int pastNote = 0;           // loop frames left of T's word that the frame shown lies past the analysis
  bool waits = false;         // a capture: each run asked is waited for, so that its frames never vary
  std::int64_t span = 0;      // a window's --frames: the frames every run covers; 0 for the default
};

extern BesideAnalysis Beside;

// The settings of `options` that an analysis depends on, and whether two agree on them.
bool SameAnalysisSettings(const ProgramOptions& a, const ProgramOptions& b);

// Asks for an analysis of these options: nothing when the same settings are asked or answered
// already, unless `again` (the file was loaded anew); otherwise the run before is cancelled
// and this one starts once the settings have stood still (at once when `now`).
void AskBesideAnalysis(const ProgramOptions& options, bool again, bool now);
// Once a loop frame: starts a settled run and reads what the child sent.
void StepBesideAnalysis();
// Waits until the run asked for has answered or failed (capture, tests).
void FinishBesideAnalysis();
// Nothing to analyse (no pattern loaded), or the loop has ended: the child, if any, is ended
// and reaped, the sets file closed, and no answer shows.
void StopBesideAnalysis();

// The answer is in, for exactly what was asked.
bool BesideAnswered();
// T was pressed past the frames analysed: the line says so for a few seconds.
void NotePastAnalysed();
// The analysis's line in the window, code page 932: progress, the answer or the failure;
// empty while off. While V shows a region it names the radius shown ("V at 2 px"); past the
// frames analysed, with V on or just after T, it says so ("past the 7.8 s analysed").
std::string BesideLine();
// Draws that line in the band under the second status line (where an error, when there is
// one, is drawn instead).
void DrawBesideLine();
