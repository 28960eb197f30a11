// Table rows, CSV records and the table's exit code.
#include "analysis/tables/analysis_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "analysis/measures/clearance.h"
#include "analysis/measures/longest_hold.h"
#include "options/options.h"

namespace {

// Three bytes in UTF-8 but one character on screen, which is why columns are measured with
// CellWidth. AnswerCsvCells also compares cells with it to find those to empty.
const char* const NotMeasured = "—";

// %g keeps six significant digits and drops trailing zeros: 2.50 prints as 2.5.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A negative hitbox means no size was passed, and a negative upper bound means none is known. When
// not exact, 1.5 with upper 3 gives "1.5 to 3", -1 with 3 gives "at most 3", and 1.5 with no bound
// gives "at least 1.5".
std::string ClearanceCell(const ClearanceAnswer& clearance) {
  if (!clearance.measured) return NotMeasured;
  if (ClearanceExact(clearance)) {
    if (clearance.hitbox < 0) return "none";
    // The top of the range is a lower bound only.
    return clearance.atTop ? "at least " + Figure(clearance.hitbox) : Figure(clearance.hitbox);
  }
  const double upper = ClearanceUpper(clearance);
  if (clearance.hitbox >= 0 && upper >= 0) return Figure(clearance.hitbox) + " to " + Figure(upper);
  if (upper >= 0) return "at most " + Figure(upper);
  if (clearance.hitbox < 0) return "none";
  return "at least " + Figure(clearance.hitbox);
}

// Follows ClearanceCell, except that zero frames already counts as "none", whereas a clearance of
// 0 is a real figure. An exact hold that reaches MaxHold is shown as "at least".
std::string HoldCell(const HoldAnswer& hold) {
  if (!hold.measured) return NotMeasured;
  if (HoldExact(hold)) {
    if (hold.frames <= 0) return "none";
    // The top of the range is a lower bound only.
    return hold.frames >= MaxHold ? "at least " + std::to_string(hold.frames) : std::to_string(hold.frames);
  }
  const int upper = HoldUpper(hold);
  if (hold.frames > 0 && upper >= 0) return std::to_string(hold.frames) + " to " + std::to_string(upper);
  if (upper >= 0) return "at most " + std::to_string(upper);
  if (hold.frames <= 0) return "none";
  return "at least " + std::to_string(hold.frames);
}

const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Dodgeable: return "dodgeable";
    case Verdict::Undodgeable: return "undodgeable";
    default: return "not found";
  }
}

}  // namespace

std::vector<std::string> TableHeadings(const std::string& first) {
  return {first, "verdict", "frames", "method", "clearance (px)", "hold (frames)", "tightest frame", "seconds"};
}

std::vector<std::size_t> TableWidths(std::size_t first, std::int64_t lastFrame) {
  // Rows are printed as they come in, so each column is as wide as the widest cell it can
  // hold rather than the widest one seen so far: every line then has the same column starts.
  std::size_t figure = 0;  // the widest clearance figure: a multiple of 1/16 px from 0 to the top
  for (int step = 0; step <= MaxClearanceSteps; ++step)
    figure = std::max(figure, Figure(static_cast<double>(step) / ClearanceStepsPerPixel).size());
  const std::size_t frames = std::to_string(MaxHold).size();
  const std::size_t clearance = std::max(figure + 4 + figure, CellWidth("at least ") + figure);  // "L to U"
  const std::size_t hold = std::max(frames + 4 + frames, CellWidth("at least ") + frames);
  const std::vector<std::string> headings = TableHeadings("");
  const std::size_t last = std::to_string(std::max<std::int64_t>(lastFrame, 1)).size();
  const std::size_t cells[] = {CellWidth("undodgeable"), last, CellWidth("search"), clearance, hold, last};
  std::vector<std::size_t> widths{first};
  for (std::size_t i = 0; i < std::size(cells); ++i) widths.push_back(std::max(cells[i], CellWidth(headings[i + 1])));
  return widths;
}

// Zero stands for no frame in both sources, so a measured clearance without a closing frame falls
// through to the verdict's own.
std::int64_t TightestFrame(const AnalysisAnswer& answer) {
  if (answer.clearance.measured && answer.clearance.closesFrame != 0) return answer.clearance.closesFrame;
  return answer.verdict == Verdict::Undodgeable ? answer.closedFrame : 0;
}

std::vector<std::string> AnswerCells(const AnalysisAnswer& answer) {
  const std::int64_t tightest = TightestFrame(answer);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", answer.seconds);
  return {VerdictWord(answer.verdict),
          std::to_string(answer.frames),
          MethodName(answer),
          ClearanceCell(answer.clearance),
          HoldCell(answer.hold),
          tightest != 0 ? std::to_string(tightest) : NotMeasured,
          seconds};
}

std::vector<std::string> CsvHeadings(const std::string& first) {
  return {first,  "verdict",       "frames",        "method",         "clearance", "clearance_at_least",
          "clearance_at_most", "hold", "hold_at_least", "hold_at_most", "tightest frame", "seconds"};
}

