// A folder's table: the library listed, its files shared out to child processes, their rows
// printed in name order as they come in, the CSV and the JSON written whole at the end.
#include "analysis/tables/analysis_batch.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "analysis/outputs/analysis_outputs.h"
#include "analysis/run/analysis_run.h"
#include "analysis/tables/analysis_table.h"
#include "analysis/tables/batch_workers.h"
#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "progress/progress_line.h"
#include "library/pattern_library.h"
#include "platform/imagefile/image_file.h"

namespace {

using Row = BatchRow;

// The progress line on a terminal, in files rather than frames; capture's line clears it.
void DrawProgress(ProgressLine& progress, std::size_t done, std::size_t total) {
  // When the progress line isn't shown, `drawn` stays as it was.
  if (!progress.shown) return;
  // The carriage return without a newline makes each draw overwrite the last. The counts only
  // grow, so a new text is never shorter than the one it covers. Going to stderr keeps it out of a
  // redirected table.
  std::fprintf(stderr, "\rpatternbed: %zu of %zu files analysed", done, total);
  std::fflush(stderr);
  progress.drawn = true;
}

// Row i is matched to `library.names[i]` and `library.paths[i]` by index alone, so `rows` must
// keep the library's order. A failed file still gets an object, with verdict "error" and none of
// the measure fields.
std::string BatchJson(const ProgramOptions& options, const PatternLibrary& library, const std::vector<Row>& rows,
                      int jobs, int exitCode) {
  const ContactRadii radii = RadiiOf(options);
  std::string json = "{\n";
  json += "  \"seed\": " + std::to_string(options.seed.value_or(DefaultSeed)) +
          ", \"rank\": " + JsonNumber(options.rank.value_or(DefaultRank)) +
          ", \"speedScale\": " + JsonNumber(options.speedScale.value_or(DefaultSpeedScale)) + ",\n";
  json += "  \"hitbox\": " + JsonNumber(radii.hitbox) + ", \"bulletRadius\": " + JsonNumber(radii.bullet) + ",\n";
  json += "  \"jobs\": " + std::to_string(jobs) + ", \"exitCode\": " + std::to_string(exitCode) + ",\n";
  json += "  \"files\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // The comma is written before every object but the first, so none trails before the closing
    // bracket.
    json += i == 0 ? "\n    {" : ",\n    {";
    json += "\"file\": " + JsonQuoted(library.names[i]) + ", \"path\": " + JsonQuoted(library.paths[i]) + ", ";
    if (row.failed) {
      json += "\"verdict\": \"error\", \"error\": " + JsonQuoted(row.error);
    } else {
      json += AnswerJsonFields(row.answer) + ", \"error\": null";
    }
    json += ", \"peakMemoryMB\": " + JsonNumber(static_cast<double>(row.peakKilobytes) / 1024.0) + "}";
  }
  json += "\n  ]\n}\n";
  return json;
}

}  // namespace

// A failed row has three cells, so the reason starts in the frames column. TableLine doesn't pad a
// line's last cell, so a long reason simply runs on.
std::vector<std::string> BatchRowCells(const std::string& name, const BatchRow& row) {
  std::vector<std::string> cells{name};
  if (row.failed) {
    cells.push_back("error");
    cells.push_back(row.error);
    return cells;
  }
  for (std::string& cell : AnswerCells(row.answer)) cells.push_back(std::move(cell));
  return cells;
}

// Both branches must reach the same column count. A success has the name and 11 answer cells, 12
// in all; a failure has two cells, padded with blanks to the 12 headings. The reason, or an empty
// cell, is then the 13th.
std::vector<std::string> BatchCsvCells(const std::string& name, const BatchRow& row) {
  std::vector<std::string> cells{name};
  if (row.failed) {
    cells.push_back("error");
    cells.resize(CsvHeadings(name).size());
  } else {
    for (std::string& cell : AnswerCsvCells(row.answer)) cells.push_back(std::move(cell));
  }
  cells.push_back(row.failed ? row.error : "");
  return cells;
}

