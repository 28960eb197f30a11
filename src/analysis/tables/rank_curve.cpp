// The rank curve: AnalyzePattern once per rank, each with its own progress, then the table,
// the JSON and the picture.
#include "analysis/tables/rank_curve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/outputs/analysis_outputs.h"
#include "analysis/outputs/answer_picture.h"
#include "analysis/run/analysis_run.h"
#include "analysis/tables/analysis_table.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "progress/progress_line.h"
#include "platform/imagefile/image_file.h"
#include "platform/report/report_image.h"

namespace {

// Two decimals are kept when reading them back gives the rank to within 1e-9, so a rank of 0.1 +
// 0.2 with its floating-point tail still prints as "0.30". For 0.125 two decimals are off by about
// 0.005, so "%g" prints "0.125"; that form holds six significant digits, and a longer rank is
// rounded to them.
std::string RankText(double rank) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", rank);
  // Ranks finer than 0.01 keep their digits.
  if (std::fabs(std::strtod(text, nullptr) - rank) > 1e-9) std::snprintf(text, sizeof text, "%g", rank);
  return text;
}

}  // namespace

// Returns a position in the curve, not a rank, and scans by position, so the curve must be filled
// in rising rank order. An unsettled answer counts as well as a proven one: dodgeable, unsettled,
// dodgeable gives 1, whatever follows.
std::optional<std::size_t> LowestNotDodgeable(const std::vector<RankAnswer>& curve) {
  for (std::size_t i = 0; i < curve.size(); ++i)
    if (curve[i].answer.verdict != Verdict::Dodgeable) return i;
  return std::nullopt;
}

std::string RankCurveJson(const std::vector<RankAnswer>& curve, const ProgramOptions& options) {
  const ContactRadii radii = RadiiOf(options);
  std::string json = "{\n";
  json += "  \"pattern\": " + JsonQuoted(options.patternPath) + ",\n";
  // Settings left unset are written as their defaults, so the document always states a seed and a
  // speed scale.
  json += "  \"seed\": " + std::to_string(options.seed.value_or(DefaultSeed)) +
          ", \"speedScale\": " + JsonNumber(options.speedScale.value_or(DefaultSpeedScale)) + ",\n";
  json += "  \"hitbox\": " + JsonNumber(radii.hitbox) + ", \"bulletRadius\": " + JsonNumber(radii.bullet) + ",\n";
  // The range is read without a test: options.ranks must be set before this is called.
  const RankRange& range = *options.ranks;
  json += "  \"rankRange\": {\"from\": " + JsonNumber(range.from) + ", \"to\": " + JsonNumber(range.to) +
          ", \"step\": " + JsonNumber(range.step) + "},\n";
  const std::optional<std::size_t> lowest = LowestNotDodgeable(curve);
  json += "  \"lowestNotDodgeable\": ";
  if (lowest) {
    json += "{\"rank\": " + JsonNumber(curve[*lowest].rank) + ", \"verdict\": \"" +
            VerdictJsonName(curve[*lowest].answer.verdict) + "\"},\n";
  } else {
    json += "null,\n";
  }
  json += "  \"ranks\": [";
  for (std::size_t i = 0; i < curve.size(); ++i) {
    // The comma goes before each object but the first, so none trails the last and an empty curve
    // still gives a valid array.
    json += i == 0 ? "\n    {" : ",\n    {";
    json += "\"rank\": " + JsonNumber(curve[i].rank) + ", " + AnswerJsonFields(curve[i].answer) + "}";
  }
  json += "\n  ]\n}\n";
  return json;
}