std::vector<std::string> AnswerCsvCells(const AnalysisAnswer& answer) {
  std::vector<std::string> cells = AnswerCells(answer);
  for (std::string& cell : cells)
    if (cell == NotMeasured) cell.clear();
  const ClearanceAnswer& c = answer.clearance;
  const HoldAnswer& h = answer.hold;
  // The bounds as bare figures, so that a spreadsheet sorts them as numbers. A clearance of
  // "none" has no figure (even a hitbox of 0 is hit); a hold proven none is 0 frames.
  const double clearanceAtLeast = c.measured ? c.hitbox : -1.0;
  const double clearanceAtMost = c.measured ? ClearanceUpper(c) : -1.0;
  const int holdAtLeast = h.measured && (h.frames > 0 || HoldExact(h)) ? h.frames : -1;
  const int holdAtMost = h.measured ? HoldUpper(h) : -1;
  // Each after its measure's cell: clearance is the fourth cell, hold the fifth.
  cells.insert(cells.begin() + 5, {holdAtLeast >= 0 ? std::to_string(holdAtLeast) : "",
                                   holdAtMost >= 0 ? std::to_string(holdAtMost) : ""});
  cells.insert(cells.begin() + 4, {clearanceAtLeast >= 0 ? Figure(clearanceAtLeast) : "",
                                   clearanceAtMost >= 0 ? Figure(clearanceAtMost) : ""});
  return cells;
}

namespace {

// Whether a terminal gives the character two columns: the East Asian wide and full-width
// blocks (Hangul Jamo, CJK and kana, Hangul syllables, compatibility ideographs and forms,
// full-width forms, the ideographs beyond the first plane).
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t CellWidth(const std::string& cell) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < cell.size();) {
    const auto lead = static_cast<unsigned char>(cell[i]);
    // The sequence's length from its lead byte; a stray continuation byte counts alone.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t n = 1;
    for (; n < length && i + n < cell.size() && (static_cast<unsigned char>(cell[i + n]) & 0xC0) == 0x80; ++n)
      c = c << 6 | (static_cast<unsigned char>(cell[i + n]) & 0x3F);
    width += n == length && Wide(c) ? 2 : 1;
    i += n;
  }
  return width;
}

std::string TableLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i != 0) line += "  ";
    line += cells[i];
    // A cell wider than its column is not cut; it pushes the rest of its line to the right. Short
    // error rows work too, since the last cell is judged by the row's own length.
    if (i + 1 < cells.size() && i < widths.size()) {
      for (std::size_t w = CellWidth(cells[i]); w < widths[i]; ++w) line += ' ';
    }
  }
  return line;
}

std::string CsvRecord(const std::vector<std::string>& cells) {
  std::string record;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i != 0) record += ',';
    const std::string& cell = cells[i];
    // Plain cells are copied as they are. One such as a"b,c becomes "a""b,c".
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
      record += cell;
      continue;
    }
    record += '"';
    for (const char c : cell) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  return record + "\r\n";
}

// Flags are only ever raised, so the order of the answers doesn't matter. A dodgeable answer
// raises none.
void Tally(TableTally& tally, const AnalysisAnswer& answer) {
  if (answer.verdict == Verdict::Undodgeable) tally.undodgeable = true;
  if (answer.verdict == Verdict::NotFound) tally.unsettled = true;
}

// The order of the tests is the precedence: one unreadable file outweighs any verdict. An empty
// tally ends as dodgeable.
int TableExitCode(const TableTally& tally) {
  if (tally.unreadable) return UsageExitCode;
  if (tally.undodgeable) return AnalysisUndodgeable;
  if (tally.unsettled) return AnalysisNotFound;
  return AnalysisDodgeable;
}

std::string AnswerJsonFields(const AnalysisAnswer& answer) {
  const char* verdict = VerdictJsonName(answer.verdict);
  const std::int64_t tightest = TightestFrame(answer);
  std::string json = std::string("\"verdict\": \"") + verdict + "\"";
  json += std::string(", \"method\": \"") + MethodName(answer) + "\"";
  json += std::string(", \"proven\": ") + (AnswerProven(answer) ? "true" : "false");
  json += ", \"frames\": " + std::to_string(answer.frames);
  json += ", \"closedFrame\": " + (answer.closedFrame != 0 ? std::to_string(answer.closedFrame) : "null");
  json += std::string(", \"closedByFixed\": ") + (ClosedByFixed(answer) ? "true" : "false");
  json += ", \"aimedFrame\": " + (answer.aimedFrame != 0 ? std::to_string(answer.aimedFrame) : "null");
  json += ", \"clearance\": " + ClearanceJson(answer.clearance);
  json += ", \"hold\": " + HoldJson(answer.hold);
  json += ", \"tightestFrame\": " + (tightest != 0 ? std::to_string(tightest) : "null");
  json += ", \"seconds\": " + JsonNumber(answer.seconds);
  return json;
}