// The 24 fields are read back by position in DecodeBatchOutcome, so a field added or moved here
// must change there too, along with its expected count. Doubles are written with 17 significant
// digits, which brings the same value back. The flags travel as 0 or 1.
std::string EncodeBatchAnswer(const AnalysisAnswer& a) {
  const ClearanceAnswer& c = a.clearance;
  char text[768];
  std::snprintf(text, sizeof text,
                "answer %d %d %lld %lld %lld %lld %.17g %d %.17g %d %d %lld %.17g %.17g %d %d %d %d %d %d %d %d %.17g "
                "%d\n",
                static_cast<int>(a.verdict), static_cast<int>(a.method), static_cast<long long>(a.frames),
                static_cast<long long>(a.closedFrame), static_cast<long long>(a.aimedFrame),
                static_cast<long long>(a.searchedFrames), a.seconds, c.measured ? 1 : 0, c.hitbox, c.atTop ? 1 : 0,
                c.proven ? 1 : 0, static_cast<long long>(c.closesFrame), c.closesX, c.closesY, c.regionLeft,
                c.regionTop, c.regionRight, c.regionBottom, a.hold.measured ? 1 : 0, a.hold.frames,
                a.hold.proven ? 1 : 0, a.closedByFixed ? 1 : 0, c.atMost, a.hold.atMost);
  return text;
}

std::string EncodeBatchError(const std::string& error) { return "error " + error; }

// The return value says whether the text was a record, `failed` whether that record was an error.
// A malformed answer returns false with `failed` still false and `a` perhaps partly filled, so the
// caller has to mark the row itself.
bool DecodeBatchOutcome(const std::string& text, AnalysisAnswer& a, std::string& error, bool& failed) {
  a = AnalysisAnswer{};
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // 6 characters of "error " are then cut off and the rest is kept whole, colons and spaces
  // included.
  if (text.rfind("error ", 0) == 0) {
    failed = true;
    error = text.substr(6);
    return true;
  }
  failed = false;
  int verdict = 0, method = 0, cMeasured = 0, cTop = 0, cProven = 0, hMeasured = 0, hProven = 0, fixed = 0;
  long long frames = 0, closed = 0, aimed = 0, searched = 0, closes = 0;
  ClearanceAnswer& c = a.clearance;
  // Flags, enums and 64-bit counts go through plain locals because sscanf needs pointers of
  // exactly the types its format names.
  const int read = std::sscanf(
      text.c_str(), "answer %d %d %lld %lld %lld %lld %lg %d %lg %d %d %lld %lg %lg %d %d %d %d %d %d %d %d %lg %d",
      &verdict, &method, &frames, &closed, &aimed, &searched, &a.seconds, &cMeasured, &c.hitbox, &cTop, &cProven,
      &closes, &c.closesX, &c.closesY, &c.regionLeft, &c.regionTop, &c.regionRight, &c.regionBottom, &hMeasured,
      &a.hold.frames, &hProven, &fixed, &c.atMost, &a.hold.atMost);
  // The ranges are checked before the casts, so a number outside the enums is refused. A new
  // verdict or method needs its limit raised here, or its answers would be rejected.
  if (read != 24 || verdict < 0 || verdict > 2 || method < 0 || method > 1) return false;
  a.verdict = static_cast<Verdict>(verdict);
  a.method = static_cast<Method>(method);
  a.frames = frames;
  a.closedFrame = closed;
  a.aimedFrame = aimed;
  a.searchedFrames = searched;
  a.closedByFixed = fixed != 0;
  c.measured = cMeasured != 0;
  c.atTop = cTop != 0;
  c.proven = cProven != 0;
  c.closesFrame = closes;
  a.hold.measured = hMeasured != 0;
  a.hold.proven = hProven != 0;
  return true;
}

// `rows` is sized before any work starts, so each outcome goes to its file's index in whatever
// order the children end. `work` hands its result back only as text, which `done` decodes into the
// row.
int AnalyzeLibrary(const ProgramOptions& options, const PatternLibrary& library, int jobs, std::vector<BatchRow>& rows,
                   const std::function<void(std::size_t)>& finished) {
  rows.assign(library.paths.size(), BatchRow{});
  const auto work = [&](std::size_t i) {
    ProgramOptions one = options;
    one.patternPath = library.paths[i];
    one.patternPaths = {library.paths[i]};
    std::string problem;
    const auto start = std::chrono::steady_clock::now();
    if (!CheckPatternFile(one.patternPath, problem)) return EncodeBatchError(problem);
    AnalysisAnswer answer = AnalyzePattern(one, AnalysisRequest{});
    // Replaces whatever time the analysis reported with wall time that also covers the check of
    // the file.
    answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return EncodeBatchAnswer(answer);
  };
  const auto done = [&](std::size_t i, const WorkerOutcome& outcome) {
    BatchRow& row = rows[i];
    // Set for failures too: the printing in RunBatchAnalysis stops at the first unfinished row, so
    // one left unset would hold back all those after it.
    row.finished = true;
    row.peakKilobytes = outcome.peakKilobytes;
    // A worker that failed and a text that can't be decoded get the file's path put in front here.
    // An error record sent by the child is kept as it came.
    if (!outcome.ok) {
      row.failed = true;
      row.error = library.paths[i] + ": " + outcome.failure;
    } else if (!DecodeBatchOutcome(outcome.text, row.answer, row.error, row.failed)) {
      row.failed = true;
      row.error = library.paths[i] + ": the analysis sent back no answer";
    }
    // Called last, since the callback may print the row at once.
    finished(i);
  };
  return RunWorkers(library.paths.size(), jobs, work, done);
}

