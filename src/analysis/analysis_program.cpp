// The analysis from the command line to its files: the pattern run as a feed, the exact
// method while no bullet aims at the player, the search when one does, then the summary
// line, the witness, the JSON and the picture.
#include "analysis/analysis_program.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/answer/analysis_answer.h"
#include "analysis/measures/clearance.h"
#include "analysis/outputs/analysis_outputs.h"
#include "analysis/outputs/answer_picture.h"
#include "analysis/outputs/witness_log.h"
#include "analysis/reach/reach_set.h"
#include "analysis/run/analysis_run.h"
#include "analysis/tables/analysis_batch.h"
#include "analysis/tables/rank_curve.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "progress/progress_line.h"
#include "library/pattern_library.h"
#include "platform/imagefile/image_file.h"
#include "platform/report/report_image.h"
#include "player/player_run.h"

namespace {

// Picks the middle part by verdict, then adds whichever measures were taken. The result reads, for
// example, "a.xml: frames 1–3,600 (60.0 s): dodgeable (proven: the exact method): a way through
// 3600 frames long, 1.25 s".
std::string SummaryLine(const AnalysisAnswer& answer, const std::string& name) {
  // Holds only fixed words and figures. The name is joined as a string further down, so a long
  // path is never cut here.
  char tail[160];
  if (answer.verdict == Verdict::Undodgeable) {
    std::snprintf(tail, sizeof tail, "closed from frame %lld, %.2f s", static_cast<long long>(answer.closedFrame),
                  answer.seconds);
  } else if (answer.verdict == Verdict::Dodgeable) {
    std::snprintf(tail, sizeof tail, "a way through %zu frames long, %.2f s", answer.inputs.size(), answer.seconds);
  } else {
    std::snprintf(tail, sizeof tail, "the best way found lasted %lld frames, %.2f s",
                  static_cast<long long>(answer.searchedFrames), answer.seconds);
  }
  std::string measures;
  // An unmeasured answer has an empty text, so without this test the line would end in a bare
  // comma.
  if (answer.clearance.measured) measures += ", " + ClearanceText(answer.clearance);
  if (answer.hold.measured) measures += ", " + HoldText(answer.hold);
  return name + ": " + SpanText(answer.frames) + ": " + VerdictText(answer) + ": " + tail + measures;
}

}  // namespace