int RunRankCurve(const ProgramOptions& options) {
  std::string error;
  if (!CheckPatternFile(options.patternPath, error)) return AnalysisFailure(error);
  // A way through is one rank's: the witness is refused by the options before this.
  AnalysisOutput outputs[2] = {{&options.jsonPath, {}, false}, {&options.reportPath, {}, false}};
  // The outputs are created before the first rank is analysed, so a path that fails ends the run
  // before that work is spent. Each entry points at a path inside options, which the writing loop
  // compares by address to tell the JSON from the picture.
  if (!CreateAnalysisOutputs(outputs, {options.patternPath}, error)) return AnalysisFailure(error);

  const RankRange& range = *options.ranks;
  std::vector<RankAnswer> curve;
  // The answer the picture shows: the lowest rank not dodgeable, else the highest rank.
  AnalysisAnswer shown;
  double shownRank = 0.0;
  bool settledShown = false;
  std::size_t rankWidth = CellWidth("rank");
  // Rows are printed as each rank finishes, so the first column's width has to be found from every
  // rank beforehand.
  for (int i = 0; i < range.count; ++i) rankWidth = std::max(rankWidth, CellWidth(RankText(RankAt(range, i))));
  const std::vector<std::size_t> widths = TableWidths(rankWidth, AnalysisFrames(options));
  std::printf("%s\n", TableLine(TableHeadings("rank"), widths).c_str());
  std::fflush(stdout);
  TableTally tally;
  for (int i = 0; i < range.count; ++i) {
    ProgramOptions one = options;
    one.rank = RankAt(range, i);
    const auto start = std::chrono::steady_clock::now();
    ProgressLine progress;
    StartProgress(progress, AnalysisFrames(one));
    AnalysisRequest request;
    // Heat is asked for only when there is a report to draw.
    request.heat = !options.reportPath.empty();
    request.progress = &progress;
    AnalysisAnswer answer = AnalyzePattern(one, request);
    EndProgress(progress);
    answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Tally(tally, answer);
    std::vector<std::string> cells{RankText(*one.rank)};
    for (std::string& cell : AnswerCells(answer)) cells.push_back(std::move(cell));
    std::printf("%s\n", TableLine(cells, widths).c_str());
    std::fflush(stdout);
    // Copied field by field to leave the per-frame data behind, so memory does not grow by a full
    // answer for each rank. A new figure that the JSON or the picture reads must be added here
    // too, or it shows its default.
    RankAnswer kept{*one.rank, AnalysisAnswer{}};
    kept.answer.verdict = answer.verdict;
    kept.answer.method = answer.method;
    kept.answer.frames = answer.frames;
    kept.answer.closedFrame = answer.closedFrame;
    kept.answer.closedByFixed = answer.closedByFixed;
    kept.answer.aimedFrame = answer.aimedFrame;
    kept.answer.searchedFrames = answer.searchedFrames;
    kept.answer.clearance = answer.clearance;
    kept.answer.hold = answer.hold;
    kept.answer.seconds = answer.seconds;
    curve.push_back(kept);
    // Each dodgeable answer replaces the last until the first that is not, which then stays:
    // dodgeable, dodgeable, undodgeable, dodgeable shows the third. The answer is moved from here,
    // so the row, the tally and the curve must have used it already.
    if (!settledShown && !options.reportPath.empty()) {
      shown = std::move(answer);
      shownRank = *one.rank;
      settledShown = shown.verdict != Verdict::Dodgeable;
    }
  }
  const std::optional<std::size_t> lowest = LowestNotDodgeable(curve);
  if (lowest) {
    const AnalysisAnswer& a = curve[*lowest].answer;
    std::printf("lowest rank no longer dodgeable: %s (%s)\n", RankText(curve[*lowest].rank).c_str(),
                a.verdict == Verdict::Undodgeable ? "proven undodgeable" : "no way found within the budget, not a proof");
  } else {
    std::printf("dodgeable at every rank analysed\n");
  }
  std::fflush(stdout);

  for (AnalysisOutput& o : outputs) {
    if (!o.open) continue;
    std::string text;
    if (o.path == &options.jsonPath) {
      text = RankCurveJson(curve, options);
    } else {
      // The path is kept whole here, however long: the picture shortens it to its room.
      char figures[160];
      std::snprintf(figures, sizeof figures, "  rank %s shown; ranks %g to %g by %g", RankText(shownRank).c_str(),
                    range.from, range.to, range.step);
      ReportPicture picture = AnswerPicture(shown, options.patternPath + figures);
      // The four lists run in step, one entry a rank. An unmeasured clearance still takes its
      // place, as NaN with an upper bound of -1, so later ranks keep their positions.
      for (const RankAnswer& r : curve) {
        picture.curveRanks.push_back(r.rank);
        const ClearanceAnswer& c = r.answer.clearance;
        picture.curveClearance.push_back(c.measured ? c.hitbox : std::numeric_limits<double>::quiet_NaN());
        picture.curveClearanceAtMost.push_back(c.measured ? ClearanceUpper(c) : -1.0);
        picture.curveDodgeable.push_back(r.answer.verdict == Verdict::Dodgeable ? 1 : 0);
      }
      ImageBytes png;
      if (!RenderReportPng(picture, png, error)) {
        // Both outputs are discarded, even though the JSON comes first and may already have been
        // written.
        DiscardAnalysisOutputs(outputs);
        return AnalysisFailure(error);
      }
      text.assign(png.begin(), png.end());
    }
    if (!WriteAnalysisOutput(o, text, error)) {
      DiscardAnalysisOutputs(outputs);
      return AnalysisFailure(error);
    }
  }
  return TableExitCode(tally);
}