int RunBatchAnalysis(const ProgramOptions& options) {
  const std::string refusal = TableRefusal(options);
  if (!refusal.empty()) return AnalysisFailure(refusal);
  PatternLibrary library;
  std::string error;
  if (!ListLibrary(options.patternPaths, library, error)) return AnalysisFailure(error);

  // The outputs, created first; none may be a file the table reads.
  AnalysisOutput outputs[2] = {{&options.csvPath, {}, false}, {&options.jsonPath, {}, false}};
  if (!CreateAnalysisOutputs(outputs, library.paths, error)) return AnalysisFailure(error);

  const std::size_t count = library.paths.size();
  // A job count of 0 stands for the default.
  const int jobs = options.jobs != 0 ? options.jobs : DefaultJobCount();
  // Starts at the width of the heading "file", so short names don't make the column narrower than
  // its title.
  std::size_t nameWidth = 4;
  for (const std::string& name : library.names) nameWidth = std::max(nameWidth, CellWidth(name));
  const std::vector<std::size_t> widths =
      TableWidths(nameWidth, options.lastFrame != 0 ? options.lastFrame : MaxAnalysisFrames);
  std::printf("%s\n", TableLine(TableHeadings("file"), widths).c_str());
  std::fflush(stdout);

  std::vector<Row> rows;
  std::size_t printed = 0, finished = 0;
  ProgressLine progress;
  StartProgress(progress, static_cast<std::int64_t>(count));
  DrawProgress(progress, 0, count);

  // The index is ignored, as `printed` alone marks how far the table has got. If files 0, 1 and 2
  // end in the order 2, 0, 1, the first call prints nothing, the second prints row 0 and the third
  // prints rows 1 and 2.
  const auto finishedRow = [&](std::size_t) {
    ++finished;
    // Rows are printed in name order, each as soon as those before it are in.
    EndProgress(progress);
    for (; printed < count && rows[printed].finished; ++printed) {
      std::printf("%s\n", TableLine(BatchRowCells(library.names[printed], rows[printed]), widths).c_str());
    }
    std::fflush(stdout);
    if (finished < count) DrawProgress(progress, finished, count);
  };
  const int signal = AnalyzeLibrary(options, library, jobs, rows, finishedRow);
  EndProgress(progress);
  if (signal != 0) {
    // Ctrl+C: the children are ended; nothing half-written is kept, and the program ends
    // by the signal as it would have.
    DiscardAnalysisOutputs(outputs);
    // The default action is put back first, so that raising the signal ends the process instead of
    // reaching a handler. The return after it matters only if raise comes back; it gives the
    // shell's usual code, such as 130 for signal 2.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
  }

  TableTally tally;
  for (const Row& row : rows) {
    // A failed row holds no verdict to tally. It also outranks the verdicts: one unreadable file
    // among undodgeable ones makes the exit code UsageExitCode.
    if (row.failed) {
      tally.unreadable = true;
    } else {
      Tally(tally, row.answer);
    }
  }
  // Worked out before the outputs are written because the JSON records it.
  const int exitCode = TableExitCode(tally);
  for (AnalysisOutput& o : outputs) {
    if (!o.open) continue;
    std::string text;
    // Comparing the address of the option tells the two outputs apart, even if their paths held
    // equal text.
    if (o.path == &options.csvPath) {
      std::vector<std::string> csvHeading = CsvHeadings("file");
      // The extra heading matches the reason column that BatchCsvCells appends.
      csvHeading.push_back("error");
      text = CsvRecord(csvHeading);
      for (std::size_t i = 0; i < count; ++i) text += CsvRecord(BatchCsvCells(library.names[i], rows[i]));
    } else {
      text = BatchJson(options, library, rows, jobs, exitCode);
    }
    // A failed write replaces the table's exit code, although the rows are already on the
    // terminal.
    if (!WriteAnalysisOutput(o, text, error)) {
      DiscardAnalysisOutputs(outputs);
      return AnalysisFailure(error);
    }
  }
  return exitCode;
}