// Checks the options and the pattern, opens the outputs, analyses, writes the files and only then
// prints the summary. A failure on the way returns through AnalysisFailure; otherwise the exit
// code is the verdict's.
int RunAnalysis(const ProgramOptions& options) {
  // Several files, or a folder, make a table; a rank range makes a curve.
  if (NamesLibrary(options.patternPaths)) return RunBatchAnalysis(options);
  // Tables have already been sent off above, so a CSV path that gets here belongs to a single
  // pattern or the spirals.
  if (!options.csvPath.empty())
    return AnalysisFailure("--csv writes a folder's table; name a folder or several pattern files");
  if (options.ranks) return RunRankCurve(options);
  // The time covers the pattern check and the opening of the outputs too, but not their writing,
  // since the figure has to be known before the JSON is made.
  const auto start = std::chrono::steady_clock::now();
  const bool barrage = !options.patternPath.empty();
  std::string error;
  // Comes before the outputs are created, so a pattern that fails the check leaves no new files
  // behind.
  if (barrage && !CheckPatternFile(options.patternPath, error)) return AnalysisFailure(error);
  // The outputs, created first; none may be a file the analysis reads.
  AnalysisOutput outputs[3] = {
      {&options.witnessPath, {}, false}, {&options.jsonPath, {}, false}, {&options.reportPath, {}, false}};
  // The spirals read no pattern file.
  const std::vector<std::string> read =
      barrage ? std::vector<std::string>{options.patternPath} : std::vector<std::string>{};
  // A path that cannot be created ends the run here, before the time of the analysis is spent.
  if (!CreateAnalysisOutputs(outputs, read, error)) return AnalysisFailure(error);

  ProgressLine progress;
  StartProgress(progress, AnalysisFrames(options));
  AnalysisRequest request;
  // Only the picture uses the heat, so it is gathered only when a report is asked for.
  request.heat = !options.reportPath.empty();
  request.progress = &progress;
  request.wayAtClearance = options.witnessAtClearance;
  request.wayAtHold = options.witnessAtHold;
  AnalysisAnswer answer = AnalyzePattern(options, request);
  // The progress line is finished before the warnings and the summary are printed.
  EndProgress(progress);
  answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const std::string name = barrage ? options.patternPath : "the spirals";
  // The path is kept whole here, however long: the picture shortens it to its room.
  char figures[160];
  // The figures start with their own separator, as they are appended directly to the name: "a.xml
  // seed 7, rank 0.50, speed scale 1.00", or "the spirals, angle step 0.3, speed 3".
  if (barrage) {
    std::snprintf(figures, sizeof figures, "  seed %u, rank %.2f, speed scale %.2f", options.seed.value_or(DefaultSeed),
                  options.rank.value_or(DefaultRank), options.speedScale.value_or(DefaultSpeedScale));
  } else {
    std::snprintf(figures, sizeof figures, ", angle step %g, speed %g", options.angleStep.value_or(0.3),
                  options.speed.value_or(3.0));
  }
  const std::string settings = name + figures;
  // The files, each written whole or not at all.
  const ContactRadii radii = RadiiOf(options);
  bool written = true;
  for (AnalysisOutput& o : outputs) {
    if (!o.open) continue;
    // The entries are told apart by the address of the option they point at, not by the text of
    // the path. If both witness options are set, the clearance one wins.
    if (o.path == &options.witnessPath && options.witnessAtClearance) {
      if (!answer.clearanceWay) {
        // A missing way is a warning and not a failure: the other outputs are still written and
        // the exit code stays the verdict's.
        std::fprintf(stderr, "patternbed: no way through at the clearance radius, so no witness was written to %s\n",
                     o.path->c_str());
        DiscardOutputFile(o.file);
        o.open = false;
        continue;
      }
      written = WriteAnalysisOutput(o, WitnessKeyLog(answer.clearanceInputs), error);
    } else if (o.path == &options.witnessPath && options.witnessAtHold) {
      // Can be false for a dodgeable pattern as well, since keeping each input for the hold is
      // stricter than merely getting through. The message separates no known hold from a known one
      // whose way was not found.
      if (!answer.holdWay) {
        std::fprintf(stderr, "patternbed: %s, so no witness was written to %s\n",
                     answer.hold.frames <= 0 ? "no hold gets through (the hold is none or unknown)"
                                             : "no way that keeps every input the hold long was found within the budget",
                     o.path->c_str());
        DiscardOutputFile(o.file);
        o.open = false;
        continue;
      }
      written = WriteAnalysisOutput(o, WitnessKeyLog(answer.holdInputs), error);
    } else if (o.path == &options.witnessPath) {
      // Without a dodgeable verdict there are no inputs that lead all the way through, so there is
      // nothing to replay.
      if (answer.verdict != Verdict::Dodgeable) {
        std::fprintf(stderr, "patternbed: no way through, so no witness was written to %s\n", o.path->c_str());
        DiscardOutputFile(o.file);
        o.open = false;
        continue;
      }
      written = WriteAnalysisOutput(o, WitnessKeyLog(answer.inputs), error);
    } else if (o.path == &options.jsonPath) {
      // Takes patternPath and not the name, so that the spirals become null in the JSON instead of
      // looking like a file.
      written = WriteAnalysisOutput(
          o,
          AnalysisJson(answer, options.patternPath, options.seed.value_or(DefaultSeed),
                       options.rank.value_or(DefaultRank), options.speedScale.value_or(DefaultSpeedScale), radii),
          error);
    } else {
      ImageBytes png;
      written = RenderReportPng(AnswerPicture(answer, settings), png, error);
      if (written) {
        // Built from the iterators, which keeps the zero bytes a PNG contains; a C string would
        // end at the first one.
        const std::string text(png.begin(), png.end());
        written = WriteAnalysisOutput(o, text, error);
      }
    }
    // Rendering and writing errors both arrive here. The whole set of outputs is handed over for
    // discarding and no summary line is printed.
    if (!written) {
      DiscardAnalysisOutputs(outputs);
      return AnalysisFailure(error);
    }
  }
  std::printf("%s\n", SummaryLine(answer, name).c_str());
  std::fflush(stdout);
  switch (answer.verdict) {
    case Verdict::Dodgeable: return AnalysisDodgeable;
    case Verdict::Undodgeable: return AnalysisUndodgeable;
    default: return AnalysisNotFound;
  }
}
